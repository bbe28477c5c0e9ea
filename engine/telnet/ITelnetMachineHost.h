#pragma once
// What the Telnet byte machine needs from the session that feeds it. The Telnet session
// implements this interface and owns one TelnetMachine built over itself.
//
// Every call comes from the thread that feeds the machine (the session's reader thread).
// Spans handed to the host are borrowed for the duration of the call only.
#include <cstdint>
#include <span>
#include <string>

#include "engine/base/OrvConsts.h"

namespace orv {

class ITelnetMachineHost {
public:
    virtual ~ITelnetMachineHost() = default;

    // Option handling. The machine calls these for every WILL/WONT/DO/DONT and every
    // completed subnegotiation. A plain Telnet session forwards them to
    // TelnetMachine::BaseNegotiate / BaseSubNegotiate; a session class that answers some
    // options itself overrides them and passes every other option on to its base class.
    virtual void Negotiate(std::uint8_t verb, std::uint8_t option) = 0;
    // `bytes` starts with the option byte; IAC doubling is already undone.
    virtual void SubNegotiate(std::span<const std::uint8_t> bytes) = 0;

    // A run of received data bytes, never empty (IAC IAC already reduced to one 255). The
    // span points into the bytes being fed.
    virtual void AddData(std::span<const std::uint8_t> bytes) = 0;
    // IAC EOR received; called before the machine raises ceEndRecord.
    virtual void EndOfRecord() = 0;
    virtual void NotifyEvent(NotificationCode code) = 0;
    // Writes the bytes to the connection as one unit; returns the count written, 0 on failure.
    virtual int SendBuffer(std::span<const std::uint8_t> bytes) = 0;
    // The answers to the commands that follow may go out together, once the host has no
    // more of them in the bytes fed; the order of everything sent stays as it is.
    virtual void HoldSends() {}

    // Settings the negotiation reads.
    virtual std::string Location() const = 0;                // text for SEND-LOCATION
    virtual std::string GetTerminalTypeName() = 0;           // text for TERMINAL-TYPE IS
    virtual int GetCols() const = 0;                         // window size for NAWS
    virtual int GetRows() const = 0;
    virtual bool Extended() const = 0;                       // TN3270E may be accepted
    virtual bool UsesEndOfRecord() const = 0;                // false refuses END-OF-RECORD
    virtual std::string GetHost() const = 0;                 // for the gateway option
    virtual int GetPort() const = 0;
    virtual std::string GatewayIP() const = 0;
    virtual bool IsHTTPGateway() const = 0;
    virtual bool NewEnvironAllowed() const = 0;

    // Failing the connection from inside the negotiation.
    virtual void SetLastErrMsg(const std::string& text) = 0;
    virtual void Close() = 0;

    // Session log (text lines) and data log (dumps, untranslated), each with its level.
    virtual void Log(int level, const std::string& text) = 0;
    virtual void Dump(int level, const std::string& title, std::span<const std::uint8_t> bytes) = 0;
    // False when a line or dump of this level would be dropped, so that it need not be made.
    virtual bool LogOn(int /*level*/) const { return true; }
};

}  // namespace orv
