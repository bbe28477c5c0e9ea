// Every way the emulator sends an attention key meets one door in the core: a pressed key
// (as the widget hands it on), auto-enter, a pressed hotspot and a key string each reach the
// session once, with
// the field typed into written back first, and each leaves the mark that tells the widget
// not to write the fields again.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "automation/hotspots/OrvHotspots.h"
#include "emulator/EmulatorCore.h"
#include "engine/base/OrvStrConsts.h"
#include "engine/fields/OrvHotSpotField.h"
#include "tests/emulator/EmulatorFixture.h"
#include "tests/support/WireProbe.h"

namespace orv {
namespace {

using A = TORVAttrTypes;
using test::Input;

// As the published control does: a pressed or asked-for AID goes to the core's door.
struct DoorHooks final : EmulatorHooks {
    EmulatorCore* core = nullptr;
    bool CanSendKeys() override { return core && core->IsConnected(); }
    bool AidKeyPressed(const std::string& aid) override { return core->SendAttentionKey(aid); }
};

class EmulatorAidDoorTest : public test::EmulatorFixture<DoorHooks> {
protected:
    void SetUp() override {
        EmulatorFixture::SetUp();
        m_hooks.core = m_core.get();
    }
    std::string FirstFieldData() const { return m_grid.GetInputFields()->Items(0)->GetData(); }
    bool FirstFieldModified() const { return m_grid.GetInputFields()->Items(0)->GetModified(); }
};

TEST_F(EmulatorAidDoorTest, TypingThenEnterReachesTheSessionOnceWithTheField) {
    Show("TN3270", {{3, 10, 5, "", true}}, Offset(3, 10) + 1);
    Type("ab");
    EXPECT_TRUE(m_hooks.AidKeyPressed("ENTER"));
    EXPECT_EQ(std::vector<std::string>{"ENTER"}, m_session->AidsSent());
    EXPECT_TRUE(m_session->AidKeys().empty());
    EXPECT_EQ("ab", FirstFieldData().substr(0, 2));
    EXPECT_TRUE(FirstFieldModified());
    EXPECT_TRUE(m_core->TakeOwnAid());
    EXPECT_FALSE(m_core->TakeOwnAid());
}

TEST_F(EmulatorAidDoorTest, AutoEnterReachesTheSessionOnceWithTheField) {
    Show("TN3270", {{2, 10, 2, "", true, false, Input({A::attAutoEnter})}, {3, 10, 2, "", true}},
         Offset(2, 10) + 1);
    Type("xy");
    EXPECT_EQ(std::vector<std::string>{"ENTER"}, m_session->AidsSent());
    EXPECT_EQ("xy", FirstFieldData());
    EXPECT_TRUE(m_core->TakeOwnAid());
}

TEST_F(EmulatorAidDoorTest, AKeyStringReachesTheSessionOnceWithTheField) {
    Show("TN3270", {{3, 10, 5, "", true}}, Offset(3, 10) + 1);
    m_core->SendKeys("cd{PF3}");
    EXPECT_EQ(std::vector<int>{7}, m_session->AidKeys());
    EXPECT_TRUE(m_session->AidsSent().empty());
    EXPECT_EQ("cd", FirstFieldData().substr(0, 2));
    EXPECT_TRUE(m_core->TakeOwnAid());
}

// One button hotspot over "F<n>=<word>" texts, whose press sends PF<n>.
constexpr std::string_view kDoorTestFunctionKeys = R"(<HotspotGroup Name="Keys" ViewAs="Button">
  <Hotspot Name="Function keys" Id="{0B6E2C1A-5D3F-4A8B-9E27-7C41D0F3A901}">
    <HostType AllowedIn3270="True" AllowedIn5250="True" AllowedInVt="False" />
    <Item Pattern="F([0-9]{1,2})=[A-Za-z]+" Action="PF$1" ActionVT="" Type="0" LeadingSpace="False" />
  </Hotspot>
</HotspotGroup>)";

TEST_F(EmulatorAidDoorTest, APressedHotspotReachesTheSessionOnceWithTheField) {
    TOrvHotspots hotspots;
    hotspots.SetXml(kDoorTestFunctionKeys);
    int pressed = 0;
    hotspots.OnHotspotPressed = [&pressed](TOrvHotSpotField&, bool& executeDefault) {
        ++pressed;
        executeDefault = true;
    };
    m_core->SetOrvHotSpots(&hotspots);
    Show("TN3270", {{3, 10, 5, "", true}, {24, 2, 7, "F3=Exit", false}}, Offset(3, 10) + 1);
    Type("gh");
    // The hotspot's cells are the text's: a press and release in them press it.
    const auto* button = dynamic_cast<const TOrvHotSpotField*>(m_grid.GetFieldAt(4, 23));
    ASSERT_NE(nullptr, button);
    EXPECT_EQ("{PF3}", button->ActionText());
    ASSERT_TRUE(m_core->MousePress(4, 23));
    m_core->MouseRelease(4, 23);
    EXPECT_EQ(1, pressed);
    EXPECT_EQ(std::vector<int>{akPF3}, m_session->AidKeys());
    EXPECT_TRUE(m_session->AidsSent().empty());
    EXPECT_EQ("gh", FirstFieldData().substr(0, 2));
    EXPECT_TRUE(FirstFieldModified());
    EXPECT_TRUE(m_core->TakeOwnAid());
    m_core->SetOrvHotSpots(nullptr);
}

TEST_F(EmulatorAidDoorTest, AVetoedKeyReachesNothing) {
    Show("TN3270", {{3, 10, 5, "", true}}, Offset(3, 10) + 1);
    std::vector<std::string> asked;
    m_core->OnAidKeyPressed = [&asked](EmulatorCore&, const std::string& aid, bool& proceed) {
        asked.push_back(aid);
        proceed = false;
    };
    EXPECT_FALSE(m_hooks.AidKeyPressed("PF1"));
    EXPECT_EQ(std::vector<std::string>{"PF1"}, asked);
    EXPECT_TRUE(m_session->AidsSent().empty());
}

// A key the session refuses ("PGUP" on 3270): the control logs it and answers false; hooks
// that rethrow see the session's own error, and either way nothing reaches the wire.
struct DoorRethrowHooks final : EmulatorHooks {
    EmulatorCore* core = nullptr;
    bool CanSendKeys() override { return core && core->IsConnected(); }
    void SessionRaised(const std::string&, const std::exception&) override { throw; }
};

// What pressing key puts on the wire of a fresh Session, after prepare readied the session.
template <class Hooks, class Session = TOrv3270E>
std::string DoorRefusedOutcome(const std::string& key = "PGUP", void (*prepare)(TOrvComApi&) = nullptr) {
    test::WireProbe<Session> probe;
    test::BoundCore<Hooks> bound(probe.Get());
    probe.Get().NotifyEvent(ceScreenChanged);
    if (prepare) prepare(probe.Get());
    probe.Get().TakeSent();
    return probe.Run([&bound, &key](auto&) { EXPECT_FALSE(bound.core.SendAttentionKey(key)) << key; });
}

class EmulatorAidDoorRefusalTest : public MainThreadTest {};

TEST_F(EmulatorAidDoorRefusalTest, ARefusedKeyIsAnsweredFalseOrRethrownAndSendsNothing) {
    EXPECT_EQ("aid='' sent=-", DoorRefusedOutcome<DoorHooks>());
    EXPECT_EQ("raised 'Invalid aid key' aid='' sent=-", DoorRefusedOutcome<DoorRethrowHooks>());
}

// The 5250 system request goes through the same door: a session that refuses it (in history
// mode here) is answered false, or rethrown by hooks that rethrow, as ENTER is.
void ShowAnOlderScreen(TOrvComApi& session) {
    session.UpdateFields();
    session.SetHistoryIndex(1);
}

TEST_F(EmulatorAidDoorRefusalTest, ASystemRequestTheSessionRefusesIsAnsweredAsAnyKey) {
    const std::string refusal = GetMessageText(OrvMessage::HistoryModeInput);
    for (const char* key : {"ENTER", "SYSREQ"}) {
        EXPECT_EQ("aid='' sent=-", (DoorRefusedOutcome<DoorHooks, TOrv5250>(key, &ShowAnOlderScreen))) << key;
        EXPECT_EQ("raised '" + refusal + "' aid='' sent=-",
                  (DoorRefusedOutcome<DoorRethrowHooks, TOrv5250>(key, &ShowAnOlderScreen)))
            << key;
    }
}

}  // namespace
}  // namespace orv
