#pragma once
// TOrvOhioScreen: a session's presentation space as the host-access object model shows it:
// planes, cursor, fields, the OIA, searches, keys, AIDs and the waits. It reads the session
// component's current field lists and screen text and calls its operations; all it keeps is
// the field objects (with Rows and Columns) that the screen-change relay captures.
//
// Positions are 1-based and become linear positions with Columns (0 stands for 80).
//
// Threads: the thread that owns the components; the OHIO session subscribes synchronously,
// so the refresh runs there too. The waits may run on any thread.
#include "automation/ohio/OhioSessionLink.h"
#include "automation/ohio/OrvOhio.h"
#include "automation/ohio/OrvOhioFields.h"
#include "automation/ohio/OrvOhioOIA.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

class TOrvOhioScreen final : public TOrvOhio {
public:
    // Takes the cursor, fills the fields and refreshes the OIA at once.
    explicit TOrvOhioScreen(TOrvTelnet& session);
    // The field objects handed out stop reaching the session.
    ~TOrvOhioScreen() override;

    TOrvTelnet* VendorObject() const { return m_session->Get(); }
    // The link field lists of this screen share, cleared when the screen goes.
    const std::shared_ptr<OhioSessionLink>& Link() const { return m_session; }
    // What CursorObj and FindString answer, as they last set it.
    TOrvOhioPosition& CursorPosition() { return m_cursor; }
    // The OIA as its last refresh left it.
    const TOrvOhioOIA& LastOIA() const { return m_oia; }

    // The cursor of the session's edit-field list, with that list's width and row count.
    const TOrvOhioPosition& CursorObj();
    // Moves the cursor of the session's edit-field list to the position's row and column.
    void SetCursorObj(const TOrvOhioPosition& position);
    // Refreshed first.
    TOrvOhioOIA& OIA();
    // The session's waits return once it shows a screen, which may be before the relay's
    // refresh queued for this thread has run: the fields catch up first.
    TOrvOhioFields& Fields() {
        m_fields.CatchUp();
        return m_fields;
    }
    // Those of the fields: the session's size when they were made.
    std::int32_t Rows() { return Fields().Rows(); }
    std::int32_t Columns() { return Fields().Columns(); }

    // The bytes of plane 1, 2, 4 or 8 for the positions start to end; empty when end comes
    // before start, for another plane, and for plane 4 when a position is in no field.
    std::vector<std::uint8_t> GetData(const TOrvOhioPosition& start, const TOrvOhioPosition& end, std::int32_t plane);
    // Direction 0 searches the length positions after start, 1 the length positions ending at
    // start. The cursor object set to the match's first position, or null.
    const TOrvOhioPosition* FindString(std::string_view target, const TOrvOhioPosition& start, std::int32_t length,
                                       std::int32_t direction, bool ignoreCase);
    // A key string for the session's SendKeys, after the cursor moved to location if given.
    void SendKeys(const std::string& text, const TOrvOhioPosition* location = nullptr);
    // An OHIO attention-key code; a code without a session AID name sends nothing.
    void SendAid(std::int32_t code);
    // Cut into one piece per field from the editable field that covers location on: pieces of
    // unprotected fields are written (marking them modified, so the next AID sends them),
    // those of protected fields skipped. Nothing when no editable field covers location.
    void SetString(std::string_view text, const TOrvOhioPosition& location);

    // The session's waits; time-outs in ms, -1 for the wait object's WaitTimeout.
    bool WaitForScreen(int timeoutMs);
    bool WaitForUnlock(int timeoutMs);
    bool WaitForNewUnlock(int timeoutMs);
    bool WaitForNewScreen(int timeoutMs);
    bool Wait(int timeoutMs);
    bool WaitFor(const std::string& text, int timeoutMs, bool waitNew);
    // The index of the text that appeared, -1 when none did in time.
    int WaitForAny(std::span<const std::string> texts, int timeoutMs, bool waitNew);

    // At every screen change, before the screen-change events: the fields, then the size.
    void Refresh() { m_fields.Refresh(); }

private:
    std::int32_t LinearPos(const TOrvOhioPosition& position);

    std::shared_ptr<OhioSessionLink> m_session;
    TOrvOhioPosition m_cursor;
    TOrvOhioFields m_fields;
    TOrvOhioOIA m_oia;
};

}  // namespace orv
