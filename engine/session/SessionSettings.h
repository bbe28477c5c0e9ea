#pragma once
// The plain settings every session keeps, each in the form the system stores it: the
// profile-store section, the session type ("3270" kept as "TN3270"), the three code pages, the
// file-transfer buffer size (checked) and handler, the last error text and whether field lists
// leave out empty fields.
//
// Threads: LastErrMsg and ExcludeEmptyFields from any thread; the rest belong to the thread
// that owns the session's components.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <string>

namespace orv {

// Receives file-transfer data: the bytes from the start of the transfer's structured field to
// the end of the host record, the reply length (in: that field's length; out: the reply's
// length, 0 for none) and the reply buffer.
using OrvFtHandler = std::function<void(std::span<const std::uint8_t> data, int& replyLength, std::span<std::uint8_t> reply)>;

// Texts the session keeps for the emulator and the COM controls, and the connection string as
// the base session stores it. PageText is that of the ASP page that drives the session.
struct SessionTexts {
    std::string ConnectionString;
    std::string AutoConnect = "0";
    std::string HotSpotList;
    std::string ScreenStyle;
    std::string KbdProfile;
    std::string WrapperList;
    std::string PageText;
};

class SessionSettings final {
public:
    static constexpr int kMinFtBufferSize = 1024;
    static constexpr int kMaxFtBufferSize = 16384;

    SessionSettings();

    const std::string& SubKey() const { return m_subKey; }
    void SetSubKey(std::string value) { m_subKey = std::move(value); }

    const std::string& SessionType() const { return m_sessionType; }
    // "3270", "5250", "3287" and "3812" are stored with "TN" in front, any other text as given.
    void SetSessionType(const std::string& value);
    // The session type without its leading "TN" (any case): the profile type of the stores.
    std::string ProfileType() const;

    const std::string& CodePage() const { return m_codePage; }
    const std::string& InputCodePage() const { return m_inputCodePage; }
    const std::string& OutputCodePage() const { return m_outputCodePage; }
    // A whole decimal number n becomes "CP%.3d" of n; the result also becomes both the input
    // and the output code page.
    void SetCodePage(const std::string& value);
    void SetInputCodePage(const std::string& name) { m_inputCodePage = name; }
    void SetOutputCodePage(const std::string& name) { m_outputCodePage = name; }

    std::int32_t FtBufferSize() const { return m_ftBufferSize; }
    // Outside kMinFtBufferSize..kMaxFtBufferSize raises EOrvException "Value out of range" and
    // changes nothing.
    void SetFtBufferSize(std::int32_t value);
    const OrvFtHandler& FtHandler() const { return m_ftHandler; }
    void SetFtHandler(OrvFtHandler handler) { m_ftHandler = std::move(handler); }

    std::string LastErrMsg() const;
    void SetLastErrMsg(const std::string& text);

    bool ExcludeEmptyFields() const { return m_excludeEmptyFields.load(); }
    void SetExcludeEmptyFields(bool value) { m_excludeEmptyFields = value; }

private:
    std::string m_subKey;
    std::string m_sessionType = "TN5250";
    std::string m_codePage;
    std::string m_inputCodePage;
    std::string m_outputCodePage;
    std::int32_t m_ftBufferSize = 8192;
    OrvFtHandler m_ftHandler;
    mutable std::mutex m_errorLock;
    std::string m_lastErrMsg;
    std::atomic<bool> m_excludeEmptyFields{false};
};

}  // namespace orv
