/*
 * Carries a screen's style through an editing session: the style is copied into m_editProps, shown
 * in the controls, read back from them, and put on the screen or into the profile store. ShowProps
 * and ReadControls are the two directions between that copy and the controls. m_profileName names
 * the profile being edited and decides whether SaveProfile stores anything, so the handlers set it
 * at a definite point in their sequence. FormShow has to run first, since it fills the lists and
 * the copy. Switching or adding a profile hands it to the store at once, while the store's Save is
 * called from ApplyToScreen.
 */
#include "emulator/qt/ScrSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <QSpinBox>

#include <fstream>
#include <iterator>

#include "emulator/style/CellColors.h"
#include "emulator/qt/OrvColorBox.h"
#include "emulator/qt/OrvScreen.h"
#include "engine/base/Variant.h"
#include "engine/profiles/OrvProfiles.h"
#include "platform/AtomicFile.h"
#include "platform/Prompter.h"

namespace orv {
namespace {

constexpr const char* kFileExtension = "ors";
constexpr const char* kFileFilter = "Screens properties (*.ors)|*.ors";
constexpr const char* kImportError = "Error loading screen properties";
constexpr const char* kDialogCaption = "Screen Properties";

FontStyles BoldIf(bool on) { return on ? FontStyles{FontStyle::Bold} : FontStyles{}; }
// True for a set that holds bold and nothing else, which is what BoldIf(true) builds. The colour
// rows use it, while the font's own box asks whether bold is among the styles.
bool IsBold(FontStyles styles) { return styles == FontStyles{FontStyle::Bold}; }

// Item numbers follow the radio buttons Normal, Plain and 3D, so ebsPlain gives 1. BorderOfItem is
// the inverse, and the two must change together with the button order.
int BorderItem(TEBStyle style) {
    switch (style) {
    case TEBStyle::ebs3D: return 2;
    case TEBStyle::ebsPlain: return 1;
    default: return 0;
    }
}

// A group with no button checked reports -1, which becomes ebsNone just as item 0 does.
TEBStyle BorderOfItem(int item) {
    if (item == 2) return TEBStyle::ebs3D;
    if (item == 1) return TEBStyle::ebsPlain;
    return TEBStyle::ebsNone;
}

}  // namespace

TScrSettings::~TScrSettings() = default;

// Null when the screen has no profile store; the form then hides the profile controls.
TOrvProfiles* TScrSettings::Store() const { return m_screen.OrvProfiles(); }

std::string TScrSettings::Section() const { return m_screen.StyleSubKey(); }

// Compares exactly, case included, unlike FindProfileItem. SaveProfile and bDeleteClick do nothing
// while such a name is selected.
bool TScrSettings::IsBuiltInName(std::string_view name) const {
    return name == TScreenProps::StandardName || name == TScreenProps::GuiName || name == TScreenProps::VistrelName;
}

// Ignores case: with "Alpha" listed, a search for "alpha" returns its index. The result is -1 when
// the name is not listed.
int TScrSettings::FindProfileItem(std::string_view name) const {
    for (int i = 0; i < m_cbProfiles->count(); ++i) {
        if (EqualsIgnoringCase(m_cbProfiles->itemText(i).toStdString(), name)) return i;
    }
    return -1;
}

void TScrSettings::SelectProfileItem(std::string_view name) {
    const int index = FindProfileItem(name);
    // An unlisted name leaves the selection alone; passing -1 on would clear it.
    if (index >= 0) m_cbProfiles->setCurrentIndex(index);
}

// ---------------------------------------------------------------- showing

void TScrSettings::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TScrSettings::FormShow() {
    // FillFontList filters by this flag, so it is taken from the box before the list is filled.
    m_monoOnly = m_chMonoSpaced->isChecked();
    try {
        FillFontList();
    } catch (...) {
        // The lists stay as far as they were filled.
    }
    // Editing works on a copy, so the screen keeps its style until OK.
    m_editProps->Assign(m_screen.ScreenProps());
    ShowProps(*m_editProps);
    TOrvProfiles* store = Store();
    m_profileName = m_screen.StyleName();
    // A screen without a style name falls back to the store's current profile for its section.
    // Without a store the name stays empty.
    if (m_profileName.empty() && store != nullptr) m_profileName = store->GetCurrent(Section());
    // ShowProps sets the Auto box with setChecked, which does not emit clicked, so the size list
    // is enabled or disabled by hand here.
    chkAutoSizeClick();
    m_profiles->setVisible(store != nullptr);
    if (store == nullptr) return;

    const QSignalBlocker quiet(m_cbProfiles);
    m_cbProfiles->clear();
    for (const std::string& name : store->GetItems(Section())) m_cbProfiles->addItem(QString::fromStdString(name));
    // Has to be asked before RebuildProfileList, which adds the built-in names and so leaves the
    // list non-empty.
    if (m_cbProfiles->count() == 0) m_profileName = TScreenProps::StandardName;
    RebuildProfileList();
    SelectProfileItem(m_profileName);
    // Replaces what was copied from the screen above with the profile's own style.
    LoadProfile(m_profileName);
    // LoadProfile turns editing on for VistrelName, because it reads that style through a screen
    // like a stored one. This call turns it off again for all three built-in names.
    EnableEditing(!IsBuiltInName(m_profileName));
}

void TScrSettings::RebuildProfileList() {
    const QSignalBlocker quiet(m_cbProfiles);
    // The combo box is itself the source of the names, so they are gathered before it is cleared.
    // Callers add or retext an item first and then call this to sort it in.
    QStringList names;
    for (int i = 0; i < m_cbProfiles->count(); ++i) {
        const QString name = m_cbProfiles->itemText(i);
        if (!IsBuiltInName(name.toStdString())) names.push_back(name);
    }
    names.sort(Qt::CaseInsensitive);  // as a person reads a list: "alpha" before "Beta"
    names.insert(0, QString::fromLatin1(TScreenProps::StandardName.data(), TScreenProps::StandardName.size()));
    names.insert(1, QString::fromLatin1(TScreenProps::GuiName.data(), TScreenProps::GuiName.size()));
    // Inserting at 0 once more pushes the other two down: with "beta" and "Alpha" stored, the list
    // reads VistrelName, StandardName, GuiName, "Alpha", "beta".
    names.insert(0, QString::fromLatin1(TScreenProps::VistrelName.data(), TScreenProps::VistrelName.size()));
    m_cbProfiles->clear();
    m_cbProfiles->addItems(names);
    // Selects by m_profileName, so a caller that changes the profile must set that field before
    // rebuilding.
    SelectProfileItem(m_profileName);
}

// The Add button is left out on purpose of the list, so a new profile can be started from a
// built-in one whose controls are disabled.
void TScrSettings::EnableEditing(bool on) {
    for (QWidget* control : std::initializer_list<QWidget*>{m_bRename, m_bDelete, m_fontGroup, m_background, m_foreground,
                                                            m_mapping, m_rgReverse, m_rgEdit, m_rgCursor}) {
        control->setEnabled(on);
    }
}

// ---------------------------------------------------------------- controls

void TScrSettings::SetBoxColor(TColorBox& box, ColorValue color) {
    for (int i = 0; i < box.count(); ++i) {
        // The custom item is passed over, so a colour that a named item also has selects the named
        // item.
        if (box.itemText(i) == QLatin1String(kCustomColorText)) continue;
        if (box.ItemColor(i) == color) {
            box.setCurrentIndex(i);
            return;
        }
    }
    box.SetSelected(color);
}

ColorValue TScrSettings::GetBoxColor(const TColorBox& box) {
    // A box with nothing selected reads as black.
    return box.currentIndex() < 0 ? kColorBlack : box.ItemColor(box.currentIndex());
}

void TScrSettings::ShowProps(const TScreenProps& props) {
    SetBoxColor(*m_colBack, props.BackColor());
    SetBoxColor(*m_colEditBack, props.EditBackColor());
    const THostBasicColors& basic = props.BasicColors();
    for (std::size_t i = 0; i < kBasicKindCount; ++i) {
        const auto kind = static_cast<BasicKind>(i);
        SetBoxColor(*m_colBasic[i], basic.Color(kind));
        m_chkBasic[i]->setChecked(IsBold(basic.Style(kind)));
    }
    const THostExtendedColors& mapping = props.ExtendedColors();
    for (const HostColor color : kHostColors) {
        SetBoxColor(colMap(color), mapping.MapTo(color));
        SetBoxColor(colbMap(color), mapping.MapToBack(color));
        chkMapStyle(color).setChecked(IsBold(mapping.MapToStyle(color)));
    }
    m_rgReverse->SetItemIndex(BorderItem(props.ReverseStyle()));
    m_rgEdit->SetItemIndex(BorderItem(props.EditBorderStyle()));
    // The cursor kind is used directly as the item index, so the button order in the form is the
    // order of the kinds.
    m_rgCursor->SetItemIndex(props.CursorKind());
    SelectFontFace(props.Font().Name);
    // An empty character-set list has not been filled for a face yet. cbFontChange fills it from
    // the face just selected and picks its first entry, so SelectFontFace must come before and
    // SelectCharset after.
    if (m_cbCharSet->count() == 0) cbFontChange();
    SelectCharset(props.Font().Charset);
    m_chkBold->setChecked(props.Font().Style.Has(FontStyle::Bold));
    m_chkAutoSize->setChecked(props.FontAutoSize());
    m_udSpacing->setValue(props.CharSpacing());
}

// The reverse of ShowProps. Where a list has no selection, the font's face, size and character set
// keep the values already in props.
void TScrSettings::ReadControls(TScreenProps& props) {
    props.SetBackColor(GetBoxColor(*m_colBack));
    props.SetEditBackColor(GetBoxColor(*m_colEditBack));
    THostBasicColors& basic = props.BasicColors();
    for (std::size_t i = 0; i < kBasicKindCount; ++i) {
        const auto kind = static_cast<BasicKind>(i);
        basic.SetColor(kind, GetBoxColor(*m_colBasic[i]));
        basic.SetStyle(kind, BoldIf(m_chkBasic[i]->isChecked()));
    }
    THostExtendedColors& mapping = props.ExtendedColors();
    for (const HostColor color : kHostColors) {
        mapping.SetMapTo(color, GetBoxColor(colMap(color)));
        mapping.SetMapToBack(color, GetBoxColor(colbMap(color)));
        mapping.SetMapToStyle(color, BoldIf(chkMapStyle(color).isChecked()));
    }
    props.SetEditBorderStyle(BorderOfItem(m_rgEdit->ItemIndex()));
    props.SetReverseStyle(BorderOfItem(m_rgReverse->ItemIndex()));
    props.SetCursorKind(m_rgCursor->ItemIndex());
    ScreenFont& font = props.Font();
    // With a face this system lacks, nothing or the face drawn in its place is selected: the
    // style keeps its face and size rather than losing them to a stand-in.
    const bool standIn = !m_standIn.isEmpty() && m_cbFont->currentText() == m_standIn;
    if (m_cbFont->currentIndex() >= 0 && !standIn) {
        font.Name = m_cbFont->currentText().toStdString();
        bool isNumber = false;
        const int size = m_cbFontSize->currentText().toInt(&isNumber);
        // Text that is no number, such as that of an empty size list, gives 0, while "12" gives
        // 12.
        font.Size = isNumber ? size : 0;
    }
    // Replaces the whole style set, so bold is the one font style that comes through.
    font.Style = BoldIf(m_chkBold->isChecked());
    props.SetCharSpacing(m_udSpacing->value());
    props.SetFontAutoSize(m_chkAutoSize->isChecked());
    if (m_cbCharSet->currentIndex() >= 0) font.Charset = static_cast<std::uint8_t>(m_cbCharSet->currentData().toInt());
}

// ---------------------------------------------------------------- profiles

void TScrSettings::LoadProfile(const std::string& name) {
    // The first two built-in styles come from SelectStyle and need no store. Any other name is
    // read by the screen in the last branch.
    if (name == TScreenProps::StandardName) {
        m_editProps->SelectStyle(static_cast<int>(TScreenStyle::spStandard));
        EnableEditing(false);
    } else if (name == TScreenProps::GuiName) {
        m_editProps->SelectStyle(static_cast<int>(TScreenStyle::spWindows));
        EnableEditing(false);
    } else {
        // A fresh screen reads the style, so the copy also takes its built-in "[Standard]".
        TOrvScreen reader;
        reader.SetOrvProfiles(Store());
        reader.LoadStyle(name);
        m_editProps->Assign(reader.ScreenProps());
        EnableEditing(true);
    }
    SelectProfileItem(name);
    ShowProps(*m_editProps);
}

// SaveStyle writes the style the screen holds at that moment, so the edited copy is lent to the
// screen for the call and the screen's own style put back afterwards, on failure too. The guard
// looks at m_profileName and not at the argument, so callers set that field first.
void TScrSettings::SaveProfile(const std::string& name) {
    if (IsBuiltInName(m_profileName)) return;
    TScreenProps& screenProps = m_screen.ScreenProps();
    TScreenProps kept;
    kept.Assign(screenProps);
    // The name is put back separately, so it ends as it began whatever Assign or SaveStyle did to
    // it.
    const std::string keptName = screenProps.StyleName();
    screenProps.Assign(*m_editProps);
    try {
        m_screen.SaveStyle(name);
    } catch (...) {
        screenProps.Assign(kept);
        screenProps.SetStyleName(keptName);
        throw;
    }
    screenProps.Assign(kept);
    screenProps.SetStyleName(keptName);
}

void TScrSettings::cbProfilesClick() {
    if (m_cbProfiles->currentIndex() < 0) return;
    // The box already shows the new choice while m_profileName still holds the old one. Going from
    // "alpha" to "beta", the controls are stored under "alpha" here, and only then does the name
    // become "beta". In the other order the edits would land in the wrong profile.
    if (!IsBuiltInName(m_profileName)) {
        ReadControls(*m_editProps);
        SaveProfile(m_profileName);
    }
    m_profileName = m_cbProfiles->currentText().toStdString();
    LoadProfile(m_profileName);
    ShowProps(*m_editProps);
    m_bRename->setEnabled(!IsBuiltInName(m_profileName));
    m_bDelete->setEnabled(!IsBuiltInName(m_profileName));
}

// Runs after cbProfilesClick, which has set m_profileName to the new choice by then.
void TScrSettings::cbProfilesChange() { EnableEditing(!IsBuiltInName(m_profileName)); }

void TScrSettings::bAddClick() {
    std::string name;
    if (!InputQuery("New Screen Profile", "Enter profile name:", name)) return;
    // Built-in names are refused in any case, so "standard"-like variants cannot stand beside the
    // real one.
    if (EqualsIgnoringCase(name, TScreenProps::StandardName) || EqualsIgnoringCase(name, TScreenProps::GuiName) ||
        EqualsIgnoringCase(name, TScreenProps::VistrelName)) {
        MessageBox("Adding profile", "Invalid profile name", PromptButtons::Ok, PromptIcon::Question);
        return;
    }
    if (name.empty()) return;
    // A second profile of a listed name would overwrite or hide the first in the store.
    if (FindProfileItem(name) >= 0) {
        MessageBox("Adding profile", "Profile name already exists!", PromptButtons::Ok, PromptIcon::Question);
        return;
    }
    m_cbProfiles->addItem(QString::fromStdString(name));
    EnableEditing(true);
    // Set before the next steps: RebuildProfileList selects this name, and SaveProfile would
    // return at once if a built-in name were still here.
    m_profileName = name;
    RebuildProfileList();
    // The new profile takes the settings the controls show now, so it starts as a copy of the
    // profile that was selected.
    ReadControls(*m_editProps);
    // A new Id, so that an XML store keeps the style it was copied from.
    m_editProps->SetId(TScreenProps::NewId());
    SaveProfile(name);
}

void TScrSettings::bRenameClick() {
    if (m_cbProfiles->currentIndex() <= 0) return;
    std::string name = m_profileName;
    if (!InputQuery("Renaming a Screen Profile", "Enter the new profile name:", name)) return;
    if (name.empty() || name == m_profileName) return;
    if (FindProfileItem(name) >= 0) {
        MessageBox("Renaming profile", "Profile name already exists!", PromptButtons::Ok, PromptIcon::Question);
        return;
    }
    TOrvProfiles* store = Store();
    if (store == nullptr) return;
    // Needs the old name, so m_profileName is changed only after the store has done the rename.
    store->Rename(Section(), m_profileName, {}, {}, name);
    // The current profile follows the new name also when the old one was the screen's.
    if (EqualsIgnoringCase(m_screen.StyleName(), name) || EqualsIgnoringCase(m_screen.StyleName(), m_profileName)) {
        store->SetCurrent(Section(), name);
    }
    m_profileName = name;
    // RebuildProfileList reads the names from the items, so the item gets its new text first and
    // is then sorted to its new place.
    m_cbProfiles->setItemText(m_cbProfiles->currentIndex(), QString::fromStdString(name));
    RebuildProfileList();
}

void TScrSettings::bDeleteClick() {
    if (IsBuiltInName(m_profileName) || m_cbProfiles->currentIndex() < 0) return;
    const std::string caption = "Deleting profile \"" + m_profileName + "\"";
    if (MessageBox(caption, "Continue?", PromptButtons::YesNo, PromptIcon::Question) != PromptAnswer::Yes) return;
    if (TOrvProfiles* store = Store()) store->Delete(Section(), m_profileName);
    // Must come before LoadProfile, which moves the selection to the standard style and would make
    // this index point at another item.
    m_cbProfiles->removeItem(m_cbProfiles->currentIndex());
    m_profileName = TScreenProps::StandardName;
    LoadProfile(m_profileName);
    ShowProps(*m_editProps);
}

// ---------------------------------------------------------------- closing

void TScrSettings::ApplyToScreen() {
    ReadControls(*m_editProps);
    m_screen.SetStyleName(m_profileName);
    m_screen.ScreenProps().Assign(*m_editProps);
    // The font and the caret are refreshed from the screen's properties, so both calls follow the
    // Assign.
    m_screen.ApplyFont();
    m_screen.UpdateCaret();
    TOrvProfiles* store = Store();
    // Built-in styles are applied to the screen without being stored or made the store's current
    // profile.
    if (IsBuiltInName(m_profileName) || store == nullptr) return;
    m_screen.SaveStyle(m_profileName);
    store->SetCurrent(Section(), m_profileName);
    store->Save();
}

// Returns normally after showing the box, so a caller that must know the outcome records it inside
// the handler, as bOkClick does.
void TScrSettings::Guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& e) {
        MessageBox(kDialogCaption, e.what(), PromptButtons::Ok, PromptIcon::Error);
    }
}

void TScrSettings::bOkClick() {
    // A store that cannot be written keeps the dialog open, so nothing is lost silently.
    bool applied = false;
    Guarded([this, &applied] {
        ApplyToScreen();
        applied = true;
    });
    if (applied) accept();
}

void TScrSettings::bCancelClick() { reject(); }

// QDialog also calls this for Escape and for closing the window, so those discard changes the same
// way as the Cancel button.
void TScrSettings::reject() {
    if (TOrvProfiles* store = Store()) store->Reload();
    QDialog::reject();
}

// ---------------------------------------------------------------- files

std::string TScrSettings::FileDialogFolder() {
    // Filled on first use and then kept, so both file dialogs start in the same folder.
    if (m_initialDir.empty()) m_initialDir = QCoreApplication::applicationDirPath().toStdString();
    return m_initialDir;
}

void TScrSettings::File1Click() {
    std::string fileName;
    if (!PromptFileName(FileDialogKind::Save, kFileExtension, kFileFilter, FileDialogFolder(), fileName)) return;
    Guarded([this, &fileName] { ExportFile(fileName); });
}

void TScrSettings::Import1Click() {
    std::string fileName;
    if (!PromptFileName(FileDialogKind::Open, kFileExtension, kFileFilter, FileDialogFolder(), fileName)) return;
    try {
        ImportFile(fileName);
    } catch (...) {
        // Whatever goes wrong while loading, the user sees one fixed text and not the exception's
        // own message.
        MessageBox(kDialogCaption, kImportError, PromptButtons::Ok, PromptIcon::Error);
    }
}

void TScrSettings::ExportFile(const std::string& fileName) {
    MemoryStream stream;
    // The style is serialized in memory first, so a failure there happens before the target file
    // is touched.
    m_editProps->SaveToStream(stream);
    const auto& bytes = stream.Bytes();
    if (WriteFileAtomically(fileName, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())) != 0) {
        throw std::runtime_error("Cannot create file " + fileName);
    }
}

void TScrSettings::ImportFile(const std::string& fileName) {
    // Binary mode keeps the bytes as they are, without line-end translation on Windows.
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw std::runtime_error("Cannot open file " + fileName);
    MemoryStream stream(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));
    m_editProps->LoadFromStream(stream);
    // Import changes the working copy and the controls; the screen takes the style on OK.
    ShowProps(*m_editProps);
}

}  // namespace orv
