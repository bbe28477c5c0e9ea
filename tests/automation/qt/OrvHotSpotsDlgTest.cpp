// The hotspot editor driven through its handlers, with a scripted prompter and real stores.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolButton>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "automation/hotspots/OrvHotspots.h"
#include "automation/qt/OrvHotSpotsDlg.h"
#include "emulator/qt/OrvColorBox.h"
#include "engine/profiles/OrvProfiles.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/support/TestFolder.h"

namespace orv {
namespace {

// Red sits in the lowest byte here, whereas Qt's QRgb keeps it in the third. The two can't be
// swapped: the pixel checks below use qRgb(255, 0, 0) for this same colour.
constexpr ColorValue kClRed = 0x0000FF;  // BGR

// Reads what the user sees in the list. Descriptions does the same for a set, so tests can compare
// the two sides separately.
std::vector<std::string> Items(const QComboBox& box) {
    std::vector<std::string> items;
    for (int i = 0; i < box.count(); ++i) items.push_back(box.itemText(i).toStdString());
    return items;
}

std::vector<std::string> Descriptions(const TOrvHotspots& set) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < set.Items().Count(); ++i) names.push_back(set.Items().GetItem(i).Description());
    return names;
}

// The pattern and action belong together: the group's digits replace $1, so PF12 on the screen
// gives {PF12}.
TOrvHotspot& AddHotspot(TOrvHotspots& set, const std::string& description, TOrvHotspotViewAs viewAs) {
    TOrvHotspot& hotspot = set.Items().Add();
    hotspot.SetDescription(description);
    hotspot.SetPattern("PF(\\d+)");
    hotspot.SetActionFieldData("{PF$1}");
    hotspot.SetViewAs(viewAs);
    return hotspot;
}

// Counts the pixels of image near color (each channel within 60).
int PixelsNear(const QImage& image, QRgb color) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // All three channels must be close at once. A difference of 59 still counts and 60
            // does not, which lets the softened edges of drawn text pass.
            if (std::abs(qRed(pixel) - qRed(color)) < 60 && std::abs(qGreen(pixel) - qGreen(color)) < 60 &&
                std::abs(qBlue(pixel) - qBlue(color)) < 60) {
                ++count;
            }
        }
    }
    return count;
}

// Holds a set with two hotspots and, after UseStore, a store it is linked to. The dialog edits a
// working copy, so tests look at WorkingSet() for changes in progress and at the set for what was
// applied.
class HotSpotsDlgTest : public testing::Test {
protected:
    void SetUp() override {
        // The set's own area and style serve as defaults in the form. Both hotspots get a style
        // other than hsLink, so a test can tell a default from a hotspot's value. SetUp appends to
        // the list, so a second call needs an emptied set.
        set.SetStartRow(1);
        set.SetEndRow(20);
        set.SetEndCol(79);
        set.SetViewAs(TOrvHotspotViewAs::hsLink);
        AddHotspot(set, "Menu", TOrvHotspotViewAs::hsButton);
        AddHotspot(set, "Help", TOrvHotspotViewAs::hsHover);
    }

    // A compound-file store holding the set as profile name, current in its section.
    void UseStore(bool xml, const std::string& name = "Main") {
        // Replaces the previous store. A set still linked to that one has to be unlinked first, as
        // the test that runs both store kinds in a loop does.
        store = std::make_unique<TOrvProfiles>();
        if (!xml) store->SetStreamingType(TStreamingType::stOLEDOC);
        store->SetFileName(folder.Path(xml ? "hotspots.xml" : "hotspots.ole"));
        TOrvHotspots writer;
        writer.Assign(set);
        writer.SetOrvProfiles(store.get());
        // The hotspots are assigned after the link to the store is made, here and for the set
        // below, so both lists hold them whatever linking does to a list.
        writer.Items().Assign(set.Items());
        // With an empty name the store is created and linked but has no profile and no current
        // one, which is the starting point of the import test.
        if (!name.empty()) {
            writer.SaveToProfile(name);
            store->SetCurrent(writer.GetProfileSection(), name);
        }
        store->Save();
        set.SetOrvProfiles(store.get());
        set.Items().Assign(writer.Items());
    }

    // Fills the form without putting it on screen. The dialog keeps a pointer to the fixture's
    // set; tests hold it in a local variable, so it is gone before the set is.
    std::unique_ptr<TOrvHotSpotsDlg> Open() {
        auto dialog = std::make_unique<TOrvHotSpotsDlg>();
        dialog->SetHotspots(&set);
        dialog->FormShow();
        return dialog;
    }

    TestFolder folder{"hotspots-dlg"};
    std::unique_ptr<TOrvProfiles> store;  // outlives the set's link
    TOrvHotspots set;
};

TEST_F(HotSpotsDlgTest, WithoutAStoreTheProfilesGroupIsHiddenAndTheFormShorter) {
    UseStore(false);
    const auto withStore = Open();
    const int fullHeight = withStore->height();
    const int groupHeight = withStore->Profiles().sizeHint().height();
    // Unlinked while the first dialog is still open: the second must open without the profiles
    // group, and the first must keep its own.
    set.SetOrvProfiles(nullptr);
    const auto dialog = Open();
    EXPECT_TRUE(dialog->Profiles().isHidden());
    EXPECT_FALSE(withStore->Profiles().isHidden());
    // The form may shrink by more than the group's height, since the spacing around the group can
    // go too, so this is an upper limit and not an exact value.
    EXPECT_LE(dialog->height(), fullHeight - groupHeight);
    EXPECT_EQ((std::vector<std::string>{"Menu", "Help"}), Items(dialog->cmbHotSpots()));
    // Without profiles the hotspot buttons follow the description.
    dialog->edDescription().setText(QStringLiteral("   "));
    EXPECT_FALSE(dialog->btnAdd().isEnabled());
    dialog->edDescription().setText(QStringLiteral("Other"));
    EXPECT_TRUE(dialog->btnAdd().isEnabled());
    EXPECT_TRUE(dialog->btnDelete().isEnabled());
}

TEST_F(HotSpotsDlgTest, AddRejectsAnEmptyOrListedDescriptionOnTheGeneralPage) {
    const auto dialog = Open();
    struct Case {
        const char* description;
        const char* error;
    };
    // Descriptions are trimmed and compared without regard to case: "  Menu " collides with Menu
    // and "help" with Help, while three spaces count as empty.
    for (const Case& c : {Case{"", "The description can not be empty"}, Case{"   ", "The description can not be empty"},
                          Case{"  Menu ", "The description already exists"}, Case{"help", "The description already exists"}}) {
        // Starts from another page, so finding page 0 afterwards shows that the error itself
        // brought the user back to the description.
        dialog->PageControl1Change(2);
        dialog->edDescription().setText(QString::fromLatin1(c.description));
        try {
            dialog->btnAddClick();
            // Reached only if no exception came. It records a failure without throwing, so the
            // remaining cases still run.
            ADD_FAILURE() << "no error for \"" << c.description << "\"";
        } catch (const std::exception& e) {
            EXPECT_STREQ(c.error, e.what()) << c.description;
        }
        EXPECT_EQ(0, dialog->Pages().currentIndex()) << c.description;
        EXPECT_EQ(2u, dialog->WorkingSet().Items().Count()) << c.description;
    }
    EXPECT_EQ(2u, set.Items().Count());
}

TEST_F(HotSpotsDlgTest, AddTakesTheFormsValuesAndModifyMayKeepItsOwnDescription) {
    const auto dialog = Open();
    // The surrounding spaces must be gone from the stored description, which is checked as "Exit"
    // below.
    dialog->edDescription().setText(QStringLiteral("  Exit "));
    dialog->edPattern().setText(QStringLiteral("F3=Exit"));
    dialog->edActionData().setText(QStringLiteral("{PF3}"));
    dialog->udStartRow().setValue(23);
    dialog->udEndCol().setValue(40);
    // The index in the combo box equals the enum value for the styles it offers, so the entries
    // must keep the enum's order.
    dialog->cmbViewAs().setCurrentIndex(static_cast<int>(TOrvHotspotViewAs::hsPlain));
    dialog->colForeground().SetSelected(kClRed);
    dialog->btnAddClick();
    ASSERT_EQ(3u, dialog->WorkingSet().Items().Count());
    const TOrvHotspot& added = dialog->WorkingSet().Items().GetItem(2);
    EXPECT_EQ("Exit", added.Description());
    EXPECT_EQ("F3=Exit", added.Pattern());
    EXPECT_EQ("{PF3}", added.ActionFieldData());
    EXPECT_EQ(23, added.StartRow());
    EXPECT_EQ(40, added.EndCol());
    EXPECT_EQ(TOrvHotspotViewAs::hsPlain, added.ViewAs());
    EXPECT_EQ(kClRed, added.Color());
    // The new hotspot becomes the selected one: two were there before, so it has index 2.
    EXPECT_EQ(2, dialog->cmbHotSpots().currentIndex());
    EXPECT_TRUE(dialog->bOk().isEnabled());

    dialog->cmbHotSpots().setCurrentIndex(0);
    // The handler is called by hand, since setting an index from code does not count as a user's
    // choice for Qt's activated signal. The index must be set first, so the handler finds Menu
    // selected.
    dialog->cmbHotSpotsChange();
    EXPECT_EQ(QStringLiteral("Menu"), dialog->edDescription().text());
    dialog->edPattern().setText(QStringLiteral("Main menu"));
    // The description still reads Menu, so the check for duplicates has to leave out the hotspot
    // being modified.
    dialog->btnModifyClick();
    EXPECT_EQ("Main menu", dialog->WorkingSet().Items().GetItem(0).Pattern());
    EXPECT_EQ((std::vector<std::string>{"Menu", "Help", "Exit"}), Items(dialog->cmbHotSpots()));
    // Another hotspot's description is still refused.
    dialog->edDescription().setText(QStringLiteral("Exit"));
    EXPECT_THROW(dialog->btnModifyClick(), std::exception);
    EXPECT_EQ("Menu", dialog->WorkingSet().Items().GetItem(0).Description());
    // The edited set changes only on OK.
    EXPECT_EQ(2u, set.Items().Count());
}

TEST_F(HotSpotsDlgTest, AHoverHotspotShowsNoDisplayFormatAndKeepsItsStyleOnModify) {
    const auto dialog = Open();
    dialog->cmbHotSpots().setCurrentIndex(1);
    dialog->cmbHotSpotsChange();
    // The list of formats has no entry for hsHover, so nothing is selected. Modify must read -1 as
    // "keep the style" and not as a value to store.
    EXPECT_EQ(-1, dialog->cmbViewAs().currentIndex());
    dialog->edActionData().setText(QStringLiteral("{PF1}"));
    dialog->btnModifyClick();
    EXPECT_EQ(TOrvHotspotViewAs::hsHover, dialog->WorkingSet().Items().GetItem(1).ViewAs());
    // Add with no format chosen takes the set's default style.
    dialog->edDescription().setText(QStringLiteral("New"));
    dialog->btnAddClick();
    EXPECT_EQ(TOrvHotspotViewAs::hsLink, dialog->WorkingSet().Items().GetItem(2).ViewAs());
}

TEST_F(HotSpotsDlgTest, DeletingTheLastHotspotLeavesAnEmptyListShowingTheSetsDefaults) {
    ScriptedPrompter prompter({});
    // The answers are used up in order: No for the first click, Yes for the next two.
    prompter.SetConfirms({false, true, true});
    const auto dialog = Open();
    dialog->btnDeleteClick();  // answered No
    EXPECT_EQ(2u, dialog->WorkingSet().Items().Count());
    dialog->btnDeleteClick();
    // No row is picked between the two deletions, so the dialog must have selected the remaining
    // hotspot itself.
    dialog->btnDeleteClick();
    EXPECT_EQ(0u, dialog->WorkingSet().Items().Count());
    EXPECT_EQ(0, dialog->cmbHotSpots().count());
    EXPECT_EQ(-1, dialog->cmbHotSpots().currentIndex());
    EXPECT_TRUE(dialog->cmbHotSpots().currentText().isEmpty());
    // With no hotspot left to show, the form falls back to the values SetUp gave the set: rows 1
    // to 20, end column 79 and style hsLink.
    EXPECT_EQ(1, dialog->udStartRow().value());
    EXPECT_EQ(20, dialog->udEndRow().value());
    EXPECT_EQ(79, dialog->udEndCol().value());
    EXPECT_EQ(static_cast<int>(TOrvHotspotViewAs::hsLink), dialog->cmbViewAs().currentIndex());
    EXPECT_EQ((std::vector<std::string>{"Confirm|Are you sure?", "Confirm|Are you sure?", "Confirm|Are you sure?"}),
              prompter.Messages());
    // All three scripted answers are spent; the message count staying at 3 shows that this click
    // asked nothing.
    dialog->btnDeleteClick();  // nothing selected: no question
    EXPECT_EQ(3u, prompter.Messages().size());
}

TEST_F(HotSpotsDlgTest, SetAsDefaultGivesEveryHotspotTheAreaAndStyle) {
    ScriptedPrompter prompter({});
    prompter.SetConfirms({true});
    const auto dialog = Open();
    // Gives one hotspot a colour of its own. The loop below then shows that applying the defaults
    // also resets colours to the foreground of the new style.
    dialog->WorkingSet().Items().GetItem(0).SetColor(kClRed);
    dialog->udStartRow().setValue(5);
    dialog->udEndCol().setValue(60);
    dialog->cmbViewAs().setCurrentIndex(static_cast<int>(TOrvHotspotViewAs::hsPlain));
    dialog->btnSetAsDefaultClick();
    const TOrvHotspots& working = dialog->WorkingSet();
    EXPECT_EQ(5, working.StartRow());
    EXPECT_EQ(TOrvHotspotViewAs::hsPlain, working.ViewAs());
    // The loop covers both hotspots, including Help, whose hover style is replaced by hsPlain.
    for (std::size_t i = 0; i < working.Items().Count(); ++i) {
        const TOrvHotspot& hotspot = working.Items().GetItem(i);
        EXPECT_EQ(5, hotspot.StartRow());
        EXPECT_EQ(60, hotspot.EndCol());
        EXPECT_EQ(TOrvHotspotViewAs::hsPlain, hotspot.ViewAs());
        EXPECT_EQ(TOrvHotspots::DefaultForeground(TOrvHotspotViewAs::hsPlain), hotspot.Color());
    }
}

TEST_F(HotSpotsDlgTest, TheRegularExpressionTestShowsTheResultOrTheLibrarysMessage) {
    const auto dialog = Open();
    struct Case {
        const char* pattern;
        const char* subject;
        const char* action;
        const char* shown;
        bool ok;
    };
    // In the first case 42 fills $1 and gives PF42. The second pattern does not compile. The third
    // compiles but finds no digits in "none"; the library then has no error to report, and its
    // text "no error" is shown as a failure, in red.
    for (const Case& c : {Case{"(\\d+)", "42", "PF$1", "No Errors. The result is PF42", true},
                          Case{"(\\d+", "42", "PF$1", "missing closing parenthesis", false},
                          Case{"(\\d+)", "none", "PF$1", "no error", false}}) {
        dialog->edPattern().setText(QString::fromLatin1(c.pattern));
        dialog->edTestString().setText(QString::fromLatin1(c.subject));
        dialog->edActionData().setText(QString::fromLatin1(c.action));
        dialog->btnTestRegExpClick();
        EXPECT_EQ(QString::fromLatin1(c.shown), dialog->lblResult().text()) << c.pattern;
        // The label's text is drawn in the WindowText role, so that is where the navy or red has
        // to be set.
        const QColor color = dialog->lblResult().palette().color(QPalette::WindowText);
        EXPECT_EQ(QColor::fromRgb(c.ok ? TOrvHotSpotsDlg::kNavy : TOrvHotSpotsDlg::kRed), color) << c.pattern;
    }
}

TEST_F(HotSpotsDlgTest, TheResultLabelAndColourBoxesDrawTheirColours) {
    const auto dialog = Open();
    dialog->show();
    dialog->edPattern().setText(QStringLiteral("(\\d+)"));
    dialog->edTestString().setText(QStringLiteral("42"));
    dialog->edActionData().setText(QStringLiteral("PF$1"));
    dialog->btnTestRegExpClick();
    QApplication::processEvents();
    // The palette test above reads the colour that was set; this one grabs the label to see that
    // the colour is really drawn and the other one is absent.
    const QImage navy = dialog->lblResult().grab().toImage();
    EXPECT_GT(PixelsNear(navy, TOrvHotSpotsDlg::kNavy), 0);
    EXPECT_EQ(0, PixelsNear(navy, TOrvHotSpotsDlg::kRed));
    dialog->edPattern().setText(QStringLiteral("(\\d+"));
    dialog->btnTestRegExpClick();
    QApplication::processEvents();
    const QImage red = dialog->lblResult().grab().toImage();
    EXPECT_GT(PixelsNear(red, TOrvHotSpotsDlg::kRed), 0);
    EXPECT_EQ(0, PixelsNear(red, TOrvHotSpotsDlg::kNavy));

    // The colour boxes are on page 2, which has to be the current page for the form's picture to
    // show them.
    dialog->PageControl1Change(2);
    dialog->colForeground().SetSelected(kClRed);
    dialog->colBackground().SetSelected(kColorNone);
    QApplication::processEvents();
    EXPECT_GT(PixelsNear(dialog->colForeground().grab().toImage(), qRgb(255, 0, 0)), 20);
    // kColorNone is no colour that could be painted as such; the box must show mid grey for it.
    // More than 20 pixels are asked for, so a few stray ones don't pass.
    EXPECT_GT(PixelsNear(dialog->colBackground().grab().toImage(), qRgb(128, 128, 128)), 20);
    const QImage picture = dialog->grab().toImage();
    EXPECT_TRUE(picture.save(QStringLiteral(QT_TESTCASE_BUILDDIR "/hotspots-dialog.png"), "PNG"));
    dialog->hide();
}

TEST_F(HotSpotsDlgTest, ProfilesAreAddedRenamedAndDeletedInTheStore) {
    UseStore(false);
    // The names answer the prompts in order: Second for Add, Main for the first Rename, Third for
    // the second Rename. The single confirmation below belongs to Delete.
    ScriptedPrompter prompter({std::string("Second"), std::string("Main"), std::string("Third")});
    prompter.SetConfirms({true});
    const auto dialog = Open();
    EXPECT_EQ((std::vector<std::string>{"Main"}), Items(dialog->cbProfiles()));
    EXPECT_EQ("Main", dialog->SelectedProfile());
    EXPECT_EQ((std::vector<std::string>{"Menu", "Help"}), Items(dialog->cmbHotSpots()));
    EXPECT_TRUE(dialog->btnAdd().isEnabled());

    dialog->bAddClick();
    EXPECT_EQ((std::vector<std::string>{"Main", "Second"}), Items(dialog->cbProfiles()));
    EXPECT_EQ("Second", dialog->SelectedProfile());
    // A new profile starts without hotspots; it does not take over those of Main.
    EXPECT_EQ(0, dialog->cmbHotSpots().count());
    const std::string section = set.GetProfileSection();
    EXPECT_EQ((std::vector<std::string>{"Main", "Second"}), store->GetItems(section));

    // Renaming "Second" to the listed "Main" is refused.
    dialog->bRenameClick();
    EXPECT_EQ("Renaming profile|Profile name already exists!", prompter.Messages().back());
    // A refused rename must leave the store as it was, and Second stays selected, so the next
    // click renames the same profile.
    EXPECT_EQ((std::vector<std::string>{"Main", "Second"}), store->GetItems(section));
    dialog->bRenameClick();
    EXPECT_EQ((std::vector<std::string>{"Main", "Third"}), Items(dialog->cbProfiles()));
    EXPECT_EQ("Third", dialog->SelectedProfile());
    EXPECT_EQ((std::vector<std::string>{"Main", "Third"}), store->GetItems(section));

    dialog->bDeleteClick();
    EXPECT_EQ("Deleting profile \"Third\"|Continue?", prompter.Messages().back());
    EXPECT_EQ((std::vector<std::string>{"Main"}), store->GetItems(section));
    EXPECT_EQ((std::vector<std::string>{"Main"}), Items(dialog->cbProfiles()));
    // After the deletion the dialog goes back to the remaining profile and loads its hotspots
    // again, not just its name.
    EXPECT_EQ("Main", dialog->SelectedProfile());
    EXPECT_EQ((std::vector<std::string>{"Menu", "Help"}), Items(dialog->cmbHotSpots()));
}

TEST_F(HotSpotsDlgTest, ImportWithoutASelectedProfileMakesOneNamedAfterTheFile) {
    TOrvHotspots source;
    AddHotspot(source, "Imported one", TOrvHotspotViewAs::hsLink);
    const std::string file = folder.Path("menu.orh");
    source.SaveToFile(file);
    // The empty braces give an empty name, so the store has no profile and the import has nothing
    // selected to go into.
    UseStore(false, {});
    const auto dialog = Open();
    EXPECT_TRUE(dialog->SelectedProfile().empty());
    dialog->ImportFile(file);
    // The profile's name uses the file name without its folder, in quotes.
    const std::string made = "Imported from \"menu.orh\"";
    EXPECT_EQ(made, dialog->SelectedProfile());
    EXPECT_EQ(made, dialog->cbProfiles().currentText().toStdString());
    EXPECT_EQ((std::vector<std::string>{"Imported one"}), Items(dialog->cmbHotSpots()));
    EXPECT_TRUE(dialog->bOk().isEnabled());
    // A file that is not a hotspot file says so.
    ScriptedPrompter prompter({});
    // The stream on the next line is a temporary that closes with its statement, so the text is on
    // disk before ImportFile reads it.
    const std::string junk = folder.Path("junk.orh");
    { std::ofstream(junk) << "not a hotspot file"; }
    dialog->ImportFile(junk);
    EXPECT_EQ("Error|Error importing macro file.", prompter.Messages().back());
}

TEST_F(HotSpotsDlgTest, ExportWritesTheWorkingSetAndNeedsASelectedHotspot) {
    const auto dialog = Open();
    // Fresh exists only in the working copy, since OK is not pressed. Finding it in the file shows
    // that the export takes the working copy and not the edited set.
    dialog->edDescription().setText(QStringLiteral("Fresh"));
    dialog->btnAddClick();
    const std::string file = folder.Path("out.orh");
    ScriptedPrompter prompter({});
    prompter.SetFile(file);
    dialog->File1Click();
    TOrvHotspots read;
    read.LoadFromFile(file);
    EXPECT_EQ((std::vector<std::string>{"Menu", "Help", "Fresh"}), Descriptions(read));
    // The recorded request holds the filter, the default extension and the start folder, which is
    // the application's own folder.
    EXPECT_EQ("HotSpots file (*.orh)|*.orh|orh|" + QApplication::applicationDirPath().toStdString(), prompter.Asked().back());

    // An empty set has no hotspot to select, so the export ends with an error box.
    TOrvHotspots empty;
    TOrvHotSpotsDlg none;
    none.SetHotspots(&empty);
    none.FormShow();
    none.File1Click();
    EXPECT_EQ("Error|One hot spot must be selected.", prompter.Messages().back());
}

TEST_F(HotSpotsDlgTest, OkSavesAndAppliesWhileCancelReloadsTheStore) {
    for (const bool xml : {false, true}) {
        SCOPED_TRACE(xml ? "XML store" : "compound file");
        UseStore(xml);
        {
            const auto dialog = Open();
            dialog->edDescription().setText(QStringLiteral("Kept"));
            dialog->btnAddClick();
            // Applies the changes directly, and the dialog is destroyed at the end of this block,
            // so the checks below see what remains without it.
            dialog->ApplyChanges();
        }
        EXPECT_EQ((std::vector<std::string>{"Menu", "Help", "Kept"}), Descriptions(set));
        // A second store of the same kind reads the file again, which shows that the changes were
        // saved and not just held in memory.
        TOrvProfiles reread;
        if (!xml) reread.SetStreamingType(TStreamingType::stOLEDOC);
        reread.SetFileName(store->FileName());
        TOrvHotspots fromDisk;
        fromDisk.SetOrvProfiles(&reread);
        fromDisk.LoadFromProfile("Main");
        EXPECT_EQ((std::vector<std::string>{"Menu", "Help", "Kept"}), Descriptions(fromDisk));
        fromDisk.SetOrvProfiles(nullptr);

        if (xml) {
            // Written to the store's document while open, dropped by Cancel.
            const auto dialog = Open();
            dialog->edDescription().setText(QStringLiteral("Dropped"));
            dialog->btnAddClick();
            // The count includes Dropped before OK is pressed, because in this store an added
            // hotspot goes straight into the document. Cancel must bring it back to 3.
            EXPECT_EQ(4u, store->GetItems(set.GetProfileSection()).size());
            dialog->reject();
            EXPECT_EQ(3u, store->GetItems(set.GetProfileSection()).size());
            EXPECT_EQ(3u, set.Items().Count());
        }
        // Prepares the next pass. The link goes before the store it points to, and the list is
        // emptied before SetUp adds Menu and Help again; otherwise Kept and duplicates would be
        // carried over.
        set.SetOrvProfiles(nullptr);
        store.reset();
        set.Items().RemoveAll();
        SetUp();
    }
}

TEST_F(HotSpotsDlgTest, EmbeddedTheFormFillsItsParentWithoutToolbarOrButtons) {
    QWidget host;
    host.resize(600, 600);
    ShowHotSpotsDlg(set, &host);
    // The embedded form is found as a child of the host, which as its Qt parent also deletes it.
    // The host is a local variable, so the form is gone before the set it edits.
    auto* dialog = host.findChild<TOrvHotSpotsDlg*>();
    ASSERT_NE(nullptr, dialog);
    EXPECT_FALSE(dialog->isWindow());
    EXPECT_TRUE(dialog->windowTitle().isEmpty());
    // The action may be hidden itself or sit in a hidden toolbar, and either will do. isVisibleTo
    // tells whether it would appear if the form were shown, so it works before host.show().
    EXPECT_TRUE(dialog->File().isHidden() || !dialog->File().isVisibleTo(dialog));
    EXPECT_FALSE(dialog->bOk().isVisibleTo(dialog));
    EXPECT_EQ(&set, dialog->EditedSet());
    host.show();
    QApplication::processEvents();
    EXPECT_EQ((std::vector<std::string>{"Menu", "Help"}), Items(dialog->cmbHotSpots()));
    // The host starts at a height of 600 and must have been shrunk to fit the form.
    EXPECT_LT(host.height(), 600);
    dialog->edDescription().setText(QStringLiteral("Embedded"));
    dialog->btnAddClick();
    // Without an OK button in the embedded form, changes reach the set through this call.
    dialog->ApplyChanges();
    EXPECT_EQ(3u, set.Items().Count());
}

}  // namespace
}  // namespace orv
