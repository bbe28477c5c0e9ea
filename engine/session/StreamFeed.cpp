#include "engine/session/StreamFeed.h"

#include <exception>
#include <utility>

#include "engine/base/OrvConsts.h"
#include "engine/codepage/OrvTables.h"
#include "engine/log/LogLevels.h"
#include "engine/stream/OrvStream.h"
#include "engine/telnet/TelnetCodes.h"
#include "engine/telnet/ThSocketRead.h"
#include "platform/Format.h"

namespace orv {

namespace {

constexpr const char* kReceivedAscii = "TN STREAM RECEIVED (ASCII): %d BYTES";
constexpr const char* kReceivedEbcdic = "TN STREAM RECEIVED (EBCDIC): %d BYTES";

}  // namespace

TOrvStream* StreamFeed::DisplayStream() const {
    return m_displayStream && m_displayStream->Display() ? m_displayStream : nullptr;
}

void StreamFeed::SetStream(std::unique_ptr<TOrvStreamBase> stream) {
    auto* display = dynamic_cast<TOrvStream*>(stream.get());
    if (display) display->SetSessionLog(&m_log);
    m_stream = std::move(stream);
    m_displayStream = display;
}

void StreamFeed::Restart() {
    m_machine.Reset();
    m_channel.DiscardText();
    if (m_stream) m_stream->ClearScreen();
}

void StreamFeed::ResetStream() {
    if (m_stream) m_stream->Reset();
}

void StreamFeed::Hook(IStreamFeedHost& host) {
    if (!m_stream) return;
    m_stream->SetSendProc([&host](std::span<const std::uint8_t> record) { host.SendRecord(record); });
    m_stream->SetStatusHandler([&host](TOrvdisplay&) { host.CheckKeyboardLock(); });
    m_stream->SetEventProc([&host](NotificationCode code) { host.PostEvent(code); });
}

void StreamFeed::Unhook(bool clearScreen) {
    if (!m_stream) return;
    if (clearScreen) m_stream->ClearScreen();
    m_stream->SetSendProc({});
    m_stream->SetStatusHandler({});
    m_stream->SetEventProc({});
}

bool StreamFeed::FeedBlock(std::span<const std::uint8_t> block, const std::atomic<bool>& stop) {
    const bool ebcdic = !block.empty() && block[0] != telnet::kIac && m_machine.BinaryMode();
    if (m_log.LogOn(kLogDumps)) {
        m_log.LogDataArr(kLogDumps, Format(ebcdic ? kReceivedEbcdic : kReceivedAscii, static_cast<int>(block.size())),
                         ebcdic, block);
    }
    return Feed(block, &stop);
}

bool StreamFeed::Feed(std::span<const std::uint8_t> bytes, const std::atomic<bool>* stop) {
    m_screenChanged = false;
    // Step by step, so that a fault is known by the byte where it happened.
    for (std::size_t at = 0; at < bytes.size();) {
        // A closed connection's remaining bytes are not processed.
        if (stop && stop->load()) return false;
        const auto step = bytes.subspan(at, m_machine.StepLength(bytes.subspan(at)));
        at += step.size();
        std::string error;
        try {
            m_machine.TakeStep(step);
            continue;
        } catch (const std::exception& e) {
            error = e.what();
        } catch (...) {
            error = "Unknown exception";
        }
        constexpr const char* kWhere = "Exception in TOrvTelnet.NewData.";
        if (m_log.LogOn(kLogErrors)) {
            m_log.WriteLog(kLogErrors, std::string(kWhere) + " ERROR: " + error);
            m_log.WriteLog(kLogErrors, Format("%s aBuffer.Length = %d", kWhere, TThSocketRead::kReadSize));
            m_log.WriteLog(kLogErrors, Format("%s aBuffer.Count = %d", kWhere, static_cast<int>(bytes.size())));
            m_log.WriteLog(kLogErrors, Format("%s aBuffer.Index = %d", kWhere, static_cast<int>(at - 1)));
        }
        m_log.FlushLog();
        DropRecord();
    }
    if (stop && stop->load()) return false;
    TOrvStream* stream = DisplayStream();
    if (!stream || !m_screenChanged) return false;
    stream->Display()->SetChanged(false);
    return true;
}

void StreamFeed::DropRecord() {
    m_channel.DiscardText();
    if (m_stream) m_stream->DiscardRecord();
}

void StreamFeed::PassToStream(std::span<const std::uint8_t> bytes) {
    if (!bytes.empty() && m_stream) m_stream->AddData(bytes);
}

void StreamFeed::AddText(std::span<const std::uint8_t> bytes) {
    if (m_channel.AddText(bytes)) return;
    if (!m_log.LogOn(kLogErrors)) return;
    m_log.WriteLog(kLogErrors, Format("NVT text longer than %d bytes: the rest is dropped.",
                                      static_cast<int>(RecordChannel::kMaxText)));
    m_log.FlushLog();
}

bool StreamFeed::ProcessRecord() {
    m_channel.DiscardText();
    if (!m_stream) return false;
    const bool wasFree = m_stream->GetStatusText().empty();
    m_stream->ProcessData();
    if (const TOrvStream* stream = DisplayStream(); stream && stream->Display()->Changed()) m_screenChanged = true;
    return m_stream->GetStatusText().empty() != wasFree;
}

void StreamFeed::ShowNvtText(std::span<const std::uint8_t> bytes) {
    TOrvStream* stream = DisplayStream();
    if (!stream) return;
    stream->ShowNvtText(bytes);
    m_screenChanged = true;
}

std::optional<std::uint8_t> StreamFeed::KeyboardLockChange(bool locked) const {
    if (!m_stream) return std::nullopt;
    const TOrvStream* stream = DisplayStream();
    const std::string text = stream ? stream->Display()->StatusText() : m_stream->GetStatusText();
    if (!text.empty() && !locked) return ceKbdLocked;
    if (text.empty() && locked) return ceKbdUnLocked;
    return std::nullopt;
}

void StreamFeed::RefreshStatus() {
    // The buffer's change callback (CheckKeyboardLock) raises the lock notifications.
    if (TOrvStream* stream = DisplayStream()) stream->Display()->SetStatusText(stream->GetStatusText());
}

bool StreamFeed::RecordPending() const { return m_stream && m_stream->PendingCount() != 0; }

void StreamFeed::LoadTables(const std::string& codePage) {
    if (m_stream) LoadCodePage(codePage, m_stream->OutboundTable(), m_stream->InboundTable());
}

void StreamFeed::LoadInboundTable(const std::string& name) {
    if (m_stream) LoadHostToDisplay(name, m_stream->InboundTable());
}

void StreamFeed::LoadOutboundTable(const std::string& name) {
    if (m_stream) LoadDisplayToHost(name, m_stream->OutboundTable());
}

void StreamFeed::SetConversionTable(const std::string& name) {
    m_conversionTable = name;
    ApplyConversionTable();
}

void StreamFeed::ApplyConversionTable() {
    if (m_stream) m_stream->SetConversionTable(m_conversionTable);
}

}  // namespace orv
