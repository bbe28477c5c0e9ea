// "Keyboard Mapping" driven through its handlers with scripted boxes and file dialogs, and
// the maps' ShowEditor over both store forms.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QFontMetrics>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "emulator/keyboard/KeyboardEditor.h"
#include "emulator/keyboard/OrvKeyboardMap.h"
#include "emulator/qt/KeyboardEditor.h"
#include "emulator/qt/OrvAidHook.h"
#include "engine/profiles/OrvProfiles.h"
#include "platform/KeyboardLayout.h"
#include "platform/ScanCodes.h"
#include "tests/emulator/qt/DialogPrompter.h"
#include "tests/support/TestFolder.h"

namespace orv {
namespace {

using test::DialogPrompter;

// Scan codes, which also serve as the tags of the on-screen keys. A right-hand or extended key has
// 256 added to the code of its partner: left Ctrl is 29, right Ctrl 256 + 29 = 285.
constexpr int kLCtrl = 29;
constexpr int kKeyR = 19;
constexpr int kKeyE = 18;

std::vector<std::string> Names(const TOrvKeyboards& keyboards) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < keyboards.Count(); ++i) names.push_back(keyboards.Items(i).KeyboardName());
    return names;
}

// Whether the two keyboards have the same functions with the same combinations.
void ExpectSameFunctions(const TOrvKeyboard& a, const TOrvKeyboard& b) {
    // Stops the helper before it indexes b with positions that only a has. An ASSERT leaves just
    // this function, so the calling test goes on after the failure is recorded.
    ASSERT_EQ(a.Functions().Count(), b.Functions().Count());
    for (std::size_t f = 0; f < a.Functions().Count(); ++f) {
        const TOrvKeybFunction& fa = a.Functions().Items(f);
        const TOrvKeybFunction& fb = b.Functions().Items(f);
        EXPECT_EQ(fa.AidKey(), fb.AidKey());
        // Compares the combinations through their display text, so their order within a function
        // counts as well.
        EXPECT_EQ(fa.KeyMaps().DisplayName(), fb.KeyMaps().DisplayName()) << fa.AidKey();
    }
}

// Drives the editor by calling its handlers directly, with no window shown unless a test needs
// one. The map has no store attached, so edits stay in the editor's own list.
class KeyboardEditorTest : public ::testing::Test {
protected:
    KeyboardEditorTest() {
        // Fixes the layout so that key captions do not depend on the machine running the test. The
        // setting outlives the fixture object, which is why the destructor clears it.
        SetCurrentKeyboardLayout(CreateXkbKeyboardLayout("us"));
        editor.SetKeyboardMap(&map);
    }
    ~KeyboardEditorTest() override { SetCurrentKeyboardLayout(nullptr); }

    template <class W>
    W* Child(const char* name) {
        // A wrong name is reported here together with the name, before the caller uses the
        // pointer.
        W* widget = editor.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(nullptr, widget) << name;
        return widget;
    }
    QComboBox* NameList() { return Child<QComboBox>("cmbListNames"); }
    QTreeWidget* Functions() { return Child<QTreeWidget>("vwFuncList"); }
    QTreeWidget* Combinations() { return Child<QTreeWidget>("vwMapList"); }
    bool Enabled(const char* button) { return Child<QWidget>(button)->isEnabled(); }

    // Copies the selected keyboard under name and leaves the copy selected.
    void CopyAs(const std::string& name) {
        // Lives only for this call, so a prompter made later by the test starts with empty
        // records. With a single scripted input, a name already taken leads to a second question,
        // which is cancelled, and no copy is made.
        DialogPrompter prompter;
        prompter.inputs = {name};
        editor.btnCopyAsClick();
    }
    // Selects the function row whose caption is name.
    void SelectFunction(const QString& name) {
        // Matches the whole caption, so "PF1" does not also find "PF17".
        const auto rows = Functions()->findItems(name, Qt::MatchExactly, 0);
        ASSERT_FALSE(rows.isEmpty()) << name.toStdString();
        Functions()->setCurrentItem(rows.front());
        // Called by hand because setting the current item sends no mouse click.
        editor.vwFuncListClick();
    }
    void Press(int scanCode) {
        QToolButton* key = editor.KeyButton(scanCode);
        // A real click flips a checkable button before its handler runs, so the state is changed
        // first. One Press puts a key down and a second Press on the same key lets it up.
        key->setChecked(!key->isChecked());
        editor.KeyboardClick(key);
    }
    // Rows of the function list stand in the same order as the keyboard's functions, so the row
    // index serves as the function index. Needs a selected keyboard and a current row. The
    // reference points into the editor's list, so later edits show through it.
    TOrvKeybFunction& SelectedFunction() {
        TOrvKeyboard& keyboard = editor.Keyboards().Items(static_cast<std::size_t>(editor.Keyboards().SelIndex));
        return keyboard.Functions().Items(static_cast<std::size_t>(Functions()->indexOfTopLevelItem(Functions()->currentItem())));
    }

    // The editor is given a pointer to this map. Declared first, the map is destroyed last and
    // outlives the editor.
    TOrv3270KeyboardMap map;
    TKeyboardEditor editor;
};

TEST_F(KeyboardEditorTest, CaptionNamesAndTheBuiltInKeyboardCannotBeChanged) {
    EXPECT_EQ(QStringLiteral("3270 Keyboard Mapping"), editor.windowTitle());
    TOrv5250KeyboardMap map5250;
    TKeyboardEditor other;
    other.SetKeyboardMap(&map5250);
    EXPECT_EQ(QStringLiteral("5250 Keyboard Mapping"), other.windowTitle());

    ASSERT_EQ(1, NameList()->count());
    EXPECT_EQ(QStringLiteral("[Standard]"), NameList()->currentText());
    EXPECT_GT(Functions()->topLevelItemCount(), 10);
    EXPECT_EQ(Functions()->topLevelItem(0), Functions()->currentItem());
    EXPECT_TRUE(Enabled("btnCopyAs"));
    // Everything that would change the built-in keyboard is off, and so is making it active, since
    // it already is. Copying stays on as the way to a keyboard that can be edited.
    for (const char* button : {"btnDelete", "btnRename", "btnNewMap", "btnEditMap", "btnRemoveMap", "btnSetDefault"}) {
        EXPECT_FALSE(Enabled(button)) << button;
    }
    CopyAs("Mine");
    for (const char* button : {"btnDelete", "btnRename", "btnNewMap", "btnEditMap", "btnRemoveMap", "btnSetDefault"}) {
        EXPECT_TRUE(Enabled(button)) << button;
    }
}

TEST_F(KeyboardEditorTest, CopyOfTheBuiltInIsWritableWithANewIdAndTheSameFunctions) {
    DialogPrompter prompter;
    // Cancels the first question, so the attempt must leave the list with only the built-in
    // keyboard.
    prompter.inputs = {std::nullopt};
    editor.btnCopyAsClick();
    // Recorded as caption, prompt and offered value; the offer is "Copy of " plus the name of the
    // selected keyboard.
    EXPECT_EQ((std::vector<std::string>{"Keyboard Mapping|New name|Copy of [Standard]"}), prompter.questions);
    EXPECT_EQ(1u, editor.Keyboards().Count()) << "cancelled";

    prompter.inputs = {"Copy of [Standard]"};
    editor.btnCopyAsClick();
    ASSERT_EQ((std::vector<std::string>{"[Standard]", "Copy of [Standard]"}), Names(editor.Keyboards()));
    const TOrvKeyboard& standard = editor.Keyboards().Items(0);
    const TOrvKeyboard& copy = editor.Keyboards().Items(1);
    EXPECT_EQ(1, editor.Keyboards().SelIndex);
    EXPECT_EQ(QStringLiteral("Copy of [Standard]"), NameList()->currentText());
    EXPECT_FALSE(copy.ReadOnly);
    EXPECT_NE(standard.ID, copy.ID);
    // A GUID in braces: 32 hex digits, 4 hyphens and 2 braces make 38 characters.
    EXPECT_EQ(38u, copy.ID.size());
    ExpectSameFunctions(standard, copy);
}

TEST_F(KeyboardEditorTest, CopyUnderATakenNameAsksAgainAndCancellingKeepsTheList) {
    CopyAs("Mine");
    DialogPrompter prompter;
    // "mine" clashes with "Mine" because names are compared without regard to case. The second
    // question offers the refused text again, and the nullopt cancels it.
    prompter.inputs = {"mine", std::nullopt};
    editor.btnCopyAsClick();
    ASSERT_EQ(2u, prompter.questions.size());
    EXPECT_EQ("Profile name already exist|New profile name|mine", prompter.questions[1]);
    EXPECT_EQ((std::vector<std::string>{"[Standard]", "Mine"}), Names(editor.Keyboards()));
    EXPECT_EQ(2, NameList()->count());
}

TEST_F(KeyboardEditorTest, NewThenCancelRemovesTheNewCombination) {
    CopyAs("Mine");
    SelectFunction(QStringLiteral("Enter"));
    const std::size_t before = SelectedFunction().KeyMaps().Count();
    editor.btnNewMapClick();
    // EditMode is 0 outside an edit, 1 while a new combination is being chosen and 2 while an
    // existing one is changed.
    EXPECT_EQ(1, editor.EditMode());
    // The new combination joins the function at once, before any key is chosen, so cancelling has
    // to take it out again.
    EXPECT_EQ(before + 1, SelectedFunction().KeyMaps().Count());
    EXPECT_EQ(QStringLiteral("New map"), Combinations()->currentItem()->text(0));
    // The panel with the lists and their buttons is locked during an edit, so the selection cannot
    // move away from the combination being edited.
    EXPECT_FALSE(Enabled("pnlEdit"));
    EXPECT_TRUE(Enabled("btnKbdAccept"));
    EXPECT_TRUE(Enabled("btnKbdCancel"));

    editor.btnKbdCancelClick();
    EXPECT_EQ(0, editor.EditMode());
    EXPECT_EQ(before, SelectedFunction().KeyMaps().Count());
    EXPECT_EQ(static_cast<int>(before), Combinations()->topLevelItemCount());
    // The function row sums up its combinations, so the placeholder has to vanish from there too,
    // not only from the list of combinations.
    EXPECT_FALSE(Functions()->currentItem()->text(1).contains(QStringLiteral("New map")));
    EXPECT_TRUE(Enabled("pnlEdit"));
    EXPECT_FALSE(Enabled("btnKbdAccept"));
}

TEST_F(KeyboardEditorTest, NewWithLeftCtrlAndRIsKeptAndShownInBothLists) {
    CopyAs("Mine");
    SelectFunction(QStringLiteral("Enter"));
    editor.btnNewMapClick();
    Press(kLCtrl);
    Press(kKeyR);
    DialogPrompter prompter;
    // The copy inherits left Ctrl + R on Reset, so accepting asks whether Enter may take it over.
    prompter.answers = {PromptAnswer::Yes};
    editor.btnKbdAcceptClick();
    EXPECT_EQ((std::vector<std::string>{"Keyboard Mapping|Left Control + R is already mapped to Reset.\nMap it to Enter instead?"}),
              prompter.boxes);
    EXPECT_EQ(0, editor.EditMode());
    // New combinations go to the end of the function's list.
    const TOrvKeybMap& added = SelectedFunction().KeyMaps().Items(SelectedFunction().KeyMaps().Count() - 1);
    EXPECT_EQ(kKeyR, added.ScanCode);
    EXPECT_TRUE(added.LControl);
    EXPECT_FALSE(added.LShift || added.RControl || added.LMenu);
    EXPECT_EQ(QStringLiteral("Left Control + R"), Combinations()->currentItem()->text(0));
    // The function row joins its combinations with " or ", so the newest one ends the text.
    EXPECT_TRUE(Functions()->currentItem()->text(1).endsWith(QStringLiteral(" or Left Control + R")));
    // Shown on the keyboard: the key and left Ctrl pressed, nothing else.
    EXPECT_TRUE(editor.KeyButton(kKeyR)->isChecked());
    EXPECT_TRUE(editor.KeyButton(kLCtrl)->isChecked());
    // Blue caption text marks the key of the combination on display.
    EXPECT_EQ(QColor(Qt::blue), editor.KeyButton(kKeyR)->palette().color(QPalette::ButtonText));
    EXPECT_FALSE(editor.KeyButton(kKeyE)->isChecked());
}

TEST_F(KeyboardEditorTest, AcceptTakesAModifierAloneAndRefusesNoKey) {
    CopyAs("Mine");
    SelectFunction(QStringLiteral("Enter"));
    DialogPrompter prompter;
    editor.btnNewMapClick();
    // No key is down, so the edit is refused with a plain message and stays open, ready for the
    // Press below.
    editor.btnKbdAcceptClick();
    EXPECT_EQ((std::vector<std::string>{"Keyboard Mapping|The mapped key is not selected"}), prompter.boxes);
    EXPECT_EQ(1, editor.EditMode());

    Press(kLCtrl);
    prompter.answers = {PromptAnswer::Yes};
    editor.btnKbdAcceptClick();
    // The records add up: one box for the refusal and one for the question about Reset.
    EXPECT_EQ(2u, prompter.boxes.size()) << "Reset holds left Ctrl alone";
    EXPECT_EQ(0, editor.EditMode());
    const TOrvKeybMap& added = SelectedFunction().KeyMaps().Items(SelectedFunction().KeyMaps().Count() - 1);
    // A modifier pressed alone fills both places: its own scan code is stored as the key, and its
    // flag is set as well.
    EXPECT_EQ(kLCtrl, added.ScanCode);
    EXPECT_TRUE(added.LControl);
}

TEST_F(KeyboardEditorTest, CharacterKeysReleaseEachOtherAndASecondClickReleasesOne) {
    CopyAs("Mine");
    editor.btnNewMapClick();
    // No function is selected by the test, so the edit works on the first row, which the editor
    // selects by itself.
    Press(kKeyR);
    Press(kKeyE);
    // Pressing E released R: a combination has one character key, so two of them are never down
    // together.
    EXPECT_FALSE(editor.KeyButton(kKeyR)->isChecked());
    EXPECT_TRUE(editor.KeyButton(kKeyE)->isChecked());
    Press(kLCtrl);
    // Left Shift joins left Ctrl without releasing E or each other, as modifiers can be combined.
    Press(42);
    EXPECT_TRUE(editor.KeyButton(kKeyE)->isChecked()) << "toggles stand apart";
    Press(kKeyE);
    EXPECT_FALSE(editor.KeyButton(kKeyE)->isChecked());
    // With only toggles down, Caps Lock counts as the key.
    Press(58);
    editor.btnKbdAcceptClick();
    // Left Ctrl (29), left Shift (42) and Caps Lock (58) are down, and of these 58 is stored as
    // the key.
    EXPECT_EQ(58, SelectedFunction().KeyMaps().Items(SelectedFunction().KeyMaps().Count() - 1).ScanCode);
}

TEST_F(KeyboardEditorTest, EditChangesTheSelectedCombination) {
    CopyAs("Mine");
    SelectFunction(QStringLiteral("Enter"));
    editor.btnEditMapClick();
    EXPECT_EQ(2, editor.EditMode());
    // E takes the place of whatever key the combination showed; 285 is right Ctrl.
    Press(kKeyE);
    Press(285);
    DialogPrompter prompter;
    prompter.answers = {PromptAnswer::Yes};
    editor.btnKbdAcceptClick();
    EXPECT_EQ(1u, prompter.boxes.size()) << "EraseInput holds right Ctrl+E";
    // Still index 0: an edit changes the combination in place instead of adding one at the end.
    const TOrvKeybMap& first = SelectedFunction().KeyMaps().Items(0);
    EXPECT_EQ(kKeyE, first.ScanCode);
    EXPECT_TRUE(first.RControl);
    EXPECT_EQ(QStringLiteral("Right Control + E"), Combinations()->topLevelItem(0)->text(0));
}

TEST_F(KeyboardEditorTest, RemoveAsksAndSelectsTheRowAtTheSamePlace) {
    CopyAs("Mine");
    SelectFunction(QStringLiteral("Enter"));
    const std::size_t count = SelectedFunction().KeyMaps().Count();
    ASSERT_EQ(2u, count);
    DialogPrompter prompter;
    // One answer for each of the three clicks on Remove: the first keeps the combination, the
    // other two delete one each.
    prompter.answers = {PromptAnswer::No, PromptAnswer::Yes, PromptAnswer::Yes};
    editor.btnRemoveMapClick();
    EXPECT_EQ(count, SelectedFunction().KeyMaps().Count());
    EXPECT_EQ((std::vector<std::string>{"Confirm|Delete Map?"}), prompter.boxes);
    // Picks the last of two rows. After it is removed nothing is left at its place, so the row
    // before it becomes current.
    Combinations()->setCurrentItem(Combinations()->topLevelItem(1));
    editor.btnRemoveMapClick();
    ASSERT_EQ(1u, SelectedFunction().KeyMaps().Count());
    EXPECT_EQ(Combinations()->topLevelItem(0), Combinations()->currentItem()) << "the last row";
    editor.btnRemoveMapClick();
    EXPECT_EQ(0u, SelectedFunction().KeyMaps().Count());
    EXPECT_EQ(0, Combinations()->topLevelItemCount());
    // A function without combinations keeps its row, with an empty second column.
    EXPECT_EQ(QString(), Functions()->currentItem()->text(1));
}

TEST_F(KeyboardEditorTest, DeleteAsksAndSelectsTheSamePosition) {
    CopyAs("A");
    editor.Keyboards().Select(0);
    editor.cmbListNamesChange();
    NameList()->setCurrentIndex(0);
    // The copy goes to the end, which gives "[Standard]", A, B.
    CopyAs("B");
    // A, at index 1, is the keyboard to delete.
    NameList()->setCurrentIndex(1);
    editor.cmbListNamesChange();
    DialogPrompter prompter;
    prompter.answers = {PromptAnswer::No, PromptAnswer::Yes};
    editor.btnDeleteClick();
    EXPECT_EQ(3u, editor.Keyboards().Count());
    EXPECT_EQ((std::vector<std::string>{"Confirm|Delete Keyboard?"}), prompter.boxes);
    editor.btnDeleteClick();
    EXPECT_EQ((std::vector<std::string>{"[Standard]", "B"}), Names(editor.Keyboards()));
    // B has moved from 2 to 1, the position A had, and is now the selected keyboard.
    EXPECT_EQ(QStringLiteral("B"), NameList()->currentText());
    EXPECT_EQ(1, editor.Keyboards().SelIndex);
}

TEST_F(KeyboardEditorTest, RenameAsksForANameAndAboutATakenOne) {
    CopyAs("A");
    NameList()->setCurrentIndex(0);
    editor.cmbListNamesChange();
    CopyAs("B");
    DialogPrompter prompter;
    // "a" is taken by "A", so a second question offers it again and gets "C".
    prompter.inputs = {"a", "C"};
    editor.btnRenameClick();
    EXPECT_EQ((std::vector<std::string>{"Keyboard Mapping|New name|B", "Profile name already exist|New profile name|a"}),
              prompter.questions);
    EXPECT_EQ((std::vector<std::string>{"[Standard]", "A", "C"}), Names(editor.Keyboards()));
    EXPECT_EQ(QStringLiteral("C"), NameList()->itemText(2));
    // The recorded selected name must follow the rename, or it would still point to B.
    EXPECT_EQ("C", editor.Keyboards().SelName);

    // Here the name is taken and the repeated question is cancelled, so C keeps its name.
    prompter.inputs = {"A", std::nullopt};
    editor.btnRenameClick();
    EXPECT_EQ((std::vector<std::string>{"[Standard]", "A", "C"}), Names(editor.Keyboards())) << "cancelled";
}

TEST_F(KeyboardEditorTest, ClosingSelectsTheActiveKeyboardUnlessAnotherWasMadeActive) {
    CopyAs("Mine");
    // The copy is shown but the built-in stays active.
    EXPECT_EQ(0, editor.ActiveIndex());
    EXPECT_TRUE(Enabled("btnSetDefault"));
    editor.FormClose();
    // Closing drops the keyboard that was merely shown and goes back to the active one at index 0.
    EXPECT_EQ(0, editor.Keyboards().SelIndex);
    EXPECT_EQ("[Standard]", editor.Keyboards().Current()->KeyboardName());
    EXPECT_EQ(0, NameList()->currentIndex());

    NameList()->setCurrentIndex(1);
    // The handler is called by hand after the index is set, as a choice in the box would do.
    editor.cmbListNamesChange();
    editor.btnSetDefaultClick();
    // The selected keyboard is now the active one, so there is nothing left to make active.
    EXPECT_FALSE(Enabled("btnSetDefault"));
    // Shows the built-in keyboard again; closing must still pick "Mine", the one made active.
    NameList()->setCurrentIndex(0);
    editor.cmbListNamesChange();
    editor.FormClose();
    EXPECT_EQ("Mine", editor.Keyboards().Current()->KeyboardName());
}

TEST_F(KeyboardEditorTest, DeletingAKeyboardBeforeTheActiveOneKeepsItActive) {
    CopyAs("A");
    NameList()->setCurrentIndex(0);
    editor.cmbListNamesChange();
    CopyAs("B");
    // The list is "[Standard]", A, B and the active index is 2.
    editor.btnSetDefaultClick();
    NameList()->setCurrentIndex(1);
    editor.cmbListNamesChange();
    DialogPrompter prompter;
    prompter.answers = {PromptAnswer::Yes};
    // Removing A at 1 shifts B to 1, so the active index has to drop along with it; a 2 would lie
    // past the end of the two keyboards left.
    editor.btnDeleteClick();
    editor.FormClose();
    EXPECT_EQ("B", editor.Keyboards().Current()->KeyboardName());
}

TEST_F(KeyboardEditorTest, KeyboardPanelTogglesTheHeight) {
    EXPECT_TRUE(editor.KeyboardOpen());
    EXPECT_EQ(TKeyboardEditor::kOpenHeight, editor.height());
    QPushButton* toggle = Child<QPushButton>("btnViewKeyb");
    EXPECT_EQ(QStringLiteral("<< &Keyboard"), toggle->text());
    editor.btnViewKeybClick();
    EXPECT_FALSE(editor.KeyboardOpen());
    EXPECT_EQ(TKeyboardEditor::kClosedHeight, editor.height());
    EXPECT_EQ(QStringLiteral("&Keyboard >>"), toggle->text());
    // An edit opens it again.
    CopyAs("Mine");
    // The panel was closed above. Choosing a combination needs the on-screen keys, so starting an
    // edit brings the panel and the full height back.
    editor.btnEditMapClick();
    EXPECT_TRUE(editor.KeyboardOpen());
    EXPECT_EQ(TKeyboardEditor::kOpenHeight, editor.height());
}

TEST_F(KeyboardEditorTest, HundredAndTwoKeysTaggedOnceAndCoveredOutsideAnEdit) {
    ASSERT_EQ(102u, editor.KeyButtons().size());
    std::set<int> tags;
    for (const QToolButton* key : editor.KeyButtons()) tags.insert(key->property("tag").toInt());
    // A set drops duplicates, so 102 tags for 102 buttons means no two keys share a scan code.
    EXPECT_EQ(102u, tags.size());
    for (const int tag : {1, 59, 88, 41, 14, 15, 28, 58, 43, 86, 312, 285, 311, 338, 337, 328, 325, 309, 284, 83}) {
        EXPECT_NE(nullptr, editor.KeyButton(tag)) << tag;
    }
    EXPECT_EQ(QStringLiteral("KeyInsert"), editor.KeyButton(338)->objectName());
    // Each key lies inside the panel and on no other key.
    const QWidget* panel = Child<QWidget>("pnlKeyboard");
    // Overlaps are looked for between every pair of keys, since a click on a shared spot could
    // reach only one of them.
    for (const QToolButton* key : editor.KeyButtons()) {
        EXPECT_TRUE(panel->rect().contains(key->geometry())) << key->objectName().toStdString();
        for (const QToolButton* other : editor.KeyButtons()) {
            if (other != key) {
                EXPECT_FALSE(key->geometry().intersects(other->geometry())) << key->objectName().toStdString();
            }
        }
    }
    QLabel* cover = Child<QLabel>("lblCover");
    editor.show();
    // childAt passes over hidden widgets, so the window has to be shown and its events handled
    // before the lookups below.
    QApplication::processEvents();
    const QPoint keyR = editor.KeyButton(kKeyR)->geometry().center();
    // Outside an edit a label lies over the keys and receives the clicks; during an edit the key
    // itself is found at the same point.
    EXPECT_EQ(cover, panel->childAt(keyR));
    CopyAs("Mine");
    editor.btnEditMapClick();
    EXPECT_EQ(editor.KeyButton(kKeyR), panel->childAt(keyR));
    editor.btnKbdCancelClick();
    EXPECT_EQ(cover, panel->childAt(keyR));
    editor.hide();
}

// One expectation: under this layout, with these toggles down, the key with this scan code shows
// this caption.
struct LabelCase {
    const char* layout;
    std::vector<int> down;  // on-screen toggles pressed
    int scanCode;
    const char* caption;
    bool ctrlHeld = false;  // left Ctrl held on the real keyboard
};

// Left Ctrl pressed or released on the real keyboard, as the terminal's hook sees it.
void RealLeftCtrl(bool press, QWidget& focus) {
    // Native key codes are the evdev code plus 8, and the hook is given the key in that form.
    QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Control,
                    press ? Qt::ControlModifier : Qt::NoModifier, static_cast<quint32>(LinuxKeyFromScanCode(kLCtrl) + 8), 0, 0);
    // Goes straight to the hook, not to the widget, so only the record of held keys changes.
    TOrvAidHook::ProcessKey(event, &focus);
}

TEST_F(KeyboardEditorTest, LabelsFollowTheLayoutAndTheOnScreenToggles) {
    // Caps Lock alone gives "Q", and together with Shift the two cancel out to "q". On the German
    // layout 312, right Alt, brings out the third level, so key 16 shows "@". A real Ctrl held
    // down leaves a plain letter without a caption, but not the "@" chosen with right Alt.
    const std::vector<LabelCase> cases{
        {"us", {}, 16, "q"},          {"us", {42}, 16, "Q"},         {"us", {}, 3, "2"},
        {"us", {54}, 3, "@"},         {"us", {58}, 16, "Q"},         {"us", {58, 42}, 16, "q"},
        {"de", {}, 21, "z"},          {"de", {}, 44, "y"},           {"de", {42}, 3, "\""},
        {"de", {312}, 16, "@"},       {"de", {}, 26, "\u00FC"},      {"de", {}, 13, "\u00B4"},
        {"de", {312}, 8, "{"},        {"us", {}, 338, "INSERT"},     {"us", {}, 59, "F1"},
        {"us", {}, 16, "", true},     {"de", {312}, 16, "@", true},
    };
    const TOrvAidHook hook;  // tracks the keys held on the real keyboard
    for (const LabelCase& c : cases) {
        SetCurrentKeyboardLayout(CreateXkbKeyboardLayout(c.layout));
        // Clears the toggles of the previous case, which would otherwise change this caption.
        for (QToolButton* key : editor.KeyButtons()) key->setChecked(false);
        for (const int scan : c.down) editor.KeyButton(scan)->setChecked(true);
        if (c.ctrlHeld) RealLeftCtrl(true, editor);
        editor.RefreshKeyLabels();
        // Released right after the refresh, so the next case starts with no key held; the captions
        // stay as computed.
        if (c.ctrlHeld) RealLeftCtrl(false, editor);
        EXPECT_EQ(QString::fromUtf8(c.caption), editor.KeyButton(c.scanCode)->text())
            << c.layout << " " << c.scanCode << (c.ctrlHeld ? " Ctrl held" : "");
    }
    // Tooltips give the plain name of the key, unlike the captions: "Insert" against "INSERT". The
    // last case leaves the German layout in force, yet the names are English.
    EXPECT_EQ(QStringLiteral("Insert"), editor.KeyButton(338)->toolTip());
    EXPECT_EQ(QStringLiteral("Space"), editor.KeyButton(57)->toolTip());
}

TEST_F(KeyboardEditorTest, InsertDoubleClickShowsItsScanCode) {
    DialogPrompter prompter;
    editor.KeyInsertDblClick();
    EXPECT_EQ((std::vector<std::string>{"Keyboard Mapping|338"}), prompter.boxes);
}

// The base is already a test fixture, so the parameter comes in through WithParamInterface instead
// of TestWithParam.
class KeyboardEditorFiles : public KeyboardEditorTest, public ::testing::WithParamInterface<const char*> {
protected:
    TestFolder folder{"kbded"};
};

TEST_P(KeyboardEditorFiles, ExportAndImportReadBackEqual) {
    // The extension is the only thing that differs between the two runs, and it decides the form
    // the file is written in.
    const std::string file = folder.Path(std::string("mine.") + GetParam());
    CopyAs("Mine");
    SelectFunction(QStringLiteral("Enter"));
    // Gives the copy a combination that the built-in keyboard lacks, so the round trip has a
    // change of its own to preserve.
    editor.btnNewMapClick();
    Press(kLCtrl);
    Press(kKeyE);
    editor.btnKbdAcceptClick();
    DialogPrompter prompter;
    prompter.files = {file};
    editor.Export1Click();
    // Pairs of title and mask separated by bars, in the order the file dialog offers them.
    EXPECT_EQ("XML|*.xml|Orvane keyboard files (*.kbd)|*.kbd|All files (*.*)|*.*", prompter.lastFilter);
    std::ifstream written(file);
    const std::string text{std::istreambuf_iterator<char>(written), std::istreambuf_iterator<char>()};
    const bool xml = std::string(GetParam()) == "xml";
    // The two checks together demand exactly one form: the XML element or the "[Profile]" section,
    // not both.
    EXPECT_EQ(xml, text.find("<KeyboardMap") != std::string::npos) << text.substr(0, 200);
    EXPECT_EQ(!xml, text.find("[Profile]") != std::string::npos) << text.substr(0, 200);

    // Importing replaces the keyboard of the same name with what the file holds.
    TOrvKeyboard expected(nullptr);
    // Copied before the delete, which removes the original from the list.
    expected.Assign(editor.Keyboards().Items(1));
    // Plugged in on top of the first prompter, so boxes and file names go through this one from
    // here on. At the end of the test it is destroyed first and puts the other back.
    DialogPrompter answers;
    answers.answers = {PromptAnswer::Yes};
    // With the keyboard gone, what stands under its name after the import can only come from the
    // file.
    editor.btnDeleteClick();
    ASSERT_EQ(1u, editor.Keyboards().Count());
    answers.files = {file};
    editor.Import1Click();
    EXPECT_TRUE(answers.boxes.size() == 1u) << "only the delete question";
    ASSERT_EQ((std::vector<std::string>{"[Standard]", "Mine"}), Names(editor.Keyboards()));
    EXPECT_EQ(2, NameList()->count());
    ExpectSameFunctions(expected, editor.Keyboards().Items(1));
    EXPECT_FALSE(editor.Keyboards().Items(1).ReadOnly);
}

INSTANTIATE_TEST_SUITE_P(BothForms, KeyboardEditorFiles, ::testing::Values("xml", "kbd"));

TEST_F(KeyboardEditorTest, FailedImportLeavesTheListAsItWas) {
    TestFolder folder("kbded");
    CopyAs("Mine");
    const std::string bad = folder.Path("bad.kbd");
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before the import reads it.
    std::ofstream(bad) << "[Profile]\nDescription=Mine\n";
    const std::string nameless = folder.Path("nameless.xml");
    std::ofstream(nameless) << "<KeyboardMap Id=\"{00000000-0000-0000-0000-000000000001}\"/>";
    DialogPrompter prompter;
    // One file for each import: an incomplete "kbd" file, XML without a name, and a cancelled
    // dialog.
    prompter.files = {bad, nameless, std::nullopt};
    editor.Import1Click();
    ASSERT_EQ(1u, prompter.boxes.size());
    EXPECT_EQ("Keyboard Mapping|\"" + bad + "\" is not a valid Orvane keyboard file", prompter.boxes[0]);
    editor.Import1Click();
    EXPECT_EQ(1u, prompter.boxes.size()) << "a keyboard without a name ends silently";
    editor.Import1Click();
    // The first file names "Mine" in its description, yet the existing keyboard of that name is
    // still there, just once.
    EXPECT_EQ((std::vector<std::string>{"[Standard]", "Mine"}), Names(editor.Keyboards()));
    EXPECT_EQ(2, NameList()->count());
    EXPECT_EQ(QStringLiteral("Mine"), NameList()->currentText());
}

TEST_F(KeyboardEditorTest, PictureWithTheKeyboardOpen) {
    CopyAs("Mine");
    SelectFunction(QStringLiteral("Enter"));
    editor.show();
    QApplication::processEvents();
    const QImage picture = editor.grab().toImage();
    EXPECT_TRUE(picture.save(QStringLiteral(QT_TESTCASE_BUILDDIR "/keyboard-editor.png"), "PNG"));
    // The image is measured in device pixels: with a ratio of 2 it has twice as many rows as the
    // window's height, so the ratio is divided out.
    EXPECT_EQ(TKeyboardEditor::kOpenHeight, picture.height() / static_cast<int>(picture.devicePixelRatio()));
    editor.hide();
}

// ShowEditor over a store: the installed editor runs, its edits and the active keyboard are
// saved, and a new map reads them back.
class KeyboardShowEditor : public ::testing::TestWithParam<TStreamingType> {
protected:
    void Open(TOrvProfiles& store) {
        store.SetStreamingType(GetParam());
        store.SetFileName(folder.Path(GetParam() == TStreamingType::stXML ? "Keyboards.xml" : "Keyboards.ocf"));
    }
    // The installed editor outlives the test object. Taking it out lets the run for the other
    // store form start with nothing installed, as its first check requires.
    ~KeyboardShowEditor() override { SetKeyboardEditorForm({}); }
    TestFolder folder{"kbded-store"};
};

TEST_P(KeyboardShowEditor, EditsAndTheActiveKeyboardAreSaved) {
    SetCurrentKeyboardLayout(CreateXkbKeyboardLayout("us"));
    {
        TOrvProfiles store;
        Open(store);
        TOrv3270KeyboardMap map;
        map.SetProfiles(&store);
        // Has to come before InstallKeyboardEditor: it checks that a map returns 0 when there is
        // no editor to open.
        EXPECT_EQ(0, [] {
            TOrv3270KeyboardMap free;
            return free.ShowEditor();
        }()) << "nothing installed";
        InstallKeyboardEditor();
        // The dialog runs modally; the timer plays the user.
        QTimer::singleShot(0, [] {
            auto* editor = dynamic_cast<TKeyboardEditor*>(QApplication::activeModalWidget());
            ASSERT_NE(nullptr, editor);
            DialogPrompter prompter;
            prompter.inputs = {"Mine"};
            editor->btnCopyAsClick();
            auto* functions = editor->findChild<QTreeWidget*>(QStringLiteral("vwFuncList"));
            functions->setCurrentItem(functions->findItems(QStringLiteral("Enter"), Qt::MatchExactly, 0).front());
            editor->vwFuncListClick();
            editor->btnNewMapClick();
            // The keys are only set to checked, without their click handler, since accepting reads
            // the combination from the state of the buttons.
            editor->KeyButton(kLCtrl)->setChecked(true);
            editor->KeyButton(kKeyE)->setChecked(true);
            editor->btnKbdAcceptClick();
            editor->btnSetDefaultClick();
            // Closes the dialog, which lets ShowEditor return and save.
            editor->Exit1Click();
        });
        EXPECT_EQ(1, map.ShowEditor());
        EXPECT_EQ("Mine", map.CurrentKeyboardName());
    }
    // The first store ended with the block above, so this one reads the file afresh.
    TOrvProfiles store;
    Open(store);
    TOrv3270KeyboardMap reread;
    reread.SetProfiles(&store);
    ASSERT_EQ("Mine", reread.CurrentKeyboardName());
    const TOrvKeybMap* found = reread.CurrentKeyboard()->FindKeyMap(kKeyE, nullptr, {});
    ASSERT_NE(nullptr, found);
    // The copy also has E with right Ctrl on EraseInput; the left Ctrl flag tells the added
    // combination apart from it.
    EXPECT_TRUE(found->LControl);
    SetCurrentKeyboardLayout(nullptr);
}

INSTANTIATE_TEST_SUITE_P(BothForms, KeyboardShowEditor, ::testing::Values(TStreamingType::stXML, TStreamingType::stOLEDOC),
                         [](const auto& info) { return info.param == TStreamingType::stXML ? "Xml" : "Compound"; });

}  // namespace
}  // namespace orv

namespace orv {
namespace {

constexpr int kLShift = 42;
constexpr int kF5 = 63;

// Every caption, the named keys' and the layout's included, is drawn whole inside its key.
TEST_F(KeyboardEditorTest, EveryKeyCaptionFitsItsKey) {
    editor.RefreshKeyLabels();
    ASSERT_EQ(102u, editor.KeyButtons().size());
    const int frame = editor.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, editor.KeyButton(1));
    for (const QToolButton* key : editor.KeyButtons()) {
        // Measures all lines of a caption such as "PAGE\nDOWN", and counts an "&" as a mnemonic
        // mark instead of a drawn character.
        const QSize text = QFontMetrics(key->font()).size(Qt::TextShowMnemonic, key->text());
        // The frame takes its width from both sides, so the room for text is the key's size less
        // twice the frame.
        const QRect inside = key->rect().adjusted(frame, frame, -frame, -frame);
        EXPECT_LE(text.width(), inside.width()) << key->objectName().toStdString() << " \"" << key->text().toStdString() << '"';
        EXPECT_LE(text.height(), inside.height()) << key->objectName().toStdString();
        EXPECT_TRUE(key->parentWidget()->rect().contains(key->geometry())) << key->objectName().toStdString();
    }
    for (int named : {338, 339, 327, 335, 329, 337, 311, 70}) {
        EXPECT_FALSE(editor.KeyButton(named)->text().isEmpty()) << named;
    }
    EXPECT_EQ(QStringLiteral("PAGE\nDOWN"), editor.KeyButton(337)->text());
    EXPECT_EQ(QStringLiteral("PRINT\nSCR"), editor.KeyButton(311)->text());
    EXPECT_LE(editor.findChild<QWidget*>(QStringLiteral("pnlKeyboard"))->geometry().right(), editor.width());
}

TEST_F(KeyboardEditorTest, ListsShowTheirColumnsWithoutAHorizontalScrollBar) {
    CopyAs("Mine");
    // A long list of combinations in one row must not bring the bar back either.
    SelectFunction(QStringLiteral("Enter"));
    DialogPrompter prompter;
    // Enough for a take-over question on each of the five combinations; answers that are not
    // needed simply stay in the script.
    prompter.answers.assign(5, PromptAnswer::Yes);
    for (const int key : {kKeyR, kKeyE, 20, 21, 22}) {
        editor.btnNewMapClick();
        Press(kLCtrl);
        Press(key);
        editor.btnKbdAcceptClick();
        // An edit still open here would mean the combination was refused, and the next click on
        // New would not start from a clean state.
        ASSERT_EQ(0, editor.EditMode());
    }
    editor.show();
    QApplication::processEvents();
    for (QTreeWidget* list : {Functions(), Combinations()}) {
        EXPECT_FALSE(list->horizontalScrollBar()->isVisible()) << list->objectName().toStdString();
        // A hidden bar alone could still leave columns cut off; a maximum of 0 means there is
        // nothing to scroll to.
        EXPECT_EQ(0, list->horizontalScrollBar()->maximum()) << list->objectName().toStdString();
        EXPECT_LE(list->geometry().right(), editor.width()) << list->objectName().toStdString();
    }
    // The cast is needed because QTreeView makes sizeHintForColumn protected, while it is public
    // in QAbstractItemView.
    EXPECT_GE(Functions()->columnWidth(0), static_cast<QAbstractItemView*>(Functions())->sizeHintForColumn(0));
    EXPECT_GE(Combinations()->columnWidth(0), static_cast<QAbstractItemView*>(Combinations())->sizeHintForColumn(0));
    const QWidget* newButton = Child<QWidget>("btnNewMap");
    EXPECT_GT(newButton->x(), Combinations()->geometry().right());
    EXPECT_LE(newButton->geometry().right(), editor.width());
    editor.hide();
}

// Left Shift+F5 belongs to PF17 in the built-in keyboard; giving it to PF1 asks first.
struct TakeOverCase {
    const char* name;
    PromptAnswer answer;
    // Whether PF1 holds the combination in the end.
    bool bound;
};
class KeyboardTakeOverTest : public KeyboardEditorTest, public ::testing::WithParamInterface<TakeOverCase> {};

TEST_P(KeyboardTakeOverTest, ACombinationOfAnotherFunctionIsBoundOnlyWhenTheUserAgrees) {
    CopyAs("Mine");
    SelectFunction(QStringLiteral("PF17"));
    // A reference into the editor's list, kept while PF1 is edited, so the checks below see what
    // the take-over did to PF17.
    const TOrvKeybFunction& pf17 = SelectedFunction();
    const std::size_t pf17Maps = pf17.KeyMaps().Count();
    SelectFunction(QStringLiteral("PF1"));
    const std::size_t pf1Maps = SelectedFunction().KeyMaps().Count();

    // Lives to the end of the test, so its count of boxes also covers the last combination, which
    // must not add one.
    DialogPrompter prompter;
    prompter.answers = {GetParam().answer};
    editor.btnNewMapClick();
    Press(kLShift);
    Press(kF5);
    editor.btnKbdAcceptClick();
    ASSERT_EQ(1u, prompter.boxes.size());
    EXPECT_EQ("Keyboard Mapping|Left Shift + F5 is already mapped to PF17.\nMap it to PF1 instead?", prompter.boxes[0]);

    const TOrvKeybMaps& pf1 = SelectedFunction().KeyMaps();
    // Looks for F5 with left Shift and without right Shift, left Ctrl or left Alt, so other
    // combinations on F5 do not count.
    const auto holds = [](const TOrvKeybMaps& maps) {
        for (std::size_t i = 0; i < maps.Count(); ++i) {
            const TOrvKeybMap& m = maps.Items(i);
            if (m.ScanCode == kF5 && m.LShift && !m.RShift && !m.LControl && !m.LMenu) return true;
        }
        return false;
    };
    if (GetParam().bound) {
        EXPECT_EQ(0, editor.EditMode());
        EXPECT_TRUE(holds(pf1));
        EXPECT_FALSE(holds(pf17.KeyMaps())) << "one combination, one function";
        // Only the disputed combination leaves PF17; its others stay.
        EXPECT_EQ(pf17Maps - 1, pf17.KeyMaps().Count());
        const auto row = Functions()->findItems(QStringLiteral("PF17"), Qt::MatchExactly, 0);
        ASSERT_EQ(1, row.size());
        // PF17 is not the selected row, but its text has to be refreshed as well.
        EXPECT_FALSE(row.front()->text(1).contains(QStringLiteral("Left Shift")));
    } else {
        EXPECT_EQ(1, editor.EditMode()) << "still editing, to choose another key or cancel";
        EXPECT_FALSE(holds(pf1));
        EXPECT_TRUE(holds(pf17.KeyMaps()));
        // The refused edit still holds its placeholder; cancelling removes it and brings PF1 back
        // to its earlier count.
        editor.btnKbdCancelClick();
        EXPECT_EQ(pf1Maps, SelectedFunction().KeyMaps().Count());
    }
    // A combination nobody holds is bound without a question.
    SelectFunction(QStringLiteral("PF2"));
    editor.btnNewMapClick();
    Press(kLCtrl);
    Press(kF5);
    editor.btnKbdAcceptClick();
    // The script is used up by now, so an unexpected question would be answered No and leave the
    // edit open. The count still at 1 and the mode at 0 rule that out.
    EXPECT_EQ(1u, prompter.boxes.size());
    EXPECT_EQ(0, editor.EditMode());
}

INSTANTIATE_TEST_SUITE_P(Answers, KeyboardTakeOverTest,
                         ::testing::Values(TakeOverCase{"Yes", PromptAnswer::Yes, true},
                                           TakeOverCase{"No", PromptAnswer::No, false}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orv
