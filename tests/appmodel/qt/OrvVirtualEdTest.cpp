// The virtual session's connection editor driven through its handlers, with a scripted
// prompter, a real profile store (XML, and a compound file for the stream form) and the demo
// model.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/OrvExceptions.h"
#include "engine/profiles/OrvProfiles.h"
#include "platform/Dispatcher.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/TestFolder.h"
#include "appmodel/HsComVirt.h"
#include "appmodel/NodeRegistry.h"
#include "appmodel/OrvVirtual.h"
#include "appmodel/qt/OrvVirtualEd.h"

namespace orv {
namespace {

const std::string kDemoModel = ORV_SOURCE_DIR "/resources/demo/models/demo.hsv";

std::vector<std::string> ComboItems(const QComboBox& box) {
    std::vector<std::string> items;
    for (int i = 0; i < box.count(); ++i) items.push_back(box.itemText(i).toStdString());
    return items;
}

class VirtualEdTest : public testing::Test {
protected:
    void SetUp() override {
        Dispatcher::ClaimMainThread();
        session = TOrvComApi::Make<TOrvVirtual>();
    }
    void TearDown() override {
        session.reset();
        store.reset();
    }

    // A store holding a connection for each name, the model "NAME.hsv".
    void UseStore(const std::vector<std::string>& names, bool xml = true) {
        store = std::make_unique<TOrvProfiles>();
        if (!xml) store->SetStreamingType(TStreamingType::stOLEDOC);
        store->SetFileName(folder.Path(xml ? "connections.xml" : "connections.cfs"));
        session->SetOrvProfiles(store.get());
        for (const std::string& name : names) {
            session->NewConnectionId();
            session->SetConnectionString(name + ".hsv");
            session->SaveProfile(name);
        }
        store->Save();
    }

    std::vector<std::string> Stored() {
        auto names = store->GetItems(session->GetSubKey(), kVirtualSessionType);
        std::sort(names.begin(), names.end());
        return names;
    }

    TestFolder folder{"virtual-ed"};
    std::unique_ptr<TOrvProfiles> store;
    std::unique_ptr<TOrvVirtual> session;
};

TEST_F(VirtualEdTest, TheFileNameComesFromEachFormOfConnectionString) {
    struct Case {
        const char* connection;
        const char* shown;
        const char* httpPrefix;
    };
    const Case cases[] = {
        {"CONNSTRING=/models/demo.hsv&CONNTYPE=VIRTUAL", "/models/demo.hsv", ""},
        {"connstring=C:\\m\\a.hsv", "C:\\m\\a.hsv", ""},
        {"http://server/app?CONNSTRING=/m/a.hsv&X=1", "/m/a.hsv", "http://server/app"},
        {"HTTPS://s/x?b.hsv;Y=2", "b.hsv", "HTTPS://s/x"},
        {"http://server/a.hsv", "http://server/a.hsv", ""},
        // A plain connection string shows with its key.
        {"FILENAME=/m/a.hsv;X=1", "FILENAME=/m/a.hsv", ""},
        {"plain.hsv", "plain.hsv", ""},
    };
    for (const Case& c : cases) {
        session->SetConnectionString(c.connection);
        TOrvVirtualEd editor;
        editor.SetSession(session.get());
        EXPECT_EQ(c.shown, editor.eAddress().text().toStdString()) << c.connection;
        EXPECT_EQ(c.httpPrefix, editor.HttpPrefix()) << c.connection;
        // Without a store there is nothing to list; the HTTP controls never show.
        EXPECT_TRUE(editor.ConnectionsPanel().isHidden());
        EXPECT_TRUE(editor.chkHTTP().isHidden());
        EXPECT_TRUE(editor.bHttpParams().isHidden());
    }
}

TEST_F(VirtualEdTest, ABlankNameIsRefusedWithTheFocusOnIt) {
    TOrvVirtualEd editor;
    editor.SetSession(session.get());
    editor.show();
    editor.bOk().setFocus();
    editor.eAddress().setText(QStringLiteral("  "));
    try {
        editor.ConnectionText();
        ADD_FAILURE() << "a blank name was taken";
    } catch (const std::exception& e) {
        EXPECT_STREQ("Invalid input value", e.what());
    }
    EXPECT_EQ(&editor.eAddress(), editor.focusWidget());
    // OK keeps the form open, says why and leaves the session alone.
    session->SetConnectionString("kept.hsv");
    ScriptedPrompter prompter({});
    editor.bOk().click();
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ("Virtual Session|Invalid input value", prompter.Messages().back());
    EXPECT_EQ("kept.hsv", session->GetConnectionString());
    editor.hide();
}

TEST_F(VirtualEdTest, TheListHoldsTheSectionsVirtualConnectionsWithTheLastUsedLoaded) {
    UseStore({"beta", "Alpha", "gamma"});
    // A connection of another type is not listed.
    store->WriteProfile("Connections", "<Connection Name=\"Host\" Type=\"3270\"><Host Address=\"h\"/></Connection>");
    store->SetCurrent(session->GetSubKey(), "gamma", kVirtualSessionType);
    TOrvVirtualEd editor;
    editor.SetSession(session.get());
    EXPECT_FALSE(editor.ConnectionsPanel().isHidden());
    EXPECT_EQ((std::vector<std::string>{"Alpha", "beta", "gamma"}), ComboItems(editor.cbProfiles()));
    EXPECT_EQ("gamma", editor.CurrentProfile());
    EXPECT_EQ(QStringLiteral("gamma.hsv"), editor.eAddress().text());
}

TEST_F(VirtualEdTest, SaveAsRefusesAListedNameAndStoresANewOne) {
    UseStore({"Alpha"});
    ScriptedPrompter prompter({std::string("alpha"), std::string("Beta")});
    TOrvVirtualEd editor;
    editor.SetSession(session.get());
    editor.eAddress().setText(QStringLiteral("/m/beta.hsv"));
    editor.bNewClick();
    EXPECT_EQ("Saving connection|The specified connection already exists!", prompter.Messages().back());
    EXPECT_EQ((std::vector<std::string>{"Alpha"}), Stored());
    editor.bNewClick();
    EXPECT_EQ("Save connection parameters|Enter connection name:|", prompter.Asked().back());
    EXPECT_EQ((std::vector<std::string>{"Alpha", "Beta"}), ComboItems(editor.cbProfiles()));
    EXPECT_EQ("Beta", editor.CurrentProfile());
    EXPECT_EQ((std::vector<std::string>{"Alpha", "Beta"}), Stored());
    // Alpha keeps its own model.
    session->LoadProfile("Alpha", {});
    EXPECT_EQ("Alpha.hsv", session->FileName());
    session->LoadProfile("Beta", {});
    EXPECT_EQ("/m/beta.hsv", session->FileName());
}

TEST_F(VirtualEdTest, DeletingTheLastConnectionLeavesNoneCurrent) {
    UseStore({"Only"});
    ScriptedPrompter prompter({});
    prompter.SetConfirms({false, true});
    TOrvVirtualEd editor;
    editor.SetSession(session.get());
    ASSERT_EQ("Only", editor.CurrentProfile());
    editor.bDeleteClick();
    EXPECT_EQ((std::vector<std::string>{"Only"}), Stored());
    editor.bDeleteClick();
    EXPECT_EQ("Deleting connection|Do you wish to delete the connection?", prompter.Messages().back());
    EXPECT_TRUE(Stored().empty());
    EXPECT_EQ(0, editor.cbProfiles().count());
    EXPECT_EQ("", editor.CurrentProfile());
    // With nothing current, Rename and Delete ask nothing.
    const auto asked = prompter.Asked().size();
    editor.bRenameClick();
    editor.bDeleteClick();
    EXPECT_EQ(asked, prompter.Asked().size());
}

TEST_F(VirtualEdTest, ChoosingAnotherConnectionSavesTheEditedNameIntoTheOneLeft) {
    for (const bool xml : {true, false}) {
        SCOPED_TRACE(xml ? "XML store" : "compound-file store");
        session = TOrvComApi::Make<TOrvVirtual>();
        UseStore({"Alpha", "Beta"}, xml);
        store->SetCurrent(session->GetSubKey(), "Alpha", kVirtualSessionType);
        TOrvVirtualEd editor;
        editor.SetSession(session.get());
        ASSERT_EQ("Alpha", editor.CurrentProfile());
        editor.eAddress().setText(QStringLiteral("/m/changed.hsv"));
        editor.cbProfiles().setCurrentIndex(1);
        editor.cbProfilesClick();
        EXPECT_EQ("Beta", editor.CurrentProfile());
        EXPECT_EQ(QStringLiteral("Beta.hsv"), editor.eAddress().text());
        session->LoadProfile("Alpha", {});
        EXPECT_EQ("/m/changed.hsv", session->FileName());
        if (!xml) {
            // The compound file keeps the connection string as the profile's stream.
            std::vector<std::uint8_t> bytes;
            store->ReadStream(session->GetSubKey(), "Alpha", bytes);
            EXPECT_EQ("/m/changed.hsv", std::string(bytes.begin(), bytes.end()));
        }
        // A blank name stops the click with the list back on the current connection.
        editor.eAddress().clear();
        editor.cbProfiles().setCurrentIndex(0);
        EXPECT_THROW(editor.cbProfilesClick(), std::exception);
        EXPECT_EQ(QStringLiteral("Beta"), editor.cbProfiles().currentText());
        editor.eAddress().setText(QStringLiteral("Beta.hsv"));
        editor.FormClose(false);
        session.reset();
        store.reset();
    }
}

TEST_F(VirtualEdTest, OkSetsTheConnectionStringAndTheSavedProfilePlaysTheModel) {
    NodeRegistryScope registry;
    UseStore({"Alpha"});
    {
        TOrvVirtualEd editor;
        editor.SetSession(session.get());
        editor.eAddress().setText(QString::fromStdString(kDemoModel));
        editor.FormClose(true);
    }
    EXPECT_EQ(kDemoModel, session->GetConnectionString());
    EXPECT_EQ(kDemoModel, session->FileName());

    TOrvProfiles reread;
    reread.SetFileName(store->FileName());
    EXPECT_EQ((std::vector<std::string>{"Alpha"}), reread.GetItems("Connections", kVirtualSessionType));
    EXPECT_EQ("Alpha", reread.GetCurrent("Connections"));
    auto played = TOrvComApi::Make<TOrvVirtual>();
    played->SetOrvProfiles(&reread);
    played->LoadProfile("Alpha", {});
    played->Connect();
    QElapsedTimer clock;
    clock.start();
    while (played->Player().CurrentScreen() == nullptr && clock.elapsed() < 10000) {
        Dispatcher::ProcessPending();
        QThread::msleep(5);
    }
    EXPECT_TRUE(played->IsConnected());
    EXPECT_NE(std::string::npos, played->GetRowText(1, false, false).find("Sign On")) << played->GetRowText(1, false, false);
    played->Disconnect();
}

TEST_F(VirtualEdTest, ShowEditorEmbedsTheInstalledEditorInAParent) {
    InstallVirtualEditor();
    session->SetConnectionString(kDemoModel);
    QWidget page;
    session->ShowEditor(&page);
    auto* editor = page.findChild<TOrvVirtualEd*>();
    ASSERT_NE(nullptr, editor);
    EXPECT_FALSE(editor->isWindow());
    EXPECT_FALSE(editor->bOk().isVisibleTo(editor));
    EXPECT_EQ(session.get(), editor->VirtualSession());
    EXPECT_EQ(QString::fromStdString(kDemoModel), editor->eAddress().text());
    SetVirtualEditorForm({});
    EXPECT_THROW(session->ShowEditor(nullptr), EOrvException);
}

TEST_F(VirtualEdTest, TheOpenButtonAsksForAModelFile) {
    ScriptedPrompter prompter({});
    TOrvVirtualEd editor;
    editor.SetSession(session.get());
    editor.eAddress().setText(QStringLiteral("kept.hsv"));
    editor.bOpenDlgClick();
    EXPECT_EQ(QStringLiteral("kept.hsv"), editor.eAddress().text());
    ASSERT_FALSE(prompter.Asked().empty());
    EXPECT_EQ(0u, prompter.Asked().back().find("Host Application Models (*.hsv)|*.hsv|hsv|"));
    prompter.SetFile("/m/picked.hsv");
    editor.bOpenDlgClick();
    EXPECT_EQ(QStringLiteral("/m/picked.hsv"), editor.eAddress().text());
}

}  // namespace
}  // namespace orv
