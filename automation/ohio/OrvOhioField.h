#pragma once
// TOrvOhioField: one field of a host screen as the host-access object model shows it. It
// holds the session's field object (its VendorObject), so it stays valid, and keeps showing
// the screen it was made from, after the session has moved on to another screen.
//
// Threads: the thread that owns the components; reads and writes take the session's screen
// lock while the session lives.
#include "automation/ohio/OhioSessionLink.h"
#include "automation/ohio/OrvOhio.h"
#include "engine/fields/OrvField.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orv {

class TOrvOhioField final : public TOrvOhio {
public:
    // columns: the column count of the list the field comes from. session may be null. Made
    // under the screen lock or from a list's snapshot.
    TOrvOhioField(FieldPtr field, std::int32_t columns, std::shared_ptr<const OhioSessionLink> session);

    const FieldPtr& VendorObject() const { return m_field; }
    // Null for a field of no session; cleared once the session goes.
    const std::shared_ptr<const OhioSessionLink>& Link() const { return m_session; }

    const TOrvOhioPosition& StartObj() const { return m_start; }
    // The cell after the field's last cell.
    const TOrvOhioPosition& EndObj() const { return m_end; }
    std::int32_t Start() const { return m_start.Pos(); }
    std::int32_t End() const { return m_end.Pos(); }
    std::int32_t Length() const;
    // Bit n for element n of TORVAttrTypes.
    std::int32_t Attribute() const;
    bool Modified() const;
    bool Protected() const;
    bool Numeric() const;
    bool HighIntensity() const;
    bool PenSelectable() const { return false; }
    bool Hidden() const;
    std::string String() const;
    // Through the field's own writer, which marks a session field modified.
    void SetString(std::string_view text);

    // The field's bytes of plane 1, 2, 4 or 8 (OhioPlane); empty for any other plane.
    std::vector<std::uint8_t> GetData(std::int32_t plane) const;
    // The one byte the field gives every cell of plane 2, 4 or 8.
    std::uint8_t PlaneByte(std::int32_t plane) const;

private:
    template <class Use>
    decltype(auto) Read(Use use) const {
        if (!m_session) return use();
        return m_session->UnderScreenLock(use);
    }

    FieldPtr m_field;
    std::shared_ptr<const OhioSessionLink> m_session;
    TOrvOhioPosition m_start;
    TOrvOhioPosition m_end;
};

}  // namespace orv
