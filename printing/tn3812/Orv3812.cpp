/*
 * Runs a printer session over Telnet that describes its printer to the host through NEW-ENVIRON. A
 * connection string or an XML profile fills m_settings, Connect hands the transform choice to the
 * print stream, and SubNegotiate sends the settings when the host asks for them. LoadCodePage
 * makes the stream, so it must have run before Connect or PrintStream is used.
 */
#include "printing/tn3812/Orv3812.h"

#include <array>
#include <utility>

#include "engine/base/OrvConsts.h"
#include "engine/base/Variant.h"
#include "engine/log/LogLevels.h"
#include "engine/profiles/ConnectionString.h"
#include "engine/profiles/OrvProfiles.h"
#include "engine/telnet/TelnetCodes.h"
#include "platform/Format.h"
#include "printing/PrinterEditor.h"
#include "printing/tn3812/Tn3812Environ.h"

namespace orv {
namespace {

constexpr std::int32_t kDefaultPort = 23;

// Text that ParseInt32 does not accept gives the fallback, so an unreadable PORT= value means port
// 23.
std::int32_t NumberOr(const std::string& text, std::int32_t fallback) {
    return ParseInt32(text, IntegerSyntax{}).value_or(fallback);
}

// Empty text and text of spaces alone are blank; a tab is not.
bool Blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

}  // namespace

TOrv3812::TOrv3812(Component* owner) : TOrvTelnet(owner) {}

TOrv3812::~TOrv3812() {
    // Stopped while this object is still whole: in the base destructor its overrides and
    // m_settings would be gone.
    DisableEvents();
    ShutDown();
}

void TOrv3812::Init() {
    TOrvTelnet::Init();
    SetSessionType("TN3812");
    SetXLockDelay(0);
    SetCodePage(kDefaultCodePage);
    m_settings = PrinterSettings{};
}

// Dereferences the stream without a test, so LoadCodePage must have made it.
TOrv3812PrintStream& TOrv3812::PrintStream() const { return static_cast<TOrv3812PrintStream&>(*Stream()); }

void TOrv3812::LoadCodePage() {
    // The stream, and the printer it owns, are made once, on the owner's thread.
    if (!Stream()) SetStream(std::make_unique<TOrv3812PrintStream>(this));
    TOrvTelnet::LoadCodePage();
}

// Without an assigned name, the device name stands in for it, but only while connected; otherwise
// the result is empty.
std::string TOrv3812::GetLastLUName() const {
    std::string name = m_lastLUName.Get();
    if (name.empty() && IsConnected()) name = GetDeviceName();
    return name;
}

// ---- Settings ----

void TOrv3812::SetConnectionString(const std::string& text) {
    TOrvComApi::SetConnectionString(text);
    // Port, device and code page go back to their defaults before the pairs are applied, so a
    // string that leaves them out does not keep the values of the one before.
    SetPort(kDefaultPort);
    SetDeviceName({});
    SetCodePage(kDefaultCodePage);
    ApplyConnectionPairs(text);
}

void TOrv3812::ApplyConnectionPairs(const std::string& text) {
    const ParsedConnectionString parsed = ParseConnectionString(text, ConnectionDialect::Tn3812);
    SetHost(parsed.host);
    // Pairs are applied in order, so a later pair with the same key wins.
    for (const ConnectionPair& pair : parsed.pairs) {
        const std::string& v = pair.value;
        switch (pair.key) {
            case ConnectionKey::Tbl: SetConversionTable(v); break;
            case ConnectionKey::Cp: SetCodePage(v); break;
            // Any number above 0 turns debugging on. The number itself is not kept, and
            // GetConnectionString writes DBG=9 for it.
            case ConnectionKey::Dbg: SetDebug(NumberOr(v, 0) > 0); break;
            case ConnectionKey::Port: SetPort(NumberOr(v, kDefaultPort)); break;
            case ConnectionKey::Dev: SetDeviceName(v); break;
            case ConnectionKey::GwPort: SetGatewayPort(v); break;
            case ConnectionKey::GwIp: SetGatewayIP(v); break;
            case ConnectionKey::GwUsr: SetGatewayUserName(v); break;
            case ConnectionKey::GwPwd: SetGatewayPassword(v); break;
            case ConnectionKey::MsgQName: m_settings.MsgQueueName = v; break;
            case ConnectionKey::MsgQLib: m_settings.MsgQueueLib = v; break;
            case ConnectionKey::WscstLib: m_settings.WSCSTLib = v; break;
            case ConnectionKey::MfrTypMdl: m_settings.Model = v; break;
            case ConnectionKey::PprSrc1: m_settings.Paper = v; break;
            case ConnectionKey::Envelope: m_settings.Envelope = v; break;
            default: break;  // TRM= and EXT= are read and ignored
        }
    }
}

// Leaves out the default port and blank values: host h on port 992 with keep-alive and Extended
// on, and nothing else set, gives h;PORT=992;KA=Y. The gateway settings, its password among them,
// are not written.
std::string TOrv3812::GetConnectionString() {
    std::string text = GetHost();
    if (GetPort() != kDefaultPort) text += ";PORT=" + std::to_string(GetPort());
    if (const std::string device = GetDeviceName(); !Blank(device)) text += ";DEV=" + device;
    text += KeepAlive() ? ";KA=Y" : ";KA=N";
    if (Debug()) text += ";DBG=9";
    if (!Extended()) text += ";EXT=N";
    // The order of this table is the order of the keys in the text.
    const std::pair<const char*, const std::string*> printerKeys[] = {
        {";MSGQNAME=", &m_settings.MsgQueueName}, {";MSGQLIB=", &m_settings.MsgQueueLib},
        {";WSCSTLIB=", &m_settings.WSCSTLib},     {";MFRTYPMDL=", &m_settings.Model},
        {";PPRSRC1=", &m_settings.Paper},         {";ENVELOPE=", &m_settings.Envelope},
    };
    for (const auto& [key, value] : printerKeys) {
        if (!Blank(*value)) text += key + *value;
    }
    return text;
}

void TOrv3812::LoadFromXml(const TXMLConnectionType& connection) {
    TOrvTelnet::LoadFromXml(connection);
    LoadPrinterFromXml(connection, PrinterKind::Tn3812, m_settings);
}

void TOrv3812::SaveToXml(TXMLConnectionType& connection) {
    TOrvTelnet::SaveToXml(connection);
    // The device name belongs to the session and not to m_settings, so it is passed on its own.
    SavePrinterToXml(connection, PrinterKind::Tn3812, m_settings, GetDeviceName());
}

void TOrv3812::SetOrvProfiles(Component* store) {
    // A store of another type becomes null for the printer, while the base still gets it as it
    // came.
    Printer().SetOrvProfiles(dynamic_cast<TOrvProfiles*>(store));
    TOrvTelnet::SetOrvProfiles(store);
}

bool TOrv3812::ShowPrinterEditor() {
    // The orv:: is needed because this method hides the free function of the same name. When the
    // editor returns false, the profile is left as it was.
    if (!orv::ShowPrinterEditor(Printer())) return false;
    Printer().SaveLayoutToProfile(kPrinterLayoutName);
    return true;
}

// ---- Connection ----

void TOrv3812::Connect() {
    if (HasReader()) return;
    m_lastLUName.Set({});
    PrintStream().Reset();
    // Read once per connection: a change to IBMTransform while connected reaches the stream at the
    // next Connect.
    PrintStream().SetTransform(m_settings.IBMTransform);
    TOrvTelnet::Connect();
}

void TOrv3812::Disconnect() {
    m_lastLUName.Set({});
    TOrvTelnet::Disconnect();
}

void TOrv3812::NotifyEvent(std::uint8_t code) {
    TOrvTelnet::NotifyEvent(code);
    // The disconnect is announced first and the document ended after it. The Stream() test covers
    // a notice that comes before LoadCodePage has made one.
    if (code == ceSessionDisconnected && Stream()) PrintStream().EndDocument();
}

// Answers the host's WILL, WONT, DO and DONT for one option. Options without a case are logged and
// refused at the end.
void TOrv3812::Negotiate(std::uint8_t verb, std::uint8_t option) {
    using namespace telnet;
    TelnetMachine& machine = Machine();
    const bool asked = verb == kWill || verb == kDo;
    // WILL is answered with DO and DO with WILL. For WONT and DONT the value means nothing, and it
    // is used only when asked is true.
    const std::uint8_t agree = verb == kWill ? kDo : kWill;
    switch (option) {
    case kOptBinary:
        // Binary both ways is what turns the record mode on.
        if (asked) machine.Answer(agree, option);
        // WILL and DO turn binary on and WONT turns it off; DONT leaves it as it is.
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
        // The location follows the WILL at once, without waiting for a request.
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
    // The length is tested first, since a subnegotiation may be empty or hold the option byte
    // alone.
    if (bytes.size() < 2 || bytes[0] != telnet::kOptNewEnviron || bytes[1] != telnet::kSbSend) return;
    // What the host lists after SEND is not looked at: the reply is built from the settings and
    // the device name alone.
    const std::vector<std::uint8_t> payload = Build3812EnvironIs(m_settings, GetDeviceName());
    Machine().SendSubnegotiation(telnet::kOptNewEnviron, payload);
}

// There is no keyboard to send from: each key name is ignored and gives false.
bool TOrv3812::SendAid(const std::string& /*name*/) { return false; }

// There are no screen rows to read, so any row gives empty text.
std::string TOrv3812::GetRowText(int /*row*/, bool /*attr*/, bool /*eab*/) { return {}; }

}  // namespace orv
