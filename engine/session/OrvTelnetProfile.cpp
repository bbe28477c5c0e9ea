// TOrvTelnet: its connection string and its profile, mapped by TelnetConnectionString and
// TelnetProfileXml from the session's settings.
#include "engine/log/LogLevels.h"
#include "engine/log/OrvIntfLogg.h"
#include "engine/session/OrvTelnet.h"
#include "engine/session/SessionSettingsTarget.h"
#include "engine/session/TelnetConnectionString.h"
#include "engine/session/TelnetProfileXml.h"

namespace orv {

// Moves the session's settings between its live properties and their stored forms. Saving takes a
// fresh snapshot of the properties and passes it, with m_settings, to the mapping functions.
// Loading passes them a SessionSettingsTarget made over this session instead.
SessionValues TOrvTelnet::CurrentSessionValues() {
    SessionValues s;
    s.Host = GetHost();
    s.Port = GetPort();
    s.ProfileType = ProfileType();
    s.DeviceName = GetDeviceName();
    s.StoredTerminalTypeName = StoredTerminalTypeName();
    s.DefaultTerminalTypeName = DefaultTerminalTypeName();
    s.Debug = Debug();
    s.LogLevel = LogLevel();
    s.UserId = UserId();
    s.Password = Password();
    s.ReplInvalidCharWithNull = ReplInvalidCharWithNull();
    s.UseLastLUName = GetUseLastLUName();
    s.AutoConnect = AutoConnect();
    s.HotSpotList = HotSpotList();
    s.ScreenStyle = ScreenStyle();
    s.KbdProfile = KbdProfile();
    s.WrapperList = WrapperList();
    s.CodePage = CodePage();
    s.ConversionTable = GetConversionTable();
    return s;
}

void TOrvTelnet::ApplyConnectionString(const std::string& text, ConnectionDialect dialect) {
    // The base class takes the text first, so whatever the Telnet mapping sets afterwards has the
    // last word.
    TOrvComApi::SetConnectionString(text);
    SessionSettingsTarget target(*this);
    ApplyTelnetConnectionString(text, dialect, DefaultTerminalTypeName(), m_settings, target);
}

std::string TOrvTelnet::BuildConnectionString(ConnectionDialect dialect) {
    return BuildTelnetConnectionString(dialect, CurrentSessionValues(), m_settings);
}

void TOrvTelnet::LoadFromXml(const TXMLConnectionType& connection) {
    TOrvComApi::LoadFromXml(connection);
    // Settles the session type before the Telnet mapping runs. The result is ignored on purpose of
    // the flow: after a mismatch the session keeps its type, and the mapping still gets the rest
    // of the profile.
    ApplyProfileSessionType(ProfileSessionType(connection));
    SessionSettingsTarget target(*this);
    LoadTelnetProfile(connection, m_settings, target, *this);
}

void TOrvTelnet::SaveToXml(TXMLConnectionType& connection) {
    TOrvComApi::SaveToXml(connection);
    SaveTelnetProfile(connection, CurrentSessionValues(), m_settings);
}

// Unlike LoadFromXml, this runs neither the base class's load nor the session type check.
void TOrvTelnet::LoadDisplaySessionFromXml(const TXMLConnectionType& connection) {
    SessionSettingsTarget target(*this);
    LoadDisplayProfile(connection, m_settings, target);
}

void TOrvTelnet::SaveDisplaySessionToXml(TXMLConnectionType& connection) {
    SaveDisplayProfile(connection, CurrentSessionValues(), m_settings);
}

bool TOrvTelnet::ApplyProfileSessionType(const std::string& type) {
    if (ProfileTypeMatches(type, GetSessionType())) {
        // A match still stores the profile's own text as the session type.
        SetSessionType(type);
        return true;
    }
    // Checked first, so the message is not put together when errors are not logged.
    if (LogOn(kLogErrors)) {
        WriteLog(kLogErrors, "Session type " + type + " of the profile ignored: this session is of type " +
                                 GetSessionType());
    }
    return false;
}

}  // namespace orv
