#include "activex/qt/OrvXAidHook.h"

#include <array>
#include <vector>

#include "activex/AidHookFactory.h"
#include "activex/SessionControlRules.h"
#include "activex/qt/NativeWidgets.h"
#include "emulator/keyboard/KeyboardEditor.h"
#include "emulator/keyboard/OrvKeyboardMap.h"
#include "engine/base/TextCase.h"
#include "engine/profiles/OrvProfiles.h"
#include "platform/AnsiText.h"
#include "platform/Filer.h"
#include "platform/MemoryStream.h"

namespace orv::activex {
namespace {

// Fires `id` with `first` and a Cancel that starts False; "go on" unless a sink set it.
bool FireCancellable(EventRelay& relay, com::DISPID id, const com::VARIANT& first) {
    com::VARIANT_BOOL cancel = com::VARIANT_FALSE;
    com::VARIANT cancelRef{};
    cancelRef.vt = com::VT_BOOL | com::VT_BYREF;
    cancelRef.pboolVal = &cancel;
    // The last argument first.
    std::array<com::VARIANT, 2> args{cancelRef, first};
    relay.Fire(id, args);
    return cancel == com::VARIANT_FALSE;
}

com::Variant MapBytes(void (TOrvAidHook::*save)(MemoryStream&) const, const TOrvAidHook& hook) {
    MemoryStream stream;
    (hook.*save)(stream);
    return com::Variant(stream.Bytes(), 1);
}

// The engine's reader keeps what it read before a fault; a scratch read first keeps the map
// whole when the bytes are no map.
void PutMap(void (TOrvAidHook::*load)(MemoryStream&), TOrvAidHook& hook, const com::Variant& value) {
    std::vector<std::uint8_t> bytes = ByteArrayOf(value);
    try {
        FilerReader reader(bytes);
        TOrvKeyboards scratch;
        int position = 0;
        ReadKeyboardStream(reader, scratch, &position);
    } catch (const std::exception& error) {
        throw com::OleError(E_UNEXPECTED, error.what());
    }
    MemoryStream stream(std::move(bytes));
    (hook.*load)(stream);
}

}  // namespace

void TOrvXAidHook::BindEvents() {
    m_relay = std::make_shared<EventRelay>(EventPoint());
    TOrvAidHook& hook = Own();
    hook.OnAidKey = [relay = m_relay](const std::string& name) {
        const com::Variant aid(name);
        return FireCancellable(*relay, kOnAidKey, aid.Raw());
    };
    hook.OnKeyPressed = [relay = m_relay](char32_t ch) {
        const com::Variant key(UnicodeToAnsi(ch).value_or(0));
        return FireCancellable(*relay, kOnKeyPressed, key.Raw());
    };
}

TOrvXAidHook::~TOrvXAidHook() {
    if (m_relay) m_relay->Detach();
}

bool TOrvXAidHook::ClassNameIs(const std::string& name) {
    Current();  // a control whose hook went fails as every member does
    return SameText("TOrvAidHook", name);
}

void TOrvXAidHook::SetKbdFile(const std::string& value) { Current().SetKeyboardFile(value); }

void TOrvXAidHook::SetKbdKind(orvlib::ORVKbdKind value) {
    CheckEnumValue(value, orvlib::k5250, orvlib::k3270);
    Current().SetKbdKind(static_cast<TKbdKind>(value));
}

void TOrvXAidHook::ShowEditor() {
    TOrvAidHook& hook = Current();
    if (!KeyboardEditorInstalled()) throw com::OleError(E_FAIL, com::kNeedsDisplayText);
    hook.ShowEditor();
}

com::Variant TOrvXAidHook::GetMapping5250() { return MapBytes(&TOrvAidHook::SaveMap5250, Current()); }
com::Variant TOrvXAidHook::GetMapping3270() { return MapBytes(&TOrvAidHook::SaveMap3270, Current()); }
void TOrvXAidHook::SetMapping5250(const com::Variant& value) { PutMap(&TOrvAidHook::LoadMap5250, Current(), value); }
void TOrvXAidHook::SetMapping3270(const com::Variant& value) { PutMap(&TOrvAidHook::LoadMap3270, Current(), value); }

void TOrvXAidHook::SetProfilesControl(const com::Variant& value) {
    Current().SetOrvProfiles(LinkedComponent<TOrvProfiles>(value));
}

std::int32_t TOrvXAidHook::GetHWND() {
    TOrvAidHook& hook = Current();
    if (m_windowHandle != 0) return m_windowHandle;
    return static_cast<std::int32_t>(WindowOf(hook.Control()));
}

void TOrvXAidHook::SetHWND(std::int32_t value) {
    TOrvAidHook& hook = Current();
    // Ids are unsigned; a client that holds them in a signed integer passes the same bits.
    const auto id = static_cast<com::NativeWindow>(static_cast<std::uint32_t>(value));
    hook.SetWindowHandle(value != 0 ? WidgetOf(id) : nullptr);
    m_windowHandle = value;
}

com::ComPtr<com::IUnknown> CreateAidHook(com::IUnknown* outer) { return TOrvXAidHook::Create(outer); }

bool AidHookImplements(const com::IID& iid) { return TOrvXAidHook::ImplementsInterface(iid); }

}  // namespace orv::activex
