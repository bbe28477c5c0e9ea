#include "printing/PrinterSession.h"

#include "engine/base/Variant.h"
#include "engine/profiles/OrvProfiles.h"
#include "printing/PrinterEditor.h"

namespace orv {
namespace {

std::int32_t NumberOr(const std::string& text, std::int32_t fallback) {
    return ParseInt32(text, IntegerSyntax{}).value_or(fallback);
}

}  // namespace

PrinterSession::PrinterSession(Component* owner, PrinterKind kind, ConnectionDialect dialect)
    : TOrvTelnet(owner), m_kind(kind), m_dialect(dialect) {}

void PrinterSession::Init() {
    TOrvTelnet::Init();
    SetXLockDelay(0);
    SetCodePage(kDefaultCodePage);
}

void PrinterSession::LoadCodePage() {
    if (!Stream()) SetStream(MakePrintStream());
    TOrvTelnet::LoadCodePage();
}

// ---- Settings ----

void PrinterSession::SetConnectionString(const std::string& text) {
    TOrvComApi::SetConnectionString(text);
    SetPort(kDefaultPort);
    SetDeviceName({});
    SetCodePage(kDefaultCodePage);
    const ParsedConnectionString parsed = ParseConnectionString(text, m_dialect);
    SetHost(parsed.host);
    for (const ConnectionPair& pair : parsed.pairs) {
        if (!ApplyTelnetPair(pair)) ApplyPrinterPair(pair);
    }
}

bool PrinterSession::ApplyTelnetPair(const ConnectionPair& pair) {
    const std::string& v = pair.value;
    switch (pair.key) {
        case ConnectionKey::Tbl: SetConversionTable(v); return true;
        case ConnectionKey::Cp: SetCodePage(v); return true;
        case ConnectionKey::Dbg: SetDebug(NumberOr(v, 0) > 0); return true;
        case ConnectionKey::Port: SetPort(NumberOr(v, kDefaultPort)); return true;
        case ConnectionKey::Dev: SetDeviceName(v); return true;
        case ConnectionKey::GwPort: SetGatewayPort(v); return true;
        case ConnectionKey::GwIp: SetGatewayIP(v); return true;
        case ConnectionKey::GwUsr: SetGatewayUserName(v); return true;
        case ConnectionKey::GwPwd: SetGatewayPassword(v); return true;
        default: return false;
    }
}

void PrinterSession::LoadFromXml(const TXMLConnectionType& connection) {
    TOrvTelnet::LoadFromXml(connection);
    LoadPrinterFromXml(connection, m_kind, m_settings);
}

void PrinterSession::SaveToXml(TXMLConnectionType& connection) {
    TOrvTelnet::SaveToXml(connection);
    SavePrinterToXml(connection, m_kind, m_settings, GetDeviceName());
}

void PrinterSession::SetOrvProfiles(Component* store) {
    Printer().SetOrvProfiles(dynamic_cast<TOrvProfiles*>(store));
    TOrvTelnet::SetOrvProfiles(store);
}

bool PrinterSession::ShowPrinterEditor() {
    if (!orv::ShowPrinterEditor(Printer())) return false;
    Printer().SaveLayoutToProfile(kPrinterLayoutName);
    return true;
}

bool PrinterSession::SendAid(const std::string& /*name*/) { return false; }

std::string PrinterSession::GetRowText(int /*row*/, bool /*attr*/, bool /*eab*/) { return {}; }

}  // namespace orv
