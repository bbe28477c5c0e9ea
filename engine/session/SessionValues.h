#pragma once
// The session's own settings that the connection string and the profile carry beside the
// Telnet settings (TelnetSettings.h): the values they are built and saved from, and the
// setters they are applied and loaded through. The session provides both; the mapping
// (TelnetConnectionString, TelnetProfileXml) never sees the session itself.
#include <cstdint>
#include <string>

namespace orv {

struct SessionValues {
    std::string Host;
    std::int32_t Port = 0;
    std::string ProfileType;  // the session type without its leading "TN"
    std::string DeviceName;
    // The terminal type as stored (what SetTerminalTypeName takes back), and the one a
    // connection string starts from (empty: the session has no terminal types).
    std::string StoredTerminalTypeName;
    std::string DefaultTerminalTypeName;
    bool Debug = false;
    int LogLevel = 0;
    std::string UserId;
    std::string Password;
    bool ReplInvalidCharWithNull = false;
    bool UseLastLUName = false;
    std::string AutoConnect;
    std::string HotSpotList;
    std::string ScreenStyle;
    std::string KbdProfile;
    std::string WrapperList;
    std::string CodePage;
    std::string ConversionTable;
};

// Calls come in the order the text names the settings; each setter has the session's own
// effects (closing log files, reloading tables, a new stream for a terminal type).
class ISessionSettingsTarget {
public:
    virtual ~ISessionSettingsTarget() = default;

    virtual void SetHost(const std::string& value) = 0;
    virtual void SetPort(std::int32_t value) = 0;
    virtual void SetDeviceName(const std::string& value) = 0;
    // Raises for a name that is no terminal type of the session.
    virtual void SetTerminalTypeName(const std::string& name) = 0;
    virtual void SetDebug(bool value) = 0;
    virtual void SetCodePage(const std::string& value) = 0;
    virtual void SetConversionTable(const std::string& name) = 0;
    virtual void SetUserId(const std::string& value) = 0;
    virtual void SetPassword(const std::string& value) = 0;
    virtual void SetReplInvalidCharWithNull(bool value) = 0;
    virtual void SetUseLastLUName(bool value) = 0;
    virtual void SetAutoConnect(const std::string& text) = 0;
    virtual void SetHotSpotList(const std::string& text) = 0;
    virtual void SetScreenStyle(const std::string& text) = 0;
    virtual void SetKbdProfile(const std::string& text) = 0;
    virtual void SetWrapperList(const std::string& text) = 0;
};

}  // namespace orv
