// A 5250 block that changes nothing the field lists are made from keeps the lists it has:
// the same list objects, the same history, the screen counted and announced as a rebuilt
// one is. Anything that changed (a cell, an attribute, a field's format, the cursor, the
// message line, the keyboard state, a typed field, a list a caller changed) rebuilds.
#include "engine/tn5250/Orv5250.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/session/IConnectionRunnerHost.h"
#include "engine/tn5250/Orv5250Codes.h"
#include "engine/tn5250/Orv5250Screen.h"
#include "tests/support/KeptScreen.h"
#include "tests/support/StreamSetup.h"

namespace orv::kept_screen_5250_test {

using test::Bytes;

// Feeds one Write to Display (from its escape on) as one block the reader received and
// raises what the reader raises after it; answers what the session raised.
class KeptScreenSession final : public test::RaisingSession<TOrv5250> {
public:
    std::vector<std::uint8_t> Feed(const Bytes& commands) {
        raised.clear();
        const std::atomic<bool> stop{false};
        IConnectionRunnerHost& reader = *this;
        if (reader.FeedBlock(test::Framed(test::Host5250Record(tn5250::kOpPutGet, commands)), stop)) {
            reader.NotifyEvent(ceScreenChanged);
        }
        return raised;
    }
};

// Clear unit, then a Write to Display that unlocks the keyboard: "NAME:" at row 1, an
// input field of 10 cells after it holding "AB", an output field on row 2.
const Bytes kForm = {0x04, 0x40, 0x04, 0x11, 0x20, 0x08,
                     0x11, 0x01, 0x02, 0x22, 0xD5, 0xC1, 0xD4, 0xC5, 0x7A,
                     0x11, 0x01, 0x08, 0x1D, 0x40, 0x00, 0x24, 0x00, 0x0A, 0xC1, 0xC2,
                     0x11, 0x02, 0x02, 0x1D, 0x60, 0x00, 0x20, 0x00, 0x05, 0xF1, 0xF2};
// Write to Display: keyboard locked, then unlocked again; nothing on the screen changes.
const Bytes kNoChange = {0x04, 0x11, 0x20, 0x08};

class KeptScreen5250Test : public ::testing::Test {
protected:
    void SetUp() override {
        session = TOrvComApi::Make<KeptScreenSession>();
        session->NewData(test::BinaryModeOffer());
        session->Feed(kForm);
        ASSERT_EQ(1, session->GetEditFields()->Count());
    }
    std::unique_ptr<KeptScreenSession> session;
};

TEST_F(KeptScreen5250Test, ABlockThatChangesNothingKeepsTheListsAndHistoryAndAnnouncesAsARebuild) {
    test::ExpectKeptAsRebuilt(*session, kNoChange);
}

TEST(KeptScreen5250, AScreenNobodyReadIsKeptAndReadsAsOneReadAtOnce) {
    test::ExpectUnreadScreenKeptAndReadAsReadAtOnce<KeptScreenSession>({0x04, 0x40}, kForm, kNoChange);
}

using ChangeCase = test::ChangeCase<KeptScreenSession>;

TEST_F(KeptScreen5250Test, EverythingTheListsAreMadeOfRebuildsWhenItChanged) {
    const auto nothing = [](KeptScreenSession&) {};
    const std::vector<ChangeCase> cases = {
        {"no change", nothing, kNoChange, false},
        {"a cell", nothing, {0x04, 0x11, 0x20, 0x08, 0x11, 0x03, 0x02, 0xC1}, true},
        {"an attribute", nothing, {0x04, 0x11, 0x20, 0x08, 0x11, 0x01, 0x02, 0x26}, true},
        // The same field defined again, with its modified tag set.
        {"a field's format", nothing, {0x04, 0x11, 0x20, 0x08, 0x11, 0x01, 0x08, 0x1D, 0x48, 0x00, 0x24, 0x00, 0x0A}, true},
        {"the cursor", nothing, {0x04, 0x11, 0x20, 0x08, 0x13, 0x03, 0x05}, true},
        {"the message line", nothing, {0x04, 0x21, 0xC8, 0xC9}, true},
        {"the keyboard left locked", nothing, {0x04, 0x11, 0x20, 0x00}, true},
        {"a typed field", [](KeptScreenSession& s) { s.GetEditFields()->Items(0)->SetData("JOE"); }, kNoChange, true},
        {"the list's cursor", [](KeptScreenSession& s) { s.GetEditFields()->SetCursorPos(12); }, kNoChange, true},
        {"an emptied list", [](KeptScreenSession& s) { s.GetHostFields()->Clear(); }, kNoChange, true},
        {"an AID text", [](KeptScreenSession& s) { s.SetAidString("ENTER"); }, kNoChange, true},
        {"the empty-field setting", [](KeptScreenSession& s) { s.SetExcludeEmptyFields(!s.ExcludeEmptyFields()); },
         kNoChange, true},
    };
    test::ExpectRebuildsWhenChanged(*session, kForm, cases);
}

// What the screen copy compares, each changed alone in the stream after a rebuild: some of
// them no record changes without also changing a cell, so they are changed here directly.
TEST(Orv5250ScreenMatchesTest, AnythingTheRebuildReadTellsTheScreenApart) {
    struct Case {
        const char* name;
        std::function<void(TOrv5250stream&)> change;
        bool matches;
    };
    const auto entry = [](TOrv5250stream& s) { return s.Display5250().Field(s.Display5250().FieldIndexAt(8)); };
    const std::vector<Case> cases = {
        {"nothing", [](TOrv5250stream&) {}, true},
        {"a cell", [](TOrv5250stream& s) { s.Display5250().Chars()[100] = 0xC1; }, false},
        {"a flag", [](TOrv5250stream& s) { s.Display5250().Flags()[100] = 0x20; }, false},
        {"an attribute byte", [](TOrv5250stream& s) { s.Display5250().AttrCells()[1] = 0x26; }, false},
        {"the cursor", [](TOrv5250stream& s) { s.Display5250().SetCursor(3); }, false},
        {"the message line", [](TOrv5250stream& s) { s.SetMessageText("HI"); }, false},
        {"where the message line is", [](TOrv5250stream& s) { s.SetMessageLineBelow(!s.MessageLineBelow()); }, false},
        {"a field's modified tag", [&](TOrv5250stream& s) { entry(s)->Modified = 1; }, false},
        {"a field's format word", [&](TOrv5250stream& s) { entry(s)->FFW[0] |= 0x20; }, false},
        {"a field's progression", [&](TOrv5250stream& s) { entry(s)->Progression = 3; }, false},
        {"a field gone, its cells left", [](TOrv5250stream& s) { s.Display5250().RemoveField(s.Display5250().FieldIndexAt(8)); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::Session5250Stream setup(24, 80);
        setup.stream.AddData(test::Host5250Record(tn5250::kOpPutGet, kForm));
        setup.stream.ProcessData();
        Orv5250Screen screen;
        const auto fields = THostFields::Create<TORVFields>();
        screen.Rebuild(setup.stream, *fields);
        ASSERT_NE(nullptr, entry(setup.stream));
        c.change(setup.stream);
        EXPECT_EQ(c.matches, screen.Matches(setup.stream));
    }
}

}  // namespace orv::kept_screen_5250_test
