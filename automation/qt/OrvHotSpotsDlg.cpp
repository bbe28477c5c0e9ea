/*
 * Keeps a working hotspot set, its list box and the edit fields in step while the user browses,
 * edits, imports and tests hotspots. Showing the form runs FormShow, which fills the profile list
 * and then the hotspot list; picking an entry copies a hotspot into the fields, and Add or Modify
 * copies the fields back and saves the selected profile. List changes mostly happen with signals
 * blocked, so the code calls the change handler itself where the fields must follow. SetHotspots
 * has to come before Execute, and the set passed to it gets the result only in ApplyChanges.
 */
#include "automation/qt/OrvHotSpotsDlg.h"

#include "automation/qt/FormParts.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <filesystem>

#include "automation/hotspots/HotspotsEditor.h"
#include "automation/hotspots/HotspotRegex.h"
#include "automation/hotspots/OrvHotspots.h"
#include "emulator/qt/OrvColorBox.h"
#include "engine/base/OrvExceptions.h"
#include "engine/profiles/OrvProfiles.h"
#include "platform/Prompter.h"

namespace orv {
namespace {

constexpr const char* kCaption = "Hot Spots Settings";
constexpr const char* kFileExtension = "orh";
constexpr const char* kFileFilter = "HotSpots file (*.orh)|*.orh";
constexpr const char* kEmptyDescription = "The description can not be empty";
constexpr const char* kDuplicateDescription = "The description already exists";
constexpr const char* kNoHotspotSelected = "One hot spot must be selected.";
constexpr const char* kImportError = "Error importing macro file.";
constexpr const char* kSetAsDefaultQuestion = "All HotSpots of the selected profile will be changed\n\nContinue?";
constexpr const char* kNoErrors = "No Errors";
constexpr const char* kResultPrefix = "No Errors. The result is ";
constexpr const char* kProfileExists = "Profile name already exists!";
// PCRE2's text of its code 0, what a search that merely found nothing reports; the library
// keeps it first among its match-error texts but answers code 0 as bad data.
constexpr const char* kNoErrorText = "no error";

// The combo box index doubles as the enum value, so a style above hsButton has no entry to select.
bool IsOfferedStyle(TOrvHotspotViewAs viewAs) { return viewAs <= TOrvHotspotViewAs::hsButton; }

// The library's messages may carry a "function(code):" prefix; the label shows the reason only.
std::string WithoutPrefix(const std::string& message) {
    // Cuts at the first "):", so "f(7): bad" becomes " bad"; a message without that mark is shown
    // whole.
    const std::size_t end = message.find("):");
    return end == std::string::npos ? message : message.substr(end + 2);
}

}  // namespace

// The working set exists before BuildForm runs, and the page switch comes last because it needs
// the pages and buttons built there.
TOrvHotSpotsDlg::TOrvHotSpotsDlg(QWidget* parent)
    : QDialog(parent), m_workingSet(std::make_unique<TOrvHotspots>()), m_parentControl(parent) {
    BuildForm();
    ShowResult(kNoErrors, true);
    PageControl1Change(0);
}

// Defined here, where TOrvHotspots is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
TOrvHotSpotsDlg::~TOrvHotSpotsDlg() = default;

TOrvProfiles* TOrvHotSpotsDlg::Store() const { return m_workingSet->OrvProfiles(); }

bool TOrvHotSpotsDlg::HasProfileStore() const { return Store() != nullptr; }

// Only the address of set is kept, and ApplyChanges and reject use it later, so set must outlive
// the dialog. A null set leaves the working set as it is.
void TOrvHotSpotsDlg::SetHotspots(TOrvHotspots* set) {
    m_editedSet = set;
    if (set != nullptr) m_workingSet->Assign(*set);
}

// ---------------------------------------------------------------- showing

bool TOrvHotSpotsDlg::Execute() {
    if (m_parentControl != nullptr) {
        EmbedInto(*m_parentControl);
        return false;
    }
    return exec() == QDialog::Accepted;
}

// The embedded form loses its menu bar and its OK and Cancel buttons, since the host decides when
// to call ApplyChanges.
void TOrvHotSpotsDlg::EmbedInto(QWidget& parent) {
    m_toolbar->hide();
    m_buttonPanel->hide();
    EmbedForm(*this, parent, *m_pageArea);
}

void TOrvHotSpotsDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // An exception must not travel out through Qt's event delivery, so a failure while filling the
    // form is caught here.
    Guarded([this] { FormShow(); });
}

void TOrvHotSpotsDlg::FormShow() {
    PageControl1Change(0);
    m_cmbViewAs->setCurrentIndex(0);
    const bool store = HasProfileStore();
    // The flag makes the form give up the height of the profile group only once, however often it
    // is shown. With a hint of 60 and a spacing of 6, a height of 379 becomes 313; a second show
    // without the flag would make it 247.
    if (!store && !m_shrunk) {
        const int shrink = m_profiles->sizeHint().height() + layout()->spacing();
        m_profiles->hide();
        resize(width(), height() - shrink);
        m_shrunk = true;
    }
    m_profiles->setHidden(!store);
    m_selectedProfile = m_workingSet->HotspotName();
    ShowSetDefaults();
    FillLists();
    // With a store, FillLists loads the current profile but leaves the hotspot list alone; this
    // call fills the list and the fields.
    if (store) cbProfilesChange();
}

void TOrvHotSpotsDlg::ShowSetDefaults() {
    const TOrvHotspots& set = *m_workingSet;
    ShowArea(set.StartRow(), set.StartCol(), set.EndRow(), set.EndCol(), set.ViewAs());
    // The colours shown are the defaults of the set's style, not those of a hotspot.
    ShowColors(TOrvHotspots::DefaultForeground(set.ViewAs()), TOrvHotspots::DefaultBackground(set.ViewAs()));
}

void TOrvHotSpotsDlg::ShowArea(int startRow, int startCol, int endRow, int endCol, TOrvHotspotViewAs viewAs) {
    m_udStartRow->setValue(startRow);
    m_udStartCol->setValue(startCol);
    m_udEndRow->setValue(endRow);
    m_udEndCol->setValue(endCol);
    // Index -1 leaves the box blank for a style it does not offer. WriteHotspot reads that blank
    // as "no style chosen", so Modify does not replace such a style.
    m_cmbViewAs->setCurrentIndex(IsOfferedStyle(viewAs) ? static_cast<int>(viewAs) : -1);
}

void TOrvHotSpotsDlg::ShowColors(ColorValue foreground, ColorValue background) {
    m_colForeground->SetSelected(foreground);
    m_colBackground->SetSelected(background);
}

void TOrvHotSpotsDlg::ShowResult(const std::string& text, bool ok) {
    m_lblResult->setText(Text(text));
    QPalette palette = m_lblResult->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgb(ok ? kNavy : kRed));
    m_lblResult->setPalette(palette);
}

// ---------------------------------------------------------------- lists

int TOrvHotSpotsDlg::ProfileIndexOf(const std::string& name) const { return IndexOfText(*m_cbProfiles, name); }

// Rows move while sorting, so signals are blocked to keep a shifted selection from loading a
// profile. Callers must look up their entry again by name afterwards.
void TOrvHotSpotsDlg::SortProfiles() {
    const QSignalBlocker quiet(m_cbProfiles);
    m_cbProfiles->model()->sort(0);
}

// With a store, rebuilds the profile list, selects the store's current profile and loads it into
// the working set. The hotspot list is not refilled on that path, so callers follow up with
// cbProfilesChange.
void TOrvHotSpotsDlg::FillLists() {
    TOrvProfiles* store = Store();
    if (store == nullptr) {
        FillHotspotList();
        return;
    }
    const QSignalBlocker quiet(m_cbProfiles);
    m_cbProfiles->clear();
    const std::string section = m_workingSet->GetProfileSection();
    for (const std::string& name : store->GetItems(section)) m_cbProfiles->addItem(Text(name));
    // With no profiles listed, the selected name and the working set stay untouched; bDeleteClick
    // clears both beforehand for this reason.
    if (m_cbProfiles->count() == 0) return;
    m_selectedProfile = store->GetCurrent(section);
    // The store may name a profile that is not listed. With current "B" and a list of "A" and "C",
    // the lookup gives -1 and "A" is taken instead.
    int index = ProfileIndexOf(m_selectedProfile);
    if (index < 0) {
        index = 0;
        m_selectedProfile = Text(m_cbProfiles->itemText(0));
    }
    m_cbProfiles->setCurrentIndex(index);
    LoadProfile(m_selectedProfile);
}

// The hotspot list mirrors the working set item for item, so an index names a hotspot.
void TOrvHotSpotsDlg::FillHotspotList() {
    {
        const QSignalBlocker quiet(m_cmbHotSpots);
        m_cmbHotSpots->clear();
        const TOrvHotspotItems& items = m_workingSet->Items();
        for (std::size_t i = 0; i < items.Count(); ++i) m_cmbHotSpots->addItem(Text(items.GetItem(i).Description()));
    }
    // The selection is made silently, so the fields are refreshed by the explicit call that
    // follows; -1 stands for an empty list and shows the set's defaults.
    SelectHotspotItem(m_cmbHotSpots->count() > 0 ? 0 : -1);
    cmbHotSpotsChange();
}

// Selects without running cmbHotSpotsChange, which lets btnAddClick select the new entry while the
// typed fields stay as they are.
void TOrvHotSpotsDlg::SelectHotspotItem(int index) {
    const QSignalBlocker quiet(m_cmbHotSpots);
    m_cmbHotSpots->setCurrentIndex(index);
}

// Null when nothing is selected or the index lies past the end of the working set, so callers can
// use the result as their test for a selection.
TOrvHotspot* TOrvHotSpotsDlg::SelectedHotspot() const {
    const int index = m_cmbHotSpots->currentIndex();
    const TOrvHotspotItems& items = m_workingSet->Items();
    if (index < 0 || static_cast<std::size_t>(index) >= items.Count()) return nullptr;
    return &items.GetItem(static_cast<std::size_t>(index));
}

void TOrvHotSpotsDlg::LoadProfile(const std::string& name) {
    if (!name.empty() && HasProfileStore()) m_workingSet->LoadFromProfile(name);
}

// Does nothing without a store or a profile name, so the edit handlers can call it
// unconditionally; their changes then live only in the working set.
void TOrvHotSpotsDlg::SaveProfile(const std::string& name) {
    if (!name.empty() && HasProfileStore()) m_workingSet->SaveToProfile(name);
}

void TOrvHotSpotsDlg::UpdateButtons() {
    // isHidden tells whether the group itself was hidden; isVisible would also be false while the
    // dialog is not on screen yet. With profiles shown, one must exist before hotspots can be
    // edited; without them, a description that is not blank is enough.
    const bool enabled = !m_profiles->isHidden() ? m_cbProfiles->count() > 0
                                                 : !m_edDescription->text().trimmed().isEmpty();
    for (QPushButton* button : {m_btnAdd, m_btnModify, m_btnDelete}) button->setEnabled(enabled);
    m_bOk->setEnabled(true);
}

// ---------------------------------------------------------------- profiles

void TOrvHotSpotsDlg::ClearHotspots() {
    {
        const QSignalBlocker quiet(m_cmbHotSpots);
        m_cmbHotSpots->clear();
    }
    // Taken out without remembering them as deleted: they stay in the store.
    m_workingSet->Items().RemoveAll();
}

// Empties the list and the working set before loading, so with no profile selected nothing of the
// previous one remains.
void TOrvHotSpotsDlg::cbProfilesChange() {
    ClearHotspots();
    if (m_cbProfiles->currentIndex() < 0) return;
    m_selectedProfile = Text(m_cbProfiles->currentText());
    m_workingSet->LoadFromProfile(m_selectedProfile);
    FillHotspotList();
    for (QPushButton* button : {m_btnAdd, m_btnModify, m_btnDelete}) button->setEnabled(m_cbProfiles->count() > 0);
}

void TOrvHotSpotsDlg::bAddClick() {
    std::string name;
    if (!InputQuery("New Hot Spot Profile", "Enter profile name:", name)) return;
    if (Text(name).trimmed().isEmpty()) return;
    // A second entry of a listed name would show one stored profile twice.
    if (ProfileIndexOf(name) >= 0) {
        MessageBox("Adding profile", kProfileExists, PromptButtons::Ok, PromptIcon::Question);
        return;
    }
    {
        const QSignalBlocker quiet(m_cbProfiles);
        m_cbProfiles->addItem(Text(name));
    }
    // The new entry is appended and then sorted, so its row has to be found again: "B" added to
    // "A" and "C" starts at row 2 and ends at row 1.
    SortProfiles();
    // Emptied before SaveProfile, so the new profile does not start with the hotspots of the one
    // shown before.
    ClearHotspots();
    m_cbProfiles->setCurrentIndex(ProfileIndexOf(name));
    m_selectedProfile = name;
    m_workingSet->SetHotspotName(name);
    SaveProfile(name);
    FillHotspotList();
    UpdateButtons();
}

void TOrvHotSpotsDlg::bRenameClick() {
    const int index = m_cbProfiles->currentIndex();
    TOrvProfiles* store = Store();
    if (index < 0 || store == nullptr) return;
    const std::string old = Text(m_cbProfiles->itemText(index));
    std::string name = old;
    if (!InputQuery("Renaming a Screen Profile", "Enter the new profile name:", name)) return;
    if (name.empty() || name == old) return;
    const int listed = ProfileIndexOf(name);
    // A match on the entry's own row is allowed; only a name held by another row is refused.
    if (listed >= 0 && listed != index) {
        MessageBox("Renaming profile", kProfileExists, PromptButtons::Ok, PromptIcon::Question);
        return;
    }
    const std::string section = m_workingSet->GetProfileSection();
    // The store goes first: if the rename throws, the list and the selected name still show the
    // old name.
    store->Rename(section, old, {}, {}, name);
    store->SetCurrent(section, name);
    m_cbProfiles->setItemText(index, Text(name));
    m_selectedProfile = name;
    m_workingSet->SetHotspotName(name);
    SortProfiles();
    m_cbProfiles->setCurrentIndex(ProfileIndexOf(name));
    FillHotspotList();
    UpdateButtons();
}

void TOrvHotSpotsDlg::bDeleteClick() {
    const int index = m_cbProfiles->currentIndex();
    TOrvProfiles* store = Store();
    if (index < 0 || store == nullptr) return;
    const std::string name = Text(m_cbProfiles->itemText(index));
    if (MessageBox("Deleting profile \"" + name + "\"", "Continue?", PromptButtons::YesNo, PromptIcon::Question) !=
        PromptAnswer::Yes) {
        return;
    }
    m_workingSet->Items().RemoveAll();
    // The working set must forget the name as well. If this was the last profile, ApplyChanges
    // would otherwise save under the old name and create the deleted profile again.
    m_workingSet->SetHotspotName({});
    store->Delete(m_workingSet->GetProfileSection(), name);
    {
        const QSignalBlocker quiet(m_cbProfiles);
        m_cbProfiles->removeItem(index);
    }
    // FillLists returns early when no profile is left, so the deleted name would otherwise stay
    // selected and later saves would go to it.
    m_selectedProfile.clear();
    {
        const QSignalBlocker quiet(m_cmbHotSpots);
        m_cmbHotSpots->clear();
    }
    FillLists();
    UpdateButtons();
    // Loads the profile that FillLists selected and fills the hotspot list; with none left, it
    // leaves both empty.
    cbProfilesChange();
}

// ---------------------------------------------------------------- hotspots

void TOrvHotSpotsDlg::cmbHotSpotsChange() {
    const TOrvHotspot* hotspot = SelectedHotspot();
    // With no hotspot selected, only the area and style fall back to the set's defaults; the text
    // fields and colours keep what they show.
    if (hotspot == nullptr) {
        const TOrvHotspots& set = *m_workingSet;
        ShowArea(set.StartRow(), set.StartCol(), set.EndRow(), set.EndCol(), set.ViewAs());
        return;
    }
    ShowArea(hotspot->StartRow(), hotspot->StartCol(), hotspot->EndRow(), hotspot->EndCol(), hotspot->ViewAs());
    m_edPattern->setText(Text(hotspot->Pattern()));
    m_edActionData->setText(Text(hotspot->ActionFieldData()));
    m_edDescription->setText(Text(hotspot->Description()));
    // Comes after ShowArea, because a style change handled by cmbViewAsChange puts the style's
    // default colours into the boxes.
    ShowColors(hotspot->Color(), hotspot->Background());
}

// Compares with the listed texts regardless of case, so "Logon" clashes with "LOGON". A non-null
// own skips the current row, so own must be the selected hotspot. Callers run this before they
// change anything, so a refused description leaves the set untouched; the first page is brought
// forward before the throw.
std::string TOrvHotSpotsDlg::CheckedDescription(const TOrvHotspot* own) {
    const QString description = m_edDescription->text().trimmed();
    const char* fault = nullptr;
    if (description.isEmpty()) {
        fault = kEmptyDescription;
    } else {
        const int ownIndex = own != nullptr ? m_cmbHotSpots->currentIndex() : -1;
        for (int i = 0; i < m_cmbHotSpots->count(); ++i) {
            if (i != ownIndex && m_cmbHotSpots->itemText(i).compare(description, Qt::CaseInsensitive) == 0) {
                fault = kDuplicateDescription;
            }
        }
    }
    if (fault == nullptr) return Text(description);
    PageControl1Change(0);
    throw EOrvException(fault);
}

void TOrvHotSpotsDlg::WriteHotspot(TOrvHotspot& hotspot, const std::string& description, bool keepStyle) {
    hotspot.SetStartRow(m_udStartRow->value());
    hotspot.SetStartCol(m_udStartCol->value());
    hotspot.SetEndRow(m_udEndRow->value());
    hotspot.SetEndCol(m_udEndCol->value());
    // The style first: setting it resets the colours to its defaults.
    const int style = m_cmbViewAs->currentIndex();
    // A blank style box means two things: Modify keeps the hotspot's own style and colours, while
    // Add gives the new hotspot the set's style.
    if (style >= 0) {
        hotspot.SetViewAs(static_cast<TOrvHotspotViewAs>(style));
    } else if (!keepStyle) {
        hotspot.SetViewAs(m_workingSet->ViewAs());
    }
    hotspot.SetPattern(Text(m_edPattern->text()));
    hotspot.SetActionFieldData(Text(m_edActionData->text()));
    hotspot.SetDescription(description);
    // A colour box without a selection writes nothing, so the hotspot keeps the colour it has at
    // this point, which is the style's default if the style was just set.
    if (m_colForeground->Selected() != kNoColorSelected) hotspot.SetColor(m_colForeground->Selected());
    if (m_colBackground->Selected() != kNoColorSelected) hotspot.SetBackground(m_colBackground->Selected());
}

void TOrvHotSpotsDlg::btnAddClick() {
    const std::string description = CheckedDescription(nullptr);
    TOrvHotspotItems& items = m_workingSet->Items();
    WriteHotspot(items.Add(), description, false);
    // If saving fails, the item just added is taken out again. The list gets its entry only after
    // the save, so both keep the same count and an index still names the same hotspot.
    try {
        SaveProfile(m_selectedProfile);
    } catch (...) {
        items.Delete(items.Count() - 1);
        throw;
    }
    m_cmbHotSpots->addItem(Text(description));
    SelectHotspotItem(m_cmbHotSpots->count() - 1);
    m_bOk->setEnabled(true);
}

void TOrvHotSpotsDlg::btnModifyClick() {
    TOrvHotspot* hotspot = SelectedHotspot();
    if (hotspot == nullptr) return;
    const std::string description = CheckedDescription(hotspot);
    WriteHotspot(*hotspot, description, true);
    // The set and the list are both updated before the save, so they still match if SaveProfile
    // throws.
    m_cmbHotSpots->setItemText(m_cmbHotSpots->currentIndex(), Text(description));
    m_bOk->setEnabled(true);
    SaveProfile(m_selectedProfile);
}

void TOrvHotSpotsDlg::btnDeleteClick() {
    const int index = m_cmbHotSpots->currentIndex();
    if (SelectedHotspot() == nullptr) return;
    if (MessageBox("Confirm", "Are you sure?", PromptButtons::YesNo, PromptIcon::Question) != PromptAnswer::Yes) return;
    // One index serves both removals because the list and the set share their order; removing from
    // only one would make every later row name the wrong hotspot.
    m_workingSet->Items().Delete(static_cast<std::size_t>(index));
    {
        const QSignalBlocker quiet(m_cmbHotSpots);
        m_cmbHotSpots->removeItem(index);
    }
    SelectHotspotItem(m_cmbHotSpots->count() > 0 ? 0 : -1);
    cmbHotSpotsChange();
    m_bOk->setEnabled(true);
    SaveProfile(m_selectedProfile);
}

// Writes the area and style fields into the set and then into each of its hotspots; descriptions,
// patterns and action data are not touched.
void TOrvHotSpotsDlg::btnSetAsDefaultClick() {
    if (MessageBox("Confirm", kSetAsDefaultQuestion, PromptButtons::YesNo, PromptIcon::Question) != PromptAnswer::Yes) {
        return;
    }
    const int style = m_cmbViewAs->currentIndex();
    TOrvHotspots& set = *m_workingSet;
    set.SetStartRow(m_udStartRow->value());
    set.SetStartCol(m_udStartCol->value());
    set.SetEndRow(m_udEndRow->value());
    set.SetEndCol(m_udEndCol->value());
    if (style >= 0) set.SetViewAs(static_cast<TOrvHotspotViewAs>(style));
    for (std::size_t i = 0; i < set.Items().Count(); ++i) {
        TOrvHotspot& hotspot = set.Items().GetItem(i);
        hotspot.SetStartRow(set.StartRow());
        hotspot.SetStartCol(set.StartCol());
        hotspot.SetEndRow(set.EndRow());
        hotspot.SetEndCol(set.EndCol());
        // Setting the style resets the colours; a hotspot keeping its own style gets its defaults.
        hotspot.SetViewAs(style >= 0 ? static_cast<TOrvHotspotViewAs>(style) : hotspot.ViewAs());
    }
    m_bOk->setEnabled(true);
    if (HasProfileStore() && !m_selectedProfile.empty()) SaveProfile(m_selectedProfile);
    // Shows the selected hotspot again, since setting the style has reset its colours. Texts typed
    // but not yet written by Modify are replaced here.
    cmbHotSpotsChange();
}

void TOrvHotSpotsDlg::cmbViewAsChange() {
    const int style = m_cmbViewAs->currentIndex();
    if (style < 0) return;
    const auto viewAs = static_cast<TOrvHotspotViewAs>(style);
    // Only the colour boxes change; a hotspot gets these colours when Add or Modify writes it.
    ShowColors(TOrvHotspots::DefaultForeground(viewAs), TOrvHotspots::DefaultBackground(viewAs));
}

void TOrvHotSpotsDlg::PageControl1Change(int page) {
    // The check also protects m_pageButtons, which is indexed by the same page number and so needs
    // a button for each page.
    if (page < 0 || page >= m_pages->count()) return;
    m_pages->setCurrentIndex(page);
    m_pageButtons[page]->setChecked(true);
}

// ---------------------------------------------------------------- test

void TOrvHotSpotsDlg::btnTestRegExpClick() {
    const HotspotRegex expression(Text(m_edPattern->text()));
    const std::string subject = Text(m_edTestString->text());
    RegexMatch match;
    // Search fails both for an invalid pattern and for a valid one that finds nothing, and Valid
    // tells them apart below. Pattern "abc" on sample "xyz" is valid without a match, so it shows
    // "no error" in red, while a match shows its result in navy.
    if (expression.Search(subject, 0, match)) {
        ShowResult(kResultPrefix + match.Substitute(Text(m_edActionData->text())), true);
        return;
    }
    ShowResult(WithoutPrefix(expression.Valid() ? std::string(kNoErrorText) : expression.Error()), false);
}

// ---------------------------------------------------------------- files

std::string TOrvHotSpotsDlg::FileDialogFolder() {
    // Filled on first use with the program's folder and then shared by the export and import
    // dialogs.
    if (m_initialDir.empty()) m_initialDir = Text(QCoreApplication::applicationDirPath());
    return m_initialDir;
}

void TOrvHotSpotsDlg::File1Click() {
    // A hotspot must be selected, yet ExportFile writes the whole working set and not just that
    // one.
    if (SelectedHotspot() == nullptr) {
        MessageBox("Error", kNoHotspotSelected, PromptButtons::Ok, PromptIcon::Error);
        return;
    }
    std::string fileName;
    if (!PromptFileName(FileDialogKind::Save, kFileExtension, kFileFilter, FileDialogFolder(), fileName)) return;
    Guarded([this, &fileName] { ExportFile(fileName); });
}

void TOrvHotSpotsDlg::ExportFile(const std::string& fileName) { m_workingSet->SaveToFile(fileName); }

void TOrvHotSpotsDlg::Import1Click() {
    std::string fileName;
    if (!PromptFileName(FileDialogKind::Open, kFileExtension, kFileFilter, FileDialogFolder(), fileName)) return;
    Guarded([this, &fileName] { ImportFile(fileName); });
}

void TOrvHotSpotsDlg::ImportFile(const std::string& fileName) {
    const std::filesystem::path path(fileName);
    try {
        m_workingSet->LoadFromFile(fileName);
        // The file name without folder and extension becomes the profile name: "sets/host.orh" is
        // saved as "host".
        m_workingSet->SaveToProfile(path.stem().string());
    } catch (const std::exception&) {
        MessageBox("Error", kImportError, PromptButtons::Ok, PromptIcon::Error);
    }
    if (HasProfileStore()) {
        // With a profile selected, the imported set is saved under that profile too. With none, a
        // name is made from the file name, such as Imported from "host.orh".
        const bool made = m_selectedProfile.empty();
        if (made) m_selectedProfile = "Imported from \"" + path.filename().string() + "\"";
        // A copy is needed because FillLists overwrites m_selectedProfile with the store's current
        // profile, which need not be the imported one.
        const std::string imported = m_selectedProfile;
        SaveProfile(imported);
        if (made) {
            FillLists();
            const QSignalBlocker quiet(m_cbProfiles);
            m_cbProfiles->setCurrentIndex(ProfileIndexOf(imported));
        }
        // The selection above was made with signals blocked, so the profile is loaded and its
        // hotspots are listed here.
        cbProfilesChange();
    } else {
        FillHotspotList();
    }
    m_bOk->setEnabled(true);
}

// ---------------------------------------------------------------- closing

void TOrvHotSpotsDlg::ApplyChanges() {
    TOrvProfiles* store = Store();
    // Without a store there is no profile to save or record, so handing the working set back is
    // all that is left to do.
    if (store == nullptr) {
        if (m_editedSet != nullptr) m_editedSet->Assign(*m_workingSet);
        return;
    }
    // Saved under the name the working set carries now, before the lines below may give it the
    // selected profile's name.
    SaveProfile(m_workingSet->HotspotName());
    // An empty name would clear the set's defaults and record no profile as current.
    if (!m_selectedProfile.empty()) {
        store->SetCurrent(m_workingSet->GetProfileSection(), m_selectedProfile);
        m_workingSet->SetHotspotName(m_selectedProfile);
    }
    // Assigned after SetHotspotName, so the edited set is copied from a working set that already
    // carries the selected profile's name.
    if (m_editedSet != nullptr) m_editedSet->Assign(*m_workingSet);
    store->Save();
}

// Escape and the window's close button also arrive here in a QDialog, so they discard store
// entries just as Cancel does. The store reloaded is that of the edited set; with no edited set or
// no store, the dialog simply closes.
void TOrvHotSpotsDlg::reject() {
    if (m_editedSet != nullptr) {
        if (TOrvProfiles* store = m_editedSet->OrvProfiles()) store->Reload();
    }
    QDialog::reject();
}

void TOrvHotSpotsDlg::Guarded(const std::function<void()>& handler) { RunGuarded(kCaption, handler); }

bool ShowHotSpotsDlg(TOrvHotspots& set, QWidget* parent) {
    if (parent != nullptr) {
        // Created on the heap because it must live on after this function returns; Qt deletes it
        // together with parent. It keeps the address of set, so set must live at least as long as
        // the embedded form.
        auto* dialog = new TOrvHotSpotsDlg(parent);
        dialog->SetHotspots(&set);
        dialog->Execute();
        return false;
    }
    TOrvHotSpotsDlg dialog;
    dialog.SetHotspots(&set);
    return dialog.Execute();
}

void InstallHotSpotsEditor() {
    // The parent travels as void*, so the caller must have converted it from a QWidget*. QWidget
    // has two base classes, and a pointer converted from another type in the hierarchy could hold
    // a different address. The dialog's result is dropped here.
    SetHotspotsEditorForm([](TOrvHotspots& set, void* parent) { ShowHotSpotsDlg(set, static_cast<QWidget*>(parent)); });
}

}  // namespace orv
