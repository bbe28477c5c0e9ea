/*
 * Builds one table for each binding class that pairs an XML attribute name with pointers to the
 * getter and setter behind it, so a test can loop over a whole element without naming its
 * accessors. The variant alternative stored in a row fixes the value type, and std::visit turns it
 * back into a typed call. Each call builds a fresh vector, so the tables share no state. Row order
 * counts as data: ConnectionXmlTest derives integers and booleans from a row's index and sets
 * attributes in row order, so moving or inserting a row changes the text compared with the golden
 * file.
 */
#pragma once
// Every typed property of every binding class of the profile document, by attribute name,
// so that tests can set, read and compare them all through the getters and setters.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/profiles/ConnectionXml.h"

namespace orv::testing {

// Pairs two member pointers of N for a text attribute. The signatures must match, so a getter that
// is not const or that returns a view does not compile in a table. The struct's own type is also
// what the visitors test to pick the text branch.
template <class N>
struct TextAccess {
    // Returns an owned string, so a result stays usable after the attribute is changed.
    std::string (N::*get)() const;
    // Not a const member, so the caller needs a non-const handle; the visitors in
    // ConnectionXmlTest take their node by value for this reason.
    void (N::*set)(std::string_view);
};

// Same pairing for attributes exposed as 32-bit integers. An absent attribute has no place in the
// result type; ConnectionXmlTest shows Port of the host raising EXmlConversionError in that case.
template <class N>
struct IntegerAccess {
    std::int32_t (N::*get)() const;
    void (N::*set)(std::int32_t);
};

// The typed value is a bool while the attribute holds the word True or False; ExpectValue in
// ConnectionXmlTest checks both forms.
template <class N>
struct BooleanAccess {
    bool (N::*get)() const;
    void (N::*set)(bool);
};

// Used by a single row, HllApiPreferredShortName of the display element, whose getter gives 'A'
// while the attribute is absent.
template <class N>
struct CharacterAccess {
    char (N::*get)() const;
    void (N::*set)(char);
};

// One row of a table. N is part of the type, so a row cannot be applied to a handle of another
// class, even where both have an attribute of the same name, such as Password.
template <class N>
struct Property {
    // Must match the attribute in spelling and case, because the tests look it up in the XML node
    // by this text. It points to a string literal, so it stays valid after the vector is gone.
    const char* name;
    // Naming the access struct in a row selects the alternative. A new value type needs an
    // alternative here and a branch in both SetValue and ExpectValue, since their if constexpr
    // chains pass over an unhandled type without an error.
    std::variant<TextAccess<N>, IntegerAccess<N>, BooleanAccess<N>, CharacterAccess<N>> access;
};

// Version is an integer here but text in the Socks and SSH tables. With seed 1, Version at index 5
// becomes 105, Visible at index 6 becomes False and ReadOnly at index 7 becomes True.
inline std::vector<Property<TXMLConnectionType>> ConnectionProperties() {
    using N = TXMLConnectionType;
    return {
        {"Id", TextAccess<N>{&N::Id, &N::SetId}},
        {"Name", TextAccess<N>{&N::Name, &N::SetName}},
        {"Desc", TextAccess<N>{&N::Desc, &N::SetDesc}},
        {"Type", TextAccess<N>{&N::Type, &N::SetType}},
        {"Types", TextAccess<N>{&N::Types, &N::SetTypes}},
        {"Version", IntegerAccess<N>{&N::Version, &N::SetVersion}},
        {"Visible", BooleanAccess<N>{&N::Visible, &N::SetVisible}},
        {"ReadOnly", BooleanAccess<N>{&N::ReadOnly, &N::SetReadOnly}},
    };
}

// Covers the attributes of the host element itself; its backups are nested elements with their own
// table. With seed 2, Port at index 1 becomes 201 and GatewayPort at index 8 becomes 208, so
// accessors that mix up the two ports are noticed.
inline std::vector<Property<TXMLHostType>> HostProperties() {
    using N = TXMLHostType;
    return {
        {"Address", TextAccess<N>{&N::Address, &N::SetAddress}},
        {"Port", IntegerAccess<N>{&N::Port, &N::SetPort}},
        {"KeepAlive", BooleanAccess<N>{&N::KeepAlive, &N::SetKeepAlive}},
        {"KeepAliveTime", IntegerAccess<N>{&N::KeepAliveTime, &N::SetKeepAliveTime}},
        {"Dump", BooleanAccess<N>{&N::Dump, &N::SetDump}},
        {"Extended", BooleanAccess<N>{&N::Extended, &N::SetExtended}},
        {"IsHTTPGateway", BooleanAccess<N>{&N::IsHTTPGateway, &N::SetIsHTTPGateway}},
        {"GatewayIP", TextAccess<N>{&N::GatewayIP, &N::SetGatewayIP}},
        {"GatewayPort", IntegerAccess<N>{&N::GatewayPort, &N::SetGatewayPort}},
        {"GatewayUserName", TextAccess<N>{&N::GatewayUserName, &N::SetGatewayUserName}},
        {"GatewayPassword", TextAccess<N>{&N::GatewayPassword, &N::SetGatewayPassword}},
        {"IsQelmClient", BooleanAccess<N>{&N::IsQelmClient, &N::SetIsQelmClient}},
        {"QelmAgentID", TextAccess<N>{&N::QelmAgentID, &N::SetQelmAgentID}},
        {"QelmAgentName", TextAccess<N>{&N::QelmAgentName, &N::SetQelmAgentName}},
        {"QelmConnectionKey", TextAccess<N>{&N::QelmConnectionKey, &N::SetQelmConnectionKey}},
    };
}

// Applied once to each backup entry, with a seed that grows with the entry's position: Port is 301
// in the first and 401 in the second, which exposes entries that are swapped or bound to the same
// node.
inline std::vector<Property<TXMLBackupHostType>> BackupHostProperties() {
    using N = TXMLBackupHostType;
    return {
        {"Address", TextAccess<N>{&N::Address, &N::SetAddress}},
        {"Port", IntegerAccess<N>{&N::Port, &N::SetPort}},
        {"DeviceName", TextAccess<N>{&N::DeviceName, &N::SetDeviceName}},
    };
}

// One element serves both display sessions, so settings of a single kind, such as EnableGE for
// 3270 and SysReqDlg for 5250, stand side by side. With seed 5, Rows at index 9 becomes 509, Cols
// at index 10 becomes 510 and the preferred short name becomes 'U'.
inline std::vector<Property<TXMLDisplayTerminalType>> DisplayTerminalProperties() {
    using N = TXMLDisplayTerminalType;
    return {
        {"Terminal", TextAccess<N>{&N::Terminal, &N::SetTerminal}},
        {"TerminalId", TextAccess<N>{&N::TerminalId, &N::SetTerminalId}},
        {"Extended", BooleanAccess<N>{&N::Extended, &N::SetExtended}},
        {"DeviceName", TextAccess<N>{&N::DeviceName, &N::SetDeviceName}},
        {"Size", TextAccess<N>{&N::Size, &N::SetSize}},
        {"UserId", TextAccess<N>{&N::UserId, &N::SetUserId}},
        {"Password", TextAccess<N>{&N::Password, &N::SetPassword}},
        {"UseLastLUName", BooleanAccess<N>{&N::UseLastLUName, &N::SetUseLastLUName}},
        {"BufferLines", IntegerAccess<N>{&N::BufferLines, &N::SetBufferLines}},
        {"Rows", IntegerAccess<N>{&N::Rows, &N::SetRows}},
        {"Cols", IntegerAccess<N>{&N::Cols, &N::SetCols}},
        {"FixedSize", BooleanAccess<N>{&N::FixedSize, &N::SetFixedSize}},
        {"SysReqDlg", BooleanAccess<N>{&N::SysReqDlg, &N::SetSysReqDlg}},
        {"SuffixType", IntegerAccess<N>{&N::SuffixType, &N::SetSuffixType}},
        {"HllApiAutoShortName", BooleanAccess<N>{&N::HllApiAutoShortName, &N::SetHllApiAutoShortName}},
        {"HllApiPreferredShortName", CharacterAccess<N>{&N::HllApiPreferredShortName, &N::SetHllApiPreferredShortName}},
        {"EnableGE", BooleanAccess<N>{&N::EnableGE, &N::SetEnableGE}},
        {"ReplInvalidCharWithNull", BooleanAccess<N>{&N::ReplInvalidCharWithNull, &N::SetReplInvalidCharWithNull}},
    };
}

// Has no integer rows. The digit in Paper1 and Paper2 belongs to the attribute name, so with seed
// 10 their values are Paper1-10 and Paper2-10.
inline std::vector<Property<TXMLPrinterType>> PrinterProperties() {
    using N = TXMLPrinterType;
    return {
        {"Associate", BooleanAccess<N>{&N::Associate, &N::SetAssociate}},
        {"DeviceName", TextAccess<N>{&N::DeviceName, &N::SetDeviceName}},
        {"PrintToFolder", BooleanAccess<N>{&N::PrintToFolder, &N::SetPrintToFolder}},
        {"Folder", TextAccess<N>{&N::Folder, &N::SetFolder}},
        {"MsgQueueName", TextAccess<N>{&N::MsgQueueName, &N::SetMsgQueueName}},
        {"MsgQueueLib", TextAccess<N>{&N::MsgQueueLib, &N::SetMsgQueueLib}},
        {"HostFont", TextAccess<N>{&N::HostFont, &N::SetHostFont}},
        {"FormsMode", TextAccess<N>{&N::FormsMode, &N::SetFormsMode}},
        {"IBMTransform", BooleanAccess<N>{&N::IBMTransform, &N::SetIBMTransform}},
        {"Model", TextAccess<N>{&N::Model, &N::SetModel}},
        {"Paper1", TextAccess<N>{&N::Paper1, &N::SetPaper1}},
        {"Paper2", TextAccess<N>{&N::Paper2, &N::SetPaper2}},
        {"Envelope", TextAccess<N>{&N::Envelope, &N::SetEnvelope}},
        {"WSCSTName", TextAccess<N>{&N::WSCSTName, &N::SetWSCSTName}},
        {"WSCSTLib", TextAccess<N>{&N::WSCSTLib, &N::SetWSCSTLib}},
        {"Ascii889", BooleanAccess<N>{&N::Ascii889, &N::SetAscii889}},
    };
}

// HotSpots and GuiWrappers are text although they read like switches, so they must not be given a
// BooleanAccess. The two integers at the end become 708 and 709 with seed 7.
inline std::vector<Property<TXMLPreferencesType>> PreferencesProperties() {
    using N = TXMLPreferencesType;
    return {
        {"EmulationKind", TextAccess<N>{&N::EmulationKind, &N::SetEmulationKind}},
        {"HotSpots", TextAccess<N>{&N::HotSpots, &N::SetHotSpots}},
        {"GuiWrappers", TextAccess<N>{&N::GuiWrappers, &N::SetGuiWrappers}},
        {"ScreenStyle", TextAccess<N>{&N::ScreenStyle, &N::SetScreenStyle}},
        {"Name", TextAccess<N>{&N::Name, &N::SetName}},
        {"StartMacro", TextAccess<N>{&N::StartMacro, &N::SetStartMacro}},
        {"MacroGroup", TextAccess<N>{&N::MacroGroup, &N::SetMacroGroup}},
        {"KeyboardMap", TextAccess<N>{&N::KeyboardMap, &N::SetKeyboardMap}},
        {"AutoDisplaySessions", IntegerAccess<N>{&N::AutoDisplaySessions, &N::SetAutoDisplaySessions}},
        {"AutoPrinterSession", IntegerAccess<N>{&N::AutoPrinterSession, &N::SetAutoPrinterSession}},
    };
}

// Version is text and Port an integer; with seed 9, Port at index 2 becomes 902.
inline std::vector<Property<TXMLSocksType>> SocksProperties() {
    using N = TXMLSocksType;
    return {
        {"Version", TextAccess<N>{&N::Version, &N::SetVersion}},
        {"Host", TextAccess<N>{&N::Host, &N::SetHost}},
        {"Port", IntegerAccess<N>{&N::Port, &N::SetPort}},
        {"UserId", TextAccess<N>{&N::UserId, &N::SetUserId}},
        {"Password", TextAccess<N>{&N::Password, &N::SetPassword}},
        {"Authentication", TextAccess<N>{&N::Authentication, &N::SetAuthentication}},
    };
}

// The seven switches are adjacent and their values alternate with the index. With seed 6,
// DisplayCertificate at index 1 is False and AcceptSelfSigned at index 2 is True, so an accessor
// that reaches its neighbour's attribute is noticed.
inline std::vector<Property<TXMLSSLType>> SSLProperties() {
    using N = TXMLSSLType;
    return {
        {"Method", TextAccess<N>{&N::Method, &N::SetMethod}},
        {"DisplayCertificate", BooleanAccess<N>{&N::DisplayCertificate, &N::SetDisplayCertificate}},
        {"AcceptSelfSigned", BooleanAccess<N>{&N::AcceptSelfSigned, &N::SetAcceptSelfSigned}},
        {"AcceptExpired", BooleanAccess<N>{&N::AcceptExpired, &N::SetAcceptExpired}},
        {"AcceptNotYetValid", BooleanAccess<N>{&N::AcceptNotYetValid, &N::SetAcceptNotYetValid}},
        {"AcceptInvalid", BooleanAccess<N>{&N::AcceptInvalid, &N::SetAcceptInvalid}},
        {"AcceptInvalidCA", BooleanAccess<N>{&N::AcceptInvalidCA, &N::SetAcceptInvalidCA}},
        {"EnableDialogs", BooleanAccess<N>{&N::EnableDialogs, &N::SetEnableDialogs}},
        {"DataPortProtection", TextAccess<N>{&N::DataPortProtection, &N::SetDataPortProtection}},
        {"RootCertFile", TextAccess<N>{&N::RootCertFile, &N::SetRootCertFile}},
        {"CertFile", TextAccess<N>{&N::CertFile, &N::SetCertFile}},
        {"KeyFile", TextAccess<N>{&N::KeyFile, &N::SetKeyFile}},
        {"Password", TextAccess<N>{&N::Password, &N::SetPassword}},
    };
}

// KeyFile and Password also occur in the SSL table. The seeds keep them apart, KeyFile-13 here
// against KeyFile-6 there, so a handle bound to the wrong element fails the comparison.
inline std::vector<Property<TXMLSSHType>> SSHProperties() {
    using N = TXMLSSHType;
    return {
        {"Version", TextAccess<N>{&N::Version, &N::SetVersion}},
        {"Compression", BooleanAccess<N>{&N::Compression, &N::SetCompression}},
        {"PasswordAuthentication", BooleanAccess<N>{&N::PasswordAuthentication, &N::SetPasswordAuthentication}},
        {"KeyFile", TextAccess<N>{&N::KeyFile, &N::SetKeyFile}},
        {"Username", TextAccess<N>{&N::Username, &N::SetUsername}},
        {"Password", TextAccess<N>{&N::Password, &N::SetPassword}},
    };
}

// DisableNegociation is spelled as the attribute is, and Codepage differs in case from CodePage in
// the character table; changing either would make the lookup by name miss. With 23 rows this is
// the longest table: its last index, 22, gives BiDiMode the value 1222 with seed 12.
inline std::vector<Property<TXMLVTOptionsType>> VTOptionsProperties() {
    using N = TXMLVTOptionsType;
    return {
        {"InitiateNegotiation", BooleanAccess<N>{&N::InitiateNegotiation, &N::SetInitiateNegotiation}},
        {"DisableNegociation", BooleanAccess<N>{&N::DisableNegociation, &N::SetDisableNegociation}},
        {"DisableServerEcho", BooleanAccess<N>{&N::DisableServerEcho, &N::SetDisableServerEcho}},
        {"LocalEcho", IntegerAccess<N>{&N::LocalEcho, &N::SetLocalEcho}},
        {"DecAnswerback", TextAccess<N>{&N::DecAnswerback, &N::SetDecAnswerback}},
        {"ScrollMode", IntegerAccess<N>{&N::ScrollMode, &N::SetScrollMode}},
        {"AutoRepeat", BooleanAccess<N>{&N::AutoRepeat, &N::SetAutoRepeat}},
        {"AutoWrap", BooleanAccess<N>{&N::AutoWrap, &N::SetAutoWrap}},
        {"BreakEnabled", BooleanAccess<N>{&N::BreakEnabled, &N::SetBreakEnabled}},
        {"LineFeedMode", IntegerAccess<N>{&N::LineFeedMode, &N::SetLineFeedMode}},
        {"CarriageReturnMode", IntegerAccess<N>{&N::CarriageReturnMode, &N::SetCarriageReturnMode}},
        {"CarriageReturnSends", IntegerAccess<N>{&N::CarriageReturnSends, &N::SetCarriageReturnSends}},
        {"BackspaceSends", IntegerAccess<N>{&N::BackspaceSends, &N::SetBackspaceSends}},
        {"CursorKey", IntegerAccess<N>{&N::CursorKey, &N::SetCursorKey}},
        {"KeypadMode", IntegerAccess<N>{&N::KeypadMode, &N::SetKeypadMode}},
        {"JumpRows", IntegerAccess<N>{&N::JumpRows, &N::SetJumpRows}},
        {"Codepage", IntegerAccess<N>{&N::Codepage, &N::SetCodepage}},
        {"PrintMode", IntegerAccess<N>{&N::PrintMode, &N::SetPrintMode}},
        {"PrinterName", TextAccess<N>{&N::PrinterName, &N::SetPrinterName}},
        {"PrintToFile", TextAccess<N>{&N::PrintToFile, &N::SetPrintToFile}},
        {"FtDownloadFolder", TextAccess<N>{&N::FtDownloadFolder, &N::SetFtDownloadFolder}},
        {"LineMode", IntegerAccess<N>{&N::LineMode, &N::SetLineMode}},
        {"BiDiMode", IntegerAccess<N>{&N::BiDiMode, &N::SetBiDiMode}},
    };
}

// With seed 11, PassiveMode at index 0 is False, while AutoLogin at index 1 and IFS at index 7 are
// True.
inline std::vector<Property<TXMLFtpOptionsType>> FtpOptionsProperties() {
    using N = TXMLFtpOptionsType;
    return {
        {"PassiveMode", BooleanAccess<N>{&N::PassiveMode, &N::SetPassiveMode}},
        {"AutoLogin", BooleanAccess<N>{&N::AutoLogin, &N::SetAutoLogin}},
        {"RemotePath", TextAccess<N>{&N::RemotePath, &N::SetRemotePath}},
        {"UserId", TextAccess<N>{&N::UserId, &N::SetUserId}},
        {"Password", TextAccess<N>{&N::Password, &N::SetPassword}},
        {"LocalPath", TextAccess<N>{&N::LocalPath, &N::SetLocalPath}},
        {"ExternalIp", TextAccess<N>{&N::ExternalIp, &N::SetExternalIp}},
        {"IFS", BooleanAccess<N>{&N::IFS, &N::SetIFS}},
    };
}

// UseExternalFile is a text attribute, so its test value with seed 8 is UseExternalFile-8 rather
// than True or False.
inline std::vector<Property<TXMLCharacterTableType>> CharacterTableProperties() {
    using N = TXMLCharacterTableType;
    return {
        {"CodePage", TextAccess<N>{&N::CodePage, &N::SetCodePage}},
        {"UseExternalFile", TextAccess<N>{&N::UseExternalFile, &N::SetUseExternalFile}},
        {"Name", TextAccess<N>{&N::Name, &N::SetName}},
    };
}
}  // namespace orv::testing
