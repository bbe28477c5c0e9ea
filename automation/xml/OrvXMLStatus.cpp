/*
 * Fills the status element from the stream's texts and the list's cursor, and reads it back into
 * them. Saving works without a list, but loading needs one, since the cursor and screen number are
 * stored there. Both record the document's direction as the last direction, which callers can ask
 * for afterwards. The cursor field's name and the timestamp are written but not read back.
 */
#include "automation/xml/OrvXMLStatus.h"

#include "automation/xml/OrvXMLScreen.h"
#include "automation/xml/OrvXmlStream.h"
#include "platform/Format.h"

#include <array>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <limits>
#include <optional>

namespace orv {

namespace {

constexpr double kUnixEpochJulianDay = 2440587.5;  // 1 January 1970, midnight
constexpr double kSecondsPerDay = 86400.0;

// The whole text must be a number that fits Int: "40000" gives nothing for a 16-bit Int, and
// neither does "12 ".
template <class Int>
std::optional<Int> ParseWhole(std::string_view text) {
    Int value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

}  // namespace

std::string JulianTimestamp() {
    const auto now = std::chrono::system_clock::now();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const double unixSeconds = std::chrono::duration<double>(now.time_since_epoch()).count();
    // tm_gmtoff is the offset in seconds east of UTC, daylight saving included, so adding it turns
    // UTC seconds into local ones.
    const double localSeconds = unixSeconds + static_cast<double>(local.tm_gmtoff);
    // to_chars writes the C locale's form whatever locale the program runs in.
    std::array<char, 32> text{};
    // Noon on 1 January 1970 is 43200 seconds, or 0.5 day, which gives 2440588.
    const double day = localSeconds / kSecondsPerDay + kUnixEpochJulianDay;
    // Seven of the 15 digits stand before the point, which leaves eight for the fraction, a step
    // of about a millisecond. The buffer has room for that many digits, so the error code is not
    // looked at.
    const auto end = std::to_chars(text.data(), text.data() + text.size(), day, std::chars_format::general, 15).ptr;
    return std::string(text.data(), end);
}

void TOrvXMLStatus::SaveToNode(TXMLStatusType status) {
    const auto& fields = m_stream.Fields();
    status.Direction().SetNodeValue(DocumentText(m_stream.Direction()));
    status.Transaction().SetNodeValue(DocumentText(m_stream.GetTransaction()));
    status.CursorPos().SetNodeValue(std::to_string(fields ? fields->CursorPos() : 0));
    status.Session().SetNodeValue(DocumentText(m_stream.Session()));
    status.State().SetNodeValue(DocumentText(m_stream.State()));
    status.Xmlscreen().SetName(DocumentText(m_stream.XmlScreenName()));
    if (const FieldPtr cursorField = fields ? fields->GetCursorField() : nullptr) {
        status.CursorField().SetNodeValue(DocumentText(cursorField->GetName()));
    }
    if (!m_stream.Key().empty()) status.Key().SetNodeValue(DocumentText(m_stream.Key()));
    status.Timestamp().SetNodeValue(JulianTimestamp());
    m_lastDirection = m_stream.Direction();
}

void TOrvXMLStatus::LoadFromNode(const TXMLStatusType& status) {
    m_lastDirection = status.Direction().NodeValue();
    const std::string transaction = status.Transaction().NodeValue();
    m_stream.SetTransaction(transaction);
    // Searching from the end lets the id contain dashes itself: "AB-C-12" gives id "AB-C" and
    // screen number 12. Without a dash the whole text is the id and the number is 0.
    const auto dash = transaction.rfind('-');
    m_stream.SetTransactionId(dash == std::string::npos ? transaction : transaction.substr(0, dash));
    const std::string number = dash == std::string::npos ? std::string() : transaction.substr(dash + 1);
    m_stream.Fields()->SetScreenNumber(ParseWhole<std::int32_t>(number).value_or(0));
    m_stream.SetKey(status.Key().NodeValue());
    m_stream.SetSession(status.Session().NodeValue());
    // Has is asked first because Xmlscreen() would append the element when it is missing.
    m_stream.SetXmlScreenName(status.Has("xmlscreen") ? status.Xmlscreen().GetName() : std::string());
    m_stream.SetState(status.State().NodeValue());
    // An empty text, or one outside the 16-bit range, puts the cursor at 0.
    m_stream.Fields()->SetCursorPos(ParseWhole<std::int16_t>(status.CursorPos().NodeValue()).value_or(0));
}

}  // namespace orv
