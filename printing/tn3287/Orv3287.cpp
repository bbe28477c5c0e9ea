#include "printing/tn3287/Orv3287.h"

#include "engine/base/OrvStrConsts.h"
#include "engine/base/Variant.h"
#include "engine/log/LogLevels.h"
#include "engine/profiles/ConnectionString.h"
#include "engine/profiles/OrvProfiles.h"
#include "engine/telnet/TelnetCodes.h"
#include "printing/PrinterEditor.h"
#include "printing/tn3287/Tn3287Negotiation.h"

namespace orv {
namespace {

constexpr std::int32_t kDefaultPort = 23;

std::int32_t NumberOr(const std::string& text, std::int32_t fallback) {
    return ParseInt32(text, IntegerSyntax{}).value_or(fallback);
}

}  // namespace

TOrv3287::TOrv3287(Component* owner) : TOrvTelnet(owner) {}

TOrv3287::~TOrv3287() {
    DisableEvents();
    ShutDown();
}

void TOrv3287::Init() {
    TOrvTelnet::Init();
    SetSessionType("TN3287");
    SetXLockDelay(0);
    SetCodePage(kDefaultCodePage);
    SetExtended(true);
    m_functions = kDefaultFunctions;
    m_settings.AttachMode = TOrvAttachMode::amDirect;
    SetKeepAlive(true);
}

TOrv3287stream& TOrv3287::PrintStream() const { return static_cast<TOrv3287stream&>(*Stream()); }

void TOrv3287::LoadCodePage() {
    // The stream, and the printer it owns, are made once, on the owner's thread.
    if (!Stream()) SetStream(std::make_unique<TOrv3287stream>(*this));
    TOrvTelnet::LoadCodePage();
}

// ---- Settings ----

void TOrv3287::SetConnectionString(const std::string& text) {
    TOrvComApi::SetConnectionString(text);
    SetPort(kDefaultPort);
    SetDeviceName({});
    SetCodePage(kDefaultCodePage);
    ApplyConnectionPairs(text);
}

void TOrv3287::ApplyConnectionPairs(const std::string& text) {
    const ParsedConnectionString parsed = ParseConnectionString(text, ConnectionDialect::Tn3287);
    SetHost(parsed.host);
    for (const ConnectionPair& pair : parsed.pairs) {
        const std::string& v = pair.value;
        switch (pair.key) {
            case ConnectionKey::Tbl: SetConversionTable(v); break;
            case ConnectionKey::Cp: SetCodePage(v); break;
            case ConnectionKey::Dbg: SetDebug(NumberOr(v, 0) > 0); break;
            case ConnectionKey::Port: SetPort(NumberOr(v, kDefaultPort)); break;
            case ConnectionKey::Dev: SetDeviceName(v); break;
            case ConnectionKey::GwPort: SetGatewayPort(v); break;
            case ConnectionKey::GwIp: SetGatewayIP(v); break;
            case ConnectionKey::GwUsr: SetGatewayUserName(v); break;
            case ConnectionKey::GwPwd: SetGatewayPassword(v); break;
            case ConnectionKey::Ext:
                m_settings.AttachMode = v == "Y" ? TOrvAttachMode::amAssociate : TOrvAttachMode::amDirect;
                break;
            default: break;  // TRM= is read and ignored
        }
    }
}

void TOrv3287::LoadFromXml(const TXMLConnectionType& connection) {
    TOrvTelnet::LoadFromXml(connection);
    LoadPrinterFromXml(connection, PrinterKind::Tn3287, m_settings);
}

void TOrv3287::SaveToXml(TXMLConnectionType& connection) {
    TOrvTelnet::SaveToXml(connection);
    SavePrinterToXml(connection, PrinterKind::Tn3287, m_settings, GetDeviceName());
}

void TOrv3287::SetOrvProfiles(Component* store) {
    Printer().SetOrvProfiles(dynamic_cast<TOrvProfiles*>(store));
    TOrvTelnet::SetOrvProfiles(store);
}

bool TOrv3287::ShowPrinterEditor() {
    if (!orv::ShowPrinterEditor(Printer())) return false;
    Printer().SaveLayoutToProfile(kPrinterLayoutName);
    return true;
}

// ---- Connection ----

void TOrv3287::Connect() {
    if (HasReader()) return;
    PrintStream().ResetForConnect();
    m_requestsAgain = 0;
    TOrvTelnet::Connect();
}

void TOrv3287::SubNegotiate(std::span<const std::uint8_t> bytes) {
    TOrvTelnet::SubNegotiate(bytes);
    if (bytes.empty() || bytes[0] != telnet::kOptTn3270e) return;
    Machine().SetBinaryMode(true);
    Machine().SetTn3270eMode(true);
    PrintStream().SetHeaderMode(true);
    const Tn3287Decision decision = ReadTn3287Commands(bytes.subspan(1), kTerminalTypeName, GetDeviceName(),
                                                       m_settings.AttachMode, m_functions.load());
    if (decision.lastLUName) SetLastLUName(*decision.lastLUName);
    if (decision.functions) m_functions = *decision.functions;
    switch (decision.action) {
        case Tn3287Decision::Action::Send:
            Machine().SendSubnegotiation(telnet::kOptTn3270e, decision.payload);
            break;
        case Tn3287Decision::Action::AskAgain:
            if (++m_requestsAgain > kMaxRequestsAgain) {
                SetLastErrMsg(GetMessageText(OrvMessage::RejectUnknownError));
                if (LogOn(kLogErrors)) WriteLog(kLogErrors, "TN3270E device type rejected again and again");
                Disconnect();
                break;
            }
            SetDeviceName({});
            Machine().SendSubnegotiation(telnet::kOptTn3270e, decision.payload);
            break;
        case Tn3287Decision::Action::Reject:
            SetLastErrMsg(decision.errorText);
            if (LogOn(kLogErrors)) WriteLog(kLogErrors, "TN3270E device type rejected: " + decision.errorText);
            Disconnect();
            break;
        case Tn3287Decision::Action::None:
            break;
    }
}

bool TOrv3287::SendAid(const std::string& /*name*/) { return false; }

std::string TOrv3287::GetRowText(int /*row*/, bool /*attr*/, bool /*eab*/) { return {}; }

}  // namespace orv
