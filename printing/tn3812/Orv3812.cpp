// Unity builds compile this file alone: other sources of its library use the same file-local names.
#include "printing/tn3812/Orv3812.h"

#include <utility>

#include "engine/base/OrvConsts.h"
#include "engine/log/LogLevels.h"
#include "engine/telnet/TelnetCodes.h"
#include "platform/Format.h"
#include "printing/tn3812/Tn3812Environ.h"

namespace orv {
namespace {

bool Blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

}  // namespace

TOrv3812::TOrv3812(Component* owner) : PrinterSession(owner, PrinterKind::Tn3812, ConnectionDialect::Tn3812) {}

TOrv3812PrintStream& TOrv3812::PrintStream() const { return static_cast<TOrv3812PrintStream&>(*Stream()); }

std::unique_ptr<TOrvStreamBase> TOrv3812::MakePrintStream() { return std::make_unique<TOrv3812PrintStream>(this); }

void TOrv3812::Init() {
    PrinterSession::Init();
    SetSessionType("TN3812");
    Settings() = PrinterSettings{};
}

TOrv3812::~TOrv3812() {
    DisableEvents();
    ShutDown();
}

std::string TOrv3812::GetLastLUName() const {
    std::string name = PrinterSession::GetLastLUName();
    if (name.empty() && IsConnected()) name = GetDeviceName();
    return name;
}

// ---- Settings ----

void TOrv3812::ApplyPrinterPair(const ConnectionPair& pair) {
    PrinterSettings& settings = Settings();
    switch (pair.key) {
        case ConnectionKey::MsgQName: settings.MsgQueueName = pair.value; break;
        case ConnectionKey::MsgQLib: settings.MsgQueueLib = pair.value; break;
        case ConnectionKey::WscstLib: settings.WSCSTLib = pair.value; break;
        case ConnectionKey::MfrTypMdl: settings.Model = pair.value; break;
        case ConnectionKey::PprSrc1: settings.Paper = pair.value; break;
        case ConnectionKey::Envelope: settings.Envelope = pair.value; break;
        default: break;
    }
}

std::string TOrv3812::GetConnectionString() {
    std::string text = GetHost();
    if (GetPort() != kDefaultPort) text += ";PORT=" + std::to_string(GetPort());
    if (const std::string device = GetDeviceName(); !Blank(device)) text += ";DEV=" + device;
    text += KeepAlive() ? ";KA=Y" : ";KA=N";
    if (Debug()) text += ";DBG=9";
    if (!Extended()) text += ";EXT=N";
    const std::pair<const char*, const std::string*> printerKeys[] = {
        {";MSGQNAME=", &Settings().MsgQueueName}, {";MSGQLIB=", &Settings().MsgQueueLib},
        {";WSCSTLIB=", &Settings().WSCSTLib},     {";MFRTYPMDL=", &Settings().Model},
        {";PPRSRC1=", &Settings().Paper},         {";ENVELOPE=", &Settings().Envelope},
    };
    for (const auto& [key, value] : printerKeys) {
        if (!Blank(*value)) text += key + *value;
    }
    return text;
}

// ---- Connection ----

void TOrv3812::Connect() {
    if (HasReader()) return;
    SetLastLUName({});
    PrintStream().Reset();
    PrintStream().SetTransform(Settings().IBMTransform);
    TOrvTelnet::Connect();
}

void TOrv3812::Disconnect() {
    SetLastLUName({});
    TOrvTelnet::Disconnect();
}

void TOrv3812::NotifyEvent(std::uint8_t code) {
    TOrvTelnet::NotifyEvent(code);
    if (code == ceSessionDisconnected && Stream()) PrintStream().EndDocument();
}

void TOrv3812::Negotiate(std::uint8_t verb, std::uint8_t option) {
    using namespace telnet;
    TelnetMachine& machine = Machine();
    const bool asked = verb == kWill || verb == kDo;
    const std::uint8_t agree = verb == kWill ? kDo : kWill;
    switch (option) {
    case kOptBinary:
        // Binary both ways is what turns the record mode on.
        if (asked) machine.Answer(agree, option);
        if (asked || verb == kWont) machine.SetBinaryMode(asked);
        return;
    case kOptSga:
    case kOptTimingMark:
    case kOptEor:
    case kOptNewEnviron:
        if (asked) machine.Answer(agree, option);
        return;
    case kOptSendLocation: {
        if (verb != kDo) return;
        machine.Answer(kWill, option);
        const std::string location = Location();
        machine.SendSubnegotiation(kOptSendLocation,
                                   {reinterpret_cast<const std::uint8_t*>(location.data()), location.size()});
        return;
    }
    case kOptTerminalType:
        if (verb == kDo) machine.Answer(kWill, option);
        return;
    case kOptTn3270e:
        if (!Extended()) {
            machine.Answer(kWont, option);
        } else if (verb == kDo) {
            machine.Answer(kWill, option);
            machine.SetTn3270eMode(true);
            machine.SetBinaryMode(true);
        }
        return;
    default:
        break;
    }
    if (LogOn(kLogErrors)) WriteLog(kLogErrors, Format("WARNING: Negociate option is ignored: $%.2X.", option));
    // A refusal in the host's terms: its own side is refused with DONT, ours with WONT.
    machine.Answer(verb == kWill || verb == kWont ? kDont : kWont, option);
}

void TOrv3812::SubNegotiate(std::span<const std::uint8_t> bytes) {
    TOrvTelnet::SubNegotiate(bytes);
    if (bytes.size() < 2 || bytes[0] != telnet::kOptNewEnviron || bytes[1] != telnet::kSbSend) return;
    const std::vector<std::uint8_t> payload = Build3812EnvironIs(Settings(), GetDeviceName());
    Machine().SendSubnegotiation(telnet::kOptNewEnviron, payload);
}

}  // namespace orv
