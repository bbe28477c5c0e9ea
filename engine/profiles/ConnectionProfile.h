#pragma once
// The attributes of the session profile document, element by element: kind, the value a
// reader takes when one is missing, and when a writer puts one in (rules:
// ProfileAttribute.h). A session reads with
//     ReadProfileAttribute(connection.Host(), HostAttributes::kPort)
// and writes with
//     WriteProfileAttribute(connection.Host(), HostAttributes::kPort, port)
// Each element's kAll lists every attribute its binding class declares, those that no
// session reads or writes included.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/profiles/ProfileAttribute.h"

namespace orv {

// The format mark telnet sessions write as Connection Version.
inline constexpr std::int32_t kConnectionFormatVersion = 1;

// The code page a profile without one means; a code page containing the mark is not written.
inline constexpr std::string_view kDefaultProfileCodePage = "United States [CP037/2]";
inline constexpr std::string_view kDefaultCodePageMark = "[CP037/2]";

// Short names for the rows below.
struct ProfileRowNames {
    using K = ProfileValueKind;
    using R = ProfileReadRule;
    using W = ProfileWriteRule;
};

struct ConnectionAttributes final : ProfileRowNames {
    static constexpr ProfileAttribute kId{"Id", K::Text, R::Default, "", W::Always};
    static constexpr ProfileAttribute kName{"Name", K::Text, R::Default, "", W::Always};
    static constexpr ProfileAttribute kDesc{"Desc", K::Text, R::Default, "", W::WhenNotEmpty};
    // The session type without its leading "TN"; read by telnet sessions only.
    static constexpr ProfileAttribute kType{"Type", K::Text, R::Default, "TN5250", W::Always};
    static constexpr ProfileAttribute kVersion{"Version", K::Integer, R::NotRead, "", W::Always};
    // Read by the profile store's listing, never written by a session.
    static constexpr ProfileAttribute kVisible{"Visible", K::Boolean, R::Default, "True", W::Never};
    static constexpr ProfileAttribute kReadOnly{"ReadOnly", K::Boolean, R::NotRead, "", W::Never};
    static constexpr ProfileAttribute kTypes{"Types", K::Text, R::NotRead, "", W::Never};
    static constexpr std::array kAll{kId, kName, kDesc, kType, kVersion, kVisible, kReadOnly, kTypes};
};

struct HostAttributes final : ProfileRowNames {
    static constexpr ProfileAttribute kAddress{"Address", K::Text, R::Default, "", W::Always};
    static constexpr ProfileAttribute kPort{"Port", K::Integer, R::Default, "23", W::Always};
    static constexpr ProfileAttribute kKeepAlive{"KeepAlive", K::Boolean, R::Current, "", W::Always};
    static constexpr ProfileAttribute kKeepAliveTime{"KeepAliveTime", K::Integer, R::Current, "", W::Always};
    static constexpr ProfileAttribute kExtended{"Extended", K::Boolean, R::Default, "False", W::Always};
    static constexpr ProfileAttribute kDump{"Dump", K::Boolean, R::Default, "False", W::Always};
    // The five gateway attributes are written together, only with a gateway address.
    static constexpr ProfileAttribute kIsHTTPGateway{"IsHTTPGateway", K::Boolean, R::Default, "True", W::Always};
    static constexpr ProfileAttribute kGatewayIP{"GatewayIP", K::Text, R::Default, "", W::WhenNotEmpty};
    // The session keeps the port as text; read only for a gateway that is not HTTP.
    static constexpr ProfileAttribute kGatewayPort{"GatewayPort", K::Integer, R::AsText, "", W::Always};
    static constexpr ProfileAttribute kGatewayUserName{"GatewayUserName", K::Text, R::Default, "", W::Always};
    static constexpr ProfileAttribute kGatewayPassword{"GatewayPassword", K::Password, R::CurrentWhenEmpty, "",
                                                       W::Always};
    static constexpr ProfileAttribute kIsQelmClient{"IsQelmClient", K::Boolean, R::Default, "False", W::Always};
    // The three agent texts are read only when IsQelmClient is true (else cleared).
    static constexpr ProfileAttribute kQelmAgentID{"QelmAgentID", K::Text, R::Default, "", W::Always};
    static constexpr ProfileAttribute kQelmAgentName{"QelmAgentName", K::Text, R::Default, "", W::Always};
    static constexpr ProfileAttribute kQelmConnectionKey{"QelmConnectionKey", K::Text, R::Default, "", W::Always};
    static constexpr std::array kAll{
        kAddress, kPort, kKeepAlive, kKeepAliveTime, kExtended, kDump, kIsHTTPGateway, kGatewayIP,
        kGatewayPort, kGatewayUserName, kGatewayPassword, kIsQelmClient, kQelmAgentID, kQelmAgentName,
        kQelmConnectionKey};
};

// An item of Backups; all three are written for every backup host.
struct BackupHostAttributes final : ProfileRowNames {
    static constexpr ProfileAttribute kAddress{"Address", K::Text, R::Binding, "", W::Always};
    static constexpr ProfileAttribute kPort{"Port", K::Integer, R::Default, "23", W::Always};
    static constexpr ProfileAttribute kDeviceName{"DeviceName", K::Text, R::Binding, "", W::Always};
    static constexpr std::array kAll{kAddress, kPort, kDeviceName};
};

struct DisplayAttributes final : ProfileRowNames {
    static constexpr ProfileAttribute kDeviceName{"DeviceName", K::Text, R::Default, "", W::Always};
    // Missing or empty sets nothing; a name the session rejects is ignored.
    static constexpr ProfileAttribute kTerminal{"Terminal", K::Text, R::CurrentWhenEmpty, "", W::Always};
    static constexpr ProfileAttribute kSuffixType{"SuffixType", K::Integer, R::Default, "0", W::Always};
    static constexpr ProfileAttribute kHllApiAutoShortName{"HllApiAutoShortName", K::Boolean, R::Default, "True",
                                                           W::Always};
    static constexpr ProfileAttribute kHllApiPreferredShortName{"HllApiPreferredShortName", K::Character, R::Binding,
                                                                "A", W::Always};
    static constexpr ProfileAttribute kUseLastLUName{"UseLastLUName", K::Boolean, R::Default, "False", W::Always};
    static constexpr ProfileAttribute kEnableGE{"EnableGE", K::Boolean, R::Default, "False", W::Always};
    static constexpr ProfileAttribute kUserId{"UserId", K::Text, R::Default, "", W::WhenNotEmpty};
    // Written only when UserId is not empty either.
    static constexpr ProfileAttribute kPassword{"Password", K::Password, R::Default, "", W::WhenNotEmpty};
    static constexpr ProfileAttribute kSysReqDlg{"SysReqDlg", K::Boolean, R::Default, "False", W::OnlyAsTrue};
    static constexpr ProfileAttribute kReplInvalidCharWithNull{"ReplInvalidCharWithNull", K::Boolean, R::Default,
                                                               "False", W::Always};
    static constexpr ProfileAttribute kTerminalId{"TerminalId", K::Text, R::NotRead, "", W::Never};
    static constexpr ProfileAttribute kSize{"Size", K::Text, R::NotRead, "", W::Never};
    static constexpr ProfileAttribute kExtended{"Extended", K::Boolean, R::NotRead, "", W::Never};
    static constexpr ProfileAttribute kFixedSize{"FixedSize", K::Boolean, R::NotRead, "", W::Never};
    static constexpr ProfileAttribute kBufferLines{"BufferLines", K::Integer, R::NotRead, "", W::Never};
    static constexpr ProfileAttribute kRows{"Rows", K::Integer, R::NotRead, "", W::Never};
    static constexpr ProfileAttribute kCols{"Cols", K::Integer, R::NotRead, "", W::Never};
    static constexpr std::array kAll{
        kDeviceName, kTerminal, kSuffixType, kHllApiAutoShortName, kHllApiPreferredShortName, kUseLastLUName,
        kEnableGE, kUserId, kPassword, kSysReqDlg, kReplInvalidCharWithNull, kTerminalId, kSize, kExtended,
        kFixedSize, kBufferLines, kRows, kCols};
};

// The element is written only with TLS on, and TLS is on when Method reads non-empty.
struct SslAttributes final : ProfileRowNames {
    static constexpr ProfileAttribute kMethod{"Method", K::Text, R::Binding, "", W::Always};
    static constexpr ProfileAttribute kRootCertFile{"RootCertFile", K::Text, R::Default, "", W::WhenNotEmpty};
    static constexpr ProfileAttribute kCertFile{"CertFile", K::Text, R::Default, "", W::WhenNotEmpty};
    static constexpr ProfileAttribute kKeyFile{"KeyFile", K::Text, R::Default, "", W::WhenNotEmpty};
    static constexpr ProfileAttribute kPassword{"Password", K::Password, R::Default, "", W::WhenNotEmpty};
    static constexpr ProfileAttribute kDisplayCertificate{"DisplayCertificate", K::Boolean, R::Default, "False",
                                                          W::OnlyAsTrue};
    static constexpr ProfileAttribute kAcceptSelfSigned{"AcceptSelfSigned", K::Boolean, R::Default, "False",
                                                        W::OnlyAsTrue};
    static constexpr ProfileAttribute kAcceptExpired{"AcceptExpired", K::Boolean, R::Default, "False", W::OnlyAsTrue};
    static constexpr ProfileAttribute kAcceptNotYetValid{"AcceptNotYetValid", K::Boolean, R::Default, "False",
                                                         W::OnlyAsTrue};
    static constexpr ProfileAttribute kAcceptInvalid{"AcceptInvalid", K::Boolean, R::Default, "False", W::OnlyAsTrue};
    static constexpr ProfileAttribute kAcceptInvalidCA{"AcceptInvalidCA", K::Boolean, R::Default, "False",
                                                       W::OnlyAsTrue};
    static constexpr ProfileAttribute kEnableDialogs{"EnableDialogs", K::Boolean, R::Default, "True", W::OnlyAsFalse};
    static constexpr ProfileAttribute kDataPortProtection{"DataPortProtection", K::Text, R::NotRead, "", W::Never};
    static constexpr std::array kAll{
        kMethod, kRootCertFile, kCertFile, kKeyFile, kPassword, kDisplayCertificate, kAcceptSelfSigned,
        kAcceptExpired, kAcceptNotYetValid, kAcceptInvalid, kAcceptInvalidCA, kEnableDialogs,
        kDataPortProtection};
};

struct PreferencesAttributes final : ProfileRowNames {
    // "Default" is left out; an empty name is written as an empty attribute.
    static constexpr ProfileAttribute kScreenStyle{"ScreenStyle", K::Text, R::Default, "", W::UnlessEqual, "Default"};
    static constexpr ProfileAttribute kKeyboardMap{"KeyboardMap", K::Text, R::Default, "", W::WhenNotEmpty};
    static constexpr ProfileAttribute kHotSpots{"HotSpots", K::Text, R::Default, "", W::WhenNotEmpty};
    static constexpr ProfileAttribute kGuiWrappers{"GuiWrappers", K::Text, R::Default, "", W::WhenNotEmpty};
    static constexpr ProfileAttribute kEmulationKind{"EmulationKind", K::Text, R::NotRead, "", W::Never};
    static constexpr ProfileAttribute kName{"Name", K::Text, R::NotRead, "", W::Never};
    static constexpr ProfileAttribute kStartMacro{"StartMacro", K::Text, R::NotRead, "", W::Never};
    static constexpr ProfileAttribute kMacroGroup{"MacroGroup", K::Text, R::NotRead, "", W::Never};
    static constexpr ProfileAttribute kAutoDisplaySessions{"AutoDisplaySessions", K::Integer, R::NotRead, "", W::Never};
    static constexpr ProfileAttribute kAutoPrinterSession{"AutoPrinterSession", K::Integer, R::NotRead, "", W::Never};
    static constexpr std::array kAll{
        kScreenStyle, kKeyboardMap, kHotSpots, kGuiWrappers, kEmulationKind, kName, kStartMacro, kMacroGroup,
        kAutoDisplaySessions, kAutoPrinterSession};
};

struct TableAttributes final : ProfileRowNames {
    // A missing name still sets the (empty) conversion table.
    static constexpr ProfileAttribute kName{"Name", K::Text, R::Default, "", W::WhenNotEmpty};
    static constexpr ProfileAttribute kCodePage{
        "CodePage", K::Text, R::Default, kDefaultProfileCodePage, W::UnlessContains, kDefaultCodePageMark};
    static constexpr ProfileAttribute kUseExternalFile{"UseExternalFile", K::Text, R::NotRead, "", W::Never};
    static constexpr std::array kAll{kName, kCodePage, kUseExternalFile};
};

// All read through the binding: a selected version with a missing or malformed Port makes
// the read fail. The element is written only when a version is selected, UserId and
// Password only with user-name authentication.
struct SocksAttributes final : ProfileRowNames {
    static constexpr ProfileAttribute kVersion{"Version", K::Text, R::Binding, "", W::Always};
    static constexpr ProfileAttribute kHost{"Host", K::Text, R::Binding, "", W::Always};
    static constexpr ProfileAttribute kPort{"Port", K::Integer, R::Binding, "", W::Always};
    static constexpr ProfileAttribute kAuthentication{"Authentication", K::Text, R::Binding, "", W::Always};
    static constexpr ProfileAttribute kUserId{"UserId", K::Text, R::Binding, "", W::Always};
    static constexpr ProfileAttribute kPassword{"Password", K::Password, R::Binding, "", W::Always};
    static constexpr std::array kAll{kVersion, kHost, kPort, kAuthentication, kUserId, kPassword};
};

// Printer sessions only; the attributes from Model on are read and written only when
// IBMTransform is on.
struct PrinterAttributes final : ProfileRowNames {
    // Readers take the device name from Display.
    static constexpr ProfileAttribute kDeviceName{"DeviceName", K::Text, R::NotRead, "", W::WhenNotEmpty};
    static constexpr ProfileAttribute kPrintToFolder{"PrintToFolder", K::Boolean, R::Default, "False", W::OnlyAsTrue};
    static constexpr ProfileAttribute kFolder{"Folder", K::Text, R::Default, "", W::WhenNotEmpty};
    static constexpr ProfileAttribute kAssociate{"Associate", K::Boolean, R::Default, "False", W::OnlyAsTrue};
    static constexpr ProfileAttribute kMsgQueueName{
        "MsgQueueName", K::Text, R::Default, "QSYSOPR", W::UnlessEqualIgnoringCase, "QSYSOPR"};
    static constexpr ProfileAttribute kMsgQueueLib{
        "MsgQueueLib", K::Text, R::Default, "*LIBL", W::UnlessEqualIgnoringCase, "*LIBL"};
    static constexpr ProfileAttribute kHostFont{"HostFont", K::Text, R::Default, "11", W::UnlessEqualIgnoringCase,
                                                "11"};
    // "A" automatic cut (left out), "C" continuous, "U" cut; any other text read means cut.
    static constexpr ProfileAttribute kFormsMode{"FormsMode", K::Text, R::Default, "A", W::UnlessEqualIgnoringCase,
                                                 "A"};
    static constexpr ProfileAttribute kIBMTransform{"IBMTransform", K::Boolean, R::Default, "False", W::OnlyAsTrue};
    static constexpr ProfileAttribute kModel{"Model", K::Text, R::Default, "*NONE", W::UnlessEqualIgnoringCase,
                                             "*NONE"};
    static constexpr ProfileAttribute kPaper1{"Paper1", K::Text, R::Default, "*NONE", W::UnlessEqualIgnoringCase,
                                              "*NONE"};
    static constexpr ProfileAttribute kPaper2{"Paper2", K::Text, R::Default, "*NONE", W::UnlessEqualIgnoringCase,
                                              "*NONE"};
    static constexpr ProfileAttribute kEnvelope{"Envelope", K::Text, R::Default, "*NONE", W::UnlessEqualIgnoringCase,
                                                "*NONE"};
    static constexpr ProfileAttribute kWSCSTName{"WSCSTName", K::Text, R::Default, "", W::WhenNotEmpty};
    static constexpr ProfileAttribute kWSCSTLib{"WSCSTLib", K::Text, R::Default, "", W::WhenNotEmpty};
    static constexpr ProfileAttribute kAscii889{"Ascii889", K::Boolean, R::Default, "False", W::OnlyAsTrue};
    static constexpr std::array kAll{
        kDeviceName, kPrintToFolder, kFolder, kAssociate, kMsgQueueName, kMsgQueueLib, kHostFont, kFormsMode,
        kIBMTransform, kModel, kPaper1, kPaper2, kEnvelope, kWSCSTName, kWSCSTLib, kAscii889};
};

namespace detail {
template <std::size_t N>
constexpr bool AllConsistent(const std::array<ProfileAttribute, N>& rows) {
    for (const ProfileAttribute& row : rows) {
        if (!IsConsistent(row)) return false;
    }
    return true;
}
}  // namespace detail

static_assert(detail::AllConsistent(ConnectionAttributes::kAll));
static_assert(detail::AllConsistent(HostAttributes::kAll));
static_assert(detail::AllConsistent(BackupHostAttributes::kAll));
static_assert(detail::AllConsistent(DisplayAttributes::kAll));
static_assert(detail::AllConsistent(SslAttributes::kAll));
static_assert(detail::AllConsistent(PreferencesAttributes::kAll));
static_assert(detail::AllConsistent(TableAttributes::kAll));
static_assert(detail::AllConsistent(SocksAttributes::kAll));
static_assert(detail::AllConsistent(PrinterAttributes::kAll));

}  // namespace orv
