// Every way the emulator sends an attention key meets one door in the core: a pressed key
// (as the widget hands it on), auto-enter and a key string each reach the session once, with
// the field typed into written back first, and each leaves the mark that tells the widget
// not to write the fields again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emulator/EmulatorCore.h"
#include "tests/emulator/EmulatorFixture.h"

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

}  // namespace
}  // namespace orv
