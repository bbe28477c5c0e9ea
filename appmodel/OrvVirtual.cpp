#include "appmodel/OrvVirtual.h"

#include "engine/base/AttentionKeys.h"
#include "engine/base/OrvExceptions.h"
#include "engine/base/TextCase.h"
#include "engine/profiles/ConnectionProfile.h"
#include "engine/session/BraceKeys.h"
#include "engine/session/KeyTyper.h"
#include "platform/Format.h"
#include "platform/InstalledForm.h"
#include "platform/NeverDestroyed.h"
#include "platform/ModuleInfo.h"
#include "appmodel/HsComVirt.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace orv {

namespace {

constexpr const char* kFileNameKey = "FILENAME=";
constexpr const char* kInvalidCursor = "Invalid Cursor Position";

// Key strings with tokens in braces: the session base's, but a run of text replaces the
// field's text, the cell after a field is still the field's, and a tab from no field goes to
// the first, as in the "@" syntax.
const KeyPolicy& VirtualBraceKeys() {
    static const KeyPolicy policy = [] {
        KeyPolicy braces = BraceKeyPolicy();
        braces.typing = KeyTyping::ReplaceField;
        braces.cursorRange = CursorRange::Closed;
        braces.tabsNeedCursorField = false;
        return braces;
    }();
    return policy;
}

bool HasBraceToken(std::string_view text) {
    const auto items = SplitKeys(text, KeySyntax::Braces);
    return std::any_of(items.begin(), items.end(), [](const KeyItem& item) { return item.kind == KeyItem::Kind::Key; });
}

InstalledForm<VirtualEditorForm>& EditorForm() {
    static NeverDestroyed<InstalledForm<VirtualEditorForm>> form;
    return form.Get();
}

// The running program's folder with its trailing "/".
std::string ProgramFolder() {
    const std::string program = ModuleInfo::ProgramPath();
    return program.substr(0, program.rfind('/') + 1);
}

}  // namespace

std::string SessionMnemonic(const std::string& name) {
    std::string cleaned = name;
    if (const auto dash = cleaned.find('-'); dash != std::string::npos) cleaned.erase(dash, 1);
    const std::string upper = UpperAscii(cleaned);
    // Compared without case.
    static const std::array<std::pair<const char*, const char*>, 7> kNoCase = {{{"ENTER", "@E"},
                                                                               {"SYSREQ", "@A@H"},
                                                                               {"ATTN", "@A@Q"},
                                                                               {"CLEAR", "@C"},
                                                                               {"AUTOENTER", "@A@R"},
                                                                               {"TRIGGERAUTO-ENTER", "@A@F"},
                                                                               {"HELP", "@H"}}};
    for (const auto& [key, mnemonic] : kNoCase)
        if (upper == key) return mnemonic;
    // Compared exactly, with the name upper-cased.
    static const std::array<std::pair<const char*, const char*>, 16> kExact = {{{"PG-UP", "@u"},
                                                                                {"PAGE-UP", "@u"},
                                                                                {"PAGEUP", "@u"},
                                                                                {"PGUP", "@u"},
                                                                                {"PAGEDOWN", "@v"},
                                                                                {"PAGE-DOWN", "@v"},
                                                                                {"PG-DOWN", "@v"},
                                                                                {"PGDOWN", "@v"},
                                                                                {"PGDN", "@v"},
                                                                                {"PAGELEFT", "@A@L"},
                                                                                {"PG-LEFT", "@A@L"},
                                                                                {"PGLEFT", "@A@L"},
                                                                                {"PAGERIGHT", "@A@R"},
                                                                                {"PAGE-RIGHT", "@A@R"},
                                                                                {"PG-RIGHT", "@A@R"},
                                                                                {"PGRIGHT", "@A@R"}}};
    for (const auto& [key, mnemonic] : kExact)
        if (upper == key) return mnemonic;
    std::string key = PfPaMnemonic(upper);
    return key.empty() ? upper : key;
}

TOrvVirtual::TOrvVirtual(Component* owner) : TOrvComApi(owner) {
    SetStoredScreenSize(24, 80);
    NewPlayer();
    SetSessionType(kVirtualSessionType);
    SetSynchronizeEvents(true);
}

TOrvVirtual::~TOrvVirtual() {
    MarkDestroying();
    try {
        m_player->Stop();
        m_player.reset();
    } catch (...) {
    }
}

void TOrvVirtual::NewPlayer() {
    m_player = std::make_unique<THostComVirt>(*this);
}

std::string TOrvVirtual::FileName() const { return IsConnected() ? m_player->ModelPath() : m_fileName; }

void TOrvVirtual::SetFileName(const std::string& value) {
    m_fileName = value;
    TOrvComApi::SetHost(value);
}

void TOrvVirtual::SetHost(const std::string& value) {
    TOrvComApi::SetHost(value);
    m_fileName = value;
}

void TOrvVirtual::SetConnectionString(const std::string& text) {
    TOrvComApi::SetConnectionString(text);
    const auto at = text.find(kFileNameKey);
    if (at == std::string::npos) return SetFileName(text);
    const std::size_t from = at + std::char_traits<char>::length(kFileNameKey);
    const std::size_t end = text.find(';', from);
    SetFileName(text.substr(from, end == std::string::npos ? std::string::npos : end - from));
}

void TOrvVirtual::LoadFromXml(const TXMLConnectionType& connection) {
    TOrvComApi::LoadFromXml(connection);
    const std::string address = ReadProfileAttribute(connection.Host(), HostAttributes::kAddress).Text();
    // The connection string follows, so the editor shows the loaded model.
    TOrvComApi::SetConnectionString(address);
    SetFileName(address);
}

void TOrvVirtual::SaveToXml(TXMLConnectionType& connection) {
    TOrvComApi::SaveToXml(connection);
    WriteProfileAttribute(connection, ConnectionAttributes::kType, std::string(kVirtualSessionType));
    WriteProfileAttribute(connection.Host(), HostAttributes::kAddress, m_fileName);
}

void TOrvVirtual::Connect() {
    TOrvComApi::Connect();
    // An ended player (a failed start) would do nothing: a fresh one starts again.
    if (m_player->Started()) {
        if (!m_player->Ended()) return;
        m_player.reset();
        NewPlayer();
    }
    const bool isPath = m_fileName.find_first_of("\\/") != std::string::npos;
    m_player->SetModelPath(isPath ? m_fileName : ProgramFolder() + m_fileName);
    m_player->SetEventCallback([this](THostComVirt& /*player*/, int kind) {
        if (kind == 0) m_connected = true;
        if (kind == 1 || kind == 2) m_connected = false;
        NotifyEvent(static_cast<std::uint8_t>(kind));
        return true;
    });
    m_player->Resume();
}

void TOrvVirtual::Disconnect() {
    if (!IsConnected()) return;
    m_player->Stop();
    m_player.reset();
    NewPlayer();
    if (IsBeingDestroyed()) return;
    try {
        NotifyEvent(ceSessionDisconnected);
    } catch (...) {
    }
}

void TOrvVirtual::NotifyEvent(std::uint8_t code) {
    if (IsBeingDestroyed()) return;
    if (code == ceSessionConnected || code == ceSessionDisconnected) {
        if (code == ceSessionDisconnected) {
            NotifyEvent(ceScreenChanged);
            m_connected = false;
        } else {
            m_connected = true;
        }
        NewScreen();
    } else if (code == ceScreenChanged) {
        const auto hosts = GetHostFields();
        SetScreenEmpty(hosts->Count() == 0);
        const auto edits = GetEditFields();
        edits->Clear();
        edits->SetRows(hosts->Rows());
        edits->SetCols(hosts->Cols());
        edits->SetCursorPos(hosts->CursorPos());
        for (int i = 0; i < hosts->Count(); ++i)
            if (const auto field = hosts->Items(i); field->GetEditable()) edits->Add(field);
    } else if (code == ceSessionConnectFail) {
        m_connected = false;
    }
    TOrvComApi::NotifyEvent(code);
}

void TOrvVirtual::SetAidKey(std::uint8_t number) {
    TOrvComApi::SetAidKey(number);
    if (number != 0 && IsConnected()) PlayKey(number);
}

bool TOrvVirtual::SendAttentionKey(std::uint8_t number) {
    TOrvComApi::SetAidKey(number);
    return PlayKey(number);
}

bool TOrvVirtual::PlayKey(std::uint8_t number) {
    SetAidString(std::string(AttentionKeyName(number, KeyReader::Recorded)));
    return m_player->PressKey(AttentionKeyMnemonic(number, KeyReader::Model)) == 0;
}

void TOrvVirtual::SendKeys(const std::string& text) {
    if (m_keysPass.TakePart()) return TypeKeys(text);
    const KeysPassFlag::Round round(m_keysPass);
    Sync().SendKeys(text);
}

void TOrvVirtual::TypeKeys(const std::string& text) {
    if (HasKeyMnemonics(text) || !HasBraceToken(text)) return TypeMnemonics(text);
    if (const auto aid = TypeUnderScreenLock(VirtualBraceKeys(), text)) SetAidKey(*aid);
}

void TOrvVirtual::TypeMnemonics(const std::string& text) {
    const auto edits = GetEditFields();
    const int cursor = edits->CursorPos();
    int current = -1;
    for (int i = 0; i < edits->Count(); ++i) {
        const auto f = edits->Items(i);
        if (f->GetPos() <= cursor && cursor <= f->GetPos() + f->Len()) {
            current = i;
            break;
        }
    }
    const auto field = [&]() -> FieldPtr {
        if (current < 0 || current >= edits->Count()) throw EParameterError(kInvalidCursor);
        return edits->Items(current);
    };
    std::string rest = text;
    bool altPrefix = false;
    // A single character is written too: it is text like any other.
    while (!rest.empty()) {
        const auto at = rest.find('@');
        if (at == std::string::npos || at > 0) {
            const std::string literal = rest.substr(0, at);
            field()->SetData(literal);
            if (at == std::string::npos) return;
            rest.erase(0, at);
            continue;
        }
        if (rest.size() < 2) return;
        const char command = rest[1];
        rest.erase(0, 2);
        if (altPrefix) {
            altPrefix = false;
            if (command == 'H') return SetAidKey(akSysReq);
            if (command == 'Q') return SetAidKey(akATTN);
            continue;
        }
        if (command >= '1' && command <= '9') return SetAidKey(static_cast<std::uint8_t>(akPF1 + command - '1'));
        if (command >= 'a' && command <= 'o') return SetAidKey(static_cast<std::uint8_t>(akPF10 + command - 'a'));
        if (command >= 'x' && command <= 'z') return SetAidKey(static_cast<std::uint8_t>(akPA1 + command - 'x'));
        switch (command) {
        case 'A': altPrefix = true; break;
        case 'C': return SetAidKey(akClear);
        case 'E': return SetAidKey(akEnter);
        case 'T': current = current + 1 >= edits->Count() ? 0 : current + 1; break;
        case 'B': current = current - 1 < 0 ? edits->Count() - 1 : current - 1; break;
        case 'F': field()->SetData(""); break;
        case '<': {
            const auto f = field();
            std::string data = f->GetData();
            if (!data.empty()) data.pop_back();
            f->SetData(data);
            break;
        }
        default: break;
        }
    }
}

bool TOrvVirtual::SendAid(const std::string& name) {
    SetAidString(name);
    return m_player->PressKey(SessionMnemonic(name)) == 0;
}

std::string TOrvVirtual::GetRowText(int row, bool /*attr*/, bool eab) {
    const auto fields = GetHostFields();
    const int rows = GetRows();
    const int cols = GetCols();
    if (row < 1 || row > rows) throw EParameterError("Invalid row");
    std::string text(static_cast<std::size_t>(cols), ' ');
    for (int col = 1; col <= cols;) {
        FieldPtr at;
        for (int i = 0; i < fields->Count() && !at; ++i) {
            const auto f = fields->Items(i);
            if (f->Row() == row && f->Col() == col) at = f;
        }
        if (!at || at->Len() <= 0) {
            ++col;
            continue;
        }
        const std::string data = at->GetData();
        for (int i = 0; i < at->Len() && col + i <= cols; ++i)
            text[static_cast<std::size_t>(col + i - 1)] = i < static_cast<int>(data.size()) ? data[static_cast<std::size_t>(i)] : ' ';
        col += at->Len();
    }
    if (!eab) return text;
    std::string spaced;
    for (const char c : text) {
        spaced += c;
        spaced += ' ';
    }
    return spaced;
}

void TOrvVirtual::ShowEditor(void* parent) {
    const VirtualEditorForm form = EditorForm().Get();
    if (!form) throw EOrvException(kNoVirtualEditor);
    form(*this, parent);
}

void SetVirtualEditorForm(VirtualEditorForm form) { EditorForm().Set(std::move(form)); }

bool VirtualEditorInstalled() { return static_cast<bool>(EditorForm().Get()); }

}  // namespace orv
