#include "appmodel/HsComVirt.h"
#include "appmodel/NodeRegistry.h"
#include "appmodel/OrvVirtual.h"
#include "appmodel/OvAdmin.h"

#include "emulator/EmulatorCore.h"
#include "engine/base/OrvConsts.h"
#include "engine/base/OrvExceptions.h"
#include "engine/session/OrvSync.h"
#include "platform/Dispatcher.h"
#include "tests/emulator/EmulatorFixture.h"
#include "tests/emulator/PublishedHooks.h"
#include "tests/support/ModelFileWriter.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

namespace orv::virtualtest {

using Clock = std::chrono::steady_clock;

struct ScreenSeen {
    std::string desc;
    Clock::time_point at;
};

// Serves the main thread's queued calls until done() holds; false at the time-out.
bool ServeUntil(const std::function<bool()>& done, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (Clock::now() > end) return false;
        Dispatcher::ProcessPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

THostScreen* AddScreen(THostNode& parent, const std::string& desc, std::vector<std::tuple<int, int, int, bool, std::string>> fields,
                       int cursor = 1) {
    auto* screen = new THostScreen(&parent);
    screen->SetParentComponent(&parent);
    screen->SetDesc(desc);
    screen->SetCursorPos(cursor);
    for (const auto& [row, col, len, input, data] : fields) {
        auto* field = new THostScreenField(screen);
        field->SetParentComponent(screen);
        field->SetRow(row);
        field->SetCol(col);
        field->SetLen(len);
        field->SetAttr(input ? TORVFieldAttribute{TORVAttrTypes::attUnProtected} : TORVFieldAttribute{TORVAttrTypes::attProtected});
        field->SetData(data);
        field->SetDesc("R" + std::to_string(row) + "C" + std::to_string(col));
    }
    return screen;
}

THostScreenLink* AddLink(THostNode& from, THostNode& to, TAidKey aid, int asyncTime = 0) {
    auto* link = new THostScreenLink(&from);
    link->SetParentComponent(&from);
    link->SetDesc(from.Desc() + " to " + to.Desc());
    link->SetTargetScreen(&to);
    link->SetAidKey(aid);
    link->SetAsyncTime(asyncTime);
    return link;
}

THostNode* FieldOf(THostScreen& screen, const std::string& desc) {
    for (THostNode* child : screen.Children())
        if (dynamic_cast<THostScreenField*>(child) && child->Desc() == desc) return child;
    return nullptr;
}

class OrvVirtualTest : public ::testing::Test {
protected:
    void SetUp() override { Dispatcher::ClaimMainThread(); }

    // Writes the model the build function makes and returns its path.
    std::string WriteModel(const std::function<void(THostApp&)>& build) {
        TOVAdmin source;
        build(*source.Model());
        const std::string path = m_folder.Path("model" + std::to_string(++m_models) + ".hsv");
        modelfile::WriteModelFile(path, *source.Model());
        return path;
    }

    // A connected session on the model, recording the screens it shows.
    void Play(TOrvVirtual& session, const std::string& path) {
        session.OnScreenChange = [this](TOrvComApi& sender) {
            auto* screen = static_cast<TOrvVirtual&>(sender).Player().CurrentScreen();
            m_seen.push_back({screen ? screen->Desc() : std::string(), Clock::now()});
        };
        session.SetFileName(path);
        session.Connect();
        ASSERT_TRUE(session.WaitForConnect(5000)) << session.LastErrMsg();
        ASSERT_TRUE(ServeUntil([&] { return !m_seen.empty(); }, 5000));
    }

    std::string Shown(TOrvVirtual& session) const {
        auto* screen = session.Player().CurrentScreen();
        return screen ? screen->Desc() : std::string();
    }

    NodeRegistryScope m_registry;
    TestFolder m_folder{"orvvirtual"};
    int m_models = 0;
    std::vector<ScreenSeen> m_seen;
};

// Sign-on, menu and customer pages of the demo model, as a user goes through them.
TEST_F(OrvVirtualTest, PlaysTheDemoModelThroughSignOnMenuAndPaging) {
    TOrvVirtual session;
    int connects = 0;
    session.OnConnect = [&](TOrvComApi&) { ++connects; };
    Play(session, ORV_SOURCE_DIR "/resources/demo/models/demo.hsv");
    // The player reports the connection before the model loads and again once it has.
    EXPECT_EQ(connects, 2);
    EXPECT_EQ(Shown(session), "Sign On");
    EXPECT_EQ(session.GetSessionType(), "VIRTUAL");
    session.SendKeys("joe@Tdemo@E");
    EXPECT_EQ(Shown(session), "Main Menu");
    session.SendKeys("1@E");
    EXPECT_EQ(Shown(session), "Customer Records");
    EXPECT_TRUE(session.SendAid("PF8"));
    EXPECT_EQ(Shown(session), "Customer Records 2");
    EXPECT_TRUE(session.SendAid("PF3"));
    EXPECT_EQ(Shown(session), "Main Menu");
    EXPECT_EQ(m_seen.size(), 5u);
}

// A paging loop over the demo model's customer list ends: PF8 pages on while the screen says
// "More...", and the last page says "Bottom" as the demo host's does; PF8 there shows it again.
TEST_F(OrvVirtualTest, PagingTheDemoModelsCustomerListEndsOnItsLastPage) {
    TOrvVirtual session;
    Play(session, ORV_SOURCE_DIR "/resources/demo/models/demo.hsv");
    session.SendKeys("joe@Tdemo@E");
    session.SendKeys("1@E");
    const auto shows = [&session](std::string_view text) {
        for (int row = 1; row <= 24; ++row)
            if (session.GetRowText(row, false, false).find(text) != std::string::npos) return true;
        return false;
    };
    std::vector<std::string> pages = {Shown(session)};
    while (shows("More...") && pages.size() < 10) {
        ASSERT_TRUE(session.SendAid("PF8"));
        pages.push_back(Shown(session));
    }
    EXPECT_EQ(pages, (std::vector<std::string>{"Customer Records", "Customer Records 2", "Customer Records 3"}));
    EXPECT_TRUE(shows("Bottom"));
    EXPECT_TRUE(shows("10025  Young, Sam"));
    ASSERT_TRUE(session.SendAid("PF8"));
    EXPECT_EQ(Shown(session), "Customer Records 3");
    ASSERT_TRUE(session.SendAid("PF7"));
    EXPECT_EQ(Shown(session), "Customer Records 2");
}

TEST_F(OrvVirtualTest, ATimedActionFiresAfterHalfItsTime) {
    const std::string path = WriteModel([](THostApp& app) {
        THostScreen* first = AddScreen(app, "First", {{1, 2, 10, false, "first"}});
        THostScreen* wait = AddScreen(app, "Wait", {{1, 2, 10, false, "wait"}});
        THostScreen* done = AddScreen(app, "Done", {{1, 2, 10, false, "done"}});
        app.SetInitialScreen(first);
        AddLink(*first, *wait, TAidKey::ENTER);
        AddLink(*wait, *done, TAidKey::NONE, 1000);
    });
    TOrvVirtual session;
    Play(session, path);
    ASSERT_TRUE(session.SendAid("ENTER"));
    const auto shown = Clock::now();
    ASSERT_EQ(Shown(session), "Wait");
    ASSERT_TRUE(ServeUntil([&] { return Shown(session) == "Done"; }, 3000));
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(m_seen.back().at - shown).count();
    EXPECT_GE(elapsed, 400);
    EXPECT_LE(elapsed, 800);
    EXPECT_EQ(session.GetRowText(1, false, false).substr(1, 4), "done");
}

TEST_F(OrvVirtualTest, TheLaterActionWinsAndAGroupsActionServesOnlyWhenTheScreenHasNone) {
    const std::string path = WriteModel([](THostApp& app) {
        auto* group = new THostGroup(&app);
        group->SetParentComponent(&app);
        group->SetDesc("Group");
        THostScreen* start = AddScreen(*group, "Start", {{1, 2, 5, false, "start"}});
        THostScreen* early = AddScreen(*group, "Early", {});
        THostScreen* late = AddScreen(*group, "Late", {});
        THostScreen* help = AddScreen(*group, "Help", {});
        app.SetInitialScreen(start);
        AddLink(*start, *early, TAidKey::ENTER);
        AddLink(*start, *late, TAidKey::ENTER);
        AddLink(*late, *help, TAidKey::PF02);
        AddLink(*group, *start, TAidKey::PF02);
        AddLink(*group, *early, TAidKey::PF01);
    });
    TOrvVirtual session;
    Play(session, path);
    ASSERT_TRUE(session.SendAid("ENTER"));
    EXPECT_EQ(Shown(session), "Late");
    ASSERT_TRUE(session.SendAid("PF2"));
    EXPECT_EQ(Shown(session), "Help");
    ASSERT_TRUE(session.SendAid("PF2"));
    EXPECT_EQ(Shown(session), "Start");
    ASSERT_TRUE(session.SendAid("PF1"));
    EXPECT_EQ(Shown(session), "Early");
    // No action: the same screen again, as a new screen.
    const auto before = m_seen.size();
    ASSERT_TRUE(session.SendAid("RESET"));
    EXPECT_EQ(Shown(session), "Early");
    EXPECT_EQ(m_seen.size(), before + 1);
}

TEST_F(OrvVirtualTest, AnActionFieldMatchesWithTheCursorInsideItItsEndIncluded) {
    const std::string path = WriteModel([](THostApp& app) {
        THostScreen* start = AddScreen(app, "Start", {{2, 10, 5, true, ""}, {3, 10, 5, true, ""}});
        THostScreen* target = AddScreen(app, "Target", {});
        THostScreen* typed = AddScreen(app, "Typed", {});
        app.SetInitialScreen(start);
        AddLink(*start, *target, TAidKey::PF05)->SetActionField(FieldOf(*start, "R2C10"));
        auto* byData = AddLink(*start, *typed, TAidKey::PF06);
        byData->SetActionField(FieldOf(*start, "R3C10"));
        byData->SetActionFieldData(" yes ");
    });
    struct Case {
        int cursor;
        bool follows;
    };
    // Field R2C10 of length 5 starts at position 90.
    for (const Case& c : {Case{89, false}, Case{90, true}, Case{95, true}, Case{96, false}}) {
        TOrvVirtual session;
        Play(session, path);
        session.GetEditFields()->SetCursorPos(static_cast<std::int16_t>(c.cursor));
        ASSERT_TRUE(session.SendAid("PF5"));
        EXPECT_EQ(Shown(session) == "Target", c.follows) << c.cursor;
        session.Disconnect();
    }
    TOrvVirtual session;
    Play(session, path);
    session.SendKeys("@TNO@6");
    EXPECT_EQ(Shown(session), "Start");
    session.SendKeys("@TYes@6");
    EXPECT_EQ(Shown(session), "Typed");
}

TEST_F(OrvVirtualTest, KeysWriteTheFieldUnderTheCursorAndTheTabWraps) {
    const std::string path = WriteModel([](THostApp& app) {
        app.SetInitialScreen(AddScreen(app, "Form", {{1, 1, 5, false, "Name:"}, {1, 7, 8, true, ""}, {2, 7, 8, true, ""},
                                                     {24, 75, 10, false, "0123456789"}}));
    });
    TOrvVirtual session;
    Play(session, path);
    // The cursor starts on the first input field.
    session.SendKeys("a");
    EXPECT_EQ(session.GetRowText(1, false, false).substr(0, 14), "Name: a       ");
    // Text replaces the field's text.
    session.SendKeys("@T@Tabc@<");
    EXPECT_EQ(session.GetRowText(1, false, false).substr(0, 14), "Name: ab      ");
    session.SendKeys("@Bxy");
    EXPECT_EQ(session.GetRowText(2, false, false).substr(6, 2), "xy");
    EXPECT_EQ(session.GetRowText(24, false, false).substr(74), "012345");
    EXPECT_EQ(session.GetRowText(1, false, true).substr(0, 4), "N a ");
    EXPECT_THROW(session.GetRowText(0, false, false), EParameterError);
    EXPECT_THROW(session.GetRowText(25, false, false), EParameterError);
    session.GetEditFields()->SetCursorPos(1);
    EXPECT_THROW(session.SendKeys("x@E"), EParameterError);
}

TEST_F(OrvVirtualTest, AModelThatDoesNotLoadFailsTheStartAndASecondConnectWorks) {
    TOrvVirtual session;
    std::vector<std::uint8_t> codes;
    session.OnConnect = [&](TOrvComApi&) { codes.push_back(ceSessionConnected); };
    session.OnConnectionFail = [&](TOrvComApi&) { codes.push_back(ceSessionConnectFail); };
    session.SetFileName(m_folder.Path("missing.hsv"));
    session.Connect();
    ASSERT_TRUE(ServeUntil([&] { return codes.size() >= 3 || session.Player().Ended(); }, 5000));
    ServeUntil([&] { return false; }, 50);
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(codes.front(), ceSessionConnected);
    EXPECT_EQ(codes.back(), ceSessionConnectFail);
    EXPECT_FALSE(session.IsConnected());
    EXPECT_NE(session.LastErrMsg().find("Can't load template file"), std::string::npos) << session.LastErrMsg();
    EXPECT_FALSE(session.SendAid("ENTER"));

    Play(session, ORV_SOURCE_DIR "/resources/demo/models/demo.hsv");
    EXPECT_EQ(Shown(session), "Sign On");
}

TEST_F(OrvVirtualTest, ConnectionStringsProfilesAndDisconnect) {
    TOrvVirtual session;
    session.SetConnectionString("X=1;FILENAME=/a/b.hsv;Y=2");
    EXPECT_EQ(session.FileName(), "/a/b.hsv");
    EXPECT_EQ(session.GetHost(), "/a/b.hsv");
    session.SetConnectionString("plain.hsv");
    EXPECT_EQ(session.FileName(), "plain.hsv");
    // Not connected: nothing happens, nothing is reported.
    bool reported = false;
    session.OnDisconnect = [&](TOrvComApi&) { reported = true; };
    session.Disconnect();
    EXPECT_FALSE(reported);

    // A bare name comes from the program's folder: there is no such model there.
    session.Connect();
    ASSERT_TRUE(ServeUntil([&] { return session.Player().Ended(); }, 5000));
    EXPECT_NE(session.LastErrMsg().find("plain.hsv"), std::string::npos);
    EXPECT_NE(session.LastErrMsg().find('/'), std::string::npos);
}

TEST_F(OrvVirtualTest, MnemonicTables) {
    const std::pair<const char*, const char*> sessionCases[] = {
        {"ENTER", "@E"},   {"enter", "@E"},    {"PF1", "@1"},      {"pf09", "@9"},     {"PF10", "@a"},
        {"PF24", "@o"},    {"PF25", "PF25"},   {"PA3", "@z"},      {"PA4", "PA4"},     {"PAGE--UP", "@u"},
        {"PAGE-UP", "@u"},  {"PgDn", "@v"},    {"PG--LEFT", "@A@L"}, {"PG-X", "PGX"},   {"PGDN", "@v"},     {"AUTOENTER", "@A@R"},
        {"RESET", "RESET"}, {"Help", "@H"},    {"PF", "PF"}};
    for (const auto& [name, mnemonic] : sessionCases) EXPECT_EQ(SessionMnemonic(name), mnemonic) << name;
    EXPECT_EQ(AidKeyName(0), "PF01");
    EXPECT_EQ(AidKeyName(static_cast<int>(TAidKey::NONE)), "NONE");
    EXPECT_EQ(PlayerMnemonic("PF08"), "@8");
    EXPECT_EQ(PlayerMnemonic("PAGE-DOWN"), "@v");
    EXPECT_EQ(PlayerMnemonic("NONE"), "NONE");
}

// A sign-on form: ENTER signs on when the password field holds "demo", otherwise it refuses.
void BuildSignOn(THostApp& app) {
    THostScreen* signOn =
        AddScreen(app, "Sign On", {{5, 2, 8, false, "User:"}, {5, 20, 8, true, ""}, {6, 20, 8, true, ""}});
    THostScreen* refused = AddScreen(app, "Refused", {});
    THostScreen* menu = AddScreen(app, "Menu", {});
    app.SetInitialScreen(signOn);
    AddLink(*signOn, *refused, TAidKey::ENTER);
    auto* byPassword = AddLink(*signOn, *menu, TAidKey::ENTER);
    byPassword->SetActionField(FieldOf(*signOn, "R6C20"));
    byPassword->SetActionFieldData("demo");
}

// Every door a display session takes keys from reaches the player: the session's key strings
// in both syntaxes, the TOrvSync's with a wait mark, the AidKey number, and the emulator's key
// strings, keys pressed by name and keys a keyboard map numbered. Typing and the tab reach the
// fields before the key is followed.
TEST_F(OrvVirtualTest, EveryDoorOfADisplaySessionPlaysItsKeysInBothSyntaxes) {
    const std::string path = WriteModel(BuildSignOn);
    using Press = std::function<void(TOrvVirtual&, EmulatorCore&)>;
    struct Door {
        const char* name;
        Press press;
        const char* shown;
    };
    const Door doors[] = {
        {"SendKeys in braces", [](TOrvVirtual& s, EmulatorCore&) { s.SendKeys("joe{TAB}demo{ENTER}"); }, "Menu"},
        {"SendKeys with mnemonics", [](TOrvVirtual& s, EmulatorCore&) { s.SendKeys("joe@Tdemo@E"); }, "Menu"},
        {"SendKeys with a wait mark",
         [](TOrvVirtual& s, EmulatorCore&) { s.SendKeys("joe{TAB}demo{WAIT}{ENTER}"); }, "Menu"},
        {"TOrvSync", [](TOrvVirtual& s, EmulatorCore&) { s.Sync().SendKeys("{TAB}demo{ENTER}"); }, "Menu"},
        {"AidKey", [](TOrvVirtual& s, EmulatorCore&) { s.SetAidKey(akEnter); }, "Refused"},
        {"SendAid", [](TOrvVirtual& s, EmulatorCore&) { s.SendAid("ENTER"); }, "Refused"},
        {"emulator in braces", [](TOrvVirtual&, EmulatorCore& c) { c.SendKeys("joe{TAB}demo{ENTER}"); }, "Menu"},
        {"emulator with mnemonics", [](TOrvVirtual&, EmulatorCore& c) { c.SendKeys("joe@Tdemo@E"); }, "Menu"},
        {"emulator, a pressed key", [](TOrvVirtual&, EmulatorCore& c) { c.SendAttentionKey("ENTER"); }, "Refused"},
        {"emulator, a keyboard map's key",
         [](TOrvVirtual&, EmulatorCore& c) { c.SendAttentionKey(akEnter, "Enter"); }, "Refused"},
    };
    for (const Door& door : doors) {
        SCOPED_TRACE(door.name);
        TOrvVirtual session;
        Play(session, path);
        test::BoundCore<test::PublishedHooks> bound(session);
        bound.core.Refresh();
        door.press(session, bound.core);
        EXPECT_EQ(Shown(session), door.shown);
    }
}

TEST_F(OrvVirtualTest, KeysWhileTimedActionsFireAndDestroyingWhileAHandOffWaits) {
    const std::string path = WriteModel([](THostApp& app) {
        THostScreen* a = AddScreen(app, "A", {{1, 2, 5, true, ""}});
        THostScreen* b = AddScreen(app, "B", {{1, 2, 5, true, ""}});
        app.SetInitialScreen(a);
        AddLink(*a, *b, TAidKey::ENTER);
        AddLink(*b, *a, TAidKey::ENTER);
        AddLink(*a, *b, TAidKey::NONE, 100);
        AddLink(*b, *a, TAidKey::NONE, 100);
    });
    {
        TOrvVirtual session;
        Play(session, path);
        for (int i = 0; i < 200; ++i) {
            session.SendKeys("x@E");
            Dispatcher::ProcessPending();
            if (i % 20 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        // Leaving the scope while the player may wait in a hand-off must not hang.
    }
    SUCCEED();
}

}  // namespace orv::virtualtest
