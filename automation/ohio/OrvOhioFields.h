#pragma once
// TOrvOhioFields: the fields of a session's current screen as OHIO field objects, made anew
// at every Refresh (the screen-change relay runs it, and CatchUp when the relay has not come
// yet). Field objects handed out are shared: they stay valid after a refresh and keep showing
// the screen they were made from.
//
// Threads: the thread that owns the components (the relay runs there, the OHIO session
// subscribing synchronously).
#include "automation/ohio/OhioSessionLink.h"
#include "automation/ohio/OrvOhio.h"
#include "automation/ohio/OrvOhioField.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace orv {

class TOrvOhioFields final : public TOrvOhio {
public:
    explicit TOrvOhioFields(std::shared_ptr<const OhioSessionLink> session);

    // Null once the OHIO session is gone.
    TOrvTelnet* VendorObject() const { return m_session->Get(); }

    std::int32_t Count() const { return static_cast<std::int32_t>(m_fields.size()); }
    // 0-based; std::out_of_range "List index out of bounds (%d)" outside the list.
    std::shared_ptr<TOrvOhioField> Item(std::int32_t index) const;
    std::int32_t Columns() const { return m_columns; }
    std::int32_t Rows() const { return m_rows; }

    // New field objects for the fields of the session's host-field list, from the list's
    // snapshot (read under the screen lock when that is free), then Columns and Rows.
    void Refresh();
    // Refresh when the session shows another screen than the field objects were made from,
    // or a rebuild held the screen lock while they were made.
    void CatchUp();

    // The first field on the position's row whose cells, with the attribute cell before it
    // and the cell after its last, hold the position's column; null when none does.
    std::shared_ptr<TOrvOhioField> FindByPosition(const TOrvOhioPosition& position) const;
    // The field that holds the first character of what the screen's FindString finds with
    // these arguments (positions with Columns); null when it finds nothing.
    std::shared_ptr<TOrvOhioField> FindByString(std::string_view target, const TOrvOhioPosition& start,
                                                std::int32_t length, std::int32_t direction, bool ignoreCase) const;

private:
    std::shared_ptr<const OhioSessionLink> m_session;
    std::vector<std::shared_ptr<TOrvOhioField>> m_fields;
    // What the field objects were made from: the list and the session's screen count, -1
    // when that list may have been half rebuilt.
    const THostFields* m_list = nullptr;
    std::int32_t m_screenCount = -1;
    std::int32_t m_columns = 0;
    std::int32_t m_rows = 0;
};

// The search of FindString and FindByString: the first position of target inside the
// window of length positions after start (direction 0) or ending at it (direction 1), on the
// session's screen text; nothing for another direction, an empty target or no match.
std::optional<std::int32_t> FindOnScreen(TOrvComApi& session, std::string_view target, std::int32_t startPos,
                                         std::int32_t length, std::int32_t direction, bool ignoreCase);

}  // namespace orv
