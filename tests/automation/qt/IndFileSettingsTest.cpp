// The "File Transfer Settings" dialog driven through its handlers, over both profile stores
// (XML and compound file), with a prompter that records every box and answers the file
// dialogs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "automation/qt/OrvIndFileSettings.h"
#include "automation/transfer/OrvIndFile.h"
#include "engine/profiles/OrvProfiles.h"
#include "platform/Prompter.h"
#include "tests/support/TestFolder.h"

namespace orv {
namespace {

namespace fs = std::filesystem;

// Records boxes as "caption|text" and file dialogs by kind; answers each file dialog with
// `file` (none: cancelled).
class RecordingPrompter final : public Prompter {
public:
    // Registers itself as the prompter during construction and keeps the pointer that SetPrompter
    // hands back, so the destructor can restore it. Instances must therefore end in the reverse
    // order of their creation.
    RecordingPrompter() : m_previous(SetPrompter(this)) {}
    ~RecordingPrompter() override { SetPrompter(m_previous); }
    RecordingPrompter(const RecordingPrompter&) = delete;
    RecordingPrompter& operator=(const RecordingPrompter&) = delete;

    // Answers Ok at once instead of waiting for a user, and drops the buttons and icon, so tests
    // can check caption and text but not those two.
    PromptAnswer MessageBox(std::string_view caption, std::string_view text, PromptButtons, PromptIcon) override {
        boxes.push_back(std::string(caption) + "|" + std::string(text));
        return PromptAnswer::Ok;
    }
    bool FileName(FileDialogKind kind, std::string_view, std::string_view filter, const std::string&,
                  std::string& fileName) override {
        // Recorded before the answer is looked at, so a cancelled dialog leaves an entry too. The
        // last part is the name the caller proposed, not the one picked.
        dialogs.push_back(std::string(kind == FileDialogKind::Open ? "open" : "save") + "|" + std::string(filter) +
                          "|" + fileName);
        // Cancelling returns before fileName is touched, so the caller keeps the name it passed
        // in.
        if (!file) return false;
        fileName = *file;
        return true;
    }

    std::vector<std::string> boxes;
    std::vector<std::string> dialogs;
    std::optional<std::string> file;

private:
    Prompter* m_previous;
};

// Searches the whole child tree for a control with this object name and this widget class. A
// renamed control or a changed class throws, which fails the test with the name instead of
// dereferencing null.
template <class Widget>
Widget& Find(QWidget& parent, const char* name) {
    auto* widget = parent.findChild<Widget*>(QString::fromLatin1(name));
    if (widget == nullptr) throw std::runtime_error(std::string("no control ") + name);
    return *widget;
}

// Converts to Latin-1, one byte per character, which is the form the component's narrow strings
// are compared in.
std::string Text(const QLineEdit& edit) { return edit.text().toLatin1().toStdString(); }

// Runs its tests once per store kind. m_file is the component being edited, m_dialog edits it, and
// m_store holds the stored definitions. What reached the disk is checked through separate stores,
// so a change that stayed in m_store's memory does not pass for a saved one.
class IndFileSettingsTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        OpenStore(m_store);
        m_file.SetOrvProfiles(&m_store);
    }

    bool Compound() const { return std::string(GetParam()) == "compound"; }
    std::string StorePath() const { return m_folder.Path(Compound() ? "Transfers.cfs" : "Transfers.xml"); }
    // Points store at the test's file, of the kind the test runs with.
    void OpenStore(TOrvProfiles& store) const {
        // The compound type is set before the file name, and an XML run keeps the store's default
        // type. Stores that are to read the same file must go through here, or they would open it
        // as the wrong kind.
        if (Compound()) store.SetStreamingType(TStreamingType::stOLEDOC);
        store.SetFileName(StorePath());
    }

    // Stores a definition the way a program would, through a component of its own.
    void Store(const std::string& name, TFtDirection direction, const std::string& host, const std::string& local,
               THostKind kind = hVM) {
        // A separate component keeps m_file's own Id, name and settings out of the stored data.
        // The final Save puts the definition on disk, where Stored and StoredNames look for it.
        TOrvIndFile definition;
        definition.SetOrvProfiles(&m_store);
        definition.SetDirection(direction);
        definition.SetHostFileName(host);
        definition.SetLocalFilename(local);
        definition.SetHostKind(kind);
        definition.SaveDefinition(name);
        m_store.Save();
    }

    // The stored definition, read by a fresh store from the file.
    std::unique_ptr<TOrvIndFile> Stored(const std::string& name) {
        // The returned definition is linked to m_reader by raw pointer, and the next call replaces
        // m_reader. Drop one result before asking for another; the tests do so by using
        // temporaries or a variable local to the loop body.
        m_reader = std::make_unique<TOrvProfiles>();
        OpenStore(*m_reader);
        auto definition = std::make_unique<TOrvIndFile>();
        definition->SetOrvProfiles(m_reader.get());
        definition->LoadDefinition(name);
        return definition;
    }

    std::vector<std::string> StoredNames() {
        // Opens the file anew and lists the section m_file uses, so names show up here once they
        // have been saved to disk.
        TOrvProfiles reader;
        OpenStore(reader);
        return reader.GetItems(m_file.SubKey());
    }

    // The rows as "name|PC file|dir|host file".
    std::vector<std::string> Rows() { return RowsOf(m_dialog); }
    // Takes the dialog as a parameter, because some tests build a dialog of their own for each
    // case instead of using m_dialog.
    static std::vector<std::string> RowsOf(QWidget& dialog) {
        auto& list = Find<QTreeWidget>(dialog, "lvFiles");
        std::vector<std::string> rows;
        for (int i = 0; i < list.topLevelItemCount(); ++i) {
            const QTreeWidgetItem* row = list.topLevelItem(i);
            rows.push_back((row->text(0) + "|" + row->text(1) + "|" + row->text(2) + "|" + row->text(3)).toStdString());
        }
        return rows;
    }

    // Makes the row current, as a click would, without loading its definition into the controls.
    // The row number is an index into Rows().
    void Select(int row) {
        auto& list = Find<QTreeWidget>(m_dialog, "lvFiles");
        list.setCurrentItem(list.topLevelItem(row));
    }

    void Open(IndFileDialogMode mode = IndFileDialogMode::Run) {
        // FormShow is called directly, so the controls are filled while the window stays off
        // screen. In that state isVisible is false for every control; tests that don't call show
        // must ask isHidden or isEnabled instead.
        m_dialog.SetIndFile(&m_file, mode);
        m_dialog.FormShow();
    }

    // Members are destroyed from the bottom up, so the order here matters: the dialog goes before
    // the component and prompter it uses, the component before the stores it may be linked to, and
    // the folder last, after the stores with files in it.
    TestFolder m_folder{"indfiledlg"};
    TOrvProfiles m_store;
    std::unique_ptr<TOrvProfiles> m_reader;
    TOrvIndFile m_file;
    RecordingPrompter m_prompter;
    TOrvIndFileSettings m_dialog;
};

TEST_P(IndFileSettingsTest, SendAndReceiveLockTheirDirectionAndListOnlyTheirDefinitions) {
    Store("up", ftSend, "UP DATA", "/tmp/up.txt");
    Store("down", ftReceive, "DOWN DATA", "/tmp/down.txt", hTSO);
    struct Case {
        const char* name;
        IndFileDialogMode mode;
        TFtDirection direction;
        bool sendEnabled;
        bool receiveEnabled;
        std::vector<std::string> rows;
    };
    // Expected rows show the PC file without its folder and the host file behind a prefix for the
    // host kind: hVM gives "CMS: ", hTSO gives "TSO: ". So /tmp/up.txt sent to UP DATA becomes
    // "up|up.txt|-->|CMS: UP DATA".
    const Case cases[] = {
        {"send", IndFileDialogMode::Send, ftSend, true, false, {"up|up.txt|-->|CMS: UP DATA"}},
        {"receive", IndFileDialogMode::Receive, ftReceive, false, true, {"down|down.txt|<--|TSO: DOWN DATA"}},
        {"run", IndFileDialogMode::Run, ftReceive, true, true,
         {"up|up.txt|-->|CMS: UP DATA", "down|down.txt|<--|TSO: DOWN DATA"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new dialog for each case keeps the buttons locked by one mode from showing up in the
        // next.
        TOrvIndFileSettings dialog;
        m_file.SetDirection(c.direction);
        dialog.SetIndFile(&m_file, c.mode);
        dialog.FormShow();
        auto& send = Find<QRadioButton>(dialog, "rbSend");
        auto& receive = Find<QRadioButton>(dialog, "rbReceive");
        EXPECT_EQ(c.sendEnabled, send.isEnabled());
        EXPECT_EQ(c.receiveEnabled, receive.isEnabled());
        EXPECT_EQ(c.direction == ftSend, send.isChecked());
        auto rows = RowsOf(dialog);
        // Both sides are sorted, so the test does not depend on the order in which a store lists
        // its definitions.
        std::sort(rows.begin(), rows.end());
        auto expected = c.rows;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, rows);
        // Column 0 carries the definition's name. It is hidden from the user, but its text stays
        // readable, and RowsOf relies on that.
        EXPECT_TRUE(Find<QTreeWidget>(dialog, "lvFiles").isColumnHidden(0));
    }
}

TEST_P(IndFileSettingsTest, HostTypeEnablesTheControlsItsCommandUses) {
    struct Case {
        THostKind kind;
        bool record;
        bool fixed;
        bool undefined;
        bool space;
        bool spaceControls;
        bool blockSize;
        bool append;
    };
    // TSO enables the space group itself; its controls keep the state VM left them in.
    const Case cases[] = {
        {hVM, true, true, false, false, false, false, false},
        {hTSO, true, true, true, true, false, true, true},
        {hCics, false, false, false, false, false, false, false},
        {hTSO, true, false, true, true, false, true, true},
    };
    Open();
    // One dialog goes through the cases in turn, so their order counts. Cics switches rbFixed off,
    // and going back to TSO enables gbRecord again but not rbFixed; that is why the two TSO rows
    // differ in their third value.
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        // The enum value doubles as the index in the combo box, so the entries must stay in the
        // order of THostKind.
        Find<QComboBox>(m_dialog, "cbHostKind").setCurrentIndex(c.kind);
        EXPECT_EQ(c.record, Find<QGroupBox>(m_dialog, "gbRecord").isEnabled());
        EXPECT_EQ(c.fixed, Find<QRadioButton>(m_dialog, "rbFixed").isEnabled());
        EXPECT_EQ(c.undefined, Find<QRadioButton>(m_dialog, "rbUndefined").isEnabled());
        EXPECT_EQ(c.space, Find<QGroupBox>(m_dialog, "gbSpace").isEnabled());
        // Qt reports a control as enabled only if its parents are enabled too. With gbSpace
        // enabled under TSO, false here means that the spin box itself was switched off.
        EXPECT_EQ(c.spaceControls, Find<QSpinBox>(m_dialog, "udSpace").isEnabled());
        EXPECT_EQ(c.blockSize, Find<QSpinBox>(m_dialog, "udBlkSize").isEnabled());
        EXPECT_EQ(c.blockSize, Find<QLabel>(m_dialog, "lblBlkSize").isEnabled());
        EXPECT_EQ(c.append, !Find<QCheckBox>(m_dialog, "chAppend").isHidden());
    }
}

// Counterpart to the test above: here the component is TSO before the dialog opens, so no earlier
// VM selection has switched the space controls off, and they must be usable at once.
TEST_P(IndFileSettingsTest, ATsoDefinitionOpensWithItsSpaceControlsUsable) {
    m_file.SetHostKind(hTSO);
    Open();
    EXPECT_TRUE(Find<QSpinBox>(m_dialog, "udSpace").isEnabled());
    EXPECT_TRUE(Find<QRadioButton>(m_dialog, "rbTracks").isEnabled());
    EXPECT_FALSE(Find<QCheckBox>(m_dialog, "chAppend").isHidden());
}

// The missing names are gathered into one box, one line each, in the order host file, local file,
// program. With three empty fields the user sees one box with three lines, not three boxes.
TEST_P(IndFileSettingsTest, ValidateInputListsEveryMissingName) {
    struct Case {
        const char* host;
        const char* local;
        const char* program;
        const char* box;  // none: valid
    };
    const Case cases[] = {
        {"", "", "",
         "File Transfer Settings|The host file name can't be empty\nThe local file name can't be empty\n"
         "The Transfer program name can't be empty"},
        {"H", "", "IND$FILE", "File Transfer Settings|The local file name can't be empty"},
        {"", "L", "IND$FILE", "File Transfer Settings|The host file name can't be empty"},
        {"H", "L", "", "File Transfer Settings|The Transfer program name can't be empty"},
        {"H", "L", "IND$FILE", nullptr},
    };
    Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box ? c.box : "valid");
        // The prompter lives as long as the test, so boxes from the previous case must go before
        // this one is compared.
        m_prompter.boxes.clear();
        Find<QLineEdit>(m_dialog, "eHostFileName").setText(QString::fromLatin1(c.host));
        Find<QLineEdit>(m_dialog, "eLocalFileName").setText(QString::fromLatin1(c.local));
        Find<QLineEdit>(m_dialog, "eFtProgram").setText(QString::fromLatin1(c.program));
        EXPECT_EQ(c.box == nullptr, m_dialog.ValidateInput());
        EXPECT_EQ(c.box ? std::vector<std::string>{c.box} : std::vector<std::string>{}, m_prompter.boxes);
    }
}

TEST_P(IndFileSettingsTest, StartWithAMissingNameKeepsTheDialogOpenAndTheComponentAsItWas) {
    // The component holds KEEP while the edit field is emptied below. If the handler wrote the
    // controls back before validating, the component would lose the name.
    m_file.SetHostFileName("KEEP");
    Open();
    Find<QLineEdit>(m_dialog, "eHostFileName").clear();
    // The window must really be shown here, because the check after bOkClick uses isVisible to
    // tell whether the dialog has closed.
    m_dialog.show();
    m_dialog.bOkClick();
    EXPECT_TRUE(m_dialog.isVisible());
    EXPECT_EQ("KEEP", m_file.HostFileName());
    // The local file name was not filled in either, yet one box covers the whole attempt.
    EXPECT_EQ(1u, m_prompter.boxes.size());
}

// uAvBlock has no radio button, so the dialog has to remember it from opening to saving. uDefault
// is shown as rbBlocks and must come back as uDefault.
TEST_P(IndFileSettingsTest, UnitsRoundTripAndAvBlockSurvivesASave) {
    struct Case {
        TUnits units;
        const char* checked;  // none: no unit button
    };
    const Case cases[] = {{uDefault, "rbBlocks"}, {uTracks, "rbTracks"}, {uCylinders, "rbCylinders"}, {uAvBlock, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.units));
        TOrvIndFileSettings dialog;
        m_file.SetUnits(c.units);
        dialog.SetIndFile(&m_file, IndFileDialogMode::Run);
        dialog.FormShow();
        for (const char* name : {"rbBlocks", "rbTracks", "rbCylinders"}) {
            // The null check has to come first, since building a std::string from a null pointer
            // is undefined. For uTracks the comparison is true for rbTracks and false for the
            // other two; for uAvBlock it is false for all three.
            EXPECT_EQ(c.checked != nullptr && std::string(c.checked) == name, Find<QRadioButton>(dialog, name).isChecked())
                << name;
        }
        // Overwrites the units in the component, so the value checked next can't simply be the old
        // one left in place. For uAvBlock, SaveControls must turn uDefault back into uAvBlock
        // although no button is checked.
        m_file.SetUnits(uDefault);
        dialog.SaveControls();
        EXPECT_EQ(c.units, m_file.Units());
    }
}

TEST_P(IndFileSettingsTest, SaveControlsWritesEveryControlBack) {
    Open();
    // The host type is chosen first because changing it switches other controls on and off; the
    // remaining values are then entered into the form as TSO leaves it.
    Find<QComboBox>(m_dialog, "cbHostKind").setCurrentIndex(hTSO);
    Find<QLineEdit>(m_dialog, "eFtProgram").setText("APVUFILE");
    Find<QSpinBox>(m_dialog, "udBlkSize").setValue(6160);
    Find<QSpinBox>(m_dialog, "udTimeout").setValue(120);
    Find<QRadioButton>(m_dialog, "rbVariable").setChecked(true);
    Find<QSpinBox>(m_dialog, "udLRecl").setValue(255);
    Find<QSpinBox>(m_dialog, "udSpace").setValue(10);
    Find<QSpinBox>(m_dialog, "udIncrement").setValue(5);
    Find<QRadioButton>(m_dialog, "rbCylinders").setChecked(true);
    Find<QRadioButton>(m_dialog, "rbSend").setChecked(true);
    Find<QLineEdit>(m_dialog, "eHostFileName").setText("PAYROLL.DATA");
    // The byte E9 becomes one character in the edit field and must return to the component as the
    // same single byte. A conversion through UTF-8 would give two bytes and fail the comparison
    // below.
    Find<QLineEdit>(m_dialog, "eLocalFileName").setText(QString::fromLatin1("/tmp/caf\xe9.txt"));
    Find<QCheckBox>(m_dialog, "chAppend").setChecked(true);
    Find<QCheckBox>(m_dialog, "chCrLf").setChecked(false);
    Find<QCheckBox>(m_dialog, "chAscii").setChecked(false);
    m_dialog.SaveControls();
    EXPECT_EQ(hTSO, m_file.HostKind());
    EXPECT_EQ("APVUFILE", m_file.FtCommand());
    EXPECT_EQ(6160, m_file.BlkSize());
    EXPECT_EQ(120, m_file.TimeOut());
    EXPECT_EQ(rfVariable, m_file.Recfm());
    EXPECT_EQ(255, m_file.LRecl());
    EXPECT_EQ(10, m_file.PrimSpace());
    EXPECT_EQ(5, m_file.SecSpace());
    EXPECT_EQ(uCylinders, m_file.Units());
    EXPECT_EQ(ftSend, m_file.Direction());
    EXPECT_EQ("PAYROLL.DATA", m_file.HostFileName());
    EXPECT_EQ("/tmp/caf\xE9.txt", m_file.LocalFilename());
    EXPECT_TRUE(m_file.Append());
    EXPECT_FALSE(m_file.CrLf());
    EXPECT_FALSE(m_file.Ascii());
}

TEST_P(IndFileSettingsTest, TwoAddsInARowGiveTwoDefinitions) {
    // Kept to show at the end that adding definitions does not give the edited component a new Id.
    const std::string id = m_file.Id();
    Open();
    Find<QLineEdit>(m_dialog, "eHostFileName").setText("FIRST");
    Find<QLineEdit>(m_dialog, "eLocalFileName").setText("/tmp/first.txt");
    m_dialog.bAddClick();
    // Only the host name changes between the two clicks. The second Add must still create a
    // definition of its own rather than write over the first, which the dialog has just stored.
    Find<QLineEdit>(m_dialog, "eHostFileName").setText("SECOND");
    m_dialog.bAddClick();
    EXPECT_TRUE(m_prompter.boxes.empty());
    const auto names = StoredNames();
    ASSERT_EQ(2u, names.size());
    EXPECT_NE(names[0], names[1]);
    std::set<std::string> hosts;
    std::set<std::string> ids;
    for (const auto& name : names) {
        // The test supplies no names: the dialog makes them up, 14 characters long, and they must
        // differ even for two clicks in quick succession.
        EXPECT_EQ(14u, name.size()) << name;
        const auto stored = Stored(name);
        hosts.insert(stored->HostFileName());
        ids.insert(stored->Id());
    }
    // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
    // comma inside the braces.
    EXPECT_EQ((std::set<std::string>{"FIRST", "SECOND"}), hosts);
    // Ids are compared for the XML store alone, where they identify a definition. There the two
    // must differ from each other and from the component's own Id.
    if (!Compound()) {
        EXPECT_EQ(2u, ids.size());
        EXPECT_EQ(0u, ids.count(id));
    }
    EXPECT_EQ(2u, Rows().size());
    EXPECT_EQ(id, m_file.Id());
}

TEST_P(IndFileSettingsTest, ReplaceAndDeleteActOnTheSelectedRow) {
    Store("a", ftSend, "A", "/tmp/a.txt");
    Store("b", ftSend, "B", "/tmp/b.txt");
    Store("c", ftSend, "C", "/tmp/c.txt");
    const std::string idOfB = Stored("b")->Id();
    Open();
    const auto rows = Rows();
    ASSERT_EQ(3u, rows.size());
    // The row is looked up by its name prefix because the list order is not assumed. The loop has
    // no end check and counts on b being listed.
    int rowOfB = 0;
    while (rows[static_cast<std::size_t>(rowOfB)].rfind("b|", 0) != 0) ++rowOfB;

    // Nothing selected: nothing happens.
    m_dialog.bReplaceClick();
    m_dialog.bDeleteClick();
    EXPECT_EQ(3u, StoredNames().size());

    Select(rowOfB);
    // Selecting the row did not load b, so Replace stores what the controls hold: this new host
    // name plus the component's own values for the rest.
    Find<QLineEdit>(m_dialog, "eHostFileName").setText("NEW.B");
    m_dialog.bReplaceClick();
    EXPECT_TRUE(m_prompter.boxes.empty());
    EXPECT_EQ("NEW.B", Stored("b")->HostFileName());
    // An XML store knows a definition by its Id; a compound file by its name alone.
    if (!Compound()) {
        EXPECT_EQ(idOfB, Stored("b")->Id());
    }
    EXPECT_EQ("A", Stored("a")->HostFileName());
    EXPECT_EQ("C", Stored("c")->HostFileName());
    EXPECT_EQ(3u, StoredNames().size());
    // The PC file part is empty, where b.txt stood before, because the local name field was blank
    // when Replace stored it. The row has kept its place in the list.
    EXPECT_EQ("b||-->|CMS: NEW.B", Rows()[static_cast<std::size_t>(rowOfB)]);

    // Selected again, so that Delete does not depend on the selection surviving the refresh after
    // Replace.
    Select(rowOfB);
    m_dialog.bDeleteClick();
    auto names = StoredNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"a", "c"}), names);
    EXPECT_EQ(2u, Rows().size());
}

TEST_P(IndFileSettingsTest, AReadOnlyStoreTakesNothing) {
    Store("kept", ftSend, "K", "/tmp/k.txt");
    fs::permissions(StorePath(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Opened after the permissions have changed, so this store meets the file as read-only;
    // m_store had opened it while it was still writable.
    TOrvProfiles readOnly;
    OpenStore(readOnly);
    ASSERT_TRUE(readOnly.GetReadOnly());
    m_file.SetOrvProfiles(&readOnly);
    // Both names are filled in, so that the one box expected below can't come from a missing name.
    m_file.SetHostFileName("H");
    m_file.SetLocalFilename("/tmp/h.txt");
    Open();
    m_dialog.bAddClick();
    EXPECT_EQ(std::vector<std::string>{"File Transfer Settings|The transfer queue is read-only"}, m_prompter.boxes);
    EXPECT_EQ(std::vector<std::string>{"kept"}, StoredNames());
    EXPECT_EQ(1u, Rows().size());
}

TEST_P(IndFileSettingsTest, AStoreErrorIsShownAndTheListReadAgain) {
    Store("kept", ftSend, "K", "/tmp/k.txt");
    m_file.SetHostFileName("H");
    m_file.SetLocalFilename("/tmp/h.txt");
    Open();
    ASSERT_EQ(1u, Rows().size());
    // The store's file goes bad under the dialog: an XML store can no longer write it (its
    // folder is a file now), a compound file refuses a file that is none.
    if (Compound()) {
        std::ofstream(StorePath(), std::ios::binary | std::ios::trunc) << "no compound file";
    } else {
        // With a plain file in place of the folder, no file can be created under that path, so
        // saving the XML fails.
        fs::remove_all(m_folder.Path());
        std::ofstream(m_folder.Path().string(), std::ios::binary) << "a file where the folder was";
    }
    m_dialog.bAddClick();
    ASSERT_EQ(1u, m_prompter.boxes.size());
    // Compares the caption only. The text behind it comes from the failing store and differs
    // between the two kinds. Searching backwards from position 0 makes this a "starts with" test.
    EXPECT_EQ(0u, m_prompter.boxes[0].rfind("File Transfer Settings|", 0)) << m_prompter.boxes[0];
    // The list shows what the store holds now: nothing it can read.
    EXPECT_EQ(std::vector<std::string>{}, Rows());
}

TEST_P(IndFileSettingsTest, ADoubleClickLoadsTheDefinitionIntoTheControls) {
    Store("night", ftReceive, "NIGHT.DATA", "/tmp/night.txt", hCics);
    Open();
    // One definition is stored, so row 0 must be "night".
    Select(0);
    m_dialog.lvFilesDblClick();
    EXPECT_EQ("NIGHT.DATA", Text(Find<QLineEdit>(m_dialog, "eHostFileName")));
    EXPECT_EQ("/tmp/night.txt", Text(Find<QLineEdit>(m_dialog, "eLocalFileName")));
    EXPECT_TRUE(Find<QRadioButton>(m_dialog, "rbReceive").isChecked());
    EXPECT_EQ(hCics, Find<QComboBox>(m_dialog, "cbHostKind").currentIndex());
    // Unlike a mere selection, the double click also changes the component: it now carries the
    // loaded definition's name, besides the values shown in the controls.
    EXPECT_EQ("night", m_file.FtName());
}

TEST_P(IndFileSettingsTest, BrowseOpensAFileForASendAndSavesOneForAReceive) {
    Open();
    auto& local = Find<QLineEdit>(m_dialog, "eLocalFileName");
    local.setText("/tmp/old.txt");
    Find<QRadioButton>(m_dialog, "rbSend").setChecked(true);
    m_prompter.file = "/tmp/picked.txt";
    m_dialog.bOpenDlgClick();
    EXPECT_EQ("/tmp/picked.txt", Text(local));
    Find<QRadioButton>(m_dialog, "rbReceive").setChecked(true);
    // An empty answer means the user cancels, so the name picked before must stay in the field.
    m_prompter.file.reset();
    m_dialog.bOpenDlgClick();
    EXPECT_EQ("/tmp/picked.txt", Text(local));
    // The last part of each entry is the field's text at the time of the click, which the dialog
    // proposes as the file name. The filter holds a bar itself, so an entry can't be split at its
    // bars.
    EXPECT_EQ((std::vector<std::string>{"open|All Files|*.*|/tmp/old.txt", "save|All Files|*.*|/tmp/picked.txt"}),
              m_prompter.dialogs);
}

TEST_P(IndFileSettingsTest, OpeningAndCancellingLeavesTheIdAndTheUnshownSettings) {
    // Puts a row with quite different values into the list. Showing that row must not load it into
    // the component.
    Store("other", ftSend, "OTHER", "/tmp/other.txt", hTSO);
    m_file.SetBinary(true);
    m_file.SetRemapCharset(true);
    m_file.SetBufSize(4096);
    m_file.SetIssueClear(true);
    m_file.SetPcCodePage("Germany [CP273]");
    m_file.SetHostFileName("MINE");
    m_file.SetLocalFilename("/tmp/mine.bin");
    m_file.SetDirection(ftReceive);
    m_file.SetHostKind(hCics);
    const std::string id = m_file.Id();
    const std::string ftName = m_file.FtName();
    m_dialog.SetIndFile(&m_file, IndFileDialogMode::Run);
    // Execute blocks until the dialog closes. The zero timer fires once its event loop runs, so
    // the click arrives while the dialog is open; it must be queued before Execute is called.
    QTimer::singleShot(0, &m_dialog, [this] { m_dialog.bCancelClick(); });
    EXPECT_FALSE(m_dialog.Execute(m_file, IndFileDialogMode::Run));
    EXPECT_EQ(id, m_file.Id());
    EXPECT_EQ(ftName, m_file.FtName());
    EXPECT_TRUE(m_file.Binary());
    EXPECT_FALSE(m_file.Ascii());
    EXPECT_TRUE(m_file.RemapCharset());
    EXPECT_EQ(4096, m_file.BufSize());
    EXPECT_TRUE(m_file.IssueClear());
    EXPECT_EQ("Germany [CP273]", m_file.PcCodePage());
    EXPECT_EQ("MINE", m_file.HostFileName());
    EXPECT_EQ(ftReceive, m_file.Direction());
    EXPECT_EQ(hCics, m_file.HostKind());
    // The stored definition is listed, so the dialog did read the store and still left the
    // component alone.
    EXPECT_EQ(1u, Rows().size());
}

TEST_P(IndFileSettingsTest, StartWritesTheControlsAndAccepts) {
    m_file.SetHostFileName("GO");
    m_file.SetLocalFilename("/tmp/go.txt");
    // Queued before Execute, like the cancel above. The name is changed while the dialog is open,
    // so GONE in the component shows that Start wrote the controls back rather than keeping GO.
    QTimer::singleShot(0, &m_dialog, [this] {
        Find<QLineEdit>(m_dialog, "eHostFileName").setText("GONE");
        m_dialog.bOkClick();
    });
    EXPECT_TRUE(m_dialog.Execute(m_file, IndFileDialogMode::Send));
    EXPECT_EQ("GONE", m_file.HostFileName());
}

TEST_P(IndFileSettingsTest, TabsSwitchThePanels) {
    Open();
    // isVisible needs all parents to be on screen, so without this call both checks on the host
    // field and the program field would see false.
    m_dialog.show();
    auto& program = Find<QLineEdit>(m_dialog, "eFtProgram");
    auto& host = Find<QLineEdit>(m_dialog, "eHostFileName");
    EXPECT_TRUE(host.isVisible());
    EXPECT_FALSE(program.isVisible());
    m_dialog.TabControl1Change(1);
    EXPECT_TRUE(program.isVisible());
    EXPECT_FALSE(host.isVisible());
    // Switching panels must leave the window at its fixed size, although the two panels hold
    // different controls.
    EXPECT_EQ(QSize(TOrvIndFileSettings::kWidth, TOrvIndFileSettings::kHeight), m_dialog.size());
}

// The strings are what Compound() compares with: "compound" picks the compound file, and another
// value would run as XML.
INSTANTIATE_TEST_SUITE_P(Stores, IndFileSettingsTest, ::testing::Values("xml", "compound"));

TEST(IndFileSettingsWithoutStoreTest, HidesTheListAndItsButtons) {
    // Outside the fixture the test installs its own prompter. Declared before the dialog, it is
    // still in place when the dialog is destroyed.
    RecordingPrompter prompter;
    TOrvIndFile file;
    TOrvIndFileSettings dialog;
    dialog.SetIndFile(&file, IndFileDialogMode::Run);
    dialog.FormShow();
    for (const char* name : {"lvFiles"}) EXPECT_TRUE(Find<QTreeWidget>(dialog, name).isHidden());
    for (const char* name : {"bAdd", "bReplace", "bDelete"}) EXPECT_TRUE(Find<QPushButton>(dialog, name).isHidden()) << name;
    // A child control that was not hidden explicitly reports isHidden as false even while its
    // window is off screen. This check shows that the ones above are hidden on purpose and not
    // just unshown.
    EXPECT_FALSE(Find<QPushButton>(dialog, "bOk").isHidden());
}

TEST(IndFileSettingsPictureTest, TheDialogIsKeptAsAPicture) {
    TestFolder folder{"indfiledlg-picture"};
    TOrvProfiles store;
    store.SetFileName(folder.Path("Transfers.xml"));
    for (const char* host : {"PAYROLL DATA A", "REPORT LISTING A"}) {
        TOrvIndFile definition;
        definition.SetOrvProfiles(&store);
        definition.SetHostFileName(host);
        // The first letter of the host name gives the file name, so the list in the picture shows
        // P.txt and R.txt.
        definition.SetLocalFilename(std::string("/home/joe/") + host[0] + ".txt");
        definition.SaveDefinition(host);
    }
    store.Save();
    TOrvIndFile file;
    file.SetOrvProfiles(&store);
    TOrvIndFileSettings dialog;
    dialog.SetIndFile(&file, IndFileDialogMode::Run);
    dialog.FormShow();
    dialog.show();
    // Lets the pending layout and paint events run, so the grab shows the finished window.
    QApplication::processEvents();
    const QImage picture = dialog.grab().toImage();
    EXPECT_TRUE(picture.save(QStringLiteral(ORV_PICTURE_DIR "/indfile-settings.png"), "PNG"));
    // Goes through the tab bar instead of calling TabControl1Change, so the connection between the
    // two is exercised as well.
    Find<QTabBar>(dialog, "TabControl1").setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_TRUE(dialog.grab().toImage().save(QStringLiteral(ORV_PICTURE_DIR "/indfile-settings-advanced.png"), "PNG"));
    // The picture is measured in device pixels. At a ratio of 2 it is twice kWidth wide, and the
    // division brings it back to kWidth.
    EXPECT_EQ(TOrvIndFileSettings::kWidth, picture.width() / static_cast<int>(picture.devicePixelRatio()));
}

}  // namespace
}  // namespace orv
