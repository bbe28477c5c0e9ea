// AID keys: the checks before one goes out, sending by number, the 5250 system request, and
// key strings in token ("{ENTER}") and mnemonic ("@E") syntax.
#include <algorithm>
#include <exception>
#include <optional>
#include <utility>
#include <string_view>

#include "emulator/EmulatorCore.h"
#include "emulator/ScreenText.h"
#include "engine/base/AttentionKeys.h"
#include "engine/base/OrvConsts.h"
#include "engine/base/TextCase.h"
#include "engine/base/OrvExceptions.h"
#include "engine/log/OrvIntfLogg.h"
#include "engine/session/KeyTyper.h"
#include "engine/session/OrvComApi.h"
#include "platform/Prompter.h"

namespace orv {

namespace {

using A = TORVAttrTypes;

bool Has(const TOrvField& field, A attr) { return field.Attr().Contains(attr); }

const char* const kInvalidCursor = "Invalid cursor position";

// The chain's parts in the edit list, from its first.
template <class Visit>
void ForEachPart(const THostFields& inputs, const TOrvField& field, Visit visit) {
    const TOrvField* part = &field;
    for (int guard = 0; guard < inputs.Count() && part->PreviousPart() >= 0; ++guard) {
        const TOrvField* previous = inputs.Items(part->PreviousPart()).get();
        if (!previous) break;
        part = previous;
    }
    for (int guard = 0; part && guard <= inputs.Count(); ++guard) {
        if (!visit(*part)) return;
        part = part->NextPart() >= 0 ? inputs.Items(part->NextPart()).get() : nullptr;
    }
}

bool ChainHasData(const THostFields& inputs, const TOrvField& field) {
    bool found = false;
    ForEachPart(inputs, field, [&found](const TOrvField& part) {
        found = !TrimScreenText(part.GetData()).empty();
        return !found;
    });
    return found;
}

bool ChainIsFilled(const THostFields& inputs, const TOrvField& field) {
    bool filled = true;
    ForEachPart(inputs, field, [&filled](const TOrvField& part) {
        const std::string data = TrimScreenText(part.GetData());
        filled = data.empty() || static_cast<int>(data.size()) >= part.Len();
        return filled;
    });
    return filled;
}

// The AID number of a key-string token name, 0 for none.
int TokenAid(const std::string& name) { return AttentionKeyNumber(name, KeyReader::Emulator).value_or(0); }

// What a mnemonic character does: an AID number, a local function, or neither.
struct Mnemonic {
    int aid = 0;
    const char* function = nullptr;
    bool reset = false;
};

Mnemonic AlternateMnemonic(char c) {
    if (const auto aid = AlternateMnemonicKeyNumber(c)) return {*aid};
    switch (c) {
        case '+': return {0, "FieldPlus"};
        case '-': return {0, "FieldMinus"};
        case 'E': return {0, "FieldExit"};
        case 'F': return {0, "EraseEof"};
        default: return {};
    }
}

Mnemonic PlainMnemonic(char c) {
    if (const auto aid = MnemonicKeyNumber(c, KeyReader::Emulator)) return {*aid};
    switch (c) {
        case 'R': return {0, nullptr, true};
        case 'T': return {0, "NextField"};
        case 'B': return {0, "PriorField"};
        case '<': return {0, "BackSpace"};
        case 'F': return {0, "EraseField"};
        default: return {};
    }
}

}  // namespace

// ------------------------------------------------------------------ AID keys

bool EmulatorCore::CheckMandatory() {
    const auto inputs = m_grid.GetInputFields();
    if (!inputs) return true;
    const TOrvField* lowest = nullptr;
    int error = -1;
    for (const FieldPtr& field : inputs->Snapshot()) {
        int failure = -1;
        if (Has(*field, A::attMandatory) && !ChainHasData(*inputs, *field))
            failure = 21;
        else if (Has(*field, A::attMandatoryFill) && !ChainIsFilled(*inputs, *field))
            failure = 14;
        if (failure < 0) continue;
        error = failure;
        if (!lowest || field->GetPos() < lowest->GetPos()) lowest = field.get();
    }
    if (!lowest) return true;
    SetCursorPos(FirstOffset(*lowest));
    Error(error);
    return false;
}

bool EmulatorCore::AidKeyPressed(const std::string& aid) {
    return CheckAidKey(aid, AttentionKeyNumber(aid, KeyReader::Names));
}

bool EmulatorCore::CheckAidKey(const std::string& aid, std::optional<std::uint8_t> key) {
    if (!CanSendKeys() || !m_hooks->Usable()) return false;
    bool proceed = true;
    if (OnAidKeyPressed) OnAidKeyPressed(*this, aid, proceed);
    if (!proceed) return false;
    // Restore, Home and End reach here as keys but are local functions.
    const bool local = !key && (SameText(aid, "HOME") || SameText(aid, "END"));
    if (!key && SameText(aid, "Restore")) {
        RunLocalFunction("Restore", m_hooks->KeyboardShift());
        return false;
    }
    if (key == akReset) {
        Reset();
        return false;
    }
    if (key == akSysReq && Is5250()) {
        ClearTypeAhead();
        SysReq();
        return false;
    }
    if (QueueTypeAhead(TypeAheadEntry::Aid, aid, 0)) return false;
    if ((m_inhibited && key != akHelp) || local) return false;
    if (!m_pcInsertMode) SetInsertMode(false);
    PutFields();
    const bool checksFields = key == akEnter || (key >= akPF1 && key <= akPF24);
    if (m_grid.GetInputFields() && checksFields) return CheckMandatory();
    return true;
}

void EmulatorCore::SendAidNumber(int number) {
    PutFields();
    if (const auto inputs = m_grid.GetInputFields()) inputs->SetCursorPos(static_cast<std::int16_t>(m_cursor + 1));
    Deliver(Door::KeyString, static_cast<std::uint8_t>(number), {});
}

bool EmulatorCore::SendAttentionKey(const std::string& aid) {
    m_ownAid = true;
    if (!AidKeyPressed(aid) || !CanSendKeys()) return false;
    return Deliver(Door::Named, 0, aid);
}

bool EmulatorCore::SendAttentionKey(std::uint8_t number, const std::string& name) {
    m_ownAid = true;
    if (!CheckAidKey(name, number) || !CanSendKeys()) return false;
    return Deliver(Door::Numbered, number, name);
}

bool EmulatorCore::TakeOwnAid() { return std::exchange(m_ownAid, false); }

bool EmulatorCore::Deliver(Door door, std::uint8_t number, const std::string& text) {
    TOrvComApi* session = m_orvCom.Get();
    if (!session) return false;
    if (door == Door::KeyString) {
        if (number != 0) m_ownAid = true;
        session->SetAidKey(number);
        return true;
    }
    try {
        switch (door) {
        case Door::Named: return session->SendAid(text);
        case Door::Numbered: return session->SendAttentionKey(number);
        case Door::SystemRequest: return session->SystemRequest(text);
        case Door::KeyString: break;
        }
    } catch (const std::exception& error) {
        const std::string name = door == Door::SystemRequest ? AidName(akSysReq) : text;
        m_hooks->SessionRaised(name, error);
        LogText(1, "TOrvEmulator.AidKeyPressed " + name + ": " + error.what());
    }
    return false;
}

bool EmulatorCore::SysReq() {
    TOrvComApi* session = m_orvCom.Get();
    if (!session) return false;
    std::string command;
    if (session->AsksSysReqCommand()) {
        if (!InputQuery("System Request", "Command:", command)) return false;
        if (const auto fields = m_grid.GetFields()) fields->HeaderField().PutData({});
        m_grid.ClearMessageLine();
        m_grid.PaintCells(false);
    }
    return Deliver(Door::SystemRequest, akSysReq, command);
}

// ------------------------------------------------------------------ key strings

void EmulatorCore::SendKeys(const std::string& keys) {
    if (keys.find(kMnemonicEscape) != std::string::npos) return RunMnemonics(keys);
    m_pendingKeys.clear();
    for (const KeyItem& item : SplitKeys(keys, KeySyntax::EmulatorBraces))
        m_pendingKeys.push_back(item.kind == KeyItem::Kind::Key ? "{" + item.text + "}" : item.text);
    RunKeyList();
}

void EmulatorCore::RunMnemonics(const std::string& keys) {
    bool alternate = false;
    for (const KeyItem& item : SplitKeys(keys, KeySyntax::Mnemonics)) {
        if (item.kind == KeyItem::Kind::Text) {
            for (const char c : item.text) {
                // An "@@" names no key here: it types nothing, and an "@A" before it is spent.
                if (c == kMnemonicEscape)
                    alternate = false;
                else
                    TypeChar(static_cast<std::uint8_t>(c));
            }
            continue;
        }
        const char c = item.text.front();
        if (c == 'A') {
            alternate = true;
            continue;
        }
        Mnemonic action = alternate ? AlternateMnemonic(c) : Mnemonic{};
        if (!action.aid && !action.function) action = PlainMnemonic(c);
        alternate = false;
        if (action.aid) return SendAidNumber(action.aid);
        if (action.reset) Reset();
        if (action.function) RunLocalFunction(action.function, LocalShift::None);
    }
}

void EmulatorCore::MoveToInputField(int index) {
    const auto inputs = m_grid.GetInputFields();
    const TOrvField* field = inputs ? inputs->Items(index).get() : nullptr;
    if (!field) throw EParameterError(kInvalidCursor);
    inputs->SetCursorPos(field->GetPos());
    if (const auto fields = m_grid.GetFields()) fields->SetCursorPos(field->GetPos());
    // Literal runs after a tab type where the tab went.
    SetCursorPos(field->GetPos() - 1);
}

void EmulatorCore::RunToken(const std::string& name, int& fieldIndex) {
    const std::string upper = UpperAscii(name);
    const auto inputs = m_grid.GetInputFields();
    const int count = inputs ? inputs->Count() : 0;
    if (upper == "BACKSPACE") {
        TOrvField* field = inputs ? inputs->Items(fieldIndex).get() : nullptr;
        if (!field) throw EParameterError(kInvalidCursor);
        field->SetData(field->GetData());
    } else if (upper == "LEFTTAB" || upper == "TAB-") {
        if (count == 0) throw EParameterError(kInvalidCursor);
        fieldIndex = fieldIndex <= 0 ? count - 1 : fieldIndex - 1;
        MoveToInputField(fieldIndex);
    } else if (upper == "TAB" || upper == "TAB+" || upper == "RIGHTTAB") {
        if (count == 0) throw EParameterError(kInvalidCursor);
        fieldIndex = fieldIndex < 0 || fieldIndex >= count - 1 ? 0 : fieldIndex + 1;
        MoveToInputField(fieldIndex);
    } else if (AttentionKeyNumber(upper, KeyReader::Names) == akReset) {
        Reset();
    } else if (const int aid = TokenAid(upper)) {
        SendAidNumber(aid);
    } else {
        RunLocalFunction(name, LocalShift::None);
    }
}

void EmulatorCore::RunKeyList() {
    if (m_pendingKeys.empty() || m_keysSuspended) return;
    const auto inputs = m_grid.GetInputFields();
    if (!inputs) return;
    int fieldIndex = CursorFieldIndex(inputs->Snapshot(), m_cursor + 1, CursorRange::Closed);
    while (!m_pendingKeys.empty()) {
        const std::string item = std::move(m_pendingKeys.front());
        m_pendingKeys.erase(m_pendingKeys.begin());
        if (item.size() > 2 && item.front() == '{' && item.back() == '}') {
            SendAidNumber(0);
            RunToken(item.substr(1, item.size() - 2), fieldIndex);
            // The rest waits for the host's answer: the next screen runs it.
            if (TOrvComApi* session = m_orvCom.Get(); session && session->LastAidKey() != 0) return;
            continue;
        }
        for (const char c : item) TypeChar(static_cast<std::uint8_t>(c));
    }
}

}  // namespace orv
