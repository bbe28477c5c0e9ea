#pragma once
// Binding of the session profile document: the element Connection and its children, one
// class per element type with a getter and a setter per attribute (value forms and handle
// rules: XmlBinding.h).
//
// Typed getters convert strictly: an integer or boolean attribute that is missing, empty or
// malformed raises EXmlConversionError, a missing text reads as empty. Session readers take
// almost every value through ReadProfileAttribute (ProfileAttribute.h), which falls back to
// the documented default instead. Password attributes hold whatever they are given; the
// session protects and unprotects them (ProfileAttribute.h), the binding never does.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/profiles/XmlBinding.h"

namespace orv {

inline constexpr const char* kConnectionElement = "Connection";

class TXMLHostType;
class TXMLBackupsType;
class TXMLBackupHostType;
class TXMLDisplayTerminalType;
class TXMLPrinterType;
class TXMLPreferencesType;
class TXMLSocksType;
class TXMLSSLType;
class TXMLSSHType;
class TXMLVTOptionsType;
class TXMLFtpOptionsType;
class TXMLCharacterTableType;

// <Connection>: the root element: a session's connection settings.
class TXMLConnectionType final : public XmlNode {
public:
    using XmlNode::XmlNode;

    std::string Id() const { return GetText("Id"); }
    void SetId(std::string_view value) { SetText("Id", value); }
    std::string Name() const { return GetText("Name"); }
    void SetName(std::string_view value) { SetText("Name", value); }
    std::string Desc() const { return GetText("Desc"); }
    void SetDesc(std::string_view value) { SetText("Desc", value); }
    std::string Type() const { return GetText("Type"); }
    void SetType(std::string_view value) { SetText("Type", value); }
    std::string Types() const { return GetText("Types"); }
    void SetTypes(std::string_view value) { SetText("Types", value); }
    TXMLHostType Host() const;
    TXMLFtpOptionsType FtpOptions() const;
    TXMLVTOptionsType VtOptions() const;
    TXMLDisplayTerminalType Display() const;
    TXMLPrinterType Printer() const;
    TXMLPreferencesType Preferences() const;
    TXMLSocksType Socks() const;
    TXMLSSLType SSL() const;
    TXMLSSHType SSH() const;
    TXMLCharacterTableType Table() const;
    std::int32_t Version() const { return GetInteger("Version"); }
    void SetVersion(std::int32_t value) { SetInteger("Version", value); }
    bool Visible() const { return GetBoolean("Visible"); }
    void SetVisible(bool value) { SetBoolean("Visible", value); }
    bool ReadOnly() const { return GetBoolean("ReadOnly"); }
    void SetReadOnly(bool value) { SetBoolean("ReadOnly", value); }
};

// <Host>: the main host and the transport settings.
class TXMLHostType final : public XmlNode {
public:
    using XmlNode::XmlNode;

    std::string Address() const { return GetText("Address"); }
    void SetAddress(std::string_view value) { SetText("Address", value); }
    std::int32_t Port() const { return GetInteger("Port"); }
    void SetPort(std::int32_t value) { SetInteger("Port", value); }
    bool KeepAlive() const { return GetBoolean("KeepAlive"); }
    void SetKeepAlive(bool value) { SetBoolean("KeepAlive", value); }
    std::int32_t KeepAliveTime() const { return GetInteger("KeepAliveTime"); }
    void SetKeepAliveTime(std::int32_t value) { SetInteger("KeepAliveTime", value); }
    bool Dump() const { return GetBoolean("Dump"); }
    void SetDump(bool value) { SetBoolean("Dump", value); }
    bool Extended() const { return GetBoolean("Extended"); }
    void SetExtended(bool value) { SetBoolean("Extended", value); }
    bool IsHTTPGateway() const { return GetBoolean("IsHTTPGateway"); }
    void SetIsHTTPGateway(bool value) { SetBoolean("IsHTTPGateway", value); }
    std::string GatewayIP() const { return GetText("GatewayIP"); }
    void SetGatewayIP(std::string_view value) { SetText("GatewayIP", value); }
    std::int32_t GatewayPort() const { return GetInteger("GatewayPort"); }
    void SetGatewayPort(std::int32_t value) { SetInteger("GatewayPort", value); }
    std::string GatewayUserName() const { return GetText("GatewayUserName"); }
    void SetGatewayUserName(std::string_view value) { SetText("GatewayUserName", value); }
    std::string GatewayPassword() const { return GetText("GatewayPassword"); }
    void SetGatewayPassword(std::string_view value) { SetText("GatewayPassword", value); }
    TXMLBackupsType Backups() const;
    bool IsQelmClient() const { return GetBoolean("IsQelmClient"); }
    void SetIsQelmClient(bool value) { SetBoolean("IsQelmClient", value); }
    std::string QelmAgentID() const { return GetText("QelmAgentID"); }
    void SetQelmAgentID(std::string_view value) { SetText("QelmAgentID", value); }
    std::string QelmAgentName() const { return GetText("QelmAgentName"); }
    void SetQelmAgentName(std::string_view value) { SetText("QelmAgentName", value); }
    std::string QelmConnectionKey() const { return GetText("QelmConnectionKey"); }
    void SetQelmConnectionKey(std::string_view value) { SetText("QelmConnectionKey", value); }
};

// <Host>: one backup host, an item of Backups.
class TXMLBackupHostType final : public XmlNode {
public:
    using XmlNode::XmlNode;

    std::string Address() const { return GetText("Address"); }
    void SetAddress(std::string_view value) { SetText("Address", value); }
    std::int32_t Port() const { return GetInteger("Port"); }
    void SetPort(std::int32_t value) { SetInteger("Port", value); }
    std::string DeviceName() const { return GetText("DeviceName"); }
    void SetDeviceName(std::string_view value) { SetText("DeviceName", value); }
};

// <Backups>: the backup hosts in order, the children named Host.
class TXMLBackupsType final : public XmlNodeCollection<TXMLBackupHostType> {
public:
    static constexpr const char* kItemTag = "Host";

    TXMLBackupsType(XmlDocumentPtr document, pugi::xml_node node)
        : XmlNodeCollection(std::move(document), node, kItemTag) {}
};

// <Display>: the terminal.
class TXMLDisplayTerminalType final : public XmlNode {
public:
    using XmlNode::XmlNode;
    static constexpr char kDefaultShortName = 'A';  // for an empty or missing short name

    std::string Terminal() const { return GetText("Terminal"); }
    void SetTerminal(std::string_view value) { SetText("Terminal", value); }
    std::string TerminalId() const { return GetText("TerminalId"); }
    void SetTerminalId(std::string_view value) { SetText("TerminalId", value); }
    bool Extended() const { return GetBoolean("Extended"); }
    void SetExtended(bool value) { SetBoolean("Extended", value); }
    std::string DeviceName() const { return GetText("DeviceName"); }
    void SetDeviceName(std::string_view value) { SetText("DeviceName", value); }
    std::string Size() const { return GetText("Size"); }
    void SetSize(std::string_view value) { SetText("Size", value); }
    std::string UserId() const { return GetText("UserId"); }
    void SetUserId(std::string_view value) { SetText("UserId", value); }
    std::string Password() const { return GetText("Password"); }
    void SetPassword(std::string_view value) { SetText("Password", value); }
    bool UseLastLUName() const { return GetBoolean("UseLastLUName"); }
    void SetUseLastLUName(bool value) { SetBoolean("UseLastLUName", value); }
    std::int32_t BufferLines() const { return GetInteger("BufferLines"); }
    void SetBufferLines(std::int32_t value) { SetInteger("BufferLines", value); }
    std::int32_t Rows() const { return GetInteger("Rows"); }
    void SetRows(std::int32_t value) { SetInteger("Rows", value); }
    std::int32_t Cols() const { return GetInteger("Cols"); }
    void SetCols(std::int32_t value) { SetInteger("Cols", value); }
    bool FixedSize() const { return GetBoolean("FixedSize"); }
    void SetFixedSize(bool value) { SetBoolean("FixedSize", value); }
    bool SysReqDlg() const { return GetBoolean("SysReqDlg"); }
    void SetSysReqDlg(bool value) { SetBoolean("SysReqDlg", value); }
    std::int32_t SuffixType() const { return GetInteger("SuffixType"); }
    void SetSuffixType(std::int32_t value) { SetInteger("SuffixType", value); }
    bool HllApiAutoShortName() const { return GetBoolean("HllApiAutoShortName"); }
    void SetHllApiAutoShortName(bool value) { SetBoolean("HllApiAutoShortName", value); }
    char HllApiPreferredShortName() const { return GetCharacter("HllApiPreferredShortName", kDefaultShortName); }
    void SetHllApiPreferredShortName(char value) { SetCharacter("HllApiPreferredShortName", value); }
    bool EnableGE() const { return GetBoolean("EnableGE"); }
    void SetEnableGE(bool value) { SetBoolean("EnableGE", value); }
    bool ReplInvalidCharWithNull() const { return GetBoolean("ReplInvalidCharWithNull"); }
    void SetReplInvalidCharWithNull(bool value) { SetBoolean("ReplInvalidCharWithNull", value); }
};

// <Printer>: the printer sessions' settings.
class TXMLPrinterType final : public XmlNode {
public:
    using XmlNode::XmlNode;

    bool Associate() const { return GetBoolean("Associate"); }
    void SetAssociate(bool value) { SetBoolean("Associate", value); }
    std::string DeviceName() const { return GetText("DeviceName"); }
    void SetDeviceName(std::string_view value) { SetText("DeviceName", value); }
    bool PrintToFolder() const { return GetBoolean("PrintToFolder"); }
    void SetPrintToFolder(bool value) { SetBoolean("PrintToFolder", value); }
    std::string Folder() const { return GetText("Folder"); }
    void SetFolder(std::string_view value) { SetText("Folder", value); }
    std::string MsgQueueName() const { return GetText("MsgQueueName"); }
    void SetMsgQueueName(std::string_view value) { SetText("MsgQueueName", value); }
    std::string MsgQueueLib() const { return GetText("MsgQueueLib"); }
    void SetMsgQueueLib(std::string_view value) { SetText("MsgQueueLib", value); }
    std::string HostFont() const { return GetText("HostFont"); }
    void SetHostFont(std::string_view value) { SetText("HostFont", value); }
    std::string FormsMode() const { return GetText("FormsMode"); }
    void SetFormsMode(std::string_view value) { SetText("FormsMode", value); }
    bool IBMTransform() const { return GetBoolean("IBMTransform"); }
    void SetIBMTransform(bool value) { SetBoolean("IBMTransform", value); }
    std::string Model() const { return GetText("Model"); }
    void SetModel(std::string_view value) { SetText("Model", value); }
    std::string Paper1() const { return GetText("Paper1"); }
    void SetPaper1(std::string_view value) { SetText("Paper1", value); }
    std::string Paper2() const { return GetText("Paper2"); }
    void SetPaper2(std::string_view value) { SetText("Paper2", value); }
    std::string Envelope() const { return GetText("Envelope"); }
    void SetEnvelope(std::string_view value) { SetText("Envelope", value); }
    std::string WSCSTName() const { return GetText("WSCSTName"); }
    void SetWSCSTName(std::string_view value) { SetText("WSCSTName", value); }
    std::string WSCSTLib() const { return GetText("WSCSTLib"); }
    void SetWSCSTLib(std::string_view value) { SetText("WSCSTLib", value); }
    bool Ascii889() const { return GetBoolean("Ascii889"); }
    void SetAscii889(bool value) { SetBoolean("Ascii889", value); }
};

// <Preferences>: the names of the styles and maps chosen for the session.
class TXMLPreferencesType final : public XmlNode {
public:
    using XmlNode::XmlNode;

    std::string EmulationKind() const { return GetText("EmulationKind"); }
    void SetEmulationKind(std::string_view value) { SetText("EmulationKind", value); }
    std::string HotSpots() const { return GetText("HotSpots"); }
    void SetHotSpots(std::string_view value) { SetText("HotSpots", value); }
    std::string GuiWrappers() const { return GetText("GuiWrappers"); }
    void SetGuiWrappers(std::string_view value) { SetText("GuiWrappers", value); }
    std::string ScreenStyle() const { return GetText("ScreenStyle"); }
    void SetScreenStyle(std::string_view value) { SetText("ScreenStyle", value); }
    std::string Name() const { return GetText("Name"); }
    void SetName(std::string_view value) { SetText("Name", value); }
    std::string StartMacro() const { return GetText("StartMacro"); }
    void SetStartMacro(std::string_view value) { SetText("StartMacro", value); }
    std::string MacroGroup() const { return GetText("MacroGroup"); }
    void SetMacroGroup(std::string_view value) { SetText("MacroGroup", value); }
    std::string KeyboardMap() const { return GetText("KeyboardMap"); }
    void SetKeyboardMap(std::string_view value) { SetText("KeyboardMap", value); }
    std::int32_t AutoDisplaySessions() const { return GetInteger("AutoDisplaySessions"); }
    void SetAutoDisplaySessions(std::int32_t value) { SetInteger("AutoDisplaySessions", value); }
    std::int32_t AutoPrinterSession() const { return GetInteger("AutoPrinterSession"); }
    void SetAutoPrinterSession(std::int32_t value) { SetInteger("AutoPrinterSession", value); }
};

// <Socks>: the SOCKS proxy.
class TXMLSocksType final : public XmlNode {
public:
    using XmlNode::XmlNode;

    std::string Version() const { return GetText("Version"); }
    void SetVersion(std::string_view value) { SetText("Version", value); }
    std::string Host() const { return GetText("Host"); }
    void SetHost(std::string_view value) { SetText("Host", value); }
    std::int32_t Port() const { return GetInteger("Port"); }
    void SetPort(std::int32_t value) { SetInteger("Port", value); }
    std::string UserId() const { return GetText("UserId"); }
    void SetUserId(std::string_view value) { SetText("UserId", value); }
    std::string Password() const { return GetText("Password"); }
    void SetPassword(std::string_view value) { SetText("Password", value); }
    std::string Authentication() const { return GetText("Authentication"); }
    void SetAuthentication(std::string_view value) { SetText("Authentication", value); }
};

// <SSL>: the TLS settings.
class TXMLSSLType final : public XmlNode {
public:
    using XmlNode::XmlNode;

    std::string Method() const { return GetText("Method"); }
    void SetMethod(std::string_view value) { SetText("Method", value); }
    bool DisplayCertificate() const { return GetBoolean("DisplayCertificate"); }
    void SetDisplayCertificate(bool value) { SetBoolean("DisplayCertificate", value); }
    bool AcceptSelfSigned() const { return GetBoolean("AcceptSelfSigned"); }
    void SetAcceptSelfSigned(bool value) { SetBoolean("AcceptSelfSigned", value); }
    bool AcceptExpired() const { return GetBoolean("AcceptExpired"); }
    void SetAcceptExpired(bool value) { SetBoolean("AcceptExpired", value); }
    bool AcceptNotYetValid() const { return GetBoolean("AcceptNotYetValid"); }
    void SetAcceptNotYetValid(bool value) { SetBoolean("AcceptNotYetValid", value); }
    bool AcceptInvalid() const { return GetBoolean("AcceptInvalid"); }
    void SetAcceptInvalid(bool value) { SetBoolean("AcceptInvalid", value); }
    bool AcceptInvalidCA() const { return GetBoolean("AcceptInvalidCA"); }
    void SetAcceptInvalidCA(bool value) { SetBoolean("AcceptInvalidCA", value); }
    bool EnableDialogs() const { return GetBoolean("EnableDialogs"); }
    void SetEnableDialogs(bool value) { SetBoolean("EnableDialogs", value); }
    std::string DataPortProtection() const { return GetText("DataPortProtection"); }
    void SetDataPortProtection(std::string_view value) { SetText("DataPortProtection", value); }
    std::string RootCertFile() const { return GetText("RootCertFile"); }
    void SetRootCertFile(std::string_view value) { SetText("RootCertFile", value); }
    std::string CertFile() const { return GetText("CertFile"); }
    void SetCertFile(std::string_view value) { SetText("CertFile", value); }
    std::string KeyFile() const { return GetText("KeyFile"); }
    void SetKeyFile(std::string_view value) { SetText("KeyFile", value); }
    std::string Password() const { return GetText("Password"); }
    void SetPassword(std::string_view value) { SetText("Password", value); }
};

// <SSH>: declared for SSH sessions; nothing reads or writes it.
class TXMLSSHType final : public XmlNode {
public:
    using XmlNode::XmlNode;

    std::string Version() const { return GetText("Version"); }
    void SetVersion(std::string_view value) { SetText("Version", value); }
    bool Compression() const { return GetBoolean("Compression"); }
    void SetCompression(bool value) { SetBoolean("Compression", value); }
    bool PasswordAuthentication() const { return GetBoolean("PasswordAuthentication"); }
    void SetPasswordAuthentication(bool value) { SetBoolean("PasswordAuthentication", value); }
    std::string KeyFile() const { return GetText("KeyFile"); }
    void SetKeyFile(std::string_view value) { SetText("KeyFile", value); }
    std::string Username() const { return GetText("Username"); }
    void SetUsername(std::string_view value) { SetText("Username", value); }
    std::string Password() const { return GetText("Password"); }
    void SetPassword(std::string_view value) { SetText("Password", value); }
};

// <VtOptions>: declared for VT sessions; nothing reads or writes it.
class TXMLVTOptionsType final : public XmlNode {
public:
    using XmlNode::XmlNode;

    bool InitiateNegotiation() const { return GetBoolean("InitiateNegotiation"); }
    void SetInitiateNegotiation(bool value) { SetBoolean("InitiateNegotiation", value); }
    bool DisableNegociation() const { return GetBoolean("DisableNegociation"); }
    void SetDisableNegociation(bool value) { SetBoolean("DisableNegociation", value); }
    bool DisableServerEcho() const { return GetBoolean("DisableServerEcho"); }
    void SetDisableServerEcho(bool value) { SetBoolean("DisableServerEcho", value); }
    std::int32_t LocalEcho() const { return GetInteger("LocalEcho"); }
    void SetLocalEcho(std::int32_t value) { SetInteger("LocalEcho", value); }
    std::string DecAnswerback() const { return GetText("DecAnswerback"); }
    void SetDecAnswerback(std::string_view value) { SetText("DecAnswerback", value); }
    std::int32_t ScrollMode() const { return GetInteger("ScrollMode"); }
    void SetScrollMode(std::int32_t value) { SetInteger("ScrollMode", value); }
    bool AutoRepeat() const { return GetBoolean("AutoRepeat"); }
    void SetAutoRepeat(bool value) { SetBoolean("AutoRepeat", value); }
    bool AutoWrap() const { return GetBoolean("AutoWrap"); }
    void SetAutoWrap(bool value) { SetBoolean("AutoWrap", value); }
    bool BreakEnabled() const { return GetBoolean("BreakEnabled"); }
    void SetBreakEnabled(bool value) { SetBoolean("BreakEnabled", value); }
    std::int32_t LineFeedMode() const { return GetInteger("LineFeedMode"); }
    void SetLineFeedMode(std::int32_t value) { SetInteger("LineFeedMode", value); }
    std::int32_t CarriageReturnMode() const { return GetInteger("CarriageReturnMode"); }
    void SetCarriageReturnMode(std::int32_t value) { SetInteger("CarriageReturnMode", value); }
    std::int32_t CarriageReturnSends() const { return GetInteger("CarriageReturnSends"); }
    void SetCarriageReturnSends(std::int32_t value) { SetInteger("CarriageReturnSends", value); }
    std::int32_t BackspaceSends() const { return GetInteger("BackspaceSends"); }
    void SetBackspaceSends(std::int32_t value) { SetInteger("BackspaceSends", value); }
    std::int32_t CursorKey() const { return GetInteger("CursorKey"); }
    void SetCursorKey(std::int32_t value) { SetInteger("CursorKey", value); }
    std::int32_t KeypadMode() const { return GetInteger("KeypadMode"); }
    void SetKeypadMode(std::int32_t value) { SetInteger("KeypadMode", value); }
    std::int32_t JumpRows() const { return GetInteger("JumpRows"); }
    void SetJumpRows(std::int32_t value) { SetInteger("JumpRows", value); }
    std::int32_t Codepage() const { return GetInteger("Codepage"); }
    void SetCodepage(std::int32_t value) { SetInteger("Codepage", value); }
    std::int32_t PrintMode() const { return GetInteger("PrintMode"); }
    void SetPrintMode(std::int32_t value) { SetInteger("PrintMode", value); }
    std::string PrinterName() const { return GetText("PrinterName"); }
    void SetPrinterName(std::string_view value) { SetText("PrinterName", value); }
    std::string PrintToFile() const { return GetText("PrintToFile"); }
    void SetPrintToFile(std::string_view value) { SetText("PrintToFile", value); }
    std::string FtDownloadFolder() const { return GetText("FtDownloadFolder"); }
    void SetFtDownloadFolder(std::string_view value) { SetText("FtDownloadFolder", value); }
    std::int32_t LineMode() const { return GetInteger("LineMode"); }
    void SetLineMode(std::int32_t value) { SetInteger("LineMode", value); }
    std::int32_t BiDiMode() const { return GetInteger("BiDiMode"); }
    void SetBiDiMode(std::int32_t value) { SetInteger("BiDiMode", value); }
};

// <FtpOptions>: declared for file transfer over FTP; nothing reads or writes it.
class TXMLFtpOptionsType final : public XmlNode {
public:
    using XmlNode::XmlNode;

    bool PassiveMode() const { return GetBoolean("PassiveMode"); }
    void SetPassiveMode(bool value) { SetBoolean("PassiveMode", value); }
    bool AutoLogin() const { return GetBoolean("AutoLogin"); }
    void SetAutoLogin(bool value) { SetBoolean("AutoLogin", value); }
    std::string RemotePath() const { return GetText("RemotePath"); }
    void SetRemotePath(std::string_view value) { SetText("RemotePath", value); }
    std::string UserId() const { return GetText("UserId"); }
    void SetUserId(std::string_view value) { SetText("UserId", value); }
    std::string Password() const { return GetText("Password"); }
    void SetPassword(std::string_view value) { SetText("Password", value); }
    std::string LocalPath() const { return GetText("LocalPath"); }
    void SetLocalPath(std::string_view value) { SetText("LocalPath", value); }
    std::string ExternalIp() const { return GetText("ExternalIp"); }
    void SetExternalIp(std::string_view value) { SetText("ExternalIp", value); }
    bool IFS() const { return GetBoolean("IFS"); }
    void SetIFS(bool value) { SetBoolean("IFS", value); }
};

// <Table>: the character translation.
class TXMLCharacterTableType final : public XmlNode {
public:
    using XmlNode::XmlNode;

    std::string CodePage() const { return GetText("CodePage"); }
    void SetCodePage(std::string_view value) { SetText("CodePage", value); }
    std::string UseExternalFile() const { return GetText("UseExternalFile"); }
    void SetUseExternalFile(std::string_view value) { SetText("UseExternalFile", value); }
    std::string Name() const { return GetText("Name"); }
    void SetName(std::string_view value) { SetText("Name", value); }
};

// The root of document bound; a document without a root element first gets an empty
// Connection. EXmlBindingError when the root element has another name.
TXMLConnectionType GetConnection(const XmlDocumentPtr& document);

// A new document whose root is an empty Connection; what a writer starts from.
TXMLConnectionType NewConnection();

// The 8-bit XML text parsed (the declaration put in front when it lacks one) and bound.
// EXmlBindingError when the text does not parse or its root is not Connection.
TXMLConnectionType ParseConnection(std::string_view text);

// The file read as 8-bit XML text and bound as ParseConnection does; EXmlBindingError
// also when the file cannot be read.
TXMLConnectionType LoadConnection(const std::string& fileName);

// The whole document that connection belongs to, in the file form of WriteXmlText.
std::string ConnectionText(const TXMLConnectionType& connection);

}  // namespace orv
