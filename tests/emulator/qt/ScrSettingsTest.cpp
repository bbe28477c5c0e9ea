// Unity builds compile this file alone: other tests of its program name their colours alike.
// "Screen Properties" driven through its handlers, with scripted boxes and real stores: an XML
// file and a compound file in a private folder.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>

#include "emulator/qt/OrvColorBox.h"
#include "emulator/qt/OrvScreen.h"
#include "platform/qt/QtColors.h"
#include "emulator/qt/ScrSettings.h"
#include "engine/profiles/OrvProfiles.h"
#include "tests/emulator/ScreenGridSupport.h"
#include "tests/emulator/qt/DialogPrompter.h"
#include "tests/support/TestFolder.h"

namespace orv {
namespace {

// Opens the TScrSettings dialog on a screen, calls its click and change handlers directly and
// checks three places: the controls, the screen's properties and the style store. A typical test
// picks a store with UseStore, fills it with Seed, runs Load and then Open, in that order, because
// the dialog works on the screen and store as they stand. Prompts and file dialogs are answered
// from the prompter's queues, and the boxes shown are recorded there. The parameterised tests run
// against both store kinds, and the last two go through the screen's own modal ShowEditor.
constexpr ColorValue kRed = 0x0000FF;
constexpr ColorValue kYellow = 0x00FFFF;
constexpr ColorValue kTeal = 0x808000;
// Red sits in the low byte and blue in the high one, so kRed, 0x0000FF, is painted as QColor(255,
// 0, 0) and this value is a half-strength blue.
constexpr ColorValue kNavy = 0x800000;
constexpr ColorValue kWhite = 0xFFFFFF;

std::vector<std::uint8_t> FileBytes(const std::string& path) {
    // A file that cannot be opened gives an empty vector, so two unreadable files would compare
    // equal. Callers need a separate check that the bytes are not empty.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> ListItems(const QComboBox& box) {
    std::vector<std::string> items;
    for (int i = 0; i < box.count(); ++i) items.push_back(box.itemText(i).toStdString());
    return items;
}

class ScrSettingsTest : public testing::Test {
protected:
    void SetUp() override {
        host.resize(800, 480);
        // Owned by host as its child widget; the fixture must not delete it.
        screen = new TOrvScreen(&host);
        screen->resize(800, 480);
    }

    void UseStore(bool xml, const std::string& file = {}) {
        // Each call makes a new store object, so passing the file of an earlier one reads back
        // what really reached the disk.
        store = std::make_unique<TOrvProfiles>();
        if (!xml) store->SetStreamingType(TStreamingType::stOLEDOC);
        store->SetFileName(file.empty() ? folder.Path(xml ? "styles.xml" : "styles.ole") : file);
    }

    // A style with its own Id and background stored under name, written to the file.
    void Seed(const std::string& name, ColorValue back) {
        // A throwaway screen does the writing, which leaves the properties of the fixture's own
        // screen alone.
        TOrvScreen writer;
        writer.SetOrvProfiles(store.get());
        writer.ScreenProps().SetBackColor(back);
        writer.SaveStyle(name);
        // An XML store holds changes in memory until this call. Without it, a later Cancel would
        // have no stored style to go back to.
        store->Save();
    }

    // The background a fresh screen reads for a stored style name.
    ColorValue StoredBack(const std::string& name) {
        // Reads through the store object, not from the file, so it also sees changes that an XML
        // store has not saved yet.
        TOrvScreen reader;
        reader.SetOrvProfiles(store.get());
        reader.LoadStyle(name);
        return reader.ScreenProps().BackColor();
    }

    // The end of setup reads the store's current style; style is chosen after it.
    void Load(const std::string& style = {}) {
        screen->SetOrvProfiles(store.get());
        screen->Loaded();
        if (!style.empty()) screen->SetStyleName(style);
        host.show();
    }

    std::unique_ptr<TScrSettings> Open() {
        auto dialog = std::make_unique<TScrSettings>(*screen, &host);
        // Shown without a modal loop, so the call returns and the test can run the handlers
        // itself.
        dialog->show();
        return dialog;
    }

    void Choose(TScrSettings& dialog, const std::string& name) {
        const int index = dialog.cbProfiles().findText(QString::fromStdString(name));
        // A fatal failure leaves only this helper, and the calling test goes on.
        ASSERT_GE(index, 0) << name;
        dialog.cbProfiles().setCurrentIndex(index);
        // The test runs the click and change handlers itself, in this order, once the index is
        // set.
        dialog.cbProfilesClick();
        dialog.cbProfilesChange();
    }

    static bool EditingEnabled(TScrSettings& dialog) {
        // True only when all six are enabled. A false result therefore proves just that one of
        // them is disabled, which is why the "[GUI]" test checks controls one by one.
        return dialog.colBack().isEnabled() && dialog.colMap(HostColor::Red).isEnabled() && dialog.cbFont().isEnabled() &&
               dialog.rgCursor().isEnabled() && dialog.rgEdit().isEnabled() && dialog.rgReverse().isEnabled();
    }

    TestFolder folder{"scrsettings"};
    test::DialogPrompter prompter;
    QWidget host;
    TOrvScreen* screen = nullptr;
    std::unique_ptr<TOrvProfiles> store;
};

TEST_F(ScrSettingsTest, FormShowsTheGeneralPageAndTheScreensStyle) {
    Load();
    auto dialog = Open();
    EXPECT_EQ(dialog->windowTitle().toStdString(), "Screen Properties");
    // Index 2 is the last of the three pages, the general one; the basic colours are page 0.
    EXPECT_EQ(dialog->Pages().currentIndex(), 2);
    EXPECT_EQ(dialog->Pages().tabText(0).toStdString(), "Basic Colors");
    EXPECT_EQ(dialog->colBasic(BasicKind::UnprotectedNormal).Selected(), 0x00FF00u);  // standard: lime
    EXPECT_EQ(dialog->colbMap(HostColor::Blue).Selected(), kColorNone);
    EXPECT_EQ(dialog->rgCursor().ItemIndex(), 0);
    EXPECT_GT(dialog->cbFont().count(), 0);
}

TEST_F(ScrSettingsTest, WithoutStoreEverythingIsEditableAndOkStoresNothing) {
    Load();
    auto dialog = Open();
    EXPECT_TRUE(dialog->Profiles().isHidden());
    EXPECT_TRUE(EditingEnabled(*dialog));
    dialog->colBasic(BasicKind::UnprotectedNormal).SetSelected(kRed);
    // The check box is the source of the Bold style expected below.
    dialog->chkBasicStyle(BasicKind::UnprotectedNormal).setChecked(true);
    dialog->rgEdit().SetItemIndex(1);
    dialog->bOkClick();
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(screen->ScreenProps().BasicColors().UnprotectedNormal(), kRed);
    EXPECT_EQ(screen->ScreenProps().BasicColors().UnprotectedNormalStyle(), FontStyles{FontStyle::Bold});
    EXPECT_EQ(screen->ScreenProps().EditBorderStyle(), TEBStyle::ebsPlain);
    // Without a store the edits go into the screen's properties, and the style keeps the name it
    // had.
    EXPECT_EQ(screen->StyleName(), "[Standard]");
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(ScrSettingsTest, GuiOpensWithEditingRenameAndDeleteDisabled) {
    UseStore(true);
    // The store holds a style that could be edited, so the disabled controls come from "[GUI]"
    // being selected and not from an empty store.
    Seed("Mine", kTeal);
    Load("[GUI]");
    auto dialog = Open();
    EXPECT_FALSE(dialog->Profiles().isHidden());
    EXPECT_EQ(dialog->cbProfiles().currentText().toStdString(), "[GUI]");
    EXPECT_FALSE(dialog->colBack().isEnabled());
    EXPECT_FALSE(dialog->colMap(HostColor::Red).isEnabled());
    EXPECT_FALSE(dialog->cbFont().isEnabled());
    EXPECT_FALSE(dialog->rgCursor().isEnabled());
    EXPECT_FALSE(dialog->bRename().isEnabled());
    EXPECT_FALSE(dialog->bDelete().isEnabled());
    EXPECT_TRUE(dialog->bAdd().isEnabled());
    // Disabled controls still show the values of the selected style.
    EXPECT_EQ(dialog->colBack().Selected(), kColorBtnFace);
    EXPECT_EQ(dialog->rgEdit().ItemIndex(), 2);
}

TEST_F(ScrSettingsTest, ListStartsWithTheBuiltInsThenSortedNames) {
    UseStore(true);
    // Seeded out of order, so the sorted list cannot simply be the order of insertion. The
    // built-in names keep their own fixed order and are not sorted in.
    Seed("zeta", kTeal);
    Seed("Alpha", kNavy);
    Seed("mid", kYellow);
    Load();
    auto dialog = Open();
    EXPECT_EQ(ListItems(dialog->cbProfiles()),
              (std::vector<std::string>{"[Vistrel]", "[Standard]", "[GUI]", "Alpha", "mid", "zeta"}));
    EXPECT_EQ(dialog->cbProfiles().currentText().toStdString(), "[Standard]");
}

TEST_F(ScrSettingsTest, AnEmptyStoreListsTheBuiltInsOnly) {
    UseStore(true);
    Load();
    auto dialog = Open();
    EXPECT_EQ(ListItems(dialog->cbProfiles()), (std::vector<std::string>{"[Vistrel]", "[Standard]", "[GUI]"}));
    EXPECT_EQ(dialog->ProfileName(), "[Standard]");
    // With a store, "[Standard]" is locked; without one, the same style can be edited.
    EXPECT_FALSE(EditingEnabled(*dialog));
}

TEST_F(ScrSettingsTest, ChoosingAStoredStyleAndOkReplacesTheStandardSnapshot) {
    UseStore(true);
    Seed("Teal", kTeal);
    // The screen's own "[Standard]" has a white background.
    screen->ScreenProps().SetBackColor(kWhite);
    Load();
    // The white background has to survive Loaded(), or the black seen at the end of the test would
    // prove nothing.
    ASSERT_EQ(screen->ScreenProps().BackColor(), kWhite);
    auto dialog = Open();
    Choose(*dialog, "Teal");
    EXPECT_TRUE(EditingEnabled(*dialog));
    EXPECT_TRUE(dialog->bRename().isEnabled());
    EXPECT_EQ(dialog->colBack().Selected(), kTeal);
    dialog->bOkClick();
    EXPECT_EQ(screen->StyleName(), "Teal");
    EXPECT_EQ(screen->ScreenProps().BackColor(), kTeal);
    // OK also makes the chosen style the store's current one, which is what a later Loaded() falls
    // back on.
    EXPECT_EQ(store->GetCurrent(screen->StyleSubKey()), "Teal");
    // The style came through a fresh screen, whose snapshot is the built-in standard style.
    screen->SetStyleName("[Standard]");
    EXPECT_EQ(screen->ScreenProps().BackColor(), kColorBlack);
}

TEST_F(ScrSettingsTest, AddRefusesBuiltInNamesInAnyCase) {
    UseStore(true);
    Load();
    auto dialog = Open();
    // Answers are used up in order: the first click gets "[gui]", the second an empty name.
    prompter.inputs = {"[gui]", ""};
    dialog->bAddClick();
    // A question is recorded as title, prompt and suggested text with bars between them; for a new
    // profile the suggestion is empty.
    EXPECT_EQ(prompter.questions.at(0), "New Screen Profile|Enter profile name:|");
    ASSERT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(prompter.boxes[0], "Adding profile|Invalid profile name");
    dialog->bAddClick();  // an empty answer does nothing
    EXPECT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(dialog->cbProfiles().count(), 3);
    EXPECT_TRUE(store->GetItems(screen->StyleSubKey()).empty());
}

TEST_F(ScrSettingsTest, AddRefusesANameAlreadyListed) {
    UseStore(true);
    Seed("Alpha", kTeal);
    Load();
    auto dialog = Open();
    // Differs from the stored name only in case and must still count as a duplicate. The list
    // stays at four: three built-ins and Alpha.
    prompter.inputs = {"ALPHA"};
    dialog->bAddClick();
    EXPECT_EQ(prompter.boxes, (std::vector<std::string>{"Adding profile|Profile name already exists!"}));
    EXPECT_EQ(dialog->cbProfiles().count(), 4);
}

TEST_F(ScrSettingsTest, AnAddedStyleGetsANewIdAndItsSourceStays) {
    UseStore(true);
    Seed("Alpha", kTeal);
    Load("Alpha");
    auto dialog = Open();
    ASSERT_EQ(dialog->ProfileName(), "Alpha");
    // Copied before adding, because EditProps() describes Beta afterwards.
    const std::string alphaId = dialog->EditProps().Id();
    // An edit not yet stored when Add is clicked goes to the new style: Beta becomes navy while
    // Alpha stays teal in the store.
    dialog->colBack().SetSelected(kNavy);
    prompter.inputs = {"Beta"};
    dialog->bAddClick();
    EXPECT_EQ(dialog->ProfileName(), "Beta");
    EXPECT_NE(dialog->EditProps().Id(), alphaId);
    EXPECT_EQ(ListItems(dialog->cbProfiles()),
              (std::vector<std::string>{"[Vistrel]", "[Standard]", "[GUI]", "Alpha", "Beta"}));
    const auto stored = store->GetItems(screen->StyleSubKey());
    EXPECT_EQ(stored.size(), 2u);
    EXPECT_EQ(StoredBack("Alpha"), kTeal);
    EXPECT_EQ(StoredBack("Beta"), kNavy);
}

TEST_F(ScrSettingsTest, RenamingToTheSameNameInOtherCaseIsRefused) {
    UseStore(true);
    Seed("Alpha", kTeal);
    Load("Alpha");
    auto dialog = Open();
    // The first answer changes only the case and is refused with a box. The second equals the
    // current name and is passed over in silence.
    prompter.inputs = {"ALPHA", "Alpha"};
    dialog->bRenameClick();
    EXPECT_EQ(prompter.questions.at(0), "Renaming a Screen Profile|Enter the new profile name:|Alpha");
    EXPECT_EQ(prompter.boxes, (std::vector<std::string>{"Renaming profile|Profile name already exists!"}));
    dialog->bRenameClick();  // unchanged: nothing
    EXPECT_EQ(prompter.boxes.size(), 1u);
    EXPECT_EQ(store->GetItems(screen->StyleSubKey()), (std::vector<std::string>{"Alpha"}));
}

TEST_F(ScrSettingsTest, RenameMovesTheStyleAndTheCurrentProfile) {
    UseStore(true);
    Seed("Alpha", kTeal);
    Load("Alpha");
    // Makes Alpha current so that the rename has a current name to move; if it stayed behind, the
    // store would point at a style that is gone.
    store->SetCurrent(screen->StyleSubKey(), "Alpha");
    auto dialog = Open();
    prompter.inputs = {"Omega"};
    dialog->bRenameClick();
    EXPECT_EQ(dialog->ProfileName(), "Omega");
    EXPECT_EQ(dialog->cbProfiles().currentText().toStdString(), "Omega");
    EXPECT_EQ(store->GetItems(screen->StyleSubKey()), (std::vector<std::string>{"Omega"}));
    EXPECT_EQ(store->GetCurrent(screen->StyleSubKey()), "Omega");
    EXPECT_EQ(StoredBack("Omega"), kTeal);
}

TEST_F(ScrSettingsTest, DeleteAsksFirst) {
    UseStore(true);
    Seed("Alpha", kTeal);
    Load("Alpha");
    auto dialog = Open();
    // The first click is declined and must leave all four entries; only the second deletes.
    prompter.answers = {PromptAnswer::No, PromptAnswer::Yes};
    dialog->bDeleteClick();
    EXPECT_EQ(prompter.boxes.at(0), "Deleting profile \"Alpha\"|Continue?");
    EXPECT_EQ(dialog->cbProfiles().count(), 4);
    dialog->bDeleteClick();
    EXPECT_EQ(ListItems(dialog->cbProfiles()), (std::vector<std::string>{"[Vistrel]", "[Standard]", "[GUI]"}));
    // With its style deleted, the dialog falls back to "[Standard]".
    EXPECT_EQ(dialog->ProfileName(), "[Standard]");
    EXPECT_TRUE(store->GetItems(screen->StyleSubKey()).empty());
}

TEST_F(ScrSettingsTest, ExportThenImportGivesTheSameBytes) {
    Load();
    auto dialog = Open();
    dialog->colBack().SetSelected(kNavy);
    // Carries the colour from the control into the properties being edited.
    dialog->ReadControls(dialog->EditProps());
    const std::string first = folder.Path("first.ors");
    const std::string second = folder.Path("second.ors");
    // Three file dialogs follow: export to first, import from first, export to second.
    prompter.files = {first, first, second};
    dialog->File1Click();
    EXPECT_EQ(prompter.lastFilter, "Screens properties (*.ors)|*.ors");
    // Changes the edited properties between export and import, so the import has something to
    // restore.
    dialog->EditProps().SelectStyle(1);
    dialog->Import1Click();
    EXPECT_EQ(dialog->colBack().Selected(), kNavy);
    dialog->File1Click();
    // Rules out two empty or missing files, which would also compare equal.
    EXPECT_FALSE(FileBytes(first).empty());
    EXPECT_EQ(FileBytes(first), FileBytes(second));
    EXPECT_TRUE(prompter.boxes.empty());
}

TEST_F(ScrSettingsTest, ADamagedFileShowsTheMessage) {
    Load();
    auto dialog = Open();
    const std::string file = folder.Path("damaged.ors");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // dialog reads it.
    std::ofstream(file, std::ios::binary) << "TPF0 not a style";
    // Bad content and a missing file are reported alike, with one box per click.
    prompter.files = {file, folder.Path("missing.ors")};
    dialog->Import1Click();
    dialog->Import1Click();
    EXPECT_EQ(prompter.boxes, (std::vector<std::string>{"Screen Properties|Error loading screen properties",
                                                        "Screen Properties|Error loading screen properties"}));
}

TEST_F(ScrSettingsTest, AFaceTheSystemLacksIsKeptAndAListedOneChosen) {
    // Set before Load(); with no store attached, nothing replaces these properties.
    screen->ScreenProps().Font().Name = "No Such Face";
    screen->ScreenProps().Font().Size = 13;
    Load();
    auto dialog = Open();
    // The box shows the fixed-pitch face drawn in its place, never an empty box.
    ASSERT_GE(dialog->cbFont().currentIndex(), 0);
    EXPECT_TRUE(QFontDatabase::isFixedPitch(dialog->cbFont().currentText())) << dialog->cbFont().currentText().toStdString();
    dialog->bOkClick();
    // OK with the font box untouched must write back the original name, not the substitute that
    // was on show. Otherwise, opening the dialog on a machine without the face would lose the
    // setting.
    EXPECT_EQ(screen->ScreenProps().Font().Name, "No Such Face");
    EXPECT_EQ(screen->ScreenProps().Font().Size, 13);

    auto again = Open();
    ASSERT_GT(again->cbFont().count(), 0);
    again->cbFont().setCurrentIndex(0);
    // An explicit choice, unlike the substitute above, does replace the stored face. The handler
    // must also leave the character set and size lists filled for it.
    again->cbFontChange();
    EXPECT_GT(again->cbCharSet().count(), 0);
    EXPECT_GT(again->cbFontSize().count(), 0);
    const std::string face = again->cbFont().currentText().toStdString();
    again->bOkClick();
    EXPECT_EQ(screen->ScreenProps().Font().Name, face);
}

TEST_F(ScrSettingsTest, MonoKeepsFixedPitchFaces) {
    Load();
    auto dialog = Open();
    const int all = dialog->cbFont().count();
    dialog->chMonoSpaced().setChecked(true);
    dialog->chMonoSpacedClick();
    EXPECT_TRUE(dialog->MonoOnly());
    ASSERT_GT(dialog->cbFont().count(), 0);
    // Equal counts are allowed, since a machine may have only fixed-pitch faces installed.
    EXPECT_LE(dialog->cbFont().count(), all);
    for (int i = 0; i < dialog->cbFont().count(); ++i) {
        EXPECT_TRUE(QFontDatabase::isFixedPitch(dialog->cbFont().itemText(i))) << dialog->cbFont().itemText(i).toStdString();
    }
}

// Each family once: no "Family [Foundry]" twins, no symbol faces.
TEST_F(ScrSettingsTest, TheFaceListNamesEachFamilyOnceAndNoSymbolFaces) {
    Load();
    auto dialog = Open();
    std::set<QString> seen;
    for (int i = 0; i < dialog->cbFont().count(); ++i) {
        const QString face = dialog->cbFont().itemText(i);
        EXPECT_FALSE(face.contains(QLatin1Char('['))) << face.toStdString();
        // insert() reports false for a name already in the set; lower-casing makes names that
        // differ only in case count as twins.
        EXPECT_TRUE(seen.insert(face.toLower()).second) << face.toStdString();
        EXPECT_FALSE(QFontDatabase::writingSystems(face).contains(QFontDatabase::Symbol)) << face.toStdString();
    }
    for (const QString& family : QFontDatabase::families()) {
        // Keeps the text before " [", so "Family [Foundry]" is looked up as "Family". Families
        // without Latin letters are not required to be listed.
        const QString base = family.section(QStringLiteral(" ["), 0, 0);
        if (!QFontDatabase::writingSystems(family).contains(QFontDatabase::Symbol) &&
            QFontDatabase::writingSystems(family).contains(QFontDatabase::Latin)) {
            EXPECT_TRUE(seen.contains(base.toLower())) << family.toStdString();
        }
    }
}

TEST_F(ScrSettingsTest, CharsetNames) {
    EXPECT_EQ(CharsetName(0), "ANSI_CHARSET");
    EXPECT_EQ(CharsetName(204), "RUSSIAN_CHARSET");
    EXPECT_EQ(CharsetName(255), "OEM_CHARSET");
    // A number without a name of its own falls back to DEFAULT_CHARSET.
    EXPECT_EQ(CharsetName(3), "DEFAULT_CHARSET");
}

TEST_F(ScrSettingsTest, AutoSizeLocksTheSizeList) {
    Load();
    auto dialog = Open();
    EXPECT_TRUE(dialog->chkAutoSize().isChecked());
    // While the size is worked out automatically, the size list is locked; clearing the box and
    // running its handler opens it.
    EXPECT_FALSE(dialog->cbFontSize().isEnabled());
    dialog->chkAutoSize().setChecked(false);
    dialog->chkAutoSizeClick();
    EXPECT_TRUE(dialog->cbFontSize().isEnabled());
}

// A picture of each page, saved into the test's own scratch folder (never the folder the
// test runs in, which may be the source tree) and read back whole.
TEST_F(ScrSettingsTest, EachPageIsPictured) {
    UseStore(true);
    Seed("Mine", kTeal);
    Load("Mine");
    auto dialog = Open();
    const TestFolder pictures{"scrsettings-pictures"};
    const char* const names[] = {"props-basic.png", "props-extended.png", "props-general.png"};
    for (int page = 0; page < 3; ++page) {
        dialog->Pages().setCurrentIndex(page);
        // Lets the page change be laid out and painted before the picture is taken.
        QApplication::processEvents();
        const QImage picture = dialog->grab().toImage();
        // A lower bound, because a grabbed picture is measured in device pixels and grows on a
        // scaled display.
        EXPECT_GE(picture.width(), TScrSettings::kClientWidth);
        EXPECT_GE(picture.height(), TScrSettings::kClientHeight);
        const QString path = QString::fromStdString(pictures.Path(names[page]));
        ASSERT_TRUE(picture.save(path, "PNG")) << names[page];
        EXPECT_EQ(QImage(path).size(), picture.size()) << names[page];
    }
}

// Both kinds of store.
class ScrSettingsStoreTest : public ScrSettingsTest, public testing::WithParamInterface<bool> {};

TEST_P(ScrSettingsStoreTest, SwitchingStoresTheEditsOfTheStyleLeft) {
    const bool xml = GetParam();
    UseStore(xml);
    Seed("Alpha", kTeal);
    Seed("Beta", kNavy);
    Load("Alpha");
    auto dialog = Open();
    dialog->colBack().SetSelected(kRed);
    // Leaving Alpha by choosing another style is what stores its red background; no OK is needed
    // for that.
    Choose(*dialog, "Beta");
    EXPECT_EQ(dialog->colBack().Selected(), kNavy);
    EXPECT_EQ(StoredBack("Alpha"), kRed);
    dialog->bCancelClick();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    // An XML store keeps changes until Save, so Cancel drops them; a compound file took
    // them at once.
    EXPECT_EQ(StoredBack("Alpha"), xml ? kTeal : kRed);
}

TEST_P(ScrSettingsStoreTest, OkStoresANamedStyleThatIsThereAfterARestart) {
    UseStore(GetParam());
    Load();
    auto dialog = Open();
    prompter.inputs = {"Mine"};
    dialog->bAddClick();
    dialog->colBasic(BasicKind::UnprotectedNormal).SetSelected(kYellow);
    dialog->bOkClick();
    EXPECT_EQ(screen->StyleName(), "Mine");
    EXPECT_EQ(store->GetCurrent(screen->StyleSubKey()), "Mine");
    // Copied while the store still exists, since the object is destroyed two lines below.
    const std::string file = store->FileName();
    // The dialog goes before the store it works with.
    dialog.reset();
    store.reset();

    // A new store object on the same file has nothing in memory, so the style and the current name
    // must come from disk. For an XML store this proves that OK saved the file.
    UseStore(GetParam(), file);
    QWidget again;
    auto* restarted = new TOrvScreen(&again);
    restarted->SetOrvProfiles(store.get());
    restarted->Loaded();
    EXPECT_EQ(restarted->StyleName(), "Mine");
    EXPECT_EQ(restarted->ScreenProps().BasicColors().UnprotectedNormal(), kYellow);
}

// True selects the XML store and false the compound one; the names make a failing case readable in
// the test output.
INSTANTIATE_TEST_SUITE_P(Stores, ScrSettingsStoreTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Xml" : "Compound"; });

// The screen's own entry: the modal dialog, OK, and the input fields repainted in the new
// colour.
TEST_F(ScrSettingsTest, ShowEditorOkRepaintsTheInputFields) {
    screen->Grid().SetTerminalType("TN3270");
    screen->SetCenterDisplay(false);
    screen->SetTopMargin(0);
    Load();
    auto list = test::GridList(24, 80, {test::GridField(1, 1, 10, "XXXXXXXXXX", test::kInput)});
    screen->Grid().SetFields(list);
    screen->UpdateScreen();
    screen->FlushRepaint();

    const auto hasColour = [&](const QColor& colour) {
        const QImage& canvas = screen->Canvas();
        // Joins the cells of columns 1 to 9 on the top row, both counted from zero, which lie
        // inside the ten-character field.
        const QRect cells = screen->CellRect(1, 0).united(screen->CellRect(9, 0));
        for (int y = cells.top(); y < cells.bottom(); ++y) {
            for (int x = cells.left(); x < cells.right(); ++x) {
                if (canvas.pixelColor(x, y) == colour) return true;
            }
        }
        return false;
    };
    // Lime must be there beforehand, or its absence at the end would say nothing about the
    // repaint.
    ASSERT_TRUE(hasColour(QColor(0, 255, 0)));  // lime, the standard input colour
    bool driven = false;
    // Queued before ShowEditor(), which blocks in its modal loop; the timer fires inside that
    // loop, once the dialog is active.
    QTimer::singleShot(0, [&] {
        auto* dialog = dynamic_cast<TScrSettings*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->colBasic(BasicKind::UnprotectedNormal).SetSelected(kRed);
        // Clicks the real button instead of calling the handler, so the signal connection is
        // tested too.
        dialog->bOk().click();
        driven = true;
    });
    EXPECT_TRUE(screen->ShowEditor());
    // A failed assertion in the lambda ends only the lambda, so this flag tells the test whether
    // the dialog was really driven.
    ASSERT_TRUE(driven);
    // Carries out the pending repaint now; until then the canvas could still hold the old colour.
    screen->FlushRepaint();
    EXPECT_TRUE(hasColour(QColor(255, 0, 0)));
    EXPECT_FALSE(hasColour(QColor(0, 255, 0)));
}

TEST_F(ScrSettingsTest, ShowEditorCancelLeavesTheScreen) {
    Load();
    QTimer::singleShot(0, [] {
        auto* dialog = dynamic_cast<TScrSettings*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->colBack().SetSelected(kRed);
        dialog->bCancel().click();
    });
    // Cancel is reported as false, and the red picked in the dialog must not reach the screen,
    // whose background stays black.
    EXPECT_FALSE(screen->ShowEditor());
    EXPECT_EQ(screen->ScreenProps().BackColor(), kColorBlack);
}

}  // namespace
}  // namespace orv
