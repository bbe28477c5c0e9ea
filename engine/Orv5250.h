#pragma once
// TOrv5250: the 5250 display session. A Telnet session that answers the TN5250 negotiation
// (TERMINAL-TYPE with the 5250 terminal names, NEW-ENVIRON with the sign-on values and the
// host's IBMRSEED) and turns attention keys into their AID bytes.
//
// Threads: settings belong to the owning thread and change while not connected; the
// negotiation runs in the reader thread (see TOrvTelnet).
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/OrvTelnet.h"

namespace orv {

enum class TOrv5250TerminalType : std::uint8_t {
    tt5211m2,
    tt3179m2,
    tt3477mFC,
    tt3180m2,
    tt3477mFG,
    tt3196mA1,
    tt5292m2,
    tt5291m1,
    tt5251m11,
};

struct TerminalTypeInfo {
    std::string_view Name;   // sent for TERMINAL-TYPE
    std::string_view Model;  // GetModel
    int Rows;
    int Cols;
    bool Monochrome;
};

class TOrv5250 : public TOrvTelnet {
public:
    static constexpr std::uint8_t kAidSysReq = 4;
    static constexpr std::uint8_t kAidReset = 32;
    static constexpr std::uint8_t kMaxAid = 39;

    explicit TOrv5250(Component* owner = nullptr);
    ~TOrv5250() override;

    // TOrvTelnet::Init, then session type "TN5250", NEW-ENVIRON allowed, terminal type tt3179m2.
    void Init() override;

    // ---- Terminal type ----
    static const TerminalTypeInfo& TerminalTypeTable(TOrv5250TerminalType type);
    TOrv5250TerminalType TerminalType() const { return m_terminalType; }
    // Ignored while connected.
    void SetTerminalType(TOrv5250TerminalType type);
    std::string GetTerminalTypeName() override;
    // Upper-cased and matched; an unknown name raises EParameterError "Invalid terminal type".
    void SetTerminalTypeName(const std::string& name) override;
    std::string GetModel() const override;
    bool Monochrome() const { return TerminalTypeTable(m_terminalType).Monochrome; }

    // ---- Sign-on values (stored trimmed and upper-cased) ----
    void SetDeviceName(const std::string& value) override;
    std::string UserId() const;
    void SetUserId(const std::string& value);
    // Never logged or dumped.
    std::string Password() const;
    void SetPassword(const std::string& value);
    // The seed the host sent as IBMRSEED, 16 hex digits; empty until one came.
    std::string RandomSeed() const;
    // The suffix appended to DeviceName in DEVNAME; empty while disconnected.
    std::string DeviceSuffix() const;

    // ---- Connection ----
    void Connect() override;
    void Disconnect() override;

    // ---- Negotiation (reader thread) ----
    void SubNegotiate(std::span<const std::uint8_t> bytes) override;
    // The NEW-ENVIRON IS payload (after the option byte); passwordAt / passwordLen give
    // where the password value sits in it (for the masked dump).
    std::string BuildEnvironReply(std::size_t* passwordAt = nullptr, std::size_t* passwordLen = nullptr) const;
    // The code-page number sent as CODEPAGE and the character set sent as CHARSET.
    int CodePageNumber() const;
    int CharacterSetNumber() const;

    // ---- Attention keys ----
    // "ENTER", "PF01", ...; empty for 0, numbers above 39 and those without an AID name.
    static std::string AidKeyName(std::uint8_t number);
    // The AID byte of a number; none for keys without one (0, SYSREQ, RESET, above 39).
    static std::optional<std::uint8_t> AidByte(std::uint8_t number);
    // The number of an AID name (compared upper-cased); none when unknown.
    static std::optional<std::uint8_t> AidNumber(const std::string& name);
    // Raises EInvalidParameter "ERROR. Invalid AidKey value:$%.2X" above 39.
    void SetAidKey(std::uint8_t number) override;
    // Raises EParameterError "Invalid aid key" for an unknown name.
    bool SendAid(const std::string& name) override;
    // The AID byte that the last key set (0 when none).
    std::uint8_t PendingAid() const { return m_pendingAid; }

    std::string GetRowText(int row, bool attr, bool eab) override;

private:
    void ReadRequestedVars(std::span<const std::uint8_t> bytes);
    void SendEnvironReply();

    TOrv5250TerminalType m_terminalType = TOrv5250TerminalType::tt3179m2;
    mutable std::mutex m_signOnLock;  // the sign-on values are read by the reader thread
    std::string m_userId;
    std::string m_password;
    std::string m_randomSeed;
    std::string m_deviceSuffix;
    std::uint8_t m_pendingAid = 0;
};

}  // namespace orv
