/*
 * Shows a session's screen by turning row and column positions into 1-based linear ones and
 * reading the session's text and field lists through a shared link. The link can be empty, so a
 * method that needs the session tests VendorObject first and otherwise does nothing or answers
 * empty, null, false or -1. CursorObj and FindString both write and hand out the same cursor
 * object, so a result kept from one changes with the next call of either.
 */
#include "automation/ohio/OrvOhioScreen.h"

#include "automation/ohio/OrvOhioConsts.h"

#include <algorithm>

namespace orv {
namespace {

// The bytes of a run at 1-based index first on, count of them; as many as the run has.
std::vector<std::uint8_t> CopyRun(const std::vector<std::uint8_t>& run, std::int64_t first, std::int64_t count) {
    first = std::max<std::int64_t>(first, 1);
    const std::int64_t size = static_cast<std::int64_t>(run.size());
    if (count <= 0 || first > size) return {};
    // The end is cut to the run: first 8 and count 5 on a run of 10 bytes gives last 10, so bytes
    // 8 to 10 come back.
    const std::int64_t last = std::min(size, first + count - 1);
    return {run.begin() + (first - 1), run.begin() + last};
}

}  // namespace

TOrvOhioScreen::TOrvOhioScreen(TOrvTelnet& session)
    : m_session(std::make_shared<OhioSessionLink>(session)), m_fields(m_session), m_oia(*this) {
    m_cursor.TakeFrom(*session.GetHostFields());
    // The fields are filled before the OIA, whose Refresh looks up the field under the cursor
    // among them.
    m_fields.Refresh();
    m_oia.Refresh();
}

// Others may still hold the shared link after the screen has gone, so it is cleared and not merely
// released.
TOrvOhioScreen::~TOrvOhioScreen() { m_session->Clear(); }

std::int32_t TOrvOhioScreen::LinearPos(const TOrvOhioPosition& position) {
    // Columns goes through Fields, so a pending refresh is caught up before the width is read. On
    // 80 columns, row 2, column 5 is position 85.
    return ohio::RowColToPos(position.Row(), position.Col(), Columns());
}

const TOrvOhioPosition& TOrvOhioScreen::CursorObj() {
    // Without a session the cursor object keeps the place, width and row count it last had.
    if (TOrvTelnet* session = VendorObject()) m_cursor.TakeFrom(*session->GetEditFields());
    return m_cursor;
}

void TOrvOhioScreen::SetCursorObj(const TOrvOhioPosition& position) {
    if (TOrvTelnet* session = VendorObject()) {
        session->GetEditFields()->SetCursorPos(static_cast<std::int16_t>(LinearPos(position)));
    }
}

TOrvOhioOIA& TOrvOhioScreen::OIA() {
    m_oia.Refresh();
    return m_oia;
}

std::vector<std::uint8_t> TOrvOhioScreen::GetData(const TOrvOhioPosition& start, const TOrvOhioPosition& end,
                                                  std::int32_t plane) {
    TOrvTelnet* session = VendorObject();
    // LinearPos also catches the fields up, which is why the cases below can read m_fields
    // directly.
    const std::int32_t from = LinearPos(start);
    const std::int32_t to = LinearPos(end);
    if (!session || to < from) return {};
    // Both ends count, so 5 to 7 is three cells. The sum is widened to 64 bits first so that it
    // cannot overflow.
    const std::int64_t count = std::int64_t{to} - from + 1;
    switch (static_cast<ohio::OhioPlane>(plane)) {
    case ohio::OhioPlane::Text: {
        const std::string text = session->GetText(from, to, false, false);
        return {text.begin(), text.end()};
    }
    case ohio::OhioPlane::Color: {
        // Each cell its own field's colour; attribute cells and cells of no field black. A
        // field that runs past the screen's end goes on at its start.
        std::vector<std::uint8_t> cells(static_cast<std::size_t>(count), 0);
        // A column count of 0 stands for 80 here too. The loop needs total above 0 because it
        // divides by it.
        const std::int64_t total = std::int64_t{Rows()} * (Columns() == 0 ? 80 : Columns());
        for (std::int32_t i = 0; i < m_fields.Count() && total > 0; ++i) {
            const auto field = m_fields.Item(i);
            const std::uint8_t colour = field->PlaneByte(plane);
            for (std::int64_t cell = 0; cell < field->Length(); ++cell) {
                // On a 24 by 80 screen total is 1920, so a field of length 4 that starts at 1919
                // colours 1919, 1920, 1 and 2.
                const std::int64_t pos = (field->Start() - 1 + cell) % total + 1;
                if (pos >= from && pos <= to) cells[static_cast<std::size_t>(pos - from)] = colour;
            }
        }
        return cells;
    }
    case ohio::OhioPlane::FieldAttribute: {
        const auto first = m_fields.FindByPosition(start);
        const auto last = m_fields.FindByPosition(end);
        if (!first || !last) return {};
        std::vector<std::uint8_t> run;
        bool inside = false;
        for (std::int32_t i = 0; i < m_fields.Count(); ++i) {
            const auto field = m_fields.Item(i);
            // Once the field at start is met, inside stays true, so the later fields are added up
            // to and including the one at end.
            inside = inside || field == first;
            if (!inside) continue;
            run.insert(run.end(), static_cast<std::size_t>(std::max(field->Length(), 0)), field->PlaneByte(plane));
            if (field == last) break;
        }
        // Turns start into an index in the run, which begins at the first field's start: from 12
        // in a field starting at 10 gives index 3.
        return CopyRun(run, std::int64_t{from} - first->Start() + 1, count);
    }
    case ohio::OhioPlane::ExtendedAttribute: {
        // Two characters a cell: the character, then the highlight byte the session keeps.
        const std::string pairs = session->GetText(from, to, false, true);
        std::vector<std::uint8_t> bytes;
        // Three cells give six characters, of which those at indexes 1, 3 and 5 are kept.
        for (std::size_t i = 1; i < pairs.size(); i += 2) bytes.push_back(static_cast<std::uint8_t>(pairs[i]));
        return bytes;
    }
    }
    return {};
}

const TOrvOhioPosition* TOrvOhioScreen::FindString(std::string_view target, const TOrvOhioPosition& start,
                                                   std::int32_t length, std::int32_t direction, bool ignoreCase) {
    TOrvTelnet* session = VendorObject();
    if (!session) return nullptr;
    const auto found = FindOnScreen(*session, target, LinearPos(start), length, direction, ignoreCase);
    if (!found) return nullptr;
    // The cursor object changes only on a match. TakeFrom just reads the list, so this does not
    // move the session's own cursor.
    m_cursor.TakeFrom(*session->GetHostFields(), *found);
    return &m_cursor;
}

void TOrvOhioScreen::SendKeys(const std::string& text, const TOrvOhioPosition* location) {
    TOrvTelnet* session = VendorObject();
    if (!session) return;
    if (location) SetCursorObj(*location);
    session->SendKeys(text);
}

void TOrvOhioScreen::SendAid(std::int32_t code) {
    TOrvTelnet* session = VendorObject();
    const std::string name = ohio::OhioAidToAidName(code);
    if (session && !name.empty()) session->SendAid(name);
}

void TOrvOhioScreen::SetString(std::string_view text, const TOrvOhioPosition& location) {
    TOrvTelnet* session = VendorObject();
    if (!session) return;
    // The guard lives until the method returns, so the lookup, the snapshot and the writes all
    // happen under it.
    TOrvComApi::ScreenLockGuard lock(*session);
    const FieldPtr covering = session->GetEditFields()->FieldAtRowCol(location.Row(), location.Col(), true);
    if (!covering) return;
    const auto fields = session->GetHostFields()->Snapshot();
    auto it = std::find(fields.begin(), fields.end(), covering);
    // The covering field comes from the edit-field list and the snapshot from the host-field list.
    // When they do not share the same object, the field is matched by its position.
    if (it == fields.end()) {
        it = std::find_if(fields.begin(), fields.end(), [&](const FieldPtr& f) { return f->GetPos() == covering->GetPos(); });
    }
    for (; it != fields.end() && !text.empty(); ++it) {
        // Protected fields use up their share of the text as well. "ABCDEFG" over fields of length
        // 3, 2 (protected) and 4 writes "ABC", drops "DE" and writes "FG". A negative length
        // counts as 0.
        const auto piece = text.substr(0, static_cast<std::size_t>(std::max<std::int16_t>((*it)->Len(), 0)));
        text.remove_prefix(piece.size());
        if ((*it)->GetEditable()) (*it)->SetData(piece);
    }
}

bool TOrvOhioScreen::WaitForScreen(int timeoutMs) { return VendorObject() && VendorObject()->WaitForScreen(timeoutMs); }
bool TOrvOhioScreen::WaitForUnlock(int timeoutMs) { return VendorObject() && VendorObject()->WaitForUnlock(timeoutMs); }
bool TOrvOhioScreen::WaitForNewUnlock(int timeoutMs) {
    return VendorObject() && VendorObject()->WaitForNewUnlock(timeoutMs);
}
bool TOrvOhioScreen::WaitForNewScreen(int timeoutMs) {
    return VendorObject() && VendorObject()->WaitForNewScreen(timeoutMs);
}
bool TOrvOhioScreen::Wait(int timeoutMs) { return VendorObject() && VendorObject()->Wait(timeoutMs); }
bool TOrvOhioScreen::WaitFor(const std::string& text, int timeoutMs, bool waitNew) {
    return VendorObject() && VendorObject()->WaitFor(text, timeoutMs, waitNew, 0);
}
int TOrvOhioScreen::WaitForAny(std::span<const std::string> texts, int timeoutMs, bool waitNew) {
    return VendorObject() ? VendorObject()->WaitForEx(texts, timeoutMs, waitNew) : -1;
}

}  // namespace orv
