#include "engine/Orv5250.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "engine/OrvExceptions.h"
#include "engine/OrvStrConsts.h"
#include "engine/OrvStream.h"
#include "engine/OrvTables.h"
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

constexpr std::array<TerminalTypeInfo, 9> kTerminalTypes{{
    {"IBM-5211-2", "2", 24, 80, true},
    {"IBM-3179-2", "2", 24, 80, false},
    {"IBM-3477-FC", "FC", 27, 132, false},
    {"IBM-3180-2", "2", 27, 132, true},
    {"IBM-3477-FG", "FG", 27, 132, true},
    {"IBM-3196-A1", "A1", 24, 80, true},
    {"IBM-5292-2", "2", 24, 80, false},
    {"IBM-5291-1", "1", 24, 80, true},
    {"IBM-5251-11", "11", 24, 80, true},
}};

struct AidEntry {
    std::string_view Name;
    std::uint8_t Byte;  // 0: the key has no AID byte
};

// By number, 0 to 39; PF and PA names are filled in by AidKeyName.
constexpr std::array<AidEntry, 40> kAids{{
    {"", 0},         {"ENTER", 0xF1}, {"CLEAR", 0xBD}, {"ATTN", 0x60}, {"SYSREQ", 0},
    {"", 0x31},      {"", 0x32},      {"", 0x33},      {"", 0x34},     {"", 0x35},
    {"", 0x36},      {"", 0x37},      {"", 0x38},      {"", 0x39},     {"", 0x3A},
    {"", 0x3B},      {"", 0x3C},      {"", 0xB1},      {"", 0xB2},     {"", 0xB3},
    {"", 0xB4},      {"", 0xB5},      {"", 0xB6},      {"", 0xB7},     {"", 0xB8},
    {"", 0xB9},      {"", 0xBA},      {"", 0xBB},      {"", 0xBC},     {"", 0x6C},
    {"", 0x6E},      {"", 0x6B},      {"RESET", 0},    {"PGUP", 0xF4}, {"PGDOWN", 0xF5},
    {"PGLEFT", 0xDA}, {"PGRIGHT", 0xD9}, {"PRINT", 0xF6}, {"HELP", 0xF3}, {"RECBACKSPACE", 0xF8},
}};

constexpr std::uint8_t kFirstPf = 5;
constexpr std::uint8_t kFirstPa = 29;

struct AidAlias {
    std::string_view Name;
    std::uint8_t Number;
};

constexpr std::array<AidAlias, 12> kAidAliases{{
    {"PG-UP", 33}, {"PAGE-UP", 33}, {"PAGEUP", 33},
    {"PG-DOWN", 34}, {"PAGE-DOWN", 34}, {"PAGEDOWN", 34},
    {"PG-LEFT", 35}, {"PAGE-LEFT", 35}, {"PAGELEFT", 35},
    {"PG-RIGHT", 36}, {"PAGE-RIGHT", 36}, {"PAGERIGHT", 36},
}};

std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

std::string TrimUpper(const std::string& text) {
    const auto first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(' ');
    return Upper(text.substr(first, last - first + 1));
}

// A character that belongs to a requested variable name.
bool IsNameChar(std::uint8_t c) {
    return c == '#' || c == '$' || c == '_' || (c >= '0' && c <= '9') || (c >= '@' && c <= 'Z');
}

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
}

void TOrv5250::Init() {
    TOrvTelnet::Init();
    SetSessionType("TN5250");
    m_terminalType = TOrv5250TerminalType::tt3179m2;
    SetNewEnvironAllowed(true);
}

const TerminalTypeInfo& TOrv5250::TerminalTypeTable(TOrv5250TerminalType type) {
    return kTerminalTypes.at(static_cast<std::size_t>(type));
}

void TOrv5250::SetTerminalType(TOrv5250TerminalType type) {
    if (IsConnected() || HasReader()) return;
    m_terminalType = type;
    LoadCodePage();
}

std::string TOrv5250::GetTerminalTypeName() { return std::string(TerminalTypeTable(m_terminalType).Name); }

void TOrv5250::SetTerminalTypeName(const std::string& name) {
    const std::string wanted = Upper(name);
    for (std::size_t i = 0; i < kTerminalTypes.size(); ++i) {
        if (kTerminalTypes[i].Name == wanted) {
            SetTerminalType(static_cast<TOrv5250TerminalType>(i));
            return;
        }
    }
    throw EParameterError(GetMessageText(OrvMessage::InvalidTerminalType));
}

std::string TOrv5250::GetModel() const { return std::string(TerminalTypeTable(m_terminalType).Model); }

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

std::string TOrv5250::DeviceSuffix() const {
    std::scoped_lock lock(m_signOnLock);
    return m_deviceSuffix;
}

void TOrv5250::Connect() {
    {
        std::scoped_lock lock(m_signOnLock);
        m_randomSeed.clear();
    }
    if (!HasReader()) LoadCodePage();
    TOrvTelnet::Connect();
}

void TOrv5250::Disconnect() {
    {
        std::scoped_lock lock(m_signOnLock);
        m_randomSeed.clear();
    }
    TOrvTelnet::Disconnect();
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
    if (!device.empty()) AppendVar(out, kEnvUserVar, "DEVNAME", device + m_deviceSuffix);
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
    std::vector<std::uint8_t> masked{telnet::kIac, telnet::kSb, kOptNewEnviron};
    std::string shown = payload;
    std::fill_n(shown.begin() + static_cast<std::ptrdiff_t>(passwordAt), passwordLen, '*');
    TelnetMachine::AppendEscaped(masked, {reinterpret_cast<const std::uint8_t*>(shown.data()), shown.size()});
    masked.push_back(telnet::kIac);
    masked.push_back(telnet::kSe);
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
        if (Upper(name) != "IBMRSEED") continue;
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
    if (number > kMaxAid) return {};
    if (number >= kFirstPf && number < kFirstPa) return Format("PF%.2d", number - kFirstPf + 1);
    if (number >= kFirstPa && number < kAidReset) return Format("PA%d", number - kFirstPa + 1);
    return std::string(kAids[number].Name);
}

std::optional<std::uint8_t> TOrv5250::AidByte(std::uint8_t number) {
    if (number > kMaxAid || kAids[number].Byte == 0) return std::nullopt;
    return kAids[number].Byte;
}

std::optional<std::uint8_t> TOrv5250::AidNumber(const std::string& name) {
    const std::string wanted = Upper(name);
    if (wanted.empty()) return std::nullopt;
    for (std::uint8_t n = 1; n <= kMaxAid; ++n) {
        if (AidKeyName(n) == wanted) return n;
    }
    for (const auto& alias : kAidAliases) {
        if (alias.Name == wanted) return alias.Number;
    }
    // "PF1" ... "PF24" besides the two-digit forms.
    if (wanted.size() >= 3 && wanted.size() <= 4 && wanted.compare(0, 2, "PF") == 0 &&
        std::all_of(wanted.begin() + 2, wanted.end(), [](unsigned char c) { return std::isdigit(c); })) {
        const int pf = std::stoi(wanted.substr(2));
        if (pf >= 1 && pf <= 24) return static_cast<std::uint8_t>(kFirstPf + pf - 1);
    }
    return std::nullopt;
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
    if (number == 0) return;
    SetAidString(AidKeyName(number));
    if (number == kAidSysReq || number == kAidReset) {
        NotifyEvent(ceSendAid);
        if (OnSendAid) OnSendAid(*this);
        return;
    }
    m_pendingAid = *AidByte(number);
    NotifyEvent(ceSendAid);
    if (OnSendAid) OnSendAid(*this);
}

bool TOrv5250::SendAid(const std::string& name) {
    const auto number = AidNumber(name);
    if (!number) throw EParameterError(GetMessageText(OrvMessage::InvalidAidKey));
    SetAidKey(*number);
    return true;
}

std::string TOrv5250::GetRowText(int row, bool /*attr*/, bool /*eab*/) {
    const TOrvStream* stream = DisplayStream();
    if (!stream || row < 1 || row > stream->Display()->Rows())
        throw EParameterError(GetMessageText(OrvMessage::InvalidRow));
    const auto chars = stream->Display()->Chars();
    const auto cols = static_cast<std::size_t>(stream->Display()->Cols());
    const auto from = (static_cast<std::size_t>(row) - 1) * cols;
    return std::string(chars.begin() + static_cast<std::ptrdiff_t>(from),
                       chars.begin() + static_cast<std::ptrdiff_t>(from + cols));
}

}  // namespace orv
