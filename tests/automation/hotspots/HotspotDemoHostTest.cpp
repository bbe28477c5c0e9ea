// The sample hotspot set on a live 3270 session against the demo host: the menu's field list
// holds the spliced hotspot fields, and pressing one sends its key string.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "automation/hotspots/OrvHotspots.h"
#include "automation/hotspots/SessionKeys.h"
#include "engine/fields/OrvHotSpotField.h"
#include "engine/tn3270/Orv3270E.h"
#include "tests/platform/MainThreadTest.h"
#include "tests/support/FakeHost.h"
#include "tests/support/WaitBounds.h"

namespace orv {
namespace {

using test::kBoundMs;

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
// string here, not an error.
std::string SampleSet() {
    std::ifstream file(std::string(ORV_SOURCE_DIR) + "/resources/demo/hotspots.xml", std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The cast skips plain fields, so text that is on the screen but was not turned into a hotspot
// gives null too. The whole text must be equal, and the first such field in list order wins.
std::shared_ptr<TOrvHotSpotField> HotspotShowing(const THostFields& fields, const std::string& text) {
    for (const FieldPtr& field : fields.Snapshot()) {
        auto hotspot = std::dynamic_pointer_cast<TOrvHotSpotField>(field);
        if (hotspot && hotspot->GetData() == text) return hotspot;
    }
    return nullptr;
}

class HotspotDemoHostTest : public MainThreadTest {};

TEST_F(HotspotDemoHostTest, PressingAMenuOptionOpensIt) {
    FakeHost host(FakeHostScript::Demo("3270"));
    ASSERT_TRUE(host.Started()) << host.Report();
    TOrvHotspots set;
    set.SetXml(SampleSet());
    ASSERT_EQ(set.Items().Count(), 2u);
    auto session = TOrvComApi::Make<TOrv3270E>();
    // The session gets the address of a local. The set is declared before the session, so it is
    // destroyed after this reference to the session is released.
    session->SetOrvHotSpots(&set);
    session->SetHost("127.0.0.1");
    session->SetPort(host.Port());
    ASSERT_TRUE(session->ConnectAndWait(kBoundMs)) << session->LastErrMsg();
    ASSERT_TRUE(session->WaitFor("Sign On", kBoundMs, false, 0));
    // The text can be on the screen while the keyboard is still locked. A 3270 host unlocks it
    // separately, and the keys sent next need it unlocked.
    ASSERT_TRUE(session->WaitForUnlock(kBoundMs));
    EXPECT_NE(HotspotShowing(*session->GetHostFields(), "F3=Exit"), nullptr);

    session->SendKeys("joe{TAB}demo{ENTER}");
    ASSERT_TRUE(session->WaitFor("Main Menu", kBoundMs, false, 0));
    ASSERT_TRUE(session->WaitForUnlock(kBoundMs));
    const auto fields = session->GetHostFields();
    const auto records = HotspotShowing(*fields, "Customer records");
    ASSERT_NE(records, nullptr);
    // Three different actions are checked on this screen although the set has two hotspots, so at
    // least one definition gives different actions for different matches.
    EXPECT_EQ(records->ActionText(), "1{ENTER}");
    EXPECT_EQ(records->ViewAs(), static_cast<std::uint8_t>(TOrvHotspotViewAs::hsLink));
    EXPECT_EQ(records->Row(), 5);
    const auto signOff = HotspotShowing(*fields, "Sign off");
    ASSERT_NE(signOff, nullptr);
    EXPECT_EQ(signOff->ActionText(), "2{ENTER}");
    const auto exitKey = HotspotShowing(*fields, "F3=Sign off");
    ASSERT_NE(exitKey, nullptr);
    EXPECT_EQ(exitKey->ActionText(), "{PF3}");
    // The option's number stays a field of its own before the hotspot.
    const FieldPtr head = fields->Items(fields->IndexOf(records.get()) - 1);
    EXPECT_EQ(head->GetData(), "1. ");

    // Press hands the handler a false flag, so without this line nothing would be sent and the
    // wait below would run out.
    set.OnHotspotPressed = [](TOrvHotSpotField&, bool& executeDefault) { executeDefault = true; };
    SessionKeys keys(*session);
    // The press passes "1{ENTER}" through the key adapter to the session, which opens the first
    // option.
    set.Press(&keys, *records);
    ASSERT_TRUE(session->WaitFor("Customer Records", kBoundMs, false, 0));
    ASSERT_TRUE(session->WaitForUnlock(kBoundMs));
    EXPECT_NE(session->GetScreenRow(9).find("10001"), std::string::npos);
    session->Disconnect();
    EXPECT_TRUE(session->WaitForDisconnect(kBoundMs));
}

}  // namespace
}  // namespace orv
