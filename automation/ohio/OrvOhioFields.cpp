/*
 * Keeps a list of field objects made from the session's host fields and searches it by position or
 * by text. Refresh rebuilds the list and notes the screen count and host list it came from;
 * CatchUp compares these marks to decide whether a rebuild is due. The text search reads the
 * session's present screen but looks up the field in the kept list, and neither search refreshes
 * first, so a caller that needs the current screen runs CatchUp before it.
 */
#include "automation/ohio/OrvOhioFields.h"

#include "automation/ohio/OrvOhioConsts.h"
#include "engine/base/TextCase.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace orv {

std::optional<std::int32_t> FindOnScreen(TOrvComApi& session, std::string_view target, std::int32_t startPos,
                                         std::int32_t length, std::int32_t direction, bool ignoreCase) {
    std::int32_t first = 0;
    std::int32_t last = 0;
    // With startPos 10 and length 5, forward covers positions 11 to 15 and backward covers 6 to
    // 10.
    if (direction == ohio::kOhioForward) {
        first = startPos + 1;
        last = startPos + length;
    } else if (direction == ohio::kOhioBackward) {
        first = startPos - length + 1;
        last = startPos;
    } else {
        return std::nullopt;
    }
    if (target.empty()) return std::nullopt;
    const std::string screen = session.GetText(0, 0, false, false);
    // The window may reach past either end of the screen; clamping keeps the substr arguments
    // valid, and an empty screen or a length of 0 leaves first above last.
    first = std::max(first, 1);
    last = std::min(last, static_cast<std::int32_t>(screen.size()));
    if (first > last) return std::nullopt;
    std::string window = screen.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(last - first + 1));
    std::string wanted(target);
    if (ignoreCase) {
        // ASCII letters only: the screen text is 8-bit in the session's display set.
        window = UpperAscii(window);
        wanted = UpperAscii(wanted);
    }
    const auto at = window.find(wanted);
    if (at == std::string::npos) return std::nullopt;
    // The offset counts from the window's start: offset 2 in a window that begins at 6 is position
    // 8.
    return first + static_cast<std::int32_t>(at);
}

TOrvOhioFields::TOrvOhioFields(std::shared_ptr<const OhioSessionLink> session) : m_session(std::move(session)) {}

std::shared_ptr<TOrvOhioField> TOrvOhioFields::Item(std::int32_t index) const {
    if (index < 0 || index >= Count()) {
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    }
    return m_fields[static_cast<std::size_t>(index)];
}

void TOrvOhioFields::Refresh() {
    TOrvTelnet* session = m_session->Get();
    if (!session) return;
    std::vector<std::shared_ptr<TOrvOhioField>> fields;
    {
        // A rebuild holds the screen lock; when it does, the snapshot still shows a whole list.
        struct Release {
            TOrvComApi* held;
            ~Release() { if (held) held->UnLockScreen(); }
        } release{session->TryLockScreen() ? session : nullptr};
        // Without the lock the count becomes -1, so the next CatchUp sees a difference and builds
        // the list again.
        m_screenCount = release.held ? session->ScreenCounter() : -1;
        const auto list = session->GetHostFields();
        // Kept only to compare identity in CatchUp; it is not dereferenced, so it may outlive the
        // list.
        m_list = list.get();
        const auto snapshot = list->Snapshot();
        const std::int32_t columns = list->Cols();
        fields.reserve(snapshot.size());
        for (const FieldPtr& field : snapshot) fields.push_back(std::make_shared<TOrvOhioField>(field, columns, m_session));
    }
    m_fields = std::move(fields);
    m_columns = session->GetCols();
    m_rows = session->GetRows();
}

void TOrvOhioFields::CatchUp() {
    TOrvTelnet* session = m_session->Get();
    if (!session) return;
    // The pointer test catches a replaced list even when the screen count is unchanged.
    if (session->ScreenCounter() != m_screenCount || session->GetHostFields().get() != m_list) Refresh();
}

std::shared_ptr<TOrvOhioField> TOrvOhioFields::FindByPosition(const TOrvOhioPosition& position) const {
    for (const auto& field : m_fields) {
        const TOrvOhioPosition& start = field->StartObj();
        if (start.Row() != position.Row()) continue;
        const std::int32_t end = start.Col() + field->Length();
        // A field starting at column 10 with length 5 takes columns 9 to 15. If the next field
        // starts at 16, column 15 fits both, and the earlier one in the list wins.
        if (start.Col() - 1 <= position.Col() && position.Col() <= end) return field;
    }
    return nullptr;
}

std::shared_ptr<TOrvOhioField> TOrvOhioFields::FindByString(std::string_view target, const TOrvOhioPosition& start,
                                                           std::int32_t length, std::int32_t direction,
                                                           bool ignoreCase) const {
    TOrvTelnet* session = m_session->Get();
    if (!session) return nullptr;
    // The same m_columns turns the start into a position and the result back into a row and
    // column, so both conversions agree.
    const auto found = FindOnScreen(*session, target, ohio::RowColToPos(start.Row(), start.Col(), m_columns), length,
                                    direction, ignoreCase);
    if (!found) return nullptr;
    return FindByPosition(TOrvOhioPosition::FromPos(*found, m_columns));
}

}  // namespace orv
