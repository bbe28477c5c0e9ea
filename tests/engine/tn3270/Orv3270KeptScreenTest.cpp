// A 3270 record that changes nothing the field lists are made from keeps the lists it has:
// the same list objects, the same history, the screen counted and announced as a rebuilt
// one is. Anything that changed (a cell, an attribute, the cursor, a typed field, a list
// a caller changed) rebuilds.
#include "engine/tn3270/Orv3270E.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/StreamSetup.h"

namespace orv::kept_screen_test {

using Bytes = std::vector<std::uint8_t>;

// Records what it raises; counts as connected and sends nowhere.
class KeptScreenSession final : public TOrv3270E {
public:
    using TOrv3270E::NotifyEvent;
    void NotifyEvent(std::uint8_t code) override {
        raised.push_back(code);
        TOrv3270E::NotifyEvent(code);
    }
    int SendBuffer(std::span<const std::uint8_t> bytes) override { return static_cast<int>(bytes.size()); }
    void Dump(int, const std::string&, std::span<const std::uint8_t>) override {}
    bool IsConnected() const override { return true; }

    // Feeds one record as the host frames it; answers what it raised.
    std::vector<std::uint8_t> Feed(const Bytes& record) {
        raised.clear();
        NewData(test::Framed(record));
        return raised;
    }

    std::vector<std::uint8_t> raised;
};

// Erase/Write, keyboard restore: "NAME:" protected, an input field at cells 7 .. 16, the
// cursor in it.
Bytes FormRecord() {
    return {0xF5, 0xC3, 0x11, 0x40, 0x40, 0x1D, 0x60, 0xD5, 0xC1, 0xD4, 0xC5, 0x7A,
            0x1D, 0x40, 0x11, 0x40, 0x51, 0x1D, 0x60, 0x11, 0x40, 0xC7, 0x13};
}
// Write, keyboard restore and MDTs reset: nothing on the screen changes.
const Bytes kNoChange = {0xF1, 0xC3};

struct Lists {
    std::array<std::shared_ptr<THostFields>, 4> lists;
    bool operator==(const Lists&) const = default;
};

Lists ListsOf(TOrvComApi& session) {
    return {{session.GetHostFields(), session.GetEditFields(), session.GetJoinedFields(), session.GetJoinedEditFields()}};
}

class KeptScreen3270Test : public ::testing::Test {
protected:
    void SetUp() override {
        session = TOrvComApi::Make<KeptScreenSession>();
        session->NewData(test::BinaryModeOffer());
        session->Feed(FormRecord());
        ASSERT_EQ(1, session->GetEditFields()->Count());
    }
    std::unique_ptr<KeptScreenSession> session;
};

TEST_F(KeptScreen3270Test, ARecordThatChangesNothingKeepsTheListsAndHistoryAndAnnouncesAsARebuild) {
    // A list a caller changed (here only by setting the cursor it has) makes the next
    // record rebuild: what that raises is what every record raised before lists were kept.
    session->GetHostFields()->SetCursorPos(session->GetHostFields()->CursorPos());
    const Lists before = ListsOf(*session);
    const auto rebuiltRaised = session->Feed(kNoChange);
    const Lists rebuilt = ListsOf(*session);
    ASSERT_NE(before, rebuilt) << "a changed list is rebuilt";
    const std::string text = session->GetHostFields()->GetText(1, 0);

    session->SetHistoryIndex(1);
    const int history = session->HistoryCount();
    const std::int32_t counter = session->ScreenCounter();
    const auto keptRaised = session->Feed(kNoChange);

    EXPECT_EQ(rebuiltRaised, keptRaised);
    EXPECT_EQ(rebuilt, ListsOf(*session)) << "no list was made anew";
    EXPECT_EQ(history, session->HistoryCount());
    EXPECT_EQ(0, session->HistoryIndex()) << "a new screen leaves history mode, kept or rebuilt";
    EXPECT_EQ(counter + 1, session->ScreenCounter());
    EXPECT_EQ(counter + 1, session->GetHostFields()->ScreenNumber());
    EXPECT_EQ(text, session->GetHostFields()->GetText(1, 0));
    EXPECT_EQ(1, session->GetEditFields()->Count());
}

// Each change, made before a Write: whether the session rebuilds.
struct ChangeCase {
    const char* name;
    std::function<void(KeptScreenSession&)> before;
    Bytes record;
    bool rebuilds;
};

TEST_F(KeptScreen3270Test, EverythingTheListsAreMadeOfRebuildsWhenItChanged) {
    const auto nothing = [](KeptScreenSession&) {};
    const std::vector<ChangeCase> cases = {
        {"no change", nothing, kNoChange, false},
        {"a cell", nothing, {0xF1, 0xC3, 0x11, 0x40, 0x4A, 0xC1}, true},
        {"an attribute", nothing, {0xF1, 0xC3, 0x11, 0x40, 0x50, 0x1D, 0xE8}, true},
        {"the cursor", nothing, {0xF1, 0xC3, 0x11, 0x40, 0x4A, 0x13}, true},
        {"a typed field", [](KeptScreenSession& s) { s.GetEditFields()->Items(0)->SetData("JOE"); }, kNoChange, true},
        {"the list's cursor", [](KeptScreenSession& s) { s.GetEditFields()->SetCursorPos(9); }, kNoChange, true},
        {"an emptied list", [](KeptScreenSession& s) { s.GetHostFields()->Clear(); }, kNoChange, true},
        {"an AID text", [](KeptScreenSession& s) { s.SetAidString("ENTER"); }, kNoChange, true},
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        session->Feed(FormRecord());  // the form, whatever the case before changed
        session->Feed(FormRecord());
        c.before(*session);
        const Lists before = ListsOf(*session);
        const std::int32_t counter = session->ScreenCounter();
        const auto raised = session->Feed(c.record);
        EXPECT_EQ(c.rebuilds, before != ListsOf(*session));
        EXPECT_EQ(counter + 1, session->ScreenCounter());
        EXPECT_NE(std::find(raised.begin(), raised.end(), ceScreenChanged), raised.end());
    }
}

}  // namespace orv::kept_screen_test
