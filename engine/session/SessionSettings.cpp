#include "engine/session/SessionSettings.h"

#include "engine/base/OrvExceptions.h"
#include "engine/base/OrvStrConsts.h"
#include "engine/base/Variant.h"
#include "platform/Format.h"

#include <algorithm>
#include <string_view>

namespace orv {

namespace {

constexpr const char* kDefaultCodePage = "United States [CP037/2]";

// The Telnet session kinds a profile names without their "TN".
bool IsBareTelnetType(std::string_view type) {
    return type == "3270" || type == "5250" || type == "3287" || type == "3812";
}

bool IsWholeDecimal(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

SessionSettings::SessionSettings()
    : m_codePage(kDefaultCodePage), m_inputCodePage(kDefaultCodePage), m_outputCodePage(kDefaultCodePage) {}

void SessionSettings::SetSessionType(const std::string& value) {
    m_sessionType = IsBareTelnetType(value) ? "TN" + value : value;
}

std::string SessionSettings::ProfileType() const {
    const std::string& type = m_sessionType;
    return type.size() >= 2 && EqualsIgnoringCase(type.substr(0, 2), "TN") ? type.substr(2) : type;
}

void SessionSettings::SetCodePage(const std::string& value) {
    const auto number = IsWholeDecimal(value) ? ParseInt32(value, {}) : std::nullopt;
    m_codePage = number ? Format("CP%.3d", *number) : value;
    m_inputCodePage = m_codePage;
    m_outputCodePage = m_codePage;
}

void SessionSettings::SetFtBufferSize(std::int32_t value) {
    if (value < kMinFtBufferSize || value > kMaxFtBufferSize) {
        throw EOrvException(GetMessageText(OrvMessage::ValueOutOfRange));
    }
    m_ftBufferSize = value;
}

std::string SessionSettings::LastErrMsg() const {
    std::scoped_lock lock(m_errorLock);
    return m_lastErrMsg;
}

void SessionSettings::SetLastErrMsg(const std::string& text) {
    std::scoped_lock lock(m_errorLock);
    m_lastErrMsg = text;
}

}  // namespace orv
