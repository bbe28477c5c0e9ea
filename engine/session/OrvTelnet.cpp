#include "engine/session/OrvTelnet.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <utility>

#include "engine/net/HeadlessTlsClientHost.h"
#include "engine/log/LogLevels.h"
#include "engine/log/OrvFechaLogg.h"
#include "engine/log/OrvIntfLogg.h"
#include "engine/stream/OrvStream.h"
#include "engine/codepage/OrvTables.h"
#include "engine/telnet/ThSocketRead.h"
#include "engine/net/TlsTransport.h"
#include "engine/base/Variant.h"
#include "engine/profiles/XmlReadHelpers.h"
#include "platform/Dispatcher.h"
#include "platform/Format.h"

namespace orv {

namespace {

constexpr const char* kSentAscii = "TN STREAM SENT (ASCII): %d BYTES";
constexpr const char* kSentEbcdic = "TN STREAM SENT (EBCDIC): %d BYTES";
constexpr const char* kReceivedAscii = "TN STREAM RECEIVED (ASCII): %d BYTES";
constexpr const char* kReceivedEbcdic = "TN STREAM RECEIVED (EBCDIC): %d BYTES";

// Numbers that name the sessions' log files; never reused while the process runs.
std::atomic<int> g_sessionNumbers{0};

std::span<const std::uint8_t> AsBytes(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

bool IsBlank(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) <= ' '; });
}

}  // namespace

// ---- Construction ----

TOrvTelnet::TOrvTelnet(Component* owner) : TOrvComApi(owner), m_sessionNumber(++g_sessionNumbers) {}

TOrvTelnet::~TOrvTelnet() {
    ShutDown();
    // The session's own files close; the process log stays as it is.
    SetSessionLogs(nullptr, nullptr);
}

void TOrvTelnet::Init() {
    TOrvComApi::Init();
    CreateTransport();
}

void TOrvTelnet::CreateTransport() {
    SetStoredScreenSize(24, 80);
    LoadCodePage();
    if (m_stream) m_stream->SetConversionTable(m_conversionTable);
}

void TOrvTelnet::ShutDown() {
    if (m_shutDown) return;
    m_shutDown = true;
    MarkDestroying();
    if (HasReader()) Disconnect();
    for (const auto& reader : m_readers.TakeAll()) {
        reader->Terminate();
        reader->CloseTransport();
        JoinReader(*reader);
    }
    if (m_stream) {
        m_stream->SetSendProc({});
        m_stream->SetStatusHandler({});
        m_stream->SetEventProc({});
    }
    FlushLogs();
}

// ---- Connection ----

void TOrvTelnet::Connect() {
    if (LogOn(kLogEvents)) WriteLog(kLogEvents, "TOrvTelnet.Connect -> Class is " + ClassName());
    // The machine and the stream belong to the reader while one runs.
    if (HasReader()) return;
    TOrvComApi::Connect();
    PruneReaders();
    m_machine.Reset();
    m_channel.DiscardText();
    m_closing = false;
    ClearTlsResults();

    WriteLog(kLogEvents, "TOrvTelnet.Connect -> I10");
    if (m_stream) m_stream->ClearScreen();
    const ConnectionPath path = ChooseConnectionPath(GetHost(), GetPort(), m_settings.Gateway, m_settings.Socks, m_settings.SSL);
    if (LogOn(kLogSettings)) {
        WriteLog(kLogSettings, Format("InactivityTimeout: %d", InactivityTimeout()));
        WriteLog(kLogSettings, Format("ActivityTimeout: %d", ActivityTimeout()));
    }

    std::shared_ptr<OrvTransport> transport = BuildTransport(path);
    BindStream();
    m_readers.Start(*this, std::move(transport), path, {kConnectTimeoutMs, KeepAliveTime()});
}

std::unique_ptr<OrvTransport> TOrvTelnet::BuildTransport(const ConnectionPath& path) {
    if (m_injectedTransport) return std::move(m_injectedTransport);
    return MakeTransport(path, m_settings.Tls, *this);
}

void TOrvTelnet::UseTransport(std::unique_ptr<OrvTransport> transport) { m_injectedTransport = std::move(transport); }

void TOrvTelnet::Disconnect() {
    WriteLog(kLogEvents, "TOrvTelnet.Disconnect");
    TOrvComApi::Disconnect();
    if (HasReader()) Close();
    FlushLogs();
}

void TOrvTelnet::Close() {
    if (m_closing.exchange(true)) return;
    WriteLog(kLogEvents, "TOrvTelnet.Close");
    FlushLogs();
    try {
        auto current = m_readers.Current();
        if (!current || current->FailReported()) return;
        const auto reader = m_readers.Take();
        if (reader != current) return;
        reader->Terminate();
        // A reader that runs this call, or waits for it, cannot be waited for: it ends by
        // itself once the call returns and is joined later.
        const bool wait = !reader->IsReaderThread() && !m_handoff.ServesWaitingReader();
        if (!wait) m_readers.Retire(reader);
        reader->CloseTransport();
        if (wait) JoinReader(*reader);
    } catch (const std::exception& e) {
        WriteLog(kLogErrors, std::string("TOrvTelnet.Close. ERROR: ") + e.what());
        FlushLogs();
    }
}

bool TOrvTelnet::IsConnected() const { return m_readers.IsConnected(); }

TSessionState TOrvTelnet::GetSessionState() const { return IsConnected() ? ssLuLu : ssNoSession; }

// ---- Readers ----

bool TOrvTelnet::HasReader() const { return m_readers.HasReader(); }

void TOrvTelnet::PruneReaders() {
    for (const auto& reader : m_readers.TakeJoinable(!m_handoff.ServesWaitingReader())) JoinReader(*reader);
}

void TOrvTelnet::JoinReader(TThSocketRead& reader) {
    if (reader.IsReaderThread()) {
        WriteLog(kLogErrors, "TOrvTelnet: the socket reader cannot wait for itself");
        FlushLogs();
        return;
    }
    if (reader.Join(kDestroyWaitMs) == WaitResult::Signalled) return;
    // Its thread still uses the session: going on without it would leave it with freed memory.
    if (LogOn(kLogErrors)) {
        WriteLog(kLogErrors, Format("TOrvTelnet: the socket reader did not end within %d ms; still waiting",
                                    kDestroyWaitMs));
    }
    FlushLogs();
    reader.Join(kInfinite);
}

// ---- Dispatch ----

void TOrvTelnet::PostEvent(std::uint8_t code) {
    // While a reader runs, a notification is raised at once in the calling thread.
    if (HasReader()) {
        NotifyEvent(code);
        return;
    }
    TOrvComApi::PostEvent(code);
}

void TOrvTelnet::NotifyEvent(NotificationCode code) { NotifyEvent(static_cast<std::uint8_t>(code)); }

void TOrvTelnet::NotifyEvent(std::uint8_t code) {
    if (IsBeingDestroyed()) return;
    if (SynchronizeEvents() && Dispatcher::HasMainThread() && !Dispatcher::IsMainThread()) {
        m_handoff.Pass(code, *this, [this](std::uint8_t handed) {
            if (!IsBeingDestroyed()) NotifyHere(handed);
        });
        return;
    }
    NotifyHere(code);
}

void TOrvTelnet::NotifyHere(std::uint8_t code) {
    if (SynchronizeEvents() && Dispatcher::IsMainThread() && LogOn(kLogEvents)) {
        WriteLog(kLogEvents, std::string("SynchronizeEvents.Processing ") + NotificationName(code));
    }
    TelnetBookkeeping(code);
    TOrvComApi::NotifyEvent(code);
}

void TOrvTelnet::TelnetBookkeeping(std::uint8_t code) {
    switch (code & 0x7F) {
    case ceSessionConnected:
        if (m_stream) m_stream->Reset();
        WriteLog(kLogEvents, "Notify event ceSessionConnected");
        LogCipherText();
        SetIsLocked(false);
        break;
    case ceSessionConnectFail:
        SetIsLocked(false);
        WriteLog(kLogEvents, "Notify event ceSessionConnectedFail");
        LogCipherText();
        break;
    case ceSessionDisconnected:
        WriteLog(kLogEvents, "Notify event ceSessionDisconnected");
        SetIsLocked(false);
        break;
    case ceSessionState:
        WriteLog(kLogEvents, "Notify event ceSessionState");
        break;
    case ceScreenChanged:
        WriteLog(kLogEvents, "Notify event ceScreenChanged");
        break;
    case ceKbdLocked:
        WriteLog(kLogEvents, "Notify event ceSystemLocked");
        SetIsLocked(true);
        break;
    case ceKbdUnLocked:
        WriteLog(kLogEvents, "Notify event ceSystemUnLocked");
        SetIsLocked(false);
        break;
    default:
        break;
    }
}

void TOrvTelnet::LogCipherText() {
    if (!LogOn(kLogEvents)) return;
    std::string text = CipherText();
    if (text.empty()) return;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at + 3)) {
        text.replace(at, 2, " | ");
    }
    WriteLog(kLogEvents, "SSLData: " + text);
}

template <class R>
R TOrvTelnet::RunForReader(const std::function<R()>& call, R fallback) {
    return m_handoff.Run<R>([&] { return IsBeingDestroyed() ? fallback : call(); }, fallback, *this);
}

// ---- The reader's host ----

void TOrvTelnet::Connecting(const ConnectionPath& path) {
    if (path.tls && LogOn(kLogConnect)) {
        WriteLog(kLogConnect, "TThSocketRead.Execute. SSLMethod: " + std::string(SSLMethodText(SSLMethod())));
        WriteLog(kLogConnect, "TThSocketRead.Execute. RootCertFile: " + SSLRootCertFile());
        WriteLog(kLogConnect, "TThSocketRead.Execute. CertFile: " + SSLCertFile());
        WriteLog(kLogConnect, "TThSocketRead.Execute. KeyFile: " + SSLKeyFile());
    }
    NotifyEvent(ceConnecting);
}

void TOrvTelnet::Connected(TThSocketRead& reader) {
    KeepTlsResults(reader.Transport());
    NotifyEvent(ceSessionConnected);
}

void TOrvTelnet::ConnectFailed(TThSocketRead& reader, const TransportError& error) {
    KeepTlsResults(reader.Transport());
    SetLastErrMsg(ConnectFailureMessage(error));
    // Forgotten before the notification, so that a handler may connect again.
    const bool current = m_readers.Detach(reader);
    if (current && !IsBeingDestroyed()) NotifyEvent(ceSessionConnectFail);
    if (LogOn(kLogConnect)) WriteLog(kLogConnect, "TThSocketRead.Execute. ERROR: " + error.text);
    FlushLogs();
}

void TOrvTelnet::KeepTlsResults(const OrvTransport& transport) {
    if (const auto* tls = dynamic_cast<const TlsTransport*>(&transport)) StoreTlsResults(tls->Results());
}

bool TOrvTelnet::FeedBlock(std::span<const std::uint8_t> block, const std::atomic<bool>& stop) {
    // The block's lines go out in one write when it ends.
    const auto batch = BatchLogs();
    const bool ebcdic = !block.empty() && block[0] != telnet::kIac && BinaryMode();
    if (LogOn(kLogDumps)) {
        LogData(kLogDumps, Format(ebcdic ? kReceivedEbcdic : kReceivedAscii, static_cast<int>(block.size())), ebcdic,
                block);
    }
    return Feed(block, &stop);
}

void TOrvTelnet::Ended(TThSocketRead& reader) {
    if (IsBeingDestroyed()) return;
    // A reader superseded by a later Connect leaves the stream and the notifications to it.
    if (!m_readers.Detach(reader)) return;
    if (reader.Terminated()) ResetStream();
    NotifyEvent(ceSessionDisconnected);
    FlushLogs();
}

bool TOrvTelnet::RecordPending() const { return m_stream && m_stream->PendingCount() != 0; }

// ---- Received data ----

bool TOrvTelnet::NewData(std::span<const std::uint8_t> bytes) { return Feed(bytes, nullptr); }

bool TOrvTelnet::Feed(std::span<const std::uint8_t> bytes, const std::atomic<bool>* stop) {
    m_screenChanged = false;
    m_statusChanged = false;
    // Step by step, so that a fault is known by the byte where it happened.
    for (std::size_t at = 0; at < bytes.size();) {
        // A closed connection's remaining bytes are not processed.
        if (stop && stop->load()) return false;
        const auto step = bytes.subspan(at, m_machine.StepLength(bytes.subspan(at)));
        at += step.size();
        std::string error;
        try {
            m_machine.Feed(step);
            continue;
        } catch (const std::exception& e) {
            error = e.what();
        } catch (...) {
            error = "Unknown exception";
        }
        if (LogOn(kLogErrors)) {
            WriteLog(kLogErrors, "Exception in TOrvTelnet.NewData. ERROR: " + error);
            WriteLog(kLogErrors, Format("Exception in TOrvTelnet.NewData. aBuffer.Length = %d", kReadBufferSize));
            WriteLog(kLogErrors,
                     Format("Exception in TOrvTelnet.NewData. aBuffer.Count = %d", static_cast<int>(bytes.size())));
            WriteLog(kLogErrors,
                     Format("Exception in TOrvTelnet.NewData. aBuffer.Index = %d", static_cast<int>(at - 1)));
        }
        FlushLogs();
        DropRecord();
    }
    if (stop && stop->load()) return false;
    TOrvStream* stream = DisplayStream();
    if (!stream || !m_screenChanged) return false;
    stream->Display()->SetChanged(false);
    if (RebuildsPerRecord()) return false;
    UpdateFields();
    return true;
}

void TOrvTelnet::DropRecord() {
    m_channel.DiscardText();
    if (m_stream) m_stream->DiscardRecord();
}

void TOrvTelnet::AddData(std::span<const std::uint8_t> bytes) {
    // The stream collects a binary record itself; NVT text waits here for its end of record.
    if (BinaryMode()) {
        PassToStream(bytes);
        return;
    }
    if (m_channel.AddText(bytes)) return;
    if (LogOn(kLogErrors)) {
        WriteLog(kLogErrors, Format("NVT text longer than %d bytes: the rest is dropped.",
                                    static_cast<int>(RecordChannel::kMaxText)));
    }
    FlushLogs();
}

void TOrvTelnet::PassToStream(std::span<const std::uint8_t> bytes) {
    // A record beyond the stream's limit is refused and logged there, and dropped at its end.
    if (!bytes.empty() && m_stream) m_stream->AddData(bytes);
}

void TOrvTelnet::EndOfRecord() {
    if (!BinaryMode()) {
        WriteNVT(m_channel.TakeText());
        return;
    }
    m_channel.DiscardText();
    if (!m_stream) return;
    const bool wasFree = m_stream->GetStatusText().empty();
    m_stream->ProcessData();
    if (const TOrvStream* stream = DisplayStream(); stream && stream->Display()->Changed()) m_screenChanged = true;
    if (m_stream->GetStatusText().empty() == wasFree) return;
    m_statusChanged = true;
    CheckKeyboardLock();
}

void TOrvTelnet::WriteNVT(std::span<const std::uint8_t> bytes) {
    TOrvStream* stream = DisplayStream();
    if (!stream) return;
    stream->ShowNvtText(bytes);
    m_screenChanged = true;
}

void TOrvTelnet::CheckKeyboardLock() {
    if (!m_stream) return;
    const TOrvStream* stream = DisplayStream();
    const std::string text = stream ? stream->Display()->StatusText() : m_stream->GetStatusText();
    if (!text.empty() && !GetIsLocked()) {
        PostEvent(ceKbdLocked);
    } else if (text.empty() && GetIsLocked()) {
        PostEvent(ceKbdUnLocked);
    }
}

void TOrvTelnet::RefreshStatus() {
    // The buffer's change callback (CheckKeyboardLock) raises the lock notifications.
    if (TOrvStream* stream = DisplayStream()) stream->Display()->SetStatusText(stream->GetStatusText());
}

bool TOrvTelnet::CheckAlive() {
    NotifyEvent(ceIsAlive);
    if (KeepAlive()) SendNop();
    return IsConnected();
}

// ---- Negotiation ----

void TOrvTelnet::Negotiate(std::uint8_t verb, std::uint8_t option) { m_machine.BaseNegotiate(verb, option); }

void TOrvTelnet::SubNegotiate(std::span<const std::uint8_t> bytes) { m_machine.BaseSubNegotiate(bytes); }

std::string TOrvTelnet::GetTerminalTypeName() { return "VT100"; }

void TOrvTelnet::SetTerminalTypeName(const std::string& /*name*/) {}

std::string TOrvTelnet::Location() const {
    std::scoped_lock lock(m_locationLock);
    return m_location;
}

void TOrvTelnet::SetLocation(const std::string& text) {
    std::scoped_lock lock(m_locationLock);
    m_location = text;
}

// ---- Sending ----

int TOrvTelnet::SendBuffer(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return 0;
    const std::shared_ptr<OrvTransport> transport = m_readers.Transport();
    if (!transport || !transport->IsConnected()) return 0;
    if (transport->Write(bytes)) return static_cast<int>(bytes.size());
    // A connection that lost bytes is out of step with the host: it ends here.
    if (LogOn(kLogErrors)) WriteLog(kLogErrors, "TOrvTelnet.SendBuffer. ERROR: " + transport->LastError().text);
    FlushLogs();
    transport->Close();
    return 0;
}

void TOrvTelnet::SendString(std::string_view text) { SendBuffer(AsBytes(text)); }

void TOrvTelnet::SendRecord(std::span<const std::uint8_t> record) {
    SendBuffer(RecordChannel::Frame(record, UsesEndOfRecord()));
}

void TOrvTelnet::SendNop() {
    const std::uint8_t bytes[] = {telnet::kIac, telnet::kNop};
    if (LogOn(kLogDumps)) LogData(kLogDumps, Format(kSentAscii, 2), false, bytes);
    SendBuffer(bytes);
}

void TOrvTelnet::SendSysReq() {
    if (!IsConnected()) return;
    const std::uint8_t bytes[] = {telnet::kIac, telnet::kAo};
    if (LogOn(kLogDumps)) LogData(kLogDumps, Format(kSentEbcdic, 2), false, bytes);
    SendBuffer(bytes);
    m_sysReqPending = true;
}

void TOrvTelnet::SendAttn() {
    if (!IsConnected()) return;
    const std::uint8_t bytes[] = {telnet::kIac, telnet::kIp};
    if (LogOn(kLogDumps)) LogData(kLogDumps, Format(kSentEbcdic, 2), false, bytes);
    SendBuffer(bytes);
}

// ---- Stream ----

void TOrvTelnet::SetStream(std::unique_ptr<TOrvStreamBase> stream) {
    if (HasReader()) throw std::logic_error("TOrvTelnet::SetStream: the reader uses the stream");
    if (auto* display = dynamic_cast<TOrvStream*>(stream.get())) display->SetSessionLog(this);
    m_stream = std::move(stream);
}

TOrvStream* TOrvTelnet::DisplayStream() const {
    auto* stream = dynamic_cast<TOrvStream*>(m_stream.get());
    return stream && stream->Display() ? stream : nullptr;
}

void TOrvTelnet::BindStream() {
    if (!m_stream) return;
    m_stream->SetSendProc([this](std::span<const std::uint8_t> record) { SendRecord(record); });
    m_stream->SetStatusHandler([this](TOrvdisplay&) { CheckKeyboardLock(); });
    m_stream->SetEventProc([this](NotificationCode code) { PostEvent(code); });
}

void TOrvTelnet::ResetStream() {
    if (!m_stream) return;
    m_stream->ClearScreen();
    m_stream->SetSendProc({});
    m_stream->SetStatusHandler({});
    m_stream->SetEventProc({});
}

std::int32_t TOrvTelnet::GetCols() const { return m_stream ? m_stream->GetCols() : TOrvComApi::GetCols(); }

std::int32_t TOrvTelnet::GetRows() const { return m_stream ? m_stream->GetRows() : TOrvComApi::GetRows(); }

// ---- Code pages ----

void TOrvTelnet::LoadCodePage() { LoadTables(); }

void TOrvTelnet::LoadTables() {
    // A name that names no built-in page leaves the tables as they were.
    if (m_stream) orv::LoadCodePage(CodePage(), m_stream->OutboundTable(), m_stream->InboundTable());
}

void TOrvTelnet::SetCodePage(const std::string& value) {
    const std::string old = CodePage();
    TOrvComApi::SetCodePage(value);
    if (CodePage() != old) LoadTables();
}

void TOrvTelnet::SetInputCodePage(const std::string& name) {
    const std::string old = InputCodePage();
    TOrvComApi::SetInputCodePage(name);
    if (InputCodePage() != old && m_stream) LoadHostToDisplay(name, m_stream->InboundTable());
}

void TOrvTelnet::SetOutputCodePage(const std::string& name) {
    const std::string old = OutputCodePage();
    TOrvComApi::SetOutputCodePage(name);
    if (OutputCodePage() != old && m_stream) LoadDisplayToHost(name, m_stream->OutboundTable());
}

std::string TOrvTelnet::GetConversionTable() const { return m_conversionTable; }

void TOrvTelnet::SetConversionTable(const std::string& name) {
    m_conversionTable = name;
    if (m_stream) m_stream->SetConversionTable(name);
}

// ---- Settings ----

void TOrvTelnet::SetHost(const std::string& value) {
    // The next SetDebugLevel names the files after the new host.
    SetSessionLogs(nullptr, nullptr);
    TOrvComApi::SetHost(value);
}

bool TOrvTelnet::Debug() const { return LogLevel() != 0; }

void TOrvTelnet::SetDebug(bool value) { SetDebugLevel(value ? kLogExits : 0); }

std::string TOrvTelnet::DebugDir() const { return LogDir(); }

void TOrvTelnet::SetDebugDir(const std::string& folder) { SetLogDir(folder); }

void TOrvTelnet::SetDebugLevel(int level) {
    const std::string ownFolder = SessionLogDirectory();
    const bool keep = level == LogLevel() && !ownFolder.empty() && ownFolder == LogDirectoryPath(LogDir());
    if (!keep) {
        SetSessionLogs(nullptr, nullptr);
        if (level != 0) {
            const std::string name = GetConnectionName();
            std::string prefix;
            std::string number;
            if (!IsBlank(name)) {
                prefix = "TN" + SafeLogName(name) + "_";
                number = Format("%5d.", m_sessionNumber);
            } else {
                // The host is made safe too: it must not lead the file out of the log folder.
                prefix = Format("TN%s%.5d_", SafeLogName(GetHost()).c_str(), m_sessionNumber);
            }
            const std::string folder = LogDir();
            SetSessionLogs(std::make_unique<CFechaLogg>(level, number + "LOG", prefix, folder),
                           std::make_unique<CFechaLogg>(level, number + "DAT", prefix, folder));
        }
    }
    SetLogLevel(level);
}

// ---- Logs ----

void TOrvTelnet::Dump(int level, const std::string& title, std::span<const std::uint8_t> bytes) {
    LogData(level, title, false, bytes);
}

void TOrvTelnet::LogDataArr(int level, std::string_view title, bool ebcdic, std::span<const std::uint8_t> bytes) {
    LogData(level, title, ebcdic, bytes);
}

// ---- TLS ----

bool TOrvTelnet::AcceptCertificate(const TlsResults& results) {
    StoreTlsResults(results);
    if (!m_certificateForm) return HeadlessTlsClientHost().AcceptCertificate(results);
    return RunForReader<bool>([this] { return m_certificateForm(*this); }, false);
}

std::optional<std::string> TOrvTelnet::AskPassword() {
    if (!m_passwordForm) return HeadlessTlsClientHost().AskPassword();
    return RunForReader<std::optional<std::string>>([this] { return m_passwordForm(*this); }, std::nullopt);
}

std::string TOrvTelnet::TrimUpper(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(' ');
    std::string result = text.substr(first, last - first + 1);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return result;
}

std::string TOrvTelnet::DeviceSuffix() const {
    std::scoped_lock lock(m_suffixLock);
    return m_deviceSuffix;
}

void TOrvTelnet::TakeDeviceSuffix(TOrvUniqueType kind) {
    std::string suffix;
    if (kind != TOrvUniqueType::utNone) {
        TOrvSessionItem* item = GlobalSessionCollection().Find(ProfileId(), true);
        item->SetKind(kind);
        item->Acquire(this, suffix);
    }
    std::scoped_lock lock(m_suffixLock);
    m_deviceSuffix = std::move(suffix);
}

void TOrvTelnet::GiveBackDeviceSuffix() {
    {
        std::scoped_lock lock(m_suffixLock);
        m_deviceSuffix.clear();
    }
    if (TOrvSessionItem* item = GlobalSessionCollection().Find(ProfileId(), false)) item->Release(this);
}

}  // namespace orv
