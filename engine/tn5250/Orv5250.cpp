#include "engine/tn5250/Orv5250.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "engine/base/AttentionKeys.h"
#include "engine/session/OrvSync.h"
#include "engine/base/TextCase.h"
#include "engine/profiles/ConnectionProfile.h"
#include "engine/profiles/ConnectionXml.h"
#include "engine/tn5250/Orv5250Stream.h"
#include "engine/base/OrvExceptions.h"
#include "engine/session/KeyTyper.h"
#include "engine/session/OrvPool.h"
#include "engine/base/OrvStrConsts.h"
#include "engine/codepage/OrvTables.h"
#include "platform/Clock.h"
#include "platform/Format.h"

namespace orv {

namespace {

using telnet::kOptNewEnviron;
using telnet::kSbSend;

// RFC 1572 codes.
constexpr char kEnvIs = 0x00;
constexpr char kEnvVar = 0x00;
constexpr char kEnvValue = 0x01;
constexpr char kEnvUserVar = 0x03;

constexpr int kDefaultCodePage = 37;
constexpr int kDefaultCharacterSet = 697;
constexpr std::size_t kSeedLen = 8;

// A character that belongs to a requested variable name.
bool IsNameChar(std::uint8_t c) {
    return c == '#' || c == '$' || c == '_' || (c >= '0' && c <= '9') || (c >= '@' && c <= 'Z');
}



// The attention keys of the "@" mnemonics of a key string; each ends the string.
std::optional<std::uint8_t> MnemonicKey(std::string_view name) {
    if (name.size() != 1) return std::nullopt;
    return MnemonicKeyNumber(name.front(), KeyReader::Session5250);
}

// Key strings with "@" mnemonics; text replaces the cursor field's whole text, and the cell
// after a field still counts as the field's for the cursor.
constexpr KeyPolicy k5250MnemonicKeys{
    .syntax = KeySyntax::Mnemonics,
    .typing = KeyTyping::ReplaceField,
    .cursorRange = CursorRange::Closed,
    .cursorError = CursorError::Entry,
    .aidOf = &MnemonicKey,
    .alt = AltPrefix::DirectlyBefore,
    .tabsNeedCursorField = false,
    .backTabMovesCursor = false,
    .backTabQuietWithoutFields = true,
};

constexpr std::uint8_t kAidAttn = akATTN;
constexpr std::uint8_t kSrqFlag = 0x04;  // SRQ: system request

void AppendVar(std::string& out, char kind, std::string_view name, std::string_view value) {
    out += kind;
    out += name;
    out += kEnvValue;
    out += value;
}

}  // namespace

TOrv5250::TOrv5250(Component* owner) : TOrvTelnet(owner) {}

TOrv5250::~TOrv5250() {
    MarkDestroying();
    ShutDown();
    GiveBackDeviceSuffix();
}

void TOrv5250::Init() {
    TOrvTelnet::Init();
    SetSessionType("TN5250");
    m_terminalType = TOrv5250TerminalType::tt3179m2;
    SetNewEnvironAllowed(true);
    SetHllApiAutoShortName(true);
    SetHllApiPreferredShortName('A');
}

TOrv5250stream* TOrv5250::GetStream() const { return StreamAs<TOrv5250stream>(); }

void TOrv5250::LoadCodePage() {
    const int rows = TOrvComApi::GetRows();
    const int cols = TOrvComApi::GetCols();
    if (rows == 0 || HasReader()) return;
    const int option = Monochrome() ? 1 : 0;
    // A stream nothing has used yet is kept: making one costs more than the rest of a session.
    bool loaded = false;
    if (auto* kept = GetStream(); kept && kept->FreshFor(rows, cols, option)) {
        loaded = m_tables.Holds(*kept, CodePage(), GetConversionTable());
        if (!loaded) kept->ResetTables();
    } else {
        SetStream(std::make_unique<TOrv5250stream>(this, rows, cols, option));
    }
    TOrv5250stream& stream = *GetStream();
    if (loaded) {
        m_tables.Announce();
    } else {
        TOrvTelnet::LoadCodePage();
    }
    stream.SetTerminalType(GetTerminalTypeName());
    stream.SetMessageLineBelow(true);
    if (!loaded) {
        SetConversionTable(GetConversionTable());
        m_tables.Note(stream, CodePage(), GetConversionTable());
    }
    stream.SetOnMessageOn([this](TOrv5250stream&) { NotifyEvent(ceMessageWaitingTurnOn); });
    stream.SetOnMessageOff([this](TOrv5250stream&) { NotifyEvent(ceMessageWaitingTurnOff); });
    stream.SetExtendedQuery(true);
    stream.SetReplInvalidCharWithNull(m_replInvalidCharWithNull);
}

void TOrv5250::SetCodePage(const std::string& value) {
    if (value.find_first_of("0123456789") == std::string::npos) return;
    TOrvTelnet::SetCodePage(value);
}

void TOrv5250::SetReplInvalidCharWithNull(bool value) {
    m_replInvalidCharWithNull = value;
    if (auto* stream = GetStream()) stream->SetReplInvalidCharWithNull(value);
}

std::string TOrv5250::GetLastLUName() const {
    if (!IsConnected() || !m_lastLUName.empty()) return m_lastLUName;
    const std::string device = GetDeviceName();
    return device.empty() ? m_lastLUName : device + DeviceSuffix();
}

void TOrv5250::SetLastLUName(const std::string& value) { m_lastLUName = value; }

void TOrv5250::SetTerminalType(TOrv5250TerminalType type) {
    if (IsConnected() || HasReader()) return;
    m_terminalType = type;
    const TerminalType5250Info& info = TerminalTypeInfo(type);
    SetStoredScreenSize(info.Rows, info.Cols);
    LoadCodePage();
}

std::string TOrv5250::GetTerminalTypeName() { return std::string(TerminalTypeInfo(m_terminalType).Name); }

void TOrv5250::SetTerminalTypeName(const std::string& name) {
    SetTerminalType(TerminalType5250FromName(name));
}

std::string TOrv5250::DefaultTerminalTypeName() const {
    return std::string(TerminalTypeInfo(TOrv5250TerminalType::tt3179m2).Name);
}

void TOrv5250::SetConnectionString(const std::string& text) {
    ApplyConnectionString(text, ConnectionDialect::Tn5250);
}

std::string TOrv5250::GetConnectionString() { return BuildConnectionString(ConnectionDialect::Tn5250); }

void TOrv5250::LoadFromXml(const TXMLConnectionType& connection) {
    TOrvTelnet::LoadFromXml(connection);
    LoadDisplaySessionFromXml(connection);
    const TXMLDisplayTerminalType display = connection.Display();
    SetUserId(ReadProfileAttribute(display, DisplayAttributes::kUserId).Text());
    SetPassword(ReadProfileAttribute(display, DisplayAttributes::kPassword).Text());
    SetSysReqDlg(ReadProfileAttribute(display, DisplayAttributes::kSysReqDlg).Bool());
    SetReplInvalidCharWithNull(ReadProfileAttribute(display, DisplayAttributes::kReplInvalidCharWithNull).Bool());
}

void TOrv5250::SaveToXml(TXMLConnectionType& connection) {
    TOrvTelnet::SaveToXml(connection);
    SaveDisplaySessionToXml(connection);
    TXMLDisplayTerminalType display = connection.Display();
    const std::string user = UserId();
    WriteProfileAttribute(display, DisplayAttributes::kUserId, user);
    if (!user.empty()) WriteProfileAttribute(display, DisplayAttributes::kPassword, Password());
    WriteProfileAttribute(display, DisplayAttributes::kSysReqDlg, SysReqDlg());
    WriteProfileAttribute(display, DisplayAttributes::kReplInvalidCharWithNull, ReplInvalidCharWithNull());
}

std::string TOrv5250::GetModel() const { return std::string(TerminalTypeInfo(m_terminalType).Model); }

void TOrv5250::SetDeviceName(const std::string& value) { TOrvTelnet::SetDeviceName(TrimUpper(value)); }

std::string TOrv5250::UserId() const {
    std::scoped_lock lock(m_signOnLock);
    return m_userId;
}

void TOrv5250::SetUserId(const std::string& value) {
    std::scoped_lock lock(m_signOnLock);
    m_userId = TrimUpper(value);
}

std::string TOrv5250::Password() const {
    std::scoped_lock lock(m_signOnLock);
    return m_password;
}

void TOrv5250::SetPassword(const std::string& value) {
    std::scoped_lock lock(m_signOnLock);
    m_password = TrimUpper(value);
}

std::string TOrv5250::RandomSeed() const {
    std::scoped_lock lock(m_signOnLock);
    return m_randomSeed;
}

void TOrv5250::Connect() {
    // The reader owns the stream while it runs; a second Connect then changes nothing.
    if (HasReader()) return;
    LoadCodePage();
    if (auto* stream = GetStream()) {
        stream->MarkUsed();
        stream->SetSessionState(0);
    }
    {
        std::scoped_lock lock(m_signOnLock);
        m_randomSeed.clear();
    }
    m_lastLUName.clear();
    TOrvTelnet::Connect();
}

void TOrv5250::Disconnect() {
    {
        std::scoped_lock lock(m_signOnLock);
        m_randomSeed.clear();
    }
    m_lastLUName.clear();
    TOrvTelnet::Disconnect();
}

TOrv5250* TOrv5250::AcquireFromPool(const std::string& poolId, const std::string& sessionId, int timeoutMinutes,
                                   UnknownIdRule rule) {
    TObjectPool& pool = PoolList().GetPool(poolId);
    const PoolAcquired got = pool.AcquireOrAdd(sessionId, [&] {
        if (rule == UnknownIdRule::GiveNone && sessionId == kNoSessionId) return PoolNewSession{};
        auto made = TOrvComApi::Make<TOrv5250>();
        std::string key = made->SessionId();
        return PoolNewSession{std::move(made), std::move(key)};
    });
    if (!got.Session) return nullptr;
    auto* session = dynamic_cast<TOrv5250*>(got.Session);
    if (!session) {
        // Another kind of session under that key is not ours to hand out.
        pool.Release(got.Session);
        return nullptr;
    }
    const char* text = got.Made ? "New Tn5250 created. PoolId:%s, SessionId:%s" : "Acquiring Tn5250. PoolId:%s, SessionId:%s";
    if (session->LogOn(9)) session->WriteLog(9, Format(text, poolId.c_str(), session->SessionId().c_str()));
    session->SetInactivityTimeout(timeoutMinutes);
    session->SetLastActivityTime(Clock::Now());
    return session;
}

// ---- Screen ----

void TOrv5250::UpdateFields() {
    if (!IsConnected()) return;
    TOrv5250stream* stream = GetStream();
    if (!stream) return;
    std::scoped_lock streamLock(m_streamLock);
    ScreenLockGuard lock(*this);
    const auto info = NewScreen();
    // Not through the getter: a list the rebuild holds would make the join come at once.
    THostFields& fields = *info->Lists()[0];
    fields.SetHeaderFlag1(1);
    fields.SetHeaderFlag2(1);
    fields.SetHeaderRows(static_cast<std::uint8_t>(GetRows()));
    fields.SetHeaderCols(static_cast<std::uint8_t>(GetCols()));
    // The fields are made on their first read, from this screen's own copy: a screen nobody
    // reads costs its copy alone.
    auto screen = info->KeptCopy<Orv5250Screen>();
    SetScreenEmpty(screen->Take(*stream, fields));
    m_screen = screen;
    m_builtStatus = stream->GetStatusText();
    // The base reads whether the last field may run on into the first cell here.
    SetFirstCellMark(screen->FirstCellIsAttribute() ? 1 : 0);
    FinishFields(IsConnected(), std::move(screen));
}

void TOrv5250::RebuildAfterBlock() {
    if (TOrv5250stream* stream = GetStream(); stream && IsConnected()) {
        std::scoped_lock streamLock(m_streamLock);
        ScreenLockGuard lock(*this);
        if (stream->GetStatusText() == m_builtStatus) {
            if (const auto kept = ScreenKept(true); kept && m_screen->Matches(*stream)) {
                RecountScreen(*kept);
                return;
            }
        }
    }
    UpdateFields();
}

void TOrv5250::EndOfRecord() {
    std::scoped_lock lock(m_streamLock);
    TOrvTelnet::EndOfRecord();
}

void TOrv5250::SetMessageLine(const std::string& text) {
    TOrvTelnet::SetMessageLine(text);
    // A rebuild in between would take the header from the stream's old text.
    std::scoped_lock streamLock(m_streamLock);
    ScreenLockGuard lock(*this);
    GetHostFields()->HeaderField().SetData(text);
    if (auto* stream = GetStream()) stream->SetMessageText(text);
}

void TOrv5250::WriteNVT(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    {
        ScreenLockGuard lock(*this);
        Orv5250Screen::WriteNvt(bytes, Extended(), GetCols(), GetRows(), *GetHostFields());
    }
    PostEvent(ceScreenChanged);
}

void TOrv5250::NotifyEvent(std::uint8_t code) {
    if (IsBeingDestroyed()) return;
    switch (code & 0x7F) {
        case ceSessionConnected:
        case ceSessionDisconnected: {
            const bool connected = (code & 0x7F) == ceSessionConnected;
            if (connected) TakeDeviceSuffix(SuffixType());
            else GiveBackDeviceSuffix();
            if (!connected) {
                // A stream made during the connection is never kept as fresh for the next one.
                if (auto* stream = GetStream()) {
                    stream->MarkUsed();
                    stream->SetSessionState(0);
                }
            }
            GetHostFields()->Clear();
            GetEditFields()->RemoveAll();
            if (!connected) {
                UpdateFields();
                NotifyEvent(ceScreenChanged);
            }
            break;
        }
        case ceMessageWaitingTurnOn:
            if (OnMessageWaitingOn) SyncCall(OnMessageWaitingOn);
            break;
        case ceMessageWaitingTurnOff:
            if (OnMessageWaitingOff) SyncCall(OnMessageWaitingOff);
            break;
        default:
            break;
    }
    TOrvTelnet::NotifyEvent(code);
}

int TOrv5250::CodePageNumber() const {
    const std::string text = CodePage();
    const auto first = text.find_first_of("0123456789");
    if (first == std::string::npos) return kDefaultCodePage;
    int number = 0;
    for (std::size_t i = first; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        // Clamped: a long digit run in a hand-edited profile must not overflow.
        number = std::min(number * 10 + (text[i] - '0'), 99999);
    }
    return number;
}

int TOrv5250::CharacterSetNumber() const {
    const TORVCodePage* page = FindCodePage(CodePageNumber());
    return page ? page->CharacterSet : kDefaultCharacterSet;
}

std::string TOrv5250::BuildEnvironReply(std::size_t* passwordAt, std::size_t* passwordLen) const {
    std::string out;
    out += kEnvIs;
    out += kEnvVar;
    AppendVar(out, kEnvUserVar, "CODEPAGE", Format("%.3d", CodePageNumber()));
    AppendVar(out, kEnvUserVar, "CHARSET", std::to_string(CharacterSetNumber()));
    AppendVar(out, kEnvUserVar, "KBDTYPE", "SPB");
    std::scoped_lock lock(m_signOnLock);
    if (!m_userId.empty()) AppendVar(out, kEnvVar, "USER", m_userId);
    if (passwordAt) *passwordAt = 0;
    if (passwordLen) *passwordLen = 0;
    if (!m_password.empty()) {
        AppendVar(out, kEnvVar, "PASSWORD", "");
        if (passwordAt) *passwordAt = out.size();
        if (passwordLen) *passwordLen = m_password.size();
        out += m_password;
    }
    const std::string device = GetDeviceName();
    if (!device.empty()) AppendVar(out, kEnvUserVar, "DEVNAME", device + DeviceSuffix());
    return out;
}

void TOrv5250::SubNegotiate(std::span<const std::uint8_t> bytes) {
    if (bytes.empty() || bytes[0] != kOptNewEnviron) {
        TOrvTelnet::SubNegotiate(bytes);
        return;
    }
    if (bytes.size() < 2 || bytes[1] != kSbSend) return;
    SendEnvironReply();
    if (bytes.size() > 2 && bytes[2] == static_cast<std::uint8_t>(kEnvUserVar)) ReadRequestedVars(bytes.subspan(2));
}

void TOrv5250::SendEnvironReply() {
    std::size_t passwordAt = 0;
    std::size_t passwordLen = 0;
    const std::string payload = BuildEnvironReply(&passwordAt, &passwordLen);
    // The dump shows the frame as it goes out, with the password's bytes masked; the real
    // frame is sent undumped so the password never reaches a log.
    std::string shown = payload;
    std::fill_n(shown.begin() + static_cast<std::ptrdiff_t>(passwordAt), passwordLen, '*');
    const std::vector<std::uint8_t> masked = TelnetMachine::FrameSubnegotiation(
        kOptNewEnviron, {reinterpret_cast<const std::uint8_t*>(shown.data()), shown.size()});
    Dump(6, Format("TN STREAM SENT (ASCII): %d BYTES", static_cast<int>(masked.size())), masked);
    Machine().SendSubnegotiation(kOptNewEnviron,
                                 {reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()},
                                 TelnetMachine::SendDump::None);
}

void TOrv5250::ReadRequestedVars(std::span<const std::uint8_t> bytes) {
    std::string name;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const std::uint8_t c = bytes[i];
        ++i;
        if (c == static_cast<std::uint8_t>(kEnvVar) || c == static_cast<std::uint8_t>(kEnvUserVar)) {
            name.clear();
            continue;
        }
        if (!IsNameChar(c)) continue;
        name += static_cast<char>(c);
        if (UpperAscii(name) != "IBMRSEED") continue;
        // The seed follows the name; a short one is not a seed.
        if (bytes.size() - i < kSeedLen) return;
        std::string seed;
        for (std::size_t k = 0; k < kSeedLen; ++k) seed += Format("%.2X", bytes[i + k]);
        {
            std::scoped_lock lock(m_signOnLock);
            m_randomSeed = seed;
        }
        i += kSeedLen;
        name.clear();
    }
}

std::string TOrv5250::AidKeyName(std::uint8_t number) {
    if (number > kMaxAid || AttentionKeyName(number, KeyReader::Session5250).empty()) return {};
    return std::string(AttentionKeyName(number, KeyReader::Recorded));
}

std::optional<std::uint8_t> TOrv5250::AidByte(std::uint8_t number) {
    if (number > kMaxAid) return std::nullopt;
    return Aid5250Byte(number);
}

std::optional<std::uint8_t> TOrv5250::AidNumber(const std::string& name) {
    return AttentionKeyNumber(name, KeyReader::Session5250);
}

void TOrv5250::SetAidKey(std::uint8_t number) {
    TOrvTelnet::SetAidKey(number);
    SetAidString({});
    if (!IsConnected()) return;
    if (GetIsLocked() && number != kAidSysReq && number != kAidReset) return;
    if (number > kMaxAid) {
        const std::string text = Format("ERROR. Invalid AidKey value:$%.2X", number);
        WriteLog(1, text);
        throw EInvalidParameter(text);
    }
    TOrv5250stream* stream = GetStream();
    if (number == 0 || !stream) return;
    SetAidString(AidKeyName(number));
    if (number == kAidSysReq || number == kAidReset) {
        NotifyEvent(ceSendAid);
        if (OnSendAid) OnSendAid(*this);
        if (number == kAidSysReq) SendSystemRequestRecord();
        return;
    }
    m_pendingAid = *AidByte(number);
    WriteBackAndSend(number);
}

void TOrv5250::SendSystemRequestRecord() {
    SetIsLocked(true);
    NotifyEvent(ceKbdLocked);
    {
        std::scoped_lock lock(m_streamLock);
        TOrv5250stream& stream = *GetStream();
        std::vector<std::uint8_t> data;
        data.reserve(m_systemRequest.size());
        for (const char c : m_systemRequest) data.push_back(stream.OutboundTable()[static_cast<std::uint8_t>(c)]);
        stream.SendRecord(data, kSrqFlag, 0x00, 0x00);
        stream.SetMaySend(true);
    }
    NotifyEvent(ceKbdUnLocked);
}

void TOrv5250::WriteBackAndSend(std::uint8_t number) {
    // The cursor goes out where it was when the key was pressed, whatever the handlers do.
    const int cursor = GetEditFields()->CursorPos() - 1;
    // Handlers run before any lock is taken: one that waits for the main thread must not
    // hold the reader up.
    NotifyEvent(ceSendAid);
    if (OnSendAid) OnSendAid(*this);
    {
        std::scoped_lock lock(m_streamLock);
        TOrv5250stream& stream = *GetStream();
        TOrv5250display& display = stream.Display5250();
        {
            ScreenLockGuard screenLock(*this);
            display.SetCursor(cursor);
            const auto edit = GetEditFields()->Snapshot();
            ShareModifiedFlags(edit, display);
            for (const auto& field : edit) {
                if (field->GetModified()) display.PutFieldText(field->GetPos() - 1, field->Len(), field->GetData());
            }
        }
        // The AID is stored and read back in one hold of the stream lock.
        stream.SetAid(m_pendingAid);
        stream.SendInput();
    }
    if (number == kAidAttn) NotifyEvent(ceKbdUnLocked);
}

void TOrv5250::ShareModifiedFlags(const std::vector<FieldPtr>& edit, const TOrv5250display& display) {
    // The pieces of one host field (one format-table entry, spread over rows) go out whole
    // when any piece was typed into. Pieces of no entry (index 0) share nothing.
    std::vector<int> entry(edit.size());
    for (std::size_t i = 0; i < edit.size(); ++i) entry[i] = display.FieldIndexAt(edit[i]->GetPos() - 1);
    for (std::size_t i = 0; i + 1 < edit.size(); ++i) {
        const int k = entry[i];
        if (k <= 0) continue;
        bool modified = edit[i]->GetModified();
        for (std::size_t j = i + 1; !modified && j < edit.size(); ++j) modified = entry[j] == k && edit[j]->GetModified();
        if (!modified) continue;
        edit[i]->SetModified(true);
        for (std::size_t j = i + 1; j < edit.size() && entry[j] == k; ++j) edit[j]->SetModified(true);
    }
}

bool TOrv5250::SystemRequest(const std::string& command) {
    m_systemRequest = command;
    return TOrvTelnet::SystemRequest(command);
}

void TOrv5250::SendKeys(const std::string& text) {
    if (m_keysPass.TakePart()) {
        // A part handed back by the TOrvSync.
        InterpretKeys(text);
        return;
    }
    const KeysPassFlag::Round round(m_keysPass);
    Sync().SendKeys(text);
}

void TOrv5250::InterpretKeys(const std::string& keys) {
    if (!HasKeyMnemonics(keys)) {
        TOrvComApi::SendKeys(keys);
        return;
    }
    if (const auto aid = TypeUnderScreenLock(k5250MnemonicKeys, keys)) SetAidKey(*aid);
}

bool TOrv5250::SendAid(const std::string& name) {
    const auto number = AidNumber(name);
    if (!number) throw EParameterError(GetMessageText(OrvMessage::InvalidAidKey));
    SetAidKey(*number);
    return true;
}

bool TOrv5250::SendAttentionKey(std::uint8_t number) {
    if (AttentionKeyName(number, KeyReader::Session5250).empty())
        throw EParameterError(GetMessageText(OrvMessage::InvalidAidKey));
    SetAidKey(number);
    return true;
}

std::string TOrv5250::GetRowText(int row, bool attr, bool eab) {
    ScreenLockGuard lock(*this);
    const TOrv5250stream* stream = GetStream();
    if (!stream || m_screen->Rows() == 0) {
        // No screen yet: the rows of the empty screen.
        if (row < 1 || row > GetRows()) throw EParameterError(GetMessageText(OrvMessage::InvalidRow));
        return std::string(static_cast<std::size_t>(GetCols()) * (eab ? 2 : 1), ' ');
    }
    // The lists first: reading them makes them, and the screen's copy is theirs.
    const auto host = GetHostFields();
    const auto edit = GetEditFields();
    return m_screen->GetRowText(row, attr, eab, *host, *edit, stream->Display5250());
}

}  // namespace orv
