#include "engine/tn3270/Orv3270E.h"

#include <optional>
#include <span>
#include <utility>

#include "engine/base/AttentionKeys.h"
#include "engine/profiles/ConnectionProfile.h"
#include "engine/profiles/ConnectionXml.h"
#include "engine/log/LogLevels.h"
#include "engine/tn3270/Orv3270Aid.h"
#include "engine/base/OrvExceptions.h"
#include "engine/session/KeyTyper.h"
#include "engine/session/OrvPool.h"
#include "engine/base/OrvStrConsts.h"
#include "engine/session/OrvSync.h"
#include "platform/Format.h"

namespace orv {

namespace {

using telnet::kDo;
using telnet::kDont;
using telnet::kOptNewEnviron;
using telnet::kOptTn3270e;
using telnet::kSbSend;
using telnet::kWill;
using telnet::kWont;


// Key strings with "@" mnemonics, typed over the field from the cursor's offset on.
constexpr KeyPolicy k3270MnemonicKeys{
    .syntax = KeySyntax::Mnemonics,
    .typing = KeyTyping::OverwriteAtCursor,
    .cursorRange = CursorRange::HalfOpen,
    .cursorError = CursorError::Entry,
    .aidOf = [](std::string_view name) -> std::optional<std::uint8_t> {
        const auto number = name.size() == 1 ? MnemonicAidNumber(name.front()) : std::nullopt;
        if (number) return static_cast<std::uint8_t>(*number);
        return std::nullopt;
    },
    .alt = AltPrefix::NextMnemonic,
    .tabsNeedCursorField = false,
    .backTabMovesCursor = false,
    .backTabQuietWithoutFields = false,
};

}  // namespace

// ---- Construction ----

TOrv3270E::TOrv3270E(Component* owner) : TOrvTelnet(owner) {}

TOrv3270E::~TOrv3270E() {
    DisableEvents();
    ShutDown();
    GiveBackDeviceSuffix();
}

void TOrv3270E::Init() {
    TOrvTelnet::Init();
    SetKeepAlive(true);
    SetSessionType("TN3270");
    m_functions = tn3270e::kDefaultFunctions;
    SetNewEnvironAllowed(false);
    m_codePageNumber = kDefaultCodePageNumber;
    SetTerminalType(TOrv3270TerminalType::tt3278m2E);
    SetExtended(true);
    SetHllApiAutoShortName(true);
    SetHllApiPreferredShortName('A');
}

TOrv3270E* TOrv3270E::AcquireFromPool(const std::string& poolId, const std::string& sessionId, int timeoutMinutes,
                                      UnknownIdRule rule) {
    TObjectPool& pool = PoolList().GetPool(poolId);
    const PoolAcquired acquired = pool.AcquireOrAdd(sessionId, [&] {
        if (rule == UnknownIdRule::GiveNone && sessionId == kNoSessionId) return PoolNewSession{};
        auto session = TOrvComApi::Make<TOrv3270E>();
        std::string key = session->SessionId();
        return PoolNewSession{std::move(session), std::move(key)};
    });
    auto* session = dynamic_cast<TOrv3270E*>(acquired.Session);
    if (!session) return nullptr;
    // Under MakeNew a session id that no session has ("???" among them) gets a new session
    // while the pool has room.
    const char* text = acquired.Made ? "New Tn3270 created. PoolId:%s, SessionId:%s"
                                     : "Acquiring Tn3270. PoolId:%s, SessionId:%s";
    if (session->LogOn(kLogExits)) {
        session->WriteLog(kLogExits, Format(text, poolId.c_str(), session->SessionId().c_str()));
    }
    session->SetInactivityTimeout(timeoutMinutes);
    session->SetLastActivityTime(Clock::Now());
    return session;
}

// ---- Terminal type ----

void TOrv3270E::SetTerminalType(TOrv3270TerminalType type) {
    if (IsConnected() || HasReader()) return;
    m_terminalType = type;
    const auto& info = TerminalTypeInfo(type);
    SetStoredScreenSize(info.Rows, info.Cols);
    LoadCodePage();
}

std::string TOrv3270E::GetTerminalTypeName() {
    std::string name(TerminalTypeInfo(m_terminalType).Name);
    const std::string device = GetDeviceName();
    if (!IsConnected() || device.empty() || Tn3270eMode()) return name;
    const TOrv3270stream* stream = GetStream();
    if (stream && stream->SnaState() != ssNoSession) return name;
    return name + "@" + device + DeviceSuffix();
}

std::string TOrv3270E::StoredTerminalTypeName() { return std::string(TerminalTypeInfo(m_terminalType).Name); }

void TOrv3270E::SetTerminalTypeName(const std::string& name) { SetTerminalType(TerminalType3270FromName(name)); }

std::string TOrv3270E::GetModel() const { return std::string(TerminalTypeInfo(m_terminalType).Model); }

TSessionState TOrv3270E::GetSessionState() const {
    const TOrv3270stream* stream = GetStream();
    return stream ? stream->SnaState() : ssNoSession;
}

// ---- Names and settings ----

void TOrv3270E::SetDeviceName(const std::string& value) { TOrvTelnet::SetDeviceName(TrimUpper(value)); }

std::string TOrv3270E::GetLastLUName() const {
    std::scoped_lock lock(m_nameLock);
    return m_lastLUName;
}

void TOrv3270E::SetLastLUName(const std::string& value) {
    std::scoped_lock lock(m_nameLock);
    m_lastLUName = value;
}

void TOrv3270E::SetEnableGE(bool value) {
    m_enableGE = value;
    if (auto* stream = GetStream()) stream->SetEnableGE(value);
}

std::string TOrv3270E::DefaultTerminalTypeName() const {
    return std::string(TerminalTypeInfo(TOrv3270TerminalType::tt3278m2E).Name);
}

void TOrv3270E::SetConnectionString(const std::string& text) {
    ApplyConnectionString(text, ConnectionDialect::Tn3270);
}

std::string TOrv3270E::GetConnectionString() { return BuildConnectionString(ConnectionDialect::Tn3270); }

void TOrv3270E::LoadFromXml(const TXMLConnectionType& connection) {
    TOrvTelnet::LoadFromXml(connection);
    LoadDisplaySessionFromXml(connection);
    SetEnableGE(ReadProfileAttribute(connection.Display(), DisplayAttributes::kEnableGE).Bool());
}

void TOrv3270E::SaveToXml(TXMLConnectionType& connection) {
    TOrvTelnet::SaveToXml(connection);
    SaveDisplaySessionToXml(connection);
    WriteProfileAttribute(connection.Display(), DisplayAttributes::kEnableGE, EnableGE());
}

void TOrv3270E::SetCodePage(const std::string& value) {
    const auto first = value.find_first_of("0123456789");
    if (first == std::string::npos) return;
    const auto last = value.find_first_not_of("0123456789", first);
    const std::string digits = value.substr(first, last == std::string::npos ? std::string::npos : last - first);
    TOrvTelnet::SetCodePage(value);
    // A run too long for a code page is no code page.
    m_codePageNumber = digits.size() <= 5 ? std::stoi(digits) : kDefaultCodePageNumber;
    if (auto* stream = GetStream()) stream->SetCodePageNumber(m_codePageNumber);
}

void TOrv3270E::SetFtBufferSize(std::int32_t value) {
    TOrvTelnet::SetFtBufferSize(value);
    if (auto* stream = GetStream()) stream->SetFtBufferSize(static_cast<std::uint16_t>(GetFtBufferSize()));
}

void TOrv3270E::SetFtHandler(OrvFtHandler handler) {
    if (auto* stream = GetStream()) stream->SetFtHandler(handler);
    TOrvTelnet::SetFtHandler(std::move(handler));
}

// ---- Connection ----

void TOrv3270E::Connect() {
    if (HasReader()) return;
    LoadCodePage();
    if (auto* stream = GetStream()) {
        stream->MarkUsed();
        stream->SetSessionState(ssNoSession);
        stream->SetHeaderMode(false);
        stream->SetDataHook([this](TOrvStreamBase&) { UpdateBufferFromFields(); });
    }
    TOrvTelnet::Connect();
}

void TOrv3270E::LoadCodePage() {
    const auto& info = TerminalTypeInfo(m_terminalType);
    if (TOrvComApi::GetRows() == 0) return;
    bool loaded = false;
    if (!HasReader()) {
        std::scoped_lock lock(m_streamLock);
        // A stream nothing has used yet is kept: making one costs more than the rest of a session.
        if (auto* stream = GetStream(); stream && stream->FreshFor(info.Rows, info.Cols, 0)) {
            loaded = m_tables.Holds(*stream, CodePage(), GetConversionTable());
            if (!loaded) stream->ResetTables();
        } else {
            SetStream(std::make_unique<TOrv3270stream>(this, info.Rows, info.Cols, 0));
        }
    }
    if (loaded) {
        m_tables.Announce();
    } else {
        TOrvTelnet::LoadCodePage();
    }
    auto* stream = GetStream();
    if (!stream) return;
    stream->SetEnableGE(m_enableGE);
    stream->SetCodePageNumber(m_codePageNumber);
    if (!loaded) {
        SetConversionTable(GetConversionTable());
        std::scoped_lock lock(m_streamLock);
        m_tables.Note(*stream, CodePage(), GetConversionTable());
    }
    if (!KeepScreen(*stream)) UpdateFields();
    stream->SetFtBufferSize(static_cast<std::uint16_t>(GetFtBufferSize()));
    stream->SetFtHandler(GetFtHandler());
}

// ---- Negotiation ----

void TOrv3270E::Negotiate(std::uint8_t verb, std::uint8_t option) {
    if (option != kOptTn3270e) {
        TOrvTelnet::Negotiate(verb, option);
        return;
    }
    if (!Extended()) {
        Machine().Answer(kWont, option);
        return;
    }
    auto* stream = GetStream();
    if (verb == kWill || verb == kDo) {
        Machine().Answer(verb == kWill ? kDo : kWill, option);
        Machine().SetTn3270eMode(true);
        Machine().SetBinaryMode(true);
        if (stream) stream->SetHeaderMode(true);
        return;
    }
    if (verb == kWont || verb == kDont) {
        Machine().Answer(verb == kWont ? kDont : kWont, option);
        Machine().SetTn3270eMode(false);
        if (stream) stream->SetHeaderMode(false);
    }
}

void TOrv3270E::SubNegotiate(std::span<const std::uint8_t> bytes) {
    TOrvTelnet::SubNegotiate(bytes);
    if (bytes.empty()) return;
    if (bytes[0] == kOptNewEnviron) {
        if (bytes.size() >= 2 && bytes[1] == kSbSend) AnswerNewEnviron();
        return;
    }
    if (bytes[0] != kOptTn3270e) return;
    if (auto* stream = GetStream()) stream->SetHeaderMode(Extended());
    const Tn3270eDecision decision =
        ReadTn3270eCommands(bytes.subspan(1), GetTerminalTypeName(), RequestedDeviceName(), Functions());
    if (decision.lastLUName) SetLastLUName(*decision.lastLUName);
    if (decision.functions) m_functions = *decision.functions;
    if (decision.errorText) {
        SetLastErrMsg(*decision.errorText);
        if (LogOn(kLogErrors)) WriteLog(kLogErrors, "TN3270E device type rejected: " + *decision.errorText);
    }
    switch (decision.action) {
    case Tn3270eDecision::Action::Send: SendTn3270e(decision.payload); break;
    case Tn3270eDecision::Action::FallBack: RefuseTn3270e(); break;
    case Tn3270eDecision::Action::Abort:
        // The host refused this terminal: nothing it sends after that belongs to a session.
        Close();
        break;
    case Tn3270eDecision::Action::None: break;
    }
}

std::string TOrv3270E::RequestedDeviceName() const {
    std::string name = GetDeviceName();
    if (!name.empty()) name += DeviceSuffix();
    if (GetUseLastLUName()) {
        const std::string last = GetLastLUName();
        if (!last.empty()) name = last;
    }
    return name;
}

void TOrv3270E::SendTn3270e(std::span<const std::uint8_t> payload) {
    Machine().SendSubnegotiation(kOptTn3270e, payload);
}

void TOrv3270E::AnswerNewEnviron() {
    const std::uint8_t payload[] = {0x00, 0x00, 0x03};  // IS, an empty VAR, an empty USERVAR
    Machine().SendSubnegotiation(kOptNewEnviron, payload);
}

void TOrv3270E::SetReplayHeaderMode(bool on) {
    TOrvTelnet::SetReplayHeaderMode(on);
    if (auto* stream = GetStream()) stream->SetHeaderMode(on);
}

void TOrv3270E::RefuseTn3270e() {
    Machine().Answer(kWont, kOptTn3270e);
    Machine().SetTn3270eMode(false);
    if (auto* stream = GetStream()) stream->SetHeaderMode(false);
}

// ---- Records ----

// The screen lock from a record's write-back of typed fields to the end of its rebuild. A
// key typed in between would go into lists that the rebuild replaces, and be lost.
class TOrv3270E::RecordScreenHold final {
public:
    explicit RecordScreenHold(TOrv3270E& session) : m_session(session) { m_session.m_recordHold = this; }
    ~RecordScreenHold() { m_session.m_recordHold = nullptr; }
    RecordScreenHold(const RecordScreenHold&) = delete;
    RecordScreenHold& operator=(const RecordScreenHold&) = delete;

    void Take() {
        if (!m_guard) m_guard.emplace(m_session);
    }
    // Before a notification: its handlers may read the screen from another thread. A later
    // write-back in the same record takes the lock again and writes whatever was typed.
    void Release() { m_guard.reset(); }

private:
    TOrv3270E& m_session;
    std::optional<ScreenLockGuard> m_guard;
};

void TOrv3270E::EndOfRecord() {
    bool changed = false;
    {
        std::scoped_lock lock(m_streamLock);
        const RecordScreenHold hold(*this);
        TOrvTelnet::EndOfRecord();
        if (TOrv3270stream* stream = GetStream(); stream && stream->Display()->Changed()) {
            stream->Display()->SetChanged(false);
            // A typed field written back or another keyboard state is a change of its own.
            const bool same = !m_wroteBack && stream->Display()->StatusIs(m_shownStatus);
            if (!same || !KeepScreenLocked(*stream)) UpdateFields();
            // What RefreshStatus shows next; should the text change before, the next record
            // sees another status and rebuilds.
            m_shownStatus = stream->GetStatusText();
            changed = true;
        }
    }
    if (!changed) return;
    // The lock indicator first, so that whoever hears of the screen may type into it.
    RefreshStatus();
    NotifyEvent(ceScreenChanged);
}

void TOrv3270E::UpdateBufferFromFields() {
    std::scoped_lock lock(m_streamLock);
    if (m_recordHold) m_recordHold->Release();
    NotifyEvent(ceReadFields);
    // The fields are typed into under the screen lock by any thread. Within a record the
    // lock stays taken until the rebuild.
    std::optional<ScreenLockGuard> screenLock;
    if (m_recordHold) {
        m_recordHold->Take();
    } else {
        screenLock.emplace(*this);
    }
    if (WriteBackFields(false)) {
        m_wroteBack = true;
        if (auto* stream = GetStream()) stream->Display()->SetCursor(GetEditFields()->CursorPos() - 1);
    }
}

bool TOrv3270E::KeepScreen(TOrv3270stream& stream) {
    std::scoped_lock streamLock(m_streamLock);
    return KeepScreenLocked(stream);
}

bool TOrv3270E::KeepScreenLocked(TOrv3270stream& stream) {
    ScreenLockGuard screenLock(*this);
    const auto kept = ScreenKept(IsConnected());
    if (!kept || !m_copy->Matches(stream.Display3270())) return false;
    RecountScreen(*kept);
    return true;
}

bool TOrv3270E::WriteBackFields(bool clearModified) {
    auto* stream = GetStream();
    if (!stream) return false;
    auto& display = stream->Display3270();
    bool written = false;
    // Every record comes here: walks under the list's lock, without a copy of it. A screen
    // with no modified field writes nothing back and is looked at without making its joined
    // lists; clearing a flag the host set must come after them.
    const auto shown = GetScreenInfo();
    if (!shown->Lists()[1]->WithFields(AnyModified)) return false;
    shown->EditFields()->WithFields([&](std::span<const FieldPtr> edit) {
        for (const FieldPtr& field : edit) {
            if (!field->GetModified()) continue;
            display.WriteFieldText(field->GetPos() - 1, field->Len(), field->GetData());
            written = true;
            if (clearModified) field->SetModified(false);
        }
    });
    return written;
}

void TOrv3270E::UpdateFields() {
    TOrv3270stream* stream = GetStream();
    if (!stream) {
        TOrvComApi::UpdateFields();
        return;
    }
    std::scoped_lock streamLock(m_streamLock);
    ScreenLockGuard screenLock(*this);
    // Read once: the fill and the base must agree on it.
    const bool connected = IsConnected();
    const auto info = NewScreen();
    SetScreenEmpty(true);
    // Not through the getter: a list the rebuild holds would make the join come at once.
    THostFields& fields = *info->Lists()[0];
    fields.SetHeaderFlag1(1);
    fields.SetHeaderFlag2(1);
    fields.SetHeaderRows(static_cast<std::uint8_t>(GetRows()));
    fields.SetHeaderCols(static_cast<std::uint8_t>(GetCols()));
    fields.SetScreenNumber(ScreenCounter());
    m_wroteBack = false;
    // The fields are made on their first read, from this screen's own copy: a screen nobody
    // reads costs its copy alone.
    auto copy = info->KeptCopy<Orv3270ScreenCopy>();
    {
        std::scoped_lock copyLock(m_copyLock);
        copy->Take(stream->Display3270());
        m_copy = copy;
        SetScreenEmpty(copy->FillHeader(fields));
        SetFirstCellMark(static_cast<std::uint8_t>(copy->FirstCellIsAttribute()));
    }
    FinishFields(connected, std::move(copy));
}

std::string TOrv3270E::GetRowText(int row, bool attr, bool eab) {
    std::scoped_lock lock(m_copyLock);
    return m_copy->GetRowText(row, attr, eab);
}

// ---- Notifications ----

void TOrv3270E::NotifyEvent(std::uint8_t code) {
    if (IsBeingDestroyed()) return;
    const std::uint8_t plain = code & 0x7F;
    if (plain == ceSessionConnected || plain == ceSessionDisconnected) {
        if (plain == ceSessionConnected) {
            TakeDeviceSuffix(SuffixType());
        } else {
            GiveBackDeviceSuffix();
        }
        GetHostFields()->Clear();
        GetEditFields()->Clear();
        if (plain == ceSessionDisconnected) UpdateFields();
    }
    TOrvTelnet::NotifyEvent(code);
}

// ---- Attention keys ----

void TOrv3270E::SetAidKey(std::uint8_t number) {
    TOrvTelnet::SetAidKey(number);
    SetAidString({});
    if (!IsConnected()) return;
    if (GetIsLocked() && number != aid3270::kReset) return;
    const auto info = AidOfNumber(number);
    auto* stream = GetStream();
    if (number == aid3270::kNoop || !stream) return;
    if (number == aid3270::kAttn) {
        SetAidString(std::string(AttentionKeyName(number, KeyReader::Recorded)));
        SendAttn();
        NotifyEvent(ceKbdLocked);
        NotifyEvent(ceSendAid);
        if (OnSendAid) OnSendAid(*this);
        return;
    }
    if (number == aid3270::kSysReq) {
        SetAidString(std::string(AttentionKeyName(number, KeyReader::Recorded)));
        SendSysReq();
        {
            std::scoped_lock lock(m_streamLock);
            stream->ProcessUnbind();
            stream->Display()->SetChanged(false);
            UpdateFields();
        }
        NotifyEvent(ceScreenChanged);
        return;
    }
    if (number == aid3270::kReset) {
        SetAidString(std::string(AttentionKeyName(number, KeyReader::Recorded)));
        NotifyEvent(ceKbdUnLocked);
        return;
    }
    const bool sends = info && info->Aid.has_value();
    if (sends) SetAidString(std::string(info->Name));
    NotifyEvent(ceSendAid);
    if (OnSendAid) OnSendAid(*this);
    {
        std::scoped_lock lock(m_streamLock);
        {
            // Fields are read and written under the screen lock only; the send below runs
            // without it, so readers of the screen never wait for the socket.
            ScreenLockGuard screenLock(*this);
            auto& display = stream->Display3270();
            display.SetCursor(GetEditFields()->CursorPos() - 1);
            WriteBackFields(true);
            // A selected protected field goes to the host as modified.
            for (const FieldPtr& field : GetHostFields()->Snapshot()) {
                if (field->GetEditable() || !field->GetModified()) continue;
                display.MarkFieldModified(field->GetPos() - 1);
                display.SetFieldMDT(field->GetPos() - 1, true);
                field->SetModified(false);
            }
        }
        // The AID is stored and read back in one hold of the stream lock: a host Write that
        // frees the keyboard meanwhile resets the stream's AID.
        if (sends) {
            stream->SetAid(*info->Aid);
            stream->SendInput();
        }
    }
    if (!sends) {
        NotifyEvent(ceKbdUnLocked);
        return;
    }
    if (number != aid3270::kClear) return;
    GetHostFields()->Clear();
    GetEditFields()->Clear();
    GetEditFields()->SetCursorPos(1);
    {
        // The reader changes both as records arrive.
        std::scoped_lock lock(m_streamLock);
        if (stream->FormattedInput() || stream->SnaState() != ssSscpLu) return;
    }
    UpdateFields();
    NotifyEvent(ceScreenChanged);
    NotifyEvent(ceKbdUnLocked);
}

bool TOrv3270E::SendAid(const std::string& name) {
    SetAidKey(static_cast<std::uint8_t>(AidNumberFromName(name)));
    return true;
}

bool TOrv3270E::SendAttentionKey(std::uint8_t number) {
    if (AttentionKeyName(number, KeyReader::Session3270).empty())
        throw EParameterError(GetMessageText(OrvMessage::InvalidAidKey));
    SetAidKey(number);
    return true;
}

// ---- Key strings ----

void TOrv3270E::SendKeys(const std::string& text) {
    if (m_keysPass.TakePart()) {
        RunKeys(text);
        return;
    }
    const KeysPassFlag::Round round(m_keysPass);
    Sync().SendKeys(text);
}

void TOrv3270E::RunKeys(const std::string& text) {
    if (!HasKeyMnemonics(text)) {
        TOrvTelnet::SendKeys(text);
        return;
    }
    if (const auto aid = TypeUnderScreenLock(k3270MnemonicKeys, text)) SetAidKey(*aid);
}

}  // namespace orv
