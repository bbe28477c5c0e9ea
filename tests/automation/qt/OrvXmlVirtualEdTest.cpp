// The XML virtual host's connection editor driven through its handlers, with a scripted
// prompter, an XML profile store and the recorded demo screens.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "automation/qt/OrvXmlVirtualEd.h"
#include "automation/xml/OrvXmlVirtual.h"
#include "automation/xml/XmlVirtualEditor.h"
#include "engine/profiles/OrvProfiles.h"
#include "platform/Dispatcher.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/TestFolder.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// Binds the XML virtual host's connection editor to a real host and checks that three places agree
// after each handler: the editor's widgets, the host's connection string and the profile store.
// SetHost fills the form, so the tests put connections and the last used one into the store before
// they call it. FormClose(true) plays OK, while save, rename and delete get their answers from a
// scripted prompter. The later tests connect the host and play recorded screens, which needs the
// dispatcher's queue to be run on this thread while they wait.
const std::string kDemoStart = (fs::path(ORV_SOURCE_DIR) / "resources/demo/screens/001.xml").string();

// Keeps the box's own order and does not sort, so a comparison with the result also checks how the
// editor orders its list.
std::vector<std::string> ComboItems(const QComboBox& box) {
    std::vector<std::string> items;
    for (int i = 0; i < box.count(); ++i) items.push_back(box.itemText(i).toStdString());
    return items;
}

class XmlVirtualEdTest : public testing::Test {
protected:
    void SetUp() override { host = TOrvComApi::Make<TOrvXmlVirtual>(); }
    void TearDown() override {
        // The host goes first because it was handed a bare pointer to the store in UseStore.
        host.reset();
        store.reset();
    }

    // An XML store holding a connection for each name, the address "NAME.xml".
    void UseStore(const std::vector<std::string>& names) {
        store = std::make_unique<TOrvProfiles>();
        store->SetFileName(folder.Path("connections.xml"));
        // Has to come before the loop, since SaveProfile and GetSubKey are called on the host and
        // the names are then looked up in this store.
        host->SetOrvProfiles(store.get());
        for (const std::string& name : names) {
            host->NewConnectionId();
            // For the name "beta" the host holds "beta.xml" when SaveProfile runs, so a loaded
            // address tells which connection it came from.
            host->SetConnectionString(name + ".xml");
            host->SaveProfile(name);
        }
        store->Save();
    }

    std::vector<std::string> Stored() {
        // Reads the store itself and not the editor's list, so a name that was only added to the
        // combo box does not show up here. The sort is by character code, which puts "Alpha"
        // before "beta".
        auto names = store->GetItems(host->GetSubKey(), kXmlVirtualProfileType);
        std::sort(names.begin(), names.end());
        return names;
    }

    // Declared first and so destroyed last: the store's connections.xml lies in this folder.
    TestFolder folder{"xmlvirtual-ed"};
    std::unique_ptr<TOrvProfiles> store;
    std::unique_ptr<TOrvXmlVirtual> host;
};

TEST(XmlVirtualEdAddressTest, TheAddressComesFromEitherFormOfConnectionString) {
    struct Case {
        const char* connection;
        const char* address;
    };
    // The cases fix the rules: the CONNSTRING key is found in either case and its value ends at
    // "&"; text without the key is cut at the first ";", so "logon.xml;Other=1" gives "logon.xml";
    // backslashes stay as they are, and empty text gives an empty address.
    for (const Case& c : {Case{"CONNSTRING=/screens/logon.xml&CONNTYPE=XMLVirtual&CONNPARAM=x", "/screens/logon.xml"},
                          Case{"connstring=C:\\s\\a.xml", "C:\\s\\a.xml"},
                          Case{"logon.xml;Other=1", "logon.xml"},
                          Case{"logon.xml", "logon.xml"},
                          Case{"", ""}}) {
        EXPECT_EQ(c.address, TOrvXmlVirtualEd::AddressOf(c.connection)) << c.connection;
    }
}

TEST_F(XmlVirtualEdTest, BindingShowsTheHostsAddressAndHidesConnectionsWithoutAStore) {
    host->SetConnectionString("logon.xml;Other=1");
    TOrvXmlVirtualEd editor;
    editor.SetHost(host.get());
    EXPECT_EQ(QStringLiteral("logon.xml"), editor.eAddress().text());
    // The form is never shown here, so isVisible would be false for any child. isHidden is true
    // only if the panel itself was hidden.
    EXPECT_TRUE(editor.ConnectionsPanel().isHidden());
}

TEST_F(XmlVirtualEdTest, AnEmptyAddressIsRefusedWithTheFocusOnIt) {
    TOrvXmlVirtualEd editor;
    editor.SetHost(host.get());
    editor.show();
    // Moves the focus away from the address first, so that finding it there later shows that the
    // refusal put it back.
    editor.bOk().setFocus();
    // Three blanks, not an empty text: an address of spaces alone counts as empty too.
    editor.eAddress().setText(QStringLiteral("   "));
    try {
        editor.ConnectionText();
        ADD_FAILURE() << "an empty address was taken";
    } catch (const std::exception& e) {
        EXPECT_STREQ("Invalid input value", e.what());
    }
    // Asks the editor for its focus child, which Qt answers even when the window is not the active
    // one.
    EXPECT_EQ(&editor.eAddress(), editor.focusWidget());
    // OK with it keeps the form open and says why.
    ScriptedPrompter prompter({});
    // Goes through the real button, so the exception that ConnectionText throws has to be caught
    // by the form and turned into a message.
    editor.bOk().click();
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ("XML Virtual Host|Invalid input value", prompter.Messages().back());
    editor.hide();
}

TEST_F(XmlVirtualEdTest, TheListShowsTheSectionsConnectionsWithTheLastUsedLoaded) {
    // Saved out of order on purpose of the check below, which expects the list sorted by name.
    UseStore({"beta", "Alpha", "gamma"});
    // "gamma" is the last entry of the sorted list, so an editor that simply took the first one
    // would load "Alpha" and fail.
    store->SetCurrent(host->GetSubKey(), "gamma", kXmlVirtualProfileType);
    TOrvXmlVirtualEd editor;
    editor.SetHost(host.get());
    EXPECT_FALSE(editor.ConnectionsPanel().isHidden());
    EXPECT_EQ((std::vector<std::string>{"Alpha", "beta", "gamma"}), ComboItems(editor.cbProfiles()));
    EXPECT_EQ("gamma", editor.CurrentProfile());
    EXPECT_EQ(QStringLiteral("gamma.xml"), editor.eAddress().text());
}

TEST_F(XmlVirtualEdTest, SaveAsRefusesAListedNameAndListsANewOne) {
    UseStore({"Alpha"});
    // One answer is used up by each click. "alpha" differs from the stored "Alpha" only in case
    // and must still count as taken.
    ScriptedPrompter prompter({std::string("alpha"), std::string("Beta")});
    TOrvXmlVirtualEd editor;
    editor.SetHost(host.get());
    editor.eAddress().setText(QStringLiteral("beta.xml"));
    editor.bNewClick();
    EXPECT_EQ("Saving connection|The specified connection already exists!", prompter.Messages().back());
    // The refused name left the store as it was; the address typed above is still waiting in the
    // form for the second try.
    EXPECT_EQ((std::vector<std::string>{"Alpha"}), Stored());
    editor.bNewClick();
    EXPECT_EQ("Save connection parameters|Enter connection name:|", prompter.Asked().back());
    EXPECT_EQ((std::vector<std::string>{"Alpha", "Beta"}), ComboItems(editor.cbProfiles()));
    EXPECT_EQ("Beta", editor.CurrentProfile());
    EXPECT_EQ("Beta", editor.cbProfiles().currentText().toStdString());
    EXPECT_EQ((std::vector<std::string>{"Alpha", "Beta"}), Stored());
    // Loads the new connection back from the store, so the next check reads the address saved
    // under "Beta" and not the text in the form.
    host->LoadProfile("Beta", {});
    EXPECT_EQ("beta.xml", host->GetConnectionString());
}

TEST_F(XmlVirtualEdTest, RenameAsksAgainWhileTheNameIsTaken) {
    UseStore({"Alpha", "Beta"});
    store->SetCurrent(host->GetSubKey(), "Alpha", kXmlVirtualProfileType);
    ScriptedPrompter prompter({std::string("beta"), std::string("Delta")});
    TOrvXmlVirtualEd editor;
    editor.SetHost(host.get());
    editor.bRenameClick();
    // Both questions come from a single click. The first offers the current name "Alpha", the
    // second offers the refused text "beta" so that it can be corrected.
    EXPECT_EQ((std::vector<std::string>{"Rename connection|Enter connection name:|Alpha",
                                        "Rename connection|Enter connection name:|beta"}),
              prompter.Asked());
    EXPECT_EQ((std::vector<std::string>{"Renaming connection|The connection name already exists!"}), prompter.Messages());
    // "Alpha" is gone and the count is still two: a rename moves the connection and leaves no copy
    // under the old name.
    EXPECT_EQ((std::vector<std::string>{"Beta", "Delta"}), ComboItems(editor.cbProfiles()));
    EXPECT_EQ("Delta", editor.CurrentProfile());
    EXPECT_EQ((std::vector<std::string>{"Beta", "Delta"}), Stored());
    // The same name in another case changes nothing.
    ScriptedPrompter same({std::string("DELTA")});
    editor.bRenameClick();
    EXPECT_EQ((std::vector<std::string>{"Beta", "Delta"}), Stored());
}

TEST_F(XmlVirtualEdTest, DeleteSelectsTheFirstRemainingConnection) {
    UseStore({"Alpha", "Beta", "Gamma"});
    store->SetCurrent(host->GetSubKey(), "Beta", kXmlVirtualProfileType);
    ScriptedPrompter prompter({});
    // The first click is answered with no and must leave all three connections; the second is
    // answered with yes.
    prompter.SetConfirms({false, true});
    TOrvXmlVirtualEd editor;
    editor.SetHost(host.get());
    editor.bDeleteClick();
    EXPECT_EQ(3u, Stored().size());
    editor.bDeleteClick();
    EXPECT_EQ("Deleting connection|Do you wish to delete the connection?", prompter.Messages().back());
    EXPECT_EQ((std::vector<std::string>{"Alpha", "Gamma"}), Stored());
    EXPECT_EQ((std::vector<std::string>{"Alpha", "Gamma"}), ComboItems(editor.cbProfiles()));
    // "Beta" stood in the middle, and "Gamma" moves up into its place. The selection still goes to
    // the first entry, not to that neighbour.
    EXPECT_EQ("Alpha", editor.CurrentProfile());
    EXPECT_EQ(QStringLiteral("Alpha.xml"), editor.eAddress().text());
}

TEST_F(XmlVirtualEdTest, ClickingAnotherConnectionKeepsTheEditOfTheCurrentOne) {
    UseStore({"Alpha", "Beta"});
    store->SetCurrent(host->GetSubKey(), "Alpha", kXmlVirtualProfileType);
    TOrvXmlVirtualEd editor;
    editor.SetHost(host.get());
    editor.eAddress().setText(QStringLiteral("changed.xml"));
    editor.cbProfiles().setCurrentIndex(1);
    // A user's pick is played in two steps: the index is already on "Beta" when the handler runs,
    // so the handler has to know by itself that the text in the form still belongs to "Alpha".
    editor.cbProfilesClick();
    EXPECT_EQ("Beta", editor.CurrentProfile());
    EXPECT_EQ(QStringLiteral("Beta.xml"), editor.eAddress().text());
    // Shows that the edit was written to "Alpha" before "Beta" replaced it in the form; in the
    // other order "changed.xml" would be lost.
    host->LoadProfile("Alpha", {});
    EXPECT_EQ("changed.xml", host->GetConnectionString());
    // An empty address stops the click with the list back on the current connection.
    editor.eAddress().clear();
    editor.cbProfiles().setCurrentIndex(0);
    // The host has just loaded "Alpha", yet the list must return to "Beta": the editor goes by its
    // own current connection.
    EXPECT_THROW(editor.cbProfilesClick(), std::exception);
    EXPECT_EQ(QStringLiteral("Beta"), editor.cbProfiles().currentText());
}

TEST_F(XmlVirtualEdTest, OkSavesTheProfileThatConnectsToTheRecordedScreens) {
    UseStore({"Alpha"});
    {
        TOrvXmlVirtualEd editor;
        editor.SetHost(host.get());
        editor.eAddress().setText(QString::fromStdString(kDemoStart));
        // No button is clicked; true closes the form as accepted, which stores the address under
        // "Alpha" and makes it the last used connection.
        editor.FormClose(true);
    }
    EXPECT_EQ(kDemoStart, host->GetConnectionString());

    TOrvProfiles reread;
    // A second store reads the same file, so the checks below see what reached the disk and not
    // what the first store holds in memory.
    reread.SetFileName(store->FileName());
    EXPECT_EQ((std::vector<std::string>{"Alpha"}), reread.GetItems("Connections", kXmlVirtualProfileType));
    EXPECT_EQ("Alpha", reread.GetCurrent("Connections"));
    auto played = TOrvComApi::Make<TOrvXmlVirtual>();
    // This host learns its start file only from the reread profile; no connection string is set on
    // it.
    played->SetOrvProfiles(&reread);
    played->LoadProfile("Alpha", {});
    EXPECT_EQ(kDemoStart, played->StartFilename());
    played->Connect();
    QElapsedTimer clock;
    clock.start();
    // The grant reaches this thread through its queue, and asks for the start screen then.
    while (played->CurrentScreen().empty() && clock.elapsed() < 15000) {
        // Without this call the queued grant would never run and the loop would spin until its 15
        // seconds are over. The limit turns a missing screen into a failed check instead of a
        // hang.
        Dispatcher::ProcessPending();
        QThread::msleep(5);
    }
    EXPECT_TRUE(played->IsConnected());
    EXPECT_EQ("001.xml", played->CurrentScreen());
    played->Disconnect();
    played.reset();
}

// A played host as the emulator shows it: until the screen asked for is the one shown.
bool Shows(TOrvXmlVirtual& played, const std::string& screen) {
    QElapsedTimer clock;
    clock.start();
    while (played.CurrentScreen() != screen && clock.elapsed() < 15000) {
        Dispatcher::ProcessPending();
        QThread::msleep(5);
    }
    // The name is compared again because the loop also ends on a timeout. WaitForLoads is asked
    // only when the name matches, with a wait limit of its own.
    return played.CurrentScreen() == screen && played.WaitForLoads(15000);
}

TEST_F(XmlVirtualEdTest, OkWithoutAChangeLeavesThePlayAndOkWithOnePlaysTheNewStartFile) {
    const std::string third = (fs::path(kDemoStart).parent_path() / "003.xml").string();
    host->SetConnectionString(kDemoStart);
    ASSERT_TRUE(host->ConnectAndWait(15000)) << host->LastErrMsg();
    ASSERT_TRUE(Shows(*host, "001.xml"));
    // Pages on by one screen, so the play no longer stands at its start. Only then can the checks
    // below tell an untouched play from a restarted one.
    ASSERT_TRUE(host->SendAid("PF8"));
    ASSERT_TRUE(Shows(*host, "002.xml"));
    {
        TOrvXmlVirtualEd editor;
        editor.SetHost(host.get());
        editor.FormClose(true);
    }
    EXPECT_TRUE(host->IsConnected());
    EXPECT_EQ(kDemoStart, host->GetConnectionString());
    // The index counts from 0: 002.xml is the second screen and has index 1.
    EXPECT_EQ(1, host->CurrentIndex());
    EXPECT_EQ("002.xml", host->CurrentScreen());

    {
        TOrvXmlVirtualEd editor;
        editor.SetHost(host.get());
        editor.eAddress().setText(QString::fromStdString(third));
        editor.FormClose(true);
    }
    EXPECT_EQ(third, host->GetConnectionString());
    // As the program does after Ok with a change: the host plays again from its new start.
    host->Disconnect();
    ASSERT_TRUE(host->ConnectAndWait(15000)) << "[" << host->LastErrMsg() << "]";
    ASSERT_TRUE(Shows(*host, "003.xml"));
    // Index 2 although the play began here: the index is the place among the recorded screens, not
    // the number of pages since the start.
    EXPECT_EQ(2, host->CurrentIndex());
    ASSERT_TRUE(host->SendAid("PF8"));
    EXPECT_TRUE(Shows(*host, "001.xml")) << "paging wraps from the last screen to the first";
    EXPECT_TRUE(host->IsConnected());
    host->Disconnect();
}

TEST_F(XmlVirtualEdTest, ShowEditorEmbedsTheInstalledEditorInAParent) {
    InstallXmlVirtualEditor();
    host->SetConnectionString(kDemoStart);
    // The editor becomes a child of this page and is destroyed with it at the end of the test,
    // while the fixture's host still exists.
    QWidget page;
    host->ShowEditor(&page);
    auto* editor = page.findChild<TOrvXmlVirtualEd*>();
    ASSERT_NE(nullptr, editor);
    EXPECT_FALSE(editor->isWindow());
    EXPECT_TRUE(editor->windowTitle().isEmpty());
    // The page is not shown, so isVisible would be false whatever the editor did. isVisibleTo asks
    // whether the button would show if the editor did.
    EXPECT_FALSE(editor->bOk().isVisibleTo(editor));
    EXPECT_EQ(host.get(), editor->Host());
    EXPECT_EQ(QString::fromStdString(kDemoStart), editor->eAddress().text());
    editor->eAddress().setText(QStringLiteral("other.xml"));
    // With its OK button hidden, the embedded editor is closed from outside, and this call alone
    // takes the address over to the host.
    editor->FormClose(true);
    EXPECT_EQ("other.xml", host->GetConnectionString());
    // The installed editor form is shared by the whole process; clearing it keeps it from reaching
    // other tests.
    SetXmlVirtualEditorForm({});
}

TEST_F(XmlVirtualEdTest, APictureIsKeptForAPersonToLookAt) {
    UseStore({"Alpha", "Demo"});
    TOrvXmlVirtualEd editor;
    editor.SetHost(host.get());
    editor.show();
    // Lets Qt handle the show and layout events before the picture is taken.
    QApplication::processEvents();
    const QImage picture = editor.grab().toImage();
    // The name is fixed, so each run replaces the picture of the run before it.
    EXPECT_TRUE(picture.save(QStringLiteral(QT_TESTCASE_BUILDDIR "/xmlvirtual-editor.png"), "PNG"));
    EXPECT_GT(picture.width(), 200);
    editor.hide();
}

}  // namespace
}  // namespace orv
