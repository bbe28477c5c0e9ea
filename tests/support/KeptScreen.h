#pragma once
// For tests of records that change nothing on the screen: a display session that records
// the notifications it raises, counts as connected and sends nowhere, the identity of the
// four lists of its newest screen, and the checks the 3270 and 5250 sessions share.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/fields/HostFields.h"
#include "engine/session/OrvComApi.h"
#include "engine/session/ScreenHistory.h"
#include "tests/support/FieldState.h"
#include "tests/support/StreamSetup.h"

namespace orv::test {

template <class Session>
class RaisingSession : public Session {
public:
    using Session::NotifyEvent;
    void NotifyEvent(std::uint8_t code) override {
        raised.push_back(code);
        Session::NotifyEvent(code);
    }
    int SendBuffer(std::span<const std::uint8_t> bytes) override { return static_cast<int>(bytes.size()); }
    void Dump(int, const std::string&, std::span<const std::uint8_t>) override {}
    bool IsConnected() const override { return true; }

    std::vector<std::uint8_t> raised;
};

struct ScreenLists {
    std::array<std::shared_ptr<THostFields>, 4> lists;
    bool operator==(const ScreenLists&) const = default;
};

inline ScreenLists ListsOf(TOrvComApi& session) {
    return {{session.GetHostFields(), session.GetEditFields(), session.GetJoinedFields(), session.GetJoinedEditFields()}};
}

using Bytes = std::vector<std::uint8_t>;

// After a list a caller changed (here only by setting the cursor it has), `noChange` is
// fed: that rebuilds, and raises what every such record raised before lists were kept.
// Fed once more (from history mode), it keeps the lists and the history, leaves history
// mode, counts and numbers the screen and raises the same. Session::Feed answers what the
// session raised.
template <class Session>
void ExpectKeptAsRebuilt(Session& session, const Bytes& noChange) {
    session.GetHostFields()->SetCursorPos(session.GetHostFields()->CursorPos());
    const ScreenLists before = ListsOf(session);
    const auto rebuiltRaised = session.Feed(noChange);
    const ScreenLists rebuilt = ListsOf(session);
    ASSERT_NE(before, rebuilt) << "a changed list is rebuilt";
    ASSERT_NE(std::find(rebuiltRaised.begin(), rebuiltRaised.end(), ceScreenChanged), rebuiltRaised.end());
    const std::string text = session.GetHostFields()->GetText(1, 0);
    const std::string row = session.GetRowText(1, true, true);
    const int editCount = session.GetEditFields()->Count();

    session.SetHistoryIndex(1);
    const int history = session.HistoryCount();
    const std::int32_t counter = session.ScreenCounter();
    const auto keptRaised = session.Feed(noChange);

    EXPECT_EQ(rebuiltRaised, keptRaised);
    EXPECT_EQ(rebuilt, ListsOf(session)) << "no list was made anew";
    EXPECT_EQ(history, session.HistoryCount());
    EXPECT_EQ(0, session.HistoryIndex()) << "a new screen leaves history mode, kept or rebuilt";
    EXPECT_EQ(counter + 1, session.ScreenCounter());
    EXPECT_EQ(counter + 1, session.GetHostFields()->ScreenNumber());
    EXPECT_EQ(text, session.GetHostFields()->GetText(1, 0));
    EXPECT_EQ(row, session.GetRowText(1, true, true));
    EXPECT_EQ(editCount, session.GetEditFields()->Count());
}

// A screen's lists are made on their first read: after `other` and `form` (which rebuilds,
// and which nobody reads), `noChange` keeps the screen, and its lists then read as those of
// a session that read every screen at once.
template <class Session>
void ExpectUnreadScreenKeptAndReadAsReadAtOnce(const Bytes& other, const Bytes& form, const Bytes& noChange) {
    const auto states = [](Session& s) {
        auto all = FieldStates(*s.GetHostFields());
        for (const auto& edit : FieldStates(*s.GetEditFields())) all.push_back("edit " + edit);
        for (const auto& joined : FieldStates(*s.GetJoinedFields())) all.push_back("joined " + joined);
        all.push_back("row " + s.GetRowText(1, true, true));
        return all;
    };
    const auto reader = TOrvComApi::Make<Session>();
    reader->NewData(BinaryModeOffer());
    reader->Feed(other);
    states(*reader);
    reader->Feed(form);
    const auto readAtOnce = states(*reader);
    reader->Feed(noChange);

    const auto session = TOrvComApi::Make<Session>();
    session->NewData(BinaryModeOffer());
    session->Feed(other);
    session->Feed(form);
    const int history = session->HistoryCount();
    ASSERT_LT(history, ScreenHistory::kDepth);
    const std::int32_t counter = session->ScreenCounter();
    session->Feed(noChange);
    EXPECT_EQ(history, session->HistoryCount()) << "kept, not rebuilt";
    EXPECT_EQ(counter + 1, session->ScreenCounter());
    EXPECT_EQ(readAtOnce, states(*session));
    EXPECT_EQ(states(*reader), states(*session));
    EXPECT_EQ(counter + 1, session->GetHostFields()->ScreenNumber());
}

// A change made before a record, and whether the session then rebuilds.
template <class Session>
struct ChangeCase {
    const char* name;
    std::function<void(Session&)> before;
    Bytes record;
    bool rebuilds;
};

// Each case after `form` was fed twice (the second is kept): the record after the change
// rebuilds exactly when the case says, and is counted and announced either way.
template <class Session>
void ExpectRebuildsWhenChanged(Session& session, const Bytes& form, const std::vector<ChangeCase<Session>>& cases) {
    for (const ChangeCase<Session>& c : cases) {
        SCOPED_TRACE(c.name);
        session.Feed(form);  // the form, whatever the case before changed
        session.Feed(form);
        c.before(session);
        const ScreenLists before = ListsOf(session);
        const std::int32_t counter = session.ScreenCounter();
        const auto raised = session.Feed(c.record);
        EXPECT_EQ(c.rebuilds, before != ListsOf(session));
        EXPECT_EQ(counter + 1, session.ScreenCounter());
        EXPECT_NE(std::find(raised.begin(), raised.end(), ceScreenChanged), raised.end());
    }
}

}  // namespace orv::test
