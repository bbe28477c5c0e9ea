#include "printing/tn3812/Tn3812Environ.h"

#include <algorithm>
#include <array>

#include "engine/base/Variant.h"

namespace orv {
namespace {

constexpr std::uint8_t kEnvIs = 0;
constexpr std::uint8_t kEnvValue = 1;
constexpr std::uint8_t kEnvEsc = 2;
constexpr std::uint8_t kEnvUserVar = 3;
constexpr std::uint8_t kNoneByte = 255;  // "*NONE" as a message queue, paper or envelope
constexpr const char* kNone = "*NONE";
constexpr const char* kBufferSize = "768";

struct NamedCode {
    std::string_view name;
    std::uint8_t code;
};

constexpr NamedCode kPaperCodes[] = {
    {"*NONE", kNoneByte}, {"*MFRTYPMDL", 0}, {"*LETTER", 1}, {"*LEGAL", 2}, {"*EXECUTIVE", 3},
    {"*A4", 4},           {"*A5", 5},        {"*B5", 6},     {"*CONT80", 7}, {"*CONT132", 8},
    {"*A3", 14},          {"*B4", 15},       {"*LEDGER", 16},
};

constexpr NamedCode kEnvelopeCodes[] = {
    {"*NONE", kNoneByte}, {"*MFRTYPMDL", 0}, {"*B5", 6}, {"*MONARCH", 9},
    {"*NUMBER9", 10},     {"*NUMBER10", 11}, {"*C5", 12}, {"*DL", 13},
};

template <std::size_t N>
std::optional<std::uint8_t> FindCode(const NamedCode (&table)[N], std::string_view name) {
    for (const NamedCode& row : table) {
        if (EqualsIgnoringCase(row.name, name)) return row.code;
    }
    return std::nullopt;
}

struct ResponseText {
    std::string_view code;
    std::string_view text;
};

constexpr ResponseText kSuccessCodes[] = {
    {"I901", "Virtual device has less function than source device"},
    {"I902", "Session successfully started"},
    {"I906", "Automatic sign-on requested, but not allowed. Session still allowed; a sign-on screen will be coming."},
};

constexpr ResponseText kErrorCodes[] = {
    {"2702", "Device description not found."},
    {"2703", "Controller description not found."},
    {"2777", "Damaged device description."},
    {"8901", "Device not varied on."},
    {"8902", "Device not available."},
    {"8903", "Device not valid for session."},
    {"8906", "Session initiation failed."},
    {"8907", "Session failure."},
    {"8910", "Controller not valid for session."},
    {"8916", "No matching device found."},
    {"8917", "Not authorized to object."},
    {"8918", "Job canceled."},
    {"8920", "Object partially damaged."},
    {"8921", "Communications error."},
    {"8922", "Negative response received."},
    {"8923", "Start-up record built incorrectly."},
    {"8925", "Creation of device failed."},
    {"8928", "Change of device failed."},
    {"8929", "Vary on or vary off failed."},
    {"8930", "Message queue does not exist."},
    {"8934", "Start-up for S/36 WSF received."},
    {"8935", "Session rejected."},
    {"8936", "Security failure on session attempt."},
    {"8937", "Automatic sign-on rejected."},
    {"8940", "Automatic configuration failed or not allowed."},
    {"I904", "Source system at incompatible release."},
};

// Bytes 0 to 3 are the NEW-ENVIRON codes themselves: inside a name or value they are escaped.
void AppendEscaped(std::vector<std::uint8_t>& out, std::string_view bytes) {
    for (const char c : bytes) {
        const auto b = static_cast<std::uint8_t>(c);
        if (b <= kEnvUserVar) out.push_back(kEnvEsc);
        out.push_back(b);
    }
}

void AppendVariable(std::vector<std::uint8_t>& out, std::string_view name, std::string_view value) {
    out.push_back(kEnvUserVar);
    AppendEscaped(out, name);
    out.push_back(kEnvValue);
    AppendEscaped(out, value);
}

std::string CodeValue(std::optional<std::uint8_t> code) {
    return code ? std::string(1, static_cast<char>(*code)) : std::string();
}

std::string QueueValue(const std::string& name) {
    return EqualsIgnoringCase(name, kNone) ? std::string(1, static_cast<char>(kNoneByte)) : name;
}

// The last three characters of "00" + font: "11" gives "011", "1234" gives "234".
std::string FontValue(const std::string& font) {
    const std::string padded = "00" + font;
    return padded.substr(padded.size() - 3);
}

}  // namespace

std::optional<std::uint8_t> PaperSourceCode(std::string_view name) { return FindCode(kPaperCodes, name); }

std::optional<std::uint8_t> EnvelopeCode(std::string_view name) { return FindCode(kEnvelopeCodes, name); }

std::vector<std::uint8_t> Build3812EnvironIs(const PrinterSettings& settings, const std::string& deviceName) {
    std::vector<std::uint8_t> out{kEnvIs};
    AppendVariable(out, "IBMRSEED", "");
    AppendVariable(out, "DEVNAME", deviceName);
    AppendVariable(out, "IBMMSGQNAME", QueueValue(settings.MsgQueueName));
    AppendVariable(out, "IBMMSGQLIB", QueueValue(settings.MsgQueueLib));
    AppendVariable(out, "IBMFONT", FontValue(settings.HostFont));
    AppendVariable(out, "IBMFORMFEED", FormFeedText(settings.FormFeed));
    AppendVariable(out, "IBMBUFFERSIZE", kBufferSize);
    AppendVariable(out, "IBMTRANSFORM", settings.IBMTransform ? "1" : "0");
    if (!settings.IBMTransform) return out;
    AppendVariable(out, "IBMMFRTYPMDL", settings.Model);
    AppendVariable(out, "IBMPPRSRC1", CodeValue(PaperSourceCode(settings.Paper)));
    AppendVariable(out, "IBMPPRSRC2", CodeValue(PaperSourceCode(settings.Paper2)));
    AppendVariable(out, "IBMENVELOPE", CodeValue(EnvelopeCode(settings.Envelope)));
    AppendVariable(out, "IBMWSCSTNAME", settings.WSCSTName);
    AppendVariable(out, "IBMWSCSTLIB", settings.WSCSTLib);
    AppendVariable(out, "IBMASCII899", settings.Ascii889 ? "1" : "0");
    return out;
}

StartupResponse LookUpStartupResponse(std::string_view code) {
    const auto find = [code](const auto& table) {
        return std::find_if(std::begin(table), std::end(table), [code](const ResponseText& row) { return row.code == code; });
    };
    if (const auto* row = find(kSuccessCodes); row != std::end(kSuccessCodes)) {
        return {StartupResponse::Kind::Success, std::string(row->text)};
    }
    if (const auto* row = find(kErrorCodes); row != std::end(kErrorCodes)) {
        return {StartupResponse::Kind::Error, std::string(row->text)};
    }
    return {};
}

}  // namespace orv
