/*
 * Stands in for a display session without its data stream: the dialect given at construction
 * selects the default terminal type and is passed to the inherited code that applies and builds
 * connection strings, while the settings live in plain members.
 */
#pragma once
// A Telnet session that holds the display sessions' settings and reads and builds its
// connection string like a 3270 or a 5250 session, for the connection-string and profile
// tests of the shared machinery.
#include <algorithm>
#include <array>
#include <string>

#include "engine/base/OrvExceptions.h"
#include "engine/session/OrvTelnet.h"

namespace orv::test {

class TDialectSession final : public TOrvTelnet {
public:
    // The dialect must be initialised before the body runs, because the default terminal name is
    // derived from it.
    explicit TDialectSession(ConnectionDialect dialect) : m_dialect(dialect) {
        m_terminal = DefaultTerminalTypeName();
    }
    // Shut down here, while this class's overrides still exist; from the base destructor virtual
    // calls would no longer reach them.
    ~TDialectSession() override { ShutDown(); }

    bool SendAid(const std::string& /*name*/) override { return true; }
    std::string GetRowText(int /*row*/, bool, bool) override { return {}; }

    void SetConnectionString(const std::string& text) override { ApplyConnectionString(text, m_dialect); }
    std::string GetConnectionString() override { return BuildConnectionString(m_dialect); }

    std::string GetTerminalTypeName() override { return m_terminal; }
    void SetTerminalTypeName(const std::string& name) override {
        // Names of both dialects are accepted whatever the session's own, and the match is exact,
        // including case.
        static constexpr std::array<std::string_view, 4> kNames{"IBM-3278-2-E", "IBM-3278-4", "IBM-3179-2",
                                                                "IBM-3477-FC"};
        if (std::find(kNames.begin(), kNames.end(), name) == kNames.end()) {
            // Thrown before the assignment, so a rejected name leaves the previous terminal type
            // in place.
            throw EParameterError("Invalid terminal type");
        }
        m_terminal = name;
    }
    std::string DefaultTerminalTypeName() const override {
        return m_dialect == ConnectionDialect::Tn3270 ? "IBM-3278-2-E" : "IBM-3179-2";
    }
    std::string UserId() const override { return m_userId; }
    void SetUserId(const std::string& value) override { m_userId = value; }
    std::string Password() const override { return m_password; }
    void SetPassword(const std::string& value) override { m_password = value; }
    bool ReplInvalidCharWithNull() const override { return m_wtd; }
    void SetReplInvalidCharWithNull(bool value) override { m_wtd = value; }

private:
    ConnectionDialect m_dialect;
    std::string m_terminal;
    std::string m_userId;
    std::string m_password;
    bool m_wtd = false;
};

}  // namespace orv::test
