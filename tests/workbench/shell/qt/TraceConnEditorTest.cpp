#include "workbench/shell/qt/FrmTraceConnections.h"

#include "engine/profiles/OrvProfiles.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/TestFolder.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <fstream>
#include <iterator>
#include <regex>

namespace orv {
namespace {

using Names = std::vector<std::string>;

class TraceConnEditorTest : public ::testing::Test {
protected:
    // "Traces.xml" with Alpha (h1, 1024) and Beta (h2, 2000), Alpha last used.
    void WriteTwo() {
        auto store = MakeTraceStore(Folder());
        WriteConnection(*store, "Alpha", {"h1", 1024});
        WriteConnection(*store, "Beta", {"h2", 2000});
        store->SetCurrent(kTraceSection, "Alpha", kTraceConnectionType);
        store->Save();
    }
    std::string Folder() const { return m_folder.Path().string(); }
    // The names in the file itself (stores share what they cached of it).
    Names Saved() const {
        std::ifstream in(m_folder.Path() / kTraceStoreFile, std::ios::binary);
        const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        Names names;
        const std::regex name("<Connection Name=\"([^\"]*)\"");
        for (auto it = std::sregex_iterator(text.begin(), text.end(), name); it != std::sregex_iterator(); ++it)
            names.push_back((*it)[1]);
        return names;
    }
    TraceConnection SavedConnection(const std::string& name) const {
        return ReadConnection(*MakeTraceStore(Folder()), name);
    }

    TestFolder m_folder{"orv-trace-conn"};
};

void Edit(TDlgConn& dialog, const char* name, const char* host, int port) {
    dialog.cbName()->setEditText(QString::fromLatin1(name));
    dialog.eAddress()->setText(QString::fromLatin1(host));
    dialog.ePort()->setValue(port);
}

Names Listed(const TDlgConn& dialog) {
    Names names;
    for (int i = 0; i < dialog.cbName()->count(); ++i) names.push_back(dialog.cbName()->itemText(i).toStdString());
    return names;
}

TEST_F(TraceConnEditorTest, ShowsTheLastUsedConnection) {
    WriteTwo();
    auto store = MakeTraceStore(Folder());
    store->SetCurrent(kTraceSection, "Beta", kTraceConnectionType);
    TDlgConn dialog(*store);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Connections Settings");
    EXPECT_EQ(Listed(dialog), (Names{"Alpha", "Beta"}));
    EXPECT_EQ(dialog.cbName()->currentText().toStdString(), "Beta");
    EXPECT_EQ(dialog.eAddress()->text().toStdString(), "h2");
    EXPECT_EQ(dialog.ePort()->value(), 2000);
    EXPECT_EQ(dialog.Loaded(), "Beta");
    for (const auto& [button, text] : {std::pair{dialog.btnAdd(), "&Add"}, {dialog.btnModify(), "&Modify"},
                                       {dialog.btnDelete(), "&Delete"}, {dialog.btnOk(), "O&k"},
                                       {dialog.btnCancel(), "&Cancel"}}) {
        EXPECT_EQ(button->text().toStdString(), text);
    }
}

TEST_F(TraceConnEditorTest, AnEmptyStoreStartsBlankOnTheDefaultPort) {
    auto store = MakeTraceStore(Folder());
    TDlgConn dialog(*store);
    dialog.show();
    EXPECT_TRUE(Listed(dialog).empty());
    EXPECT_EQ(dialog.ePort()->value(), 1024);
    EXPECT_EQ(dialog.ePort()->minimum(), 1);
    EXPECT_EQ(dialog.ePort()->maximum(), 65535);
    EXPECT_FALSE(dialog.btnAdd()->isEnabled());
    EXPECT_FALSE(dialog.btnModify()->isEnabled());
    EXPECT_FALSE(dialog.btnDelete()->isEnabled());
}

TEST_F(TraceConnEditorTest, UpdateButtonsFollowsTheEdits) {
    struct Case {
        bool stored;  // Alpha loaded, or an empty store
        const char* name;
        const char* host;
        int port;
        bool add, modify, del;
    };
    const Case cases[] = {
        {true, "Alpha", "h1", 1024, false, false, true},    // as loaded
        {true, "Alpha", "hx", 1024, false, true, true},     // host changed
        {true, "Alpha", "h1", 1025, false, true, true},     // port changed
        {true, "Gamma", "h1", 1024, true, true, false},     // another name
        {true, "", "hx", 1024, false, false, true},         // no name
        {false, "New", "h", 1024, true, true, false},       // nothing loaded
        {false, "", "h", 1024, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.host + "/" + std::to_string(c.port));
        TestFolder folder("orv-trace-buttons");
        auto store = MakeTraceStore(folder.Path().string());
        if (c.stored) WriteConnection(*store, "Alpha", {"h1", 1024});
        TDlgConn dialog(*store);
        dialog.show();
        Edit(dialog, c.name, c.host, c.port);
        EXPECT_EQ(dialog.btnAdd()->isEnabled(), c.add);
        EXPECT_EQ(dialog.btnModify()->isEnabled(), c.modify);
        EXPECT_EQ(dialog.btnDelete()->isEnabled(), c.del);
    }
}

TEST_F(TraceConnEditorTest, ValidationNamesWhatIsMissing) {
    auto store = MakeTraceStore(Folder());
    TDlgConn dialog(*store);
    dialog.show();
    ScriptedPrompter prompter({});
    dialog.eAddress()->setText("h");
    EXPECT_FALSE(dialog.ValidateInput());
    dialog.cbName()->setEditText("New");
    dialog.eAddress()->clear();
    ASSERT_TRUE(dialog.btnAdd()->isEnabled());
    dialog.btnAdd()->click();
    dialog.eAddress()->setText("h");
    EXPECT_TRUE(dialog.ValidateInput());
    EXPECT_EQ(prompter.Messages(), (std::vector<std::string>{"Input error|A connection name is required!",
                                                             "Input error|A host name or ip address is required!"}));
    EXPECT_TRUE(store->GetItems(kTraceSection).empty());
}

TEST_F(TraceConnEditorTest, AddThenOkSavesTheNewConnection) {
    WriteTwo();
    auto store = MakeTraceStore(Folder());
    TDlgConn dialog(*store);
    dialog.show();
    Edit(dialog, "Gamma", "h3", 3000);
    ASSERT_TRUE(dialog.btnAdd()->isEnabled());
    dialog.btnAdd()->click();
    EXPECT_EQ(Listed(dialog), (Names{"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(dialog.Loaded(), "Gamma");
    EXPECT_FALSE(dialog.btnAdd()->isEnabled());
    EXPECT_EQ(Saved(), (Names{"Alpha", "Beta"})) << "nothing is saved before OK";
    dialog.btnOk()->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(Saved(), (Names{"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(SavedConnection("Gamma"), (TraceConnection{"h3", 3000}));
    EXPECT_EQ(MakeTraceStore(Folder())->GetCurrent(kTraceSection), "Gamma");
}

TEST_F(TraceConnEditorTest, ModifyWithAChangedNameReplacesTheConnection) {
    WriteTwo();
    auto store = MakeTraceStore(Folder());
    TDlgConn dialog(*store);
    dialog.show();
    dialog.cbName()->setEditText("Alpha2");
    dialog.eAddress()->setText("hx");
    ASSERT_TRUE(dialog.btnModify()->isEnabled());
    dialog.btnModify()->click();
    EXPECT_FALSE(dialog.btnModify()->isEnabled());
    EXPECT_EQ(Listed(dialog), (Names{"Beta", "Alpha2"}));
    EXPECT_EQ(dialog.Loaded(), "Alpha2");
    dialog.btnOk()->click();
    EXPECT_EQ(Saved(), (Names{"Beta", "Alpha2"}));
    EXPECT_EQ(SavedConnection("Alpha2"), (TraceConnection{"hx", 1024}));
}

TEST_F(TraceConnEditorTest, DeleteRemovesTheLoadedConnection) {
    WriteTwo();
    auto store = MakeTraceStore(Folder());
    TDlgConn dialog(*store);
    dialog.show();
    ASSERT_EQ(dialog.Loaded(), "Alpha");
    dialog.btnDelete()->click();
    EXPECT_EQ(Listed(dialog), Names{"Beta"});
    EXPECT_EQ(dialog.Loaded(), "Beta");
    dialog.btnOk()->click();
    EXPECT_EQ(Saved(), Names{"Beta"});
}

TEST_F(TraceConnEditorTest, ChoosingAnotherNameAsksToApplyTheChanges) {
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        WriteTwo();
        auto store = MakeTraceStore(Folder());
        TDlgConn dialog(*store);
        dialog.show();
        dialog.eAddress()->setText("changed");
        ScriptedPrompter prompter({});
        prompter.SetConfirms({yes});
        dialog.cbName()->setCurrentIndex(1);
        emit dialog.cbName()->activated(1);
        EXPECT_EQ(prompter.Messages(), std::vector<std::string>{"Connection has changed!|Apply changes?"});
        EXPECT_EQ(prompter.Buttons(), std::vector<PromptButtons>{PromptButtons::YesNo});
        EXPECT_EQ(dialog.Loaded(), "Beta");
        EXPECT_EQ(dialog.eAddress()->text().toStdString(), "h2");
        // Yes saved the edits into the connection they were made on, not into the chosen one.
        EXPECT_EQ(SavedConnection("Alpha").host, yes ? "changed" : "h1");
        EXPECT_EQ(SavedConnection("Beta").host, "h2");
    }
}

TEST_F(TraceConnEditorTest, ChoosingAnotherNameWithoutChangesAsksNothing) {
    WriteTwo();
    auto store = MakeTraceStore(Folder());
    TDlgConn dialog(*store);
    dialog.show();
    ScriptedPrompter prompter({});
    dialog.cbName()->setCurrentIndex(1);
    emit dialog.cbName()->activated(1);
    EXPECT_TRUE(prompter.Messages().empty());
    EXPECT_EQ(dialog.Loaded(), "Beta");
}

TEST_F(TraceConnEditorTest, CancelDropsWhatWasNotSaved) {
    WriteTwo();
    auto store = MakeTraceStore(Folder());
    TDlgConn dialog(*store);
    dialog.show();
    Edit(dialog, "Gamma", "h3", 1024);
    dialog.btnAdd()->click();
    dialog.btnDelete()->click();  // Gamma, now loaded
    dialog.btnDelete()->click();  // Alpha
    EXPECT_EQ(Listed(dialog), Names{"Beta"});
    dialog.btnCancel()->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(store->GetItems(kTraceSection, kTraceConnectionType), (Names{"Alpha", "Beta"}));
    EXPECT_EQ(Saved(), (Names{"Alpha", "Beta"}));
}

}  // namespace
}  // namespace orv
