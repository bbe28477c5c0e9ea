// A 3270 record that changes nothing the field lists are made from keeps the lists it has:
// the same list objects, the same history, the screen counted and announced as a rebuilt
// one is. Anything that changed (a cell, an attribute, the cursor, a typed field, a list
// a caller changed) rebuilds.
#include "engine/tn3270/Orv3270E.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "tests/support/KeptScreen.h"
#include "tests/support/StreamSetup.h"

namespace orv::kept_screen_test {

using test::Bytes;

// Feeds one record as the host frames it; answers what the session raised.
class KeptScreenSession final : public test::RaisingSession<TOrv3270E> {
public:
    std::vector<std::uint8_t> Feed(const Bytes& record) {
        raised.clear();
        NewData(test::Framed(record));
        return raised;
    }
};

// Erase/Write, keyboard restore: "NAME:" protected, an input field at cells 7 .. 16, the
// cursor in it.
Bytes FormRecord() {
    return {0xF5, 0xC3, 0x11, 0x40, 0x40, 0x1D, 0x60, 0xD5, 0xC1, 0xD4, 0xC5, 0x7A,
            0x1D, 0x40, 0x11, 0x40, 0x51, 0x1D, 0x60, 0x11, 0x40, 0xC7, 0x13};
}
// Write, keyboard restore and MDTs reset: nothing on the screen changes.
const Bytes kNoChange = {0xF1, 0xC3};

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
    test::ExpectKeptAsRebuilt(*session, kNoChange);
}

TEST(KeptScreen3270, AScreenNobodyReadIsKeptAndReadsAsOneReadAtOnce) {
    test::ExpectUnreadScreenKeptAndReadAsReadAtOnce<KeptScreenSession>({0xF5, 0xC3}, FormRecord(), kNoChange);
}

using ChangeCase = test::ChangeCase<KeptScreenSession>;

TEST_F(KeptScreen3270Test, EverythingTheListsAreMadeOfRebuildsWhenItChanged) {
    const auto nothing = [](KeptScreenSession&) {};
    const std::vector<ChangeCase> cases = {
        {"no change", nothing, kNoChange, false},
        {"a cell", nothing, {0xF1, 0xC3, 0x11, 0x40, 0x4A, 0xC1}, true},
        {"an attribute", nothing, {0xF1, 0xC3, 0x11, 0x40, 0x50, 0x1D, 0xE8}, true},
        {"the cursor", nothing, {0xF1, 0xC3, 0x11, 0x40, 0x4A, 0x13}, true},
        {"the keyboard state (Read Modified leaves it locked)", nothing, {0xF6}, true},
        {"a typed field", [](KeptScreenSession& s) { s.GetEditFields()->Items(0)->SetData("JOE"); }, kNoChange, true},
        {"the list's cursor", [](KeptScreenSession& s) { s.GetEditFields()->SetCursorPos(9); }, kNoChange, true},
        {"an emptied list", [](KeptScreenSession& s) { s.GetHostFields()->Clear(); }, kNoChange, true},
        {"an AID text", [](KeptScreenSession& s) { s.SetAidString("ENTER"); }, kNoChange, true},
        {"a joined field marked modified", [](KeptScreenSession& s) { s.GetJoinedFields()->Items(1)->SetModified(true); },
         kNoChange, true},
        {"the empty-field setting", [](KeptScreenSession& s) { s.SetExcludeEmptyFields(!s.ExcludeEmptyFields()); },
         kNoChange, true},
    };
    test::ExpectRebuildsWhenChanged(*session, FormRecord(), cases);
}

}  // namespace orv::kept_screen_test
