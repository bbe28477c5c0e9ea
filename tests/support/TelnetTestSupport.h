#pragma once
// What the Telnet session tests share: a small display stream that records the records it
// is given, a Telnet session over it, a subscriber that records every notification and
// lets the test wait for one, and a watchdog that ends a deadlocked test.
//
// The test stream reads the first byte of a record as its order:
//   01 lock the keyboard ("SYSTEM"), 02 unlock it, 03 write the rest into row 1 (screen
//   changed), EE raise; anything else is only recorded.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/stream/OrvDisplay.h"
#include "engine/base/OrvExceptions.h"
#include "engine/log/OrvIntfLogg.h"
#include "engine/stream/OrvStream.h"
#include "engine/session/OrvTelnet.h"
#include "platform/Event.h"
#include "tests/support/HexBytes.h"
#include "tests/support/LogTestSupport.h"
#include "tests/platform/MainThreadTest.h"

namespace orv::test {

inline constexpr std::uint8_t kLockOrder = 0x01;
inline constexpr std::uint8_t kUnlockOrder = 0x02;
inline constexpr std::uint8_t kWriteOrder = 0x03;
inline constexpr std::uint8_t kRaiseOrder = 0xEE;

class TRecordingStream final : public TOrvStream {
public:
    TRecordingStream() : TOrvStream(24, 80, 0) { SetDisplay(TOrvdisplay::Create<TOrvdisplay>(24, 80)); }

    RecordStatus ProcessData() override {
        const Bytes record(RecvData().begin(), RecvData().end());
        if (!RecordRefused() && !record.empty()) Apply(record);
        return TOrvStream::ProcessData();
    }
    void EraseUnprotected(int, int) override {}
    // Sends the inbound record 7D (ENTER) 41 FF.
    void SendInput() override {
        const std::uint8_t record[] = {0x7D, 0x41, 0xFF};
        SendData(record);
    }
    void ResetMDT() override {}

    std::vector<Bytes> Records() const {
        std::scoped_lock lock(m_lock);
        return m_records;
    }

private:
    void Apply(const Bytes& record) {
        if (record[0] == kRaiseOrder) throw std::runtime_error("bad record");
        {
            std::scoped_lock lock(m_lock);
            m_records.push_back(record);
        }
        if (record[0] == kLockOrder) SetOwnStatusText("SYSTEM");
        if (record[0] == kUnlockOrder) SetOwnStatusText("");
        if (record[0] != kWriteOrder) return;
        auto chars = Display()->Chars();
        std::copy(record.begin() + 1, record.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(record.size(), 81)),
                  chars.begin());
        Display()->SetChanged(true);
    }

    mutable std::mutex m_lock;
    std::vector<Bytes> m_records;
};

// A Telnet session of type "TN5250" over the recording stream; a fresh stream at every
// LoadCodePage, as the display sessions make theirs. A test that sets the type "TN3270" or
// "VT" gets the record handling of that kind of session.
class TTestTelnet final : public TOrvTelnet {
public:
    using TOrvTelnet::TOrvTelnet;
    ~TTestTelnet() override { ShutDown(); }

    bool RebuildsPerRecord() const override { return GetSessionType() == "TN3270"; }
    bool UsesEndOfRecord() const override { return GetSessionType() != "VT"; }

    void LoadCodePage() override {
        if (!HasReader()) SetStream(std::make_unique<TRecordingStream>());
        TOrvTelnet::LoadCodePage();
    }
    bool SendAid(const std::string& /*name*/) override {
        if (auto* stream = DisplayStream()) stream->SendInput();
        return true;
    }
    std::string GetRowText(int row, bool, bool) override {
        const TOrvStream* stream = DisplayStream();
        if (!stream || row < 1 || row > stream->Display()->Rows()) throw EParameterError("Invalid row");
        const auto chars = stream->Display()->Chars();
        const auto cols = static_cast<std::size_t>(stream->Display()->Cols());
        return std::string(chars.begin() + static_cast<std::ptrdiff_t>((static_cast<std::size_t>(row) - 1) * cols),
                           chars.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(row) * cols));
    }

    TRecordingStream& Recording() const { return *dynamic_cast<TRecordingStream*>(Stream()); }
    TOrvdisplay& Screen() const { return *DisplayStream()->Display(); }
    using TOrvTelnet::ApplyProfileSessionType;
    using TOrvTelnet::HasReader;
    using TOrvTelnet::IsBeingDestroyed;
    using TOrvTelnet::Machine;
};

// One notification as a subscriber saw it.
struct Seen {
    std::uint8_t code;
    bool onMainThread;
};

// Subscribes to every code and records what it sees; the test waits for a code with
// WaitFor, which runs the calls queued for the main thread meanwhile.
class NotificationLog final : public Component {
public:
    static constexpr int kBoundMs = 15000;

    NotificationLog(TOrvComApi& session, bool synchronous) {
        Subscribe(session, synchronous, std::make_integer_sequence<std::uint8_t, ceReadFields + 1>{});
    }

    // Runs inside every handler, after the notification is recorded; any thread may set it.
    void SetAction(std::function<void(TOrvComApi&, std::uint8_t)> action) {
        std::scoped_lock lock(m_lock);
        m_action = std::move(action);
    }

    // One handler per code: notifications of two threads may overlap.
    template <std::uint8_t kCode>
    void On(TOrvComApi& sender) {
        Handle(sender, kCode);
    }

    void Handle(TOrvComApi& sender, std::uint8_t code) {
        std::function<void(TOrvComApi&, std::uint8_t)> action;
        {
            std::scoped_lock lock(m_lock);
            m_seen.push_back({code, Dispatcher::IsMainThread()});
            action = m_action;
        }
        m_changed.Set();
        if (action) action(sender, code);
    }

    // Until `count` notifications of code were seen; false when they did not come in time.
    bool WaitFor(std::uint8_t code, int count = 1, int timeoutMs = kBoundMs) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Count(code) < count) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            m_changed.Wait(static_cast<int>(left.count()));
        }
        return true;
    }

    int Count(std::uint8_t code) const {
        std::scoped_lock lock(m_lock);
        return static_cast<int>(std::count_if(m_seen.begin(), m_seen.end(), [&](const Seen& s) { return s.code == code; }));
    }
    std::vector<Seen> All() const {
        std::scoped_lock lock(m_lock);
        return m_seen;
    }
    // The codes seen, those in `only` (all when empty), in order.
    std::vector<int> Codes(std::vector<int> only = {}) const {
        std::vector<int> codes;
        for (const Seen& s : All()) {
            if (only.empty() || std::find(only.begin(), only.end(), s.code) != only.end()) codes.push_back(s.code);
        }
        return codes;
    }

private:
    template <std::uint8_t... kCodes>
    void Subscribe(TOrvComApi& session, bool synchronous, std::integer_sequence<std::uint8_t, kCodes...>) {
        (session.AddNotification(this, kCodes, 0, 0, synchronous, OrvNotifyMethod(this, &NotificationLog::On<kCodes>)),
         ...);
    }

    mutable std::mutex m_lock;
    std::vector<Seen> m_seen;
    std::function<void(TOrvComApi&, std::uint8_t)> m_action;
    Event m_changed{ResetMode::Auto};
};

// Ends the process with a message when a test is not done in time: a deadlock fails the
// test run instead of hanging it.
class Watchdog final {
public:
    explicit Watchdog(std::chrono::seconds limit) {
        m_thread = std::thread([this, limit] {
            std::unique_lock lock(m_lock);
            if (m_done.wait_for(lock, limit, [this] { return m_disarmed; })) return;
            std::fprintf(stderr, "Watchdog: the test deadlocked\n");
            std::abort();
        });
    }
    ~Watchdog() {
        {
            std::scoped_lock lock(m_lock);
            m_disarmed = true;
        }
        m_done.notify_all();
        m_thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    std::mutex m_lock;
    std::condition_variable m_done;
    bool m_disarmed = false;
    std::thread m_thread;
};

// The process log in a private folder at a level, restored afterwards; the session files
// that SetDebugLevel opens land there too.
class ProcessLogScope final {
public:
    explicit ProcessLogScope(const std::filesystem::path& folder) : m_oldDir(LogDir()), m_oldLevel(LogLevel()) {
        std::filesystem::create_directories(folder);
        SetLogDir(folder.string());
    }
    ~ProcessLogScope() {
        SetLogLevel(0);
        SetLogDir(m_oldDir);
        SetLogLevel(m_oldLevel);
    }
    ProcessLogScope(const ProcessLogScope&) = delete;
    ProcessLogScope& operator=(const ProcessLogScope&) = delete;

private:
    std::string m_oldDir;
    int m_oldLevel;
};

// Everything written to the files of folder whose names end with suffix.
inline std::string ReadLogs(const std::filesystem::path& folder, const std::string& suffix) {
    std::string text;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().string().ends_with(suffix)) text += orv::testing::ReadFile(entry.path());
    }
    return text;
}

inline std::string TestFolder(const std::string& tag) {
    return (std::filesystem::temp_directory_path() /
            ("orv_tn_" + std::to_string(::getpid()) + "_" + tag + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name()))
        .string();
}

inline Bytes B(std::string_view hex) { return FromHex(hex); }

// Names the runs of a test parameterised by SynchronizeEvents.
inline std::string SyncName(const ::testing::TestParamInfo<bool>& info) { return info.param ? "On" : "Off"; }

}  // namespace orv::test
