#include "emulator/keyboard/OrvKeybFunction.h"

#include "emulator/keyboard/KeyFunctionNames.h"
#include "emulator/keyboard/OrvKeyboard.h"
#include "engine/base/AttentionKeys.h"

namespace orv {
namespace {

std::string Trimmed(std::string text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

}  // namespace

std::string TOrvKeybFunction::FunctionName() const { return KeyFunctionNames::Instance().DisplayName(m_aidKey); }

void TOrvKeybFunction::SetFunctionName(std::string_view name) {
    auto& names = KeyFunctionNames::Instance();
    if (names.DisplayName(m_aidKey).empty()) names.Add(m_aidKey, name);
}

void TOrvKeybFunction::SetAidKey(std::string_view code) {
    m_aidKey = code;
    m_attentionKey = AttentionKeyNumber(code, KeyReader::Keyboard);
    auto& names = KeyFunctionNames::Instance();
    if (names.DisplayName(code).empty()) names.Add(code, code);
    Changed();
}

void TOrvKeybFunction::SetSendToHost(bool value) {
    m_sendToHost = value;
    Changed();
}

void TOrvKeybFunction::Assign(const TOrvKeybFunction& source) {
    if (&source == this) return;
    m_keyMaps.Assign(source.m_keyMaps);
    SetAidKey(source.m_aidKey);
    SetSendToHost(source.m_sendToHost);
}

std::string TOrvKeybFunction::GetDisplayName() const {
    std::string name = Trimmed(FunctionName());
    return name.empty() ? m_keyMaps.DisplayName() : name;
}

void TOrvKeybFunction::Changed() {
    if (m_collection) m_collection->Update();
}

TOrvKeybFunction& TOrvKeybFunctions::Add() {
    m_items.push_back(std::make_unique<TOrvKeybFunction>(this));
    Update();
    return *m_items.back();
}

void TOrvKeybFunctions::Delete(std::size_t index) {
    if (index >= m_items.size()) return;
    m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(index));
    Update();
}

void TOrvKeybFunctions::Clear() {
    m_items.clear();
    Update();
}

void TOrvKeybFunctions::Assign(const TOrvKeybFunctions& source) {
    if (&source == this) return;
    m_items.clear();
    for (const auto& item : source.m_items) {
        m_items.push_back(std::make_unique<TOrvKeybFunction>(this));
        m_items.back()->Assign(*item);
    }
    Update();
}

void TOrvKeybFunctions::Update() {
    if (m_owner) m_owner->Changed();
}

}  // namespace orv
