// The workbench terminal offscreen: which session is current at creation and what the
// connection list holds for the stores a user may have, a broken connections file left as it
// was, the connecting box's Cancel, failure and connects reported before the box opens, and
// the connection editor chosen by the menu item's caption.
#include <gtest/gtest.h>

#include <QEvent>
#include <QPushButton>
#include <QTimer>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "automation/xml/OrvXmlVirtual.h"
#include "automation/xml/XmlVirtualEditor.h"
#include "appmodel/NodeRegistry.h"
#include "appmodel/OrvVirtual.h"
#include "engine/profiles/OrvProfiles.h"
#include "engine/session/SessionEditor.h"
#include "engine/tn3270/Orv3270E.h"
#include "engine/tn5250/Orv5250.h"
#include "tests/support/FakeHost.h"
#include "tests/support/LoopbackListener.h"
#include "tests/workbench/shell/qt/KilnexTestSupport.h"
#include "workbench/shell/qt/FrmConnectingDlg.h"
#include "workbench/shell/qt/W6StatusBar.h"
#include "workbench/shell/qt/W6Terminal.h"

namespace orv {
namespace w6termtest {

using test::StoredConnection;
constexpr int kState = 0, kError = 6;

std::vector<std::string> Names(const TW6Terminal& terminal) {
    std::vector<std::string> names;
    for (const auto& [name, session] : terminal.ConnectionList()) names.push_back(name);
    return names;
}

// Counts the times a widget is shown.
class ShowCounter final : public QObject {
public:
    explicit ShowCounter(QWidget& widget) { widget.installEventFilter(this); }
    int shows = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) ++shows;
        return QObject::eventFilter(watched, event);
    }
};

class W6TerminalTest : public testing::Test {
protected:
    test::WakerScope dispatcher;
    TestFolder folder{"kilnex-terminal"};
};

TEST_F(W6TerminalTest, CreationPicksTheSessionOfTheLastUsedConnection) {
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> store;
        const char* kind;
        std::vector<std::string> listed;
    };
    const Case cases[] = {
        {"no file", [](const auto&) {}, "5250", {}},
        {"an empty file", [](const auto& dir) { std::ofstream(dir / "Connections.xml"); }, "5250", {}},
        {"a broken file", [](const auto& dir) { std::ofstream(dir / "Connections.xml") << "<ORVANE><Connections"; },
         "5250", {}},
        {"last used 3270",
         [](const auto& dir) { test::WriteConnections(dir, {{"Host B", "5250"}, {"Host A", "3270"}}, "Host A"); },
         "3270", {"Host A", "Host B"}},
        {"last used 5250",
         [](const auto& dir) { test::WriteConnections(dir, {{"Host B", "5250"}, {"Host A", "3270"}}, "Host B"); },
         "5250", {"Host A", "Host B"}},
        {"a last used name in another case",
         [](const auto& dir) { test::WriteConnections(dir, {{"Host A", "3270"}}, "host a"); }, "5250", {"Host A"}},
        {"every kind once, sorted",
         [](const auto& dir) {
             test::WriteConnections(dir, {{"Zeta", "3270"}, {"Alpha", "5250"}, {"Mid", "XMLVirtual"}});
         },
         "5250", {"Alpha", "Mid", "Zeta"}},
    };
    for (const Case& c : cases) {
        const std::filesystem::path dir = folder.Path() / c.name;
        std::filesystem::create_directories(dir);
        c.store(dir);
        TW6Terminal terminal(nullptr, dir.string());
        EXPECT_EQ(terminal.GetSessionKindText(), c.kind) << c.name;
        EXPECT_EQ(Names(terminal), c.listed) << c.name;
        EXPECT_EQ(terminal.StatusBar().PanelText(kState), "OFF LINE") << c.name;
        EXPECT_EQ(terminal.StatusBar().OrvCom(), terminal.Session()) << c.name;
    }
}

TEST_F(W6TerminalTest, EachEntryIsServedByTheSessionOfItsType) {
    test::WriteConnections(folder.Path(), {{"A", "3270"}, {"B", "5250"}, {"C", "XMLVirtual"}, {"D", "VIRTUAL"}});
    TW6Terminal terminal(nullptr, folder.Path().string());
    ASSERT_EQ(terminal.ConnectionList().size(), 4u);
    EXPECT_EQ(terminal.ConnectionList()[0].second, &terminal.Session3270());
    EXPECT_EQ(terminal.ConnectionList()[1].second, &terminal.Session5250());
    EXPECT_EQ(terminal.ConnectionList()[2].second, &terminal.XmlVirtualSession());
    EXPECT_EQ(terminal.ConnectionList()[3].second, &terminal.VirtualSession());
    terminal.SetSessionKind(0);
    EXPECT_EQ(terminal.GetSessionKindText(), "3270");
    terminal.SetSessionKind(2);
    EXPECT_EQ(terminal.GetSessionKindText(), "VIRTUAL");
    terminal.SetSessionKind(4);
    EXPECT_EQ(terminal.GetSessionKindText(), "XmlVirtual");
    terminal.SetSessionKind(7);
    EXPECT_EQ(terminal.GetSessionKindText(), "5250");
}

TEST_F(W6TerminalTest, ABrokenConnectionsFileIsNeverWritten) {
    FakeHost host(FakeHostScript::Demo("3270"));
    ASSERT_TRUE(host.Started()) << host.Report();
    const std::string broken = "<?xml version=\"1.0\"?>\r\n<ORVANE><Connections MRUName=\"x\"><Conn";
    std::ofstream(folder.Path() / "Connections.xml", std::ios::binary) << broken;
    {
        TW6Terminal terminal(nullptr, folder.Path().string());
        EXPECT_TRUE(terminal.ConnectionList().empty());
        // A connect records the last used connection in its store: not in this one.
        terminal.SetSessionKind(0);
        terminal.Session3270().SetHost("127.0.0.1");
        terminal.Session3270().SetPort(host.Port());
        terminal.ConnectCurrent();
        EXPECT_TRUE(terminal.Session()->IsConnected()) << terminal.Session()->LastErrMsg();
        terminal.LoadConnectionList();
        terminal.Disconnect();
        EXPECT_TRUE(test::PumpUntil([&] { return !terminal.Session()->IsConnected(); }));
    }
    EXPECT_EQ(test::FileBytes(folder.Path() / "Connections.xml"), broken);
}

TEST_F(W6TerminalTest, CancelInTheConnectingBoxDisconnectsAndTheBoxStaysClosed) {
    // A TLS session to a host that accepts and never answers: the handshake waits.
    std::uint16_t port = 0;
    const int silent = ListenOnLoopback(1, port);
    ASSERT_GE(silent, 0);
    TW6Terminal terminal(nullptr, folder.Path().string());
    ShowCounter counter(terminal.ConnectingBox());
    int connects = 0;
    terminal.OnConnect = [&](TW6Terminal&) { ++connects; };
    // The disconnect waits for the reader's handshake; the host hangs up soon after the Cancel
    // so that the test does not wait for the handshake's time-out.
    std::thread hangUp;
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        if (!terminal.ConnectingBox().isVisible() || hangUp.joinable()) return;
        hangUp = std::thread([silent] {
            // A Cancel before the session reached the host leaves nobody to hang up on.
            pollfd waiting{silent, POLLIN, 0};
            if (::poll(&waiting, 1, 2000) != 1) return;
            const int peer = ::accept(silent, nullptr, nullptr);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            if (peer >= 0) ::close(peer);
        });
        terminal.ConnectingBox().CancelButton()->click();
    });
    cancel.start(20);
    terminal.SetSessionKind(0);
    terminal.Session3270().SetHost("127.0.0.1");
    terminal.Session3270().SetPort(port);
    terminal.Session3270().SetSSL(true);
    terminal.ConnectCurrent();
    EXPECT_TRUE(test::PumpUntil([&] { return !terminal.Session()->IsConnected(); }));
    test::PumpUntil([] { return false; }, 200);
    EXPECT_EQ(counter.shows, 1);
    EXPECT_FALSE(terminal.ConnectingBox().isVisible());
    EXPECT_FALSE(terminal.Session()->IsConnected());
    EXPECT_EQ(connects, 0);
    if (hangUp.joinable()) hangUp.join();
    ::close(silent);
}

TEST_F(W6TerminalTest, AFailedConnectClosesTheBoxAndShowsTheReason) {
    std::uint16_t port = 0;
    ::close(ListenOnLoopback(1, port));  // nothing listens there now
    test::WriteConnections(folder.Path(), {{"Refused", "5250", port}});
    TW6Terminal terminal(nullptr, folder.Path().string());
    int failures = 0, connects = 0;
    terminal.OnConnectionFail = [&](TW6Terminal&) { ++failures; };
    terminal.OnConnect = [&](TW6Terminal&) { ++connects; };
    QTimer guard;  // a box left open would hang the test: Cancel it, and the counts tell
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (terminal.ConnectingBox().isVisible()) terminal.ConnectingBox().CancelButton()->click();
    });
    guard.start(test::kBoundMs);
    terminal.ConnectByName("Refused");
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(connects, 0);
    EXPECT_FALSE(terminal.ConnectingBox().isVisible());
    const std::string reason = terminal.Session()->LastErrMsg();
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(terminal.StatusBar().PanelText(kError), reason);
    EXPECT_EQ(terminal.StatusBar().PanelText(kState), "OFF LINE");
}

TEST_F(W6TerminalTest, AConnectReportedAtOnceLeavesNoBoxOpen) {
    // Played sessions answer before the box would have anything to wait for.
    struct Case {
        const char* name;
        std::string startFile;
        bool connected;
    };
    const Case cases[] = {
        {"played screens", std::string(ORV_SOURCE_DIR) + "/resources/demo/screens/001.xml", true},
        {"a missing start file", folder.Path("none/001.xml"), false},
    };
    for (const Case& c : cases) {
        TW6Terminal terminal(nullptr, folder.Path().string());
        ShowCounter counter(terminal.ConnectingBox());
        int connects = 0, failures = 0;
        terminal.OnConnect = [&](TW6Terminal&) { ++connects; };
        terminal.OnConnectionFail = [&](TW6Terminal&) { ++failures; };
        QTimer guard;
        QObject::connect(&guard, &QTimer::timeout, [&] {
            if (terminal.ConnectingBox().isVisible()) terminal.ConnectingBox().CancelButton()->click();
        });
        guard.start(test::kBoundMs);
        terminal.SetSessionKind(4);
        terminal.XmlVirtualSession().SetStartFilename(c.startFile);
        terminal.ConnectCurrent();
        EXPECT_FALSE(terminal.ConnectingBox().isVisible()) << c.name;
        EXPECT_EQ(connects, c.connected ? 1 : 0) << c.name;
        EXPECT_EQ(failures, c.connected ? 0 : 1) << c.name;
        terminal.Disconnect();
    }
}

TEST_F(W6TerminalTest, EditConnectionsOpensTheEditorOfTheSessionTheCaptionNames) {
    test::WriteConnections(folder.Path(), {{"A", "3270"}});
    TW6Terminal terminal(nullptr, folder.Path().string());
    const TOrvComApi* edited = nullptr;
    SetSessionEditorForm({[&](TOrvTelnet& session, void*) { edited = &session; }, {}});
    SetVirtualEditorForm([&](TOrvVirtual& session, void*) { edited = &session; });
    SetXmlVirtualEditorForm([&](TOrvXmlVirtual& host, void*) {
        edited = &host;
        // Stored by the editor: the list is read again after it.
        host.SetConnectionName("B");
        terminal.ProfilesC().WriteProfile("Connections", "<Connection Name=\"B\" Type=\"XMLVirtual\"/>");
        terminal.ProfilesC().Save();
    });
    struct Case {
        const char* caption;
        const TOrvComApi* session;
    };
    const Case cases[] = {
        {"3270", &terminal.Session3270()},
        {"5250", &terminal.Session5250()},
        {"Connections 5250", &terminal.Session5250()},
        {"Other", terminal.Session()},
        {"XML", &terminal.XmlVirtualSession()},
        {"Virtual", &terminal.VirtualSession()},
    };
    for (const Case& c : cases) {
        edited = nullptr;
        terminal.EditConnections(c.caption);
        EXPECT_EQ(edited, c.session) << c.caption;
    }
    EXPECT_EQ(Names(terminal), (std::vector<std::string>{"A", "B"}));
    SetSessionEditorForm({});
    SetXmlVirtualEditorForm({});
    SetVirtualEditorForm({});
}

TEST_F(W6TerminalTest, AVirtualConnectionPlaysTheDemoModel) {
    NodeRegistryScope registry;
    TW6Terminal terminal(nullptr, folder.Path().string());
    int connects = 0;
    terminal.OnConnect = [&](TW6Terminal&) { ++connects; };
    QTimer guard;
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (terminal.ConnectingBox().isVisible()) terminal.ConnectingBox().CancelButton()->click();
    });
    guard.start(test::kBoundMs);
    terminal.SetSessionKind(2);
    terminal.VirtualSession().SetFileName(ORV_SOURCE_DIR "/resources/demo/models/demo.hsv");
    terminal.ConnectCurrent();
    EXPECT_EQ(connects, 1);
    EXPECT_TRUE(terminal.VirtualSession().WaitFor("Sign On", 5000, false, 0));
    terminal.Disconnect();
}

}  // namespace w6termtest
}  // namespace orv
