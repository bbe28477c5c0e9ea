/*
 * Builds the reply to a 5250 query and looks up the text for a start-up response code. The two
 * functions share no state and do not call each other; each result depends on the arguments and on
 * constants alone. The query reply starts as 64 zero bytes and is filled in by fixed offset, so a
 * byte nobody sets goes out as 0x00.
 */
#include "engine/tn5250/Orv5250Replies.h"

#include <algorithm>
#include <utility>

#include "engine/tn5250/Orv5250Codes.h"

namespace orv {

namespace {

constexpr std::uint8_t kEbcdicZero = 0xF0;
constexpr std::uint8_t kEbcdicBlank = 0x40;

// Each text begins with " - " so that it can follow the code directly. The views point at string
// literals, so what StartupResponseText returns stays valid for the whole run.
constexpr std::pair<std::string_view, std::string_view> kStartupTexts[] = {
    {"I901", " - Virtual device has less function than source device."},
    {"I902", " - Session successfully started."},
    {"I904", " - Source system at incompatible release."},
    {"I906", " - Automaric sign-on requested, but not allowed. Session still allowed; a sign-on screen will be "
             "coming."},
    {"2702", " - Device description not found."},
    {"2703", " - Controller description not found."},
    {"2777", " - Damaged device description."},
    {"8901", " - Device not varied on."},
    {"8902", " - Device not available."},
    {"8903", " - Device not valid for session."},
    {"8906", " - Session initiation failed."},
    {"8907", " - Session failure."},
    {"8910", " - Controller not valid for session."},
    {"8916", " - No matching device found."},
    {"8917", " - Not authorized to object."},
    {"8918", " - Job canceled."},
    {"8920", " - Object partially damaged."},
    {"8921", " - Communications error."},
    {"8922", " - Negative response received."},
    {"8923", " - Start-up record build incorrectly."},
    {"8925", " - Creation of device failed."},
    {"8928", " - Change of device failed."},
    {"8929", " - Vary on or vary off failed."},
    {"8930", " - Message queue does not exist."},
    {"8934", " - Start-up for s/36 WSF received."},
    {"8935", " - Session rejected."},
    {"8936", " - Security failure on session attempt."},
    {"8937", " - Automatic sign-on rejected."},
    {"8940", " - Automatic configuration failed or not allowed."},
};

}  // namespace

std::string_view StartupResponseText(std::string_view code) {
    // The whole code must match exactly; a code with a blank added finds nothing and gets the
    // fallback text.
    const auto* found = std::find_if(std::begin(kStartupTexts), std::end(kStartupTexts),
                                     [&](const auto& row) { return row.first == code; });
    return found == std::end(kStartupTexts) ? " - ???." : found->second;
}

std::vector<std::uint8_t> Build5250QueryReply(std::string_view terminalType, bool extendedQuery, int altCols,
                                              int option, const TranslationTable& outbound) {
    // Character n (1-based) of the type, as the host sees it.
    const auto ch = [&](std::size_t n) -> std::uint8_t {
        // Reading past the end of a short type gives 0x00, so the code below may ask for any
        // position without checking the length first.
        if (n == 0 || n > terminalType.size()) return 0x00;
        return outbound[static_cast<unsigned char>(terminalType[n - 1])];
    };
    std::vector<std::uint8_t> reply(64, 0x00);
    reply[2] = 0x88;  // inbound structured field
    // The query kind changes only this byte and byte 53; the reply is 64 bytes long either way.
    reply[4] = extendedQuery ? 0x40 : 0x3A;
    reply[5] = tn5250::kWsfClass;
    reply[6] = tn5250::kWsfQuery;
    reply[7] = 0x80;
    reply[8] = 0x06;  // controller hardware class
    reply[10] = 0x01;  // controller code level
    reply[11] = 0x01;
    reply[29] = 0x01;  // display station
    // Characters 5 to 8 fill bytes 30 to 33: "3477" for the type IBM-3477-FC.
    for (std::size_t i = 0; i < 4; ++i) reply[30 + i] = ch(5 + i);
    const bool digitAt9 = terminalType.size() >= 9 && terminalType[8] >= '0' && terminalType[8] <= '9';
    const std::uint8_t lead = digitAt9 ? kEbcdicZero : kEbcdicBlank;
    // The length of the type decides how its end is laid out. IBM-3179-2 has 10 characters, so
    // byte 34 gets "2" and bytes 35 and 36 stay 0x00. IBM-3477-FC has 11, and its ninth character
    // is no digit, so the bytes are an EBCDIC blank, "F" and "C". Other lengths get two lead bytes
    // and character 10, which is 0x00 in a type shorter than that.
    if (terminalType.size() == 10) {
        reply[34] = ch(10);
    } else if (terminalType.size() == 11) {
        reply[34] = lead;
        reply[35] = ch(10);
        reply[36] = ch(11);
    } else {
        reply[34] = lead;
        reply[35] = lead;
        reply[36] = ch(10);
    }
    reply[37] = 0x02;  // keyboard
    reply[44] = 0x01;  // 256 input fields
    // 132 columns with option 0 give 0x21; 80 columns with option 1 give 0x10. A width other than
    // 132 counts as the smaller one.
    reply[50] = static_cast<std::uint8_t>((altCols == 132 ? 0x20 : 0x10) | (option == 0 ? 0x01 : 0x00));
    reply[53] = extendedQuery ? 0x5C : 0x00;
    reply[54] = 0x18;
    return reply;
}

}  // namespace orv
