// The emulator against live sessions: a 3270 and a 5250 session sign on to the demo host
// with the emulator bound, and characters given to KeyChar land in the sign-on fields; then the
// emulator's AID keys and key strings walk to a customer's record.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "emulator/EmulatorCore.h"
#include "engine/base/OrvConsts.h"
#include "engine/tn3270/Orv3270E.h"
#include "engine/tn5250/Orv5250.h"
#include "platform/Dispatcher.h"
#include "tests/emulator/PublishedHooks.h"
#include "tests/platform/MainThreadTest.h"
#include "tests/support/FakeHost.h"
#include "tests/support/WaitBounds.h"

namespace orv {
namespace {

using test::kBoundMs;

class EmulatorCoreDemoHostTest : public MainThreadTest {
protected:
    std::string FieldCells(const TOrvField& field) const {
        std::string text;
        for (int i = 0; i < field.Len(); ++i) {
            const auto ch = m_grid.GetCharAt(field.Col() - 1 + i, field.Row() - 1);
            text += ch == ScreenGrid::kEmptyCell ? ' ' : static_cast<char>(ch);
        }
        return text.substr(0, text.find_last_not_of(' ') + 1);
    }

    // As the row reads on the screen: nulls are blank cells.
    std::string SeenCells(const TOrvField& field) const {
        std::string text = m_grid.GetPlainRowText(field.Row())
                               .substr(static_cast<std::size_t>(field.Col() - 1), static_cast<std::size_t>(field.Len()));
        std::replace(text.begin(), text.end(), '\0', ' ');
        return text;
    }

    template <class Session>
    void SignOn(const char* kind, const std::string& user, const std::string& userSeen, int rows) {
        FakeHost host(FakeHostScript::Demo(kind));
        ASSERT_TRUE(host.Started()) << host.Report();
        auto session = TOrvComApi::Make<Session>();
        session->SetHost("127.0.0.1");
        session->SetPort(host.Port());
        EmulatorCore core(m_grid, m_props);
        core.SetOrvCom(session.get());
        ASSERT_TRUE(session->ConnectAndWait(kBoundMs)) << session->LastErrMsg();
        // The grid takes the screen from posted calls: under load they can trail the session.
        AwaitShown(*session, "Sign On", kind);
        EXPECT_EQ(rows, m_grid.Rows()) << kind;

        const auto inputs = session->GetEditFields()->Snapshot();
        ASSERT_GE(inputs.size(), 2u) << kind;
        const TOrvField& userField = *inputs[0];
        const TOrvField& password = *inputs[1];
        core.SetCursorPos((userField.Row() - 1) * session->GetCols() + userField.Col() - 1);
        for (char c : user) EXPECT_TRUE(core.KeyChar(static_cast<std::uint8_t>(c))) << kind;
        EXPECT_FALSE(core.IsInputInhibited()) << kind;
        EXPECT_EQ(userSeen, FieldCells(userField)) << kind;

        core.SetCursorPos((password.Row() - 1) * session->GetCols() + password.Col() - 1);
        for (char c : std::string("demo")) core.KeyChar(static_cast<std::uint8_t>(c));
        EXPECT_FALSE(FieldCells(password).empty()) << kind << ": typed into the view";
        EXPECT_EQ(std::string(static_cast<std::size_t>(password.Len()), ' '), SeenCells(password))
            << kind << ": the password field shows nothing";

        core.SetOrvCom(nullptr);
        session->Disconnect();
        EXPECT_TRUE(session->WaitForDisconnect(kBoundMs));
    }

    // Until the session shows the text, its keyboard is free and the grid holds its screen.
    void AwaitShown(TOrvComApi& session, const char* text, const char* kind) {
        ASSERT_TRUE(session.WaitFor(text, kBoundMs, false, 0)) << kind << ": " << text;
        ASSERT_TRUE(session.WaitForUnlock(kBoundMs)) << kind;
        for (int i = 0; i < kBoundMs / 10 && m_grid.GetFields() != session.GetHostFields(); ++i) {
            Dispatcher::ProcessPending();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_EQ(m_grid.GetFields(), session.GetHostFields()) << kind;
    }

    template <class Session>
    void WalkToARecord(const char* kind) {
        FakeHost host(FakeHostScript::Demo(kind));
        ASSERT_TRUE(host.Started()) << host.Report();
        auto session = TOrvComApi::Make<Session>();
        session->SetHost("127.0.0.1");
        session->SetPort(host.Port());
        test::PublishedHooks hooks;
        EmulatorCore core(m_grid, m_props, &hooks);
        hooks.core = &core;
        core.SetOrvCom(session.get());
        ASSERT_TRUE(session->ConnectAndWait(kBoundMs)) << session->LastErrMsg();
        AwaitShown(*session, "Sign On", kind);

        auto inputs = session->GetEditFields()->Snapshot();
        ASSERT_GE(inputs.size(), 2u) << kind;
        const int cols = session->GetCols();
        core.SetCursorPos((inputs[0]->Row() - 1) * cols + inputs[0]->Col() - 1);
        for (char c : std::string("alice")) core.KeyChar(static_cast<std::uint8_t>(c));
        core.SetCursorPos((inputs[1]->Row() - 1) * cols + inputs[1]->Col() - 1);
        for (char c : std::string("demo")) core.KeyChar(static_cast<std::uint8_t>(c));
        core.SendAidNumber(akEnter);
        AwaitShown(*session, "Main Menu", kind);

        core.SendKeys("1{ENTER}");
        AwaitShown(*session, "Customer Records", kind);

        // The option field beside the first customer follows the position-to field.
        inputs = session->GetEditFields()->Snapshot();
        ASSERT_GE(inputs.size(), 2u) << kind;
        core.SetCursorPos((inputs[1]->Row() - 1) * cols + inputs[1]->Col() - 1);
        EXPECT_TRUE(core.KeyChar('5')) << kind;
        EXPECT_TRUE(hooks.AidKeyPressed("ENTER")) << kind;
        EXPECT_TRUE(session->WaitFor("Customer 10001: Abbott, Grace", kBoundMs, false, 0)) << kind;

        core.SetOrvCom(nullptr);
        session->Disconnect();
        EXPECT_TRUE(session->WaitForDisconnect(kBoundMs));
    }

    TScreenProps m_props;
    ScreenGrid m_grid{m_props};
};

TEST_F(EmulatorCoreDemoHostTest, A3270SessionWalksFromSignOnToACustomersRecord) {
    WalkToARecord<TOrv3270E>("3270");
}

TEST_F(EmulatorCoreDemoHostTest, A5250SessionWalksFromSignOnToACustomersRecord) {
    WalkToARecord<TOrv5250>("5250");
}

TEST_F(EmulatorCoreDemoHostTest, A3270SignOnTakesTypedCharacters) {
    SignOn<TOrv3270E>("3270", "qpgmr", "qpgmr", 24);
}

TEST_F(EmulatorCoreDemoHostTest, A5250SignOnTakesTypedCharactersInItsMonoCaseFields) {
    SignOn<TOrv5250>("5250", "qpgmr", "QPGMR", 25);
}

}  // namespace
}  // namespace orv
