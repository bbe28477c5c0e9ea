#pragma once
// The attributes of the session profile document, element by element: kind, the value a
// reader takes when one is missing, and when a writer puts one in (rules:
// ProfileAttribute.h). A session reads with
//     ReadProfileAttribute(connection.Host(), HostAttributes::kPort)
// and writes with
//     WriteProfileAttribute(connection.Host(), HostAttributes::kPort, port)
//
// Each element's attributes are listed once, in its ORV_<ELEMENT>_ATTRIBUTES list, a row
//     X(name, kind, read rule, default, write rule[, write reference])
// named as the attribute is in the document. The list makes the element's rows here (k<name>
// and kAll, every attribute the element has, those that no session reads or writes
// included) and the typed getter and setter of its binding class (ConnectionXml.h), so an
// attribute is added, changed or dropped in one place.
#include <array>
#include <cstdint>
#include <string_view>

#include "engine/profiles/ProfileAttribute.h"

namespace orv {

// The format mark telnet sessions write as Connection Version.
inline constexpr std::int32_t kConnectionFormatVersion = 1;

// The code page a profile without one means; a code page containing the mark is not written.
inline constexpr std::string_view kDefaultProfileCodePage = "United States [CP037/2]";
inline constexpr std::string_view kDefaultCodePageMark = "[CP037/2]";

// The generators of the rows from a list: each row a constant k<name>, checked against its
// kind where it stands, then kAll with every row in the order of the list.
#define ORV_PROFILE_ROW(name, kind, read, value, write, ...)                                               \
    static constexpr ProfileAttribute k##name{#name, ProfileValueKind::kind, ProfileReadRule::read,        \
                                              value, ProfileWriteRule::write __VA_OPT__(, ) __VA_ARGS__};  \
    static_assert(IsConsistent(k##name), "the rules of " #name " do not fit its kind");
#define ORV_PROFILE_ROW_ENTRY(name, ...) k##name,
#define ORV_PROFILE_ROWS(list)                                                                             \
    list(ORV_PROFILE_ROW) static constexpr std::array kAll{list(ORV_PROFILE_ROW_ENTRY)};

// <Connection>: the root element, a session's connection settings.
#define ORV_CONNECTION_ATTRIBUTES(X)                                               \
    X(Id,       Text,    Default, "",       Always)                                \
    X(Name,     Text,    Default, "",       Always)                                \
    X(Desc,     Text,    Default, "",       WhenNotEmpty)                          \
    /* The session type without its leading "TN"; read by telnet sessions only. */ \
    X(Type,     Text,    Default, "TN5250", Always)                                \
    X(Types,    Text,    NotRead, "",       Never)                                 \
    X(Version,  Integer, NotRead, "",       Always)                                \
    /* Read by the profile store's listing, never written by a session. */         \
    X(Visible,  Boolean, Default, "True",   Never)                                 \
    X(ReadOnly, Boolean, NotRead, "",       Never)
struct ConnectionAttributes final {
    ORV_PROFILE_ROWS(ORV_CONNECTION_ATTRIBUTES)
};

// <Host>: the main host and the transport settings.
#define ORV_HOST_ATTRIBUTES(X)                                                           \
    X(Address,           Text,     Default,          "",      Always)                    \
    X(Port,              Integer,  Default,          "23",    Always)                    \
    X(KeepAlive,         Boolean,  Current,          "",      Always)                    \
    X(KeepAliveTime,     Integer,  Current,          "",      Always)                    \
    X(Dump,              Boolean,  Default,          "False", Always)                    \
    X(Extended,          Boolean,  Default,          "False", Always)                    \
    /* The five gateway attributes are written together, only with a gateway address. */ \
    X(IsHTTPGateway,     Boolean,  Default,          "True",  Always)                    \
    X(GatewayIP,         Text,     Default,          "",      WhenNotEmpty)              \
    /* The session keeps the port as text; read only for a gateway that is not HTTP. */  \
    X(GatewayPort,       Integer,  AsText,           "",      Always)                    \
    X(GatewayUserName,   Text,     Default,          "",      Always)                    \
    X(GatewayPassword,   Password, CurrentWhenEmpty, "",      Always)                    \
    X(IsQelmClient,      Boolean,  Default,          "False", Always)                    \
    /* The three agent texts are read only when IsQelmClient is true (else cleared). */  \
    X(QelmAgentID,       Text,     Default,          "",      Always)                    \
    X(QelmAgentName,     Text,     Default,          "",      Always)                    \
    X(QelmConnectionKey, Text,     Default,          "",      Always)
struct HostAttributes final {
    ORV_PROFILE_ROWS(ORV_HOST_ATTRIBUTES)
};

// <Host> in <Backups>: one backup host; all three are written for every backup host.
#define ORV_BACKUP_HOST_ATTRIBUTES(X)             \
    X(Address,    Text,    Binding, "",   Always) \
    X(Port,       Integer, Default, "23", Always) \
    X(DeviceName, Text,    Binding, "",   Always)
struct BackupHostAttributes final {
    ORV_PROFILE_ROWS(ORV_BACKUP_HOST_ATTRIBUTES)
};

// <Display>: the terminal.
#define ORV_DISPLAY_ATTRIBUTES(X)                                                   \
    /* Missing or empty sets nothing; a name the session rejects is ignored. */     \
    X(Terminal,                 Text,      CurrentWhenEmpty, "",      Always)       \
    X(TerminalId,               Text,      NotRead,          "",      Never)        \
    X(Extended,                 Boolean,   NotRead,          "",      Never)        \
    X(DeviceName,               Text,      Default,          "",      Always)       \
    X(Size,                     Text,      NotRead,          "",      Never)        \
    X(UserId,                   Text,      Default,          "",      WhenNotEmpty) \
    /* Written only when UserId is not empty either. */                             \
    X(Password,                 Password,  Default,          "",      WhenNotEmpty) \
    X(UseLastLUName,            Boolean,   Default,          "False", Always)       \
    X(BufferLines,              Integer,   NotRead,          "",      Never)        \
    X(Rows,                     Integer,   NotRead,          "",      Never)        \
    X(Cols,                     Integer,   NotRead,          "",      Never)        \
    X(FixedSize,                Boolean,   NotRead,          "",      Never)        \
    X(SysReqDlg,                Boolean,   Default,          "False", OnlyAsTrue)   \
    X(SuffixType,               Integer,   Default,          "0",     Always)       \
    X(HllApiAutoShortName,      Boolean,   Default,          "True",  Always)       \
    X(HllApiPreferredShortName, Character, Binding,          "A",     Always)       \
    X(EnableGE,                 Boolean,   Default,          "False", Always)       \
    X(ReplInvalidCharWithNull,  Boolean,   Default,          "False", Always)
struct DisplayAttributes final {
    ORV_PROFILE_ROWS(ORV_DISPLAY_ATTRIBUTES)
};

// <Printer>: printer sessions only; the attributes from Model on are written only when
// IBMTransform is on, and read always.
#define ORV_PRINTER_ATTRIBUTES(X)                                                               \
    X(Associate,     Boolean, Default, "False",   OnlyAsTrue)                                   \
    /* Readers take the device name from Display. */                                            \
    X(DeviceName,    Text,    NotRead, "",        WhenNotEmpty)                                 \
    X(PrintToFolder, Boolean, Default, "False",   OnlyAsTrue)                                   \
    X(Folder,        Text,    Default, "",        WhenNotEmpty)                                 \
    X(MsgQueueName,  Text,    Default, "QSYSOPR", UnlessEqualIgnoringCase, "QSYSOPR")           \
    X(MsgQueueLib,   Text,    Default, "*LIBL",   UnlessEqualIgnoringCase, "*LIBL")             \
    X(HostFont,      Text,    Default, "11",      UnlessEqualIgnoringCase, "11")                \
    /* "A" automatic cut (left out), "C" continuous, "U" cut; any other text read means cut. */ \
    X(FormsMode,     Text,    Default, "A",       UnlessEqualIgnoringCase, "A")                 \
    X(IBMTransform,  Boolean, Default, "False",   OnlyAsTrue)                                   \
    X(Model,         Text,    Default, "*NONE",   UnlessEqualIgnoringCase, "*NONE")             \
    X(Paper1,        Text,    Default, "*NONE",   UnlessEqualIgnoringCase, "*NONE")             \
    X(Paper2,        Text,    Default, "*NONE",   UnlessEqualIgnoringCase, "*NONE")             \
    X(Envelope,      Text,    Default, "*NONE",   UnlessEqualIgnoringCase, "*NONE")             \
    X(WSCSTName,     Text,    Default, "",        WhenNotEmpty)                                 \
    X(WSCSTLib,      Text,    Default, "",        WhenNotEmpty)                                 \
    X(Ascii889,      Boolean, Default, "False",   OnlyAsTrue)
struct PrinterAttributes final {
    ORV_PROFILE_ROWS(ORV_PRINTER_ATTRIBUTES)
};

// <Preferences>: the names of the styles and maps chosen for the session.
#define ORV_PREFERENCES_ATTRIBUTES(X)                                            \
    X(EmulationKind,       Text,    NotRead, "", Never)                          \
    X(HotSpots,            Text,    Default, "", WhenNotEmpty)                   \
    X(GuiWrappers,         Text,    Default, "", WhenNotEmpty)                   \
    /* "Default" is left out; an empty name is written as an empty attribute. */ \
    X(ScreenStyle,         Text,    Default, "", UnlessEqual,  "Default")        \
    X(Name,                Text,    NotRead, "", Never)                          \
    X(StartMacro,          Text,    NotRead, "", Never)                          \
    X(MacroGroup,          Text,    NotRead, "", Never)                          \
    X(KeyboardMap,         Text,    Default, "", WhenNotEmpty)                   \
    X(AutoDisplaySessions, Integer, NotRead, "", Never)                          \
    X(AutoPrinterSession,  Integer, NotRead, "", Never)
struct PreferencesAttributes final {
    ORV_PROFILE_ROWS(ORV_PREFERENCES_ATTRIBUTES)
};

// <Socks>: the SOCKS proxy. All read through the binding: a selected version with a missing or
// malformed Port makes the read fail. The element is written only when a version is selected,
// UserId and Password only with user-name authentication.
#define ORV_SOCKS_ATTRIBUTES(X)                      \
    X(Version,        Text,     Binding, "", Always) \
    X(Host,           Text,     Binding, "", Always) \
    X(Port,           Integer,  Binding, "", Always) \
    X(UserId,         Text,     Binding, "", Always) \
    X(Password,       Password, Binding, "", Always) \
    X(Authentication, Text,     Binding, "", Always)
struct SocksAttributes final {
    ORV_PROFILE_ROWS(ORV_SOCKS_ATTRIBUTES)
};

// <SSL>: the TLS settings. The element is written only with TLS on, and TLS is on when Method
// reads non-empty.
#define ORV_SSL_ATTRIBUTES(X)                                       \
    X(Method,             Text,     Binding, "",      Always)       \
    X(DisplayCertificate, Boolean,  Default, "False", OnlyAsTrue)   \
    X(AcceptSelfSigned,   Boolean,  Default, "False", OnlyAsTrue)   \
    X(AcceptExpired,      Boolean,  Default, "False", OnlyAsTrue)   \
    X(AcceptNotYetValid,  Boolean,  Default, "False", OnlyAsTrue)   \
    X(AcceptInvalid,      Boolean,  Default, "False", OnlyAsTrue)   \
    X(AcceptInvalidCA,    Boolean,  Default, "False", OnlyAsTrue)   \
    X(EnableDialogs,      Boolean,  Default, "True",  OnlyAsFalse)  \
    X(DataPortProtection, Text,     NotRead, "",      Never)        \
    X(RootCertFile,       Text,     Default, "",      WhenNotEmpty) \
    X(CertFile,           Text,     Default, "",      WhenNotEmpty) \
    X(KeyFile,            Text,     Default, "",      WhenNotEmpty) \
    X(Password,           Password, Default, "",      WhenNotEmpty)
struct SslAttributes final {
    ORV_PROFILE_ROWS(ORV_SSL_ATTRIBUTES)
};

// <SSH>: declared for SSH sessions; nothing reads or writes it.
#define ORV_SSH_ATTRIBUTES(X)                              \
    X(Version,                Text,    NotRead, "", Never) \
    X(Compression,            Boolean, NotRead, "", Never) \
    X(PasswordAuthentication, Boolean, NotRead, "", Never) \
    X(KeyFile,                Text,    NotRead, "", Never) \
    X(Username,               Text,    NotRead, "", Never) \
    X(Password,               Text,    NotRead, "", Never)
struct SshAttributes final {
    ORV_PROFILE_ROWS(ORV_SSH_ATTRIBUTES)
};

// <VtOptions>: declared for VT sessions; nothing reads or writes it.
#define ORV_VT_OPTIONS_ATTRIBUTES(X)                    \
    X(InitiateNegotiation, Boolean, NotRead, "", Never) \
    X(DisableNegociation,  Boolean, NotRead, "", Never) \
    X(DisableServerEcho,   Boolean, NotRead, "", Never) \
    X(LocalEcho,           Integer, NotRead, "", Never) \
    X(DecAnswerback,       Text,    NotRead, "", Never) \
    X(ScrollMode,          Integer, NotRead, "", Never) \
    X(AutoRepeat,          Boolean, NotRead, "", Never) \
    X(AutoWrap,            Boolean, NotRead, "", Never) \
    X(BreakEnabled,        Boolean, NotRead, "", Never) \
    X(LineFeedMode,        Integer, NotRead, "", Never) \
    X(CarriageReturnMode,  Integer, NotRead, "", Never) \
    X(CarriageReturnSends, Integer, NotRead, "", Never) \
    X(BackspaceSends,      Integer, NotRead, "", Never) \
    X(CursorKey,           Integer, NotRead, "", Never) \
    X(KeypadMode,          Integer, NotRead, "", Never) \
    X(JumpRows,            Integer, NotRead, "", Never) \
    X(Codepage,            Integer, NotRead, "", Never) \
    X(PrintMode,           Integer, NotRead, "", Never) \
    X(PrinterName,         Text,    NotRead, "", Never) \
    X(PrintToFile,         Text,    NotRead, "", Never) \
    X(FtDownloadFolder,    Text,    NotRead, "", Never) \
    X(LineMode,            Integer, NotRead, "", Never) \
    X(BiDiMode,            Integer, NotRead, "", Never)
struct VtOptionsAttributes final {
    ORV_PROFILE_ROWS(ORV_VT_OPTIONS_ATTRIBUTES)
};

// <FtpOptions>: declared for file transfer over FTP; nothing reads or writes it.
#define ORV_FTP_OPTIONS_ATTRIBUTES(X)           \
    X(PassiveMode, Boolean, NotRead, "", Never) \
    X(AutoLogin,   Boolean, NotRead, "", Never) \
    X(RemotePath,  Text,    NotRead, "", Never) \
    X(UserId,      Text,    NotRead, "", Never) \
    X(Password,    Text,    NotRead, "", Never) \
    X(LocalPath,   Text,    NotRead, "", Never) \
    X(ExternalIp,  Text,    NotRead, "", Never) \
    X(IFS,         Boolean, NotRead, "", Never)
struct FtpOptionsAttributes final {
    ORV_PROFILE_ROWS(ORV_FTP_OPTIONS_ATTRIBUTES)
};

// <Table>: the character translation.
#define ORV_TABLE_ATTRIBUTES(X)                                                                      \
    X(CodePage,        Text, Default, kDefaultProfileCodePage, UnlessContains, kDefaultCodePageMark) \
    X(UseExternalFile, Text, NotRead, "",                      Never)                                \
    /* A missing name still sets the (empty) conversion table. */                                    \
    X(Name,            Text, Default, "",                      WhenNotEmpty)
struct TableAttributes final {
    ORV_PROFILE_ROWS(ORV_TABLE_ATTRIBUTES)
};

#undef ORV_PROFILE_ROWS
#undef ORV_PROFILE_ROW_ENTRY
#undef ORV_PROFILE_ROW

}  // namespace orv
