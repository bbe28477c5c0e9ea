#pragma once
// TOrvOhioOIA: the operator information area of an OHIO screen. Alphanumeric, Numeric and
// Owner are captured by Refresh (the screen refreshes it whenever it is asked for);
// InputInhibited is read live.
#include "automation/ohio/OrvOhio.h"

#include <cstdint>

namespace orv {

class TOrvOhioScreen;

class TOrvOhioOIA final : public TOrvOhio {
public:
    explicit TOrvOhioOIA(TOrvOhioScreen& screen) : m_screen(screen) {}

    const TOrvOhioOIA& VendorObject() const { return *this; }

    // From the field under the cursor and the session's state (no SNA session while it is
    // not connected).
    void Refresh();

    bool Alphanumeric() const { return m_alphanumeric; }
    bool Numeric() const { return m_numeric; }
    // OHIO_OWNER (ohio::OhioOwner).
    std::int32_t Owner() const { return m_owner; }
    // 1 (system wait) while the session's keyboard is locked, else 0.
    std::int32_t InputInhibited() const;
    std::int32_t CommCheckCode() const { return 0; }
    std::int32_t MachineCheckCode() const { return 0; }
    std::int32_t ProgCheckCode() const { return 0; }

private:
    TOrvOhioScreen& m_screen;
    bool m_alphanumeric = false;
    bool m_numeric = false;
    std::int32_t m_owner = 0;
};

}  // namespace orv
