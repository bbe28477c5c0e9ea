// Unity builds compile this file alone: other sources of its library use the same file-local names.
#include "automation/qt/OrvIndFileSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <utility>
#include <vector>

#include "automation/transfer/OrvIndFile.h"
#include "engine/profiles/OrvProfiles.h"
#include "platform/Clock.h"
#include "platform/Prompter.h"

namespace orv {

namespace {

// Upper limit of the block size, record length, space and increment boxes. The timeout has its own
// narrower range.
constexpr int kMaxCount = 32767;
constexpr int kStep = 10;
// A spin box pulls a value outside its range to the nearest limit. A component with a timeout of 5
// is therefore shown as 10, and SaveControls then writes 10 back to it.
constexpr int kMinTimeout = 10;
constexpr int kMaxTimeout = 240;
constexpr const char* kFilter = "All Files|*.*";
constexpr int kNameColumn = 0;  // hidden: the definition's name

// Latin-1 maps each byte to one character, so text from the component survives the trip through an
// edit and back through Bytes unchanged. The explicit size keeps embedded zero bytes from cutting
// the text short.
QString Text(const std::string& text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

// The reverse of Text. Characters outside Latin-1 have no byte of their own and are not preserved.
std::string Bytes(const QString& text) { return text.toLatin1().toStdString(); }

// Returns the widget with its own type, so that creating and naming it fit into one expression in
// the constructor's initializer list.
template <class Widget>
Widget* Named(Widget* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The buddy receives the focus when the user presses the letter marked with an ampersand in text.
// The label has no parent until a layout adopts it.
QLabel* LabelFor(const char* text, QWidget* buddy) {
    auto* label = new QLabel(QString::fromLatin1(text));
    label->setBuddy(buddy);
    return label;
}

// The range has to be set before the value, because a new QSpinBox accepts only 0 to 99 and would
// cut a larger value down. The arrows move by ten, so the timeout goes from 30 to 40, but any
// number within the range can be typed.
QSpinBox* UpDown(const char* name, int minimum, int maximum, int value) {
    auto* box = Named(new QSpinBox, name);
    box->setRange(minimum, maximum);
    box->setSingleStep(kStep);
    box->setValue(value);
    return box;
}

// Leaves every button of an exclusive set unchecked: Qt keeps one checked otherwise.
void UncheckAll(std::initializer_list<QRadioButton*> buttons) {
    for (auto* button : buttons) {
        button->setAutoExclusive(false);
        button->setChecked(false);
        // Switched on again so that a later click on one button still unchecks its siblings.
        button->setAutoExclusive(true);
    }
}

// The value of the first checked button, else otherwise.
template <class Value>
Value Checked(std::initializer_list<std::pair<const QRadioButton*, Value>> buttons, Value otherwise) {
    // The pairs are tried in order. Callers leave one value out of the list and pass it as
    // otherwise, so it stands for "none of these is checked".
    for (const auto& [button, value] : buttons) {
        if (button->isChecked()) return value;
    }
    return otherwise;
}

// The hVM case only leaves the switch, so any value other than the two named ones also gets the
// CMS prefix.
std::string HostPrefix(THostKind kind) {
    switch (kind) {
        case hTSO: return "TSO: ";
        case hCics: return "CICS: ";
        case hVM: break;
    }
    return "CMS: ";
}

}  // namespace

// The controls are created without a parent; the layouts built in the body adopt them, after which
// Qt deletes them with the dialog. A new control that is not placed in a layout would need an
// owner of its own. The initializers follow the declaration order in the class, which is the order
// in which C++ runs them.
TOrvIndFileSettings::TOrvIndFileSettings(QWidget* parent)
    : QDialog(parent),
      m_tabs(Named(new QTabBar, "TabControl1")),
      m_panels(new QStackedWidget),
      m_eHostFileName(Named(new QLineEdit, "eHostFileName")),
      m_eLocalFileName(Named(new QLineEdit, "eLocalFileName")),
      m_bOpenDlg(Named(new QToolButton, "bOpenDlg")),
      m_chAscii(Named(new QCheckBox(QStringLiteral("Ascii")), "chAscii")),
      m_chCrLf(Named(new QCheckBox(QStringLiteral("CrLf")), "chCrLf")),
      m_chAppend(Named(new QCheckBox(QStringLiteral("Append")), "chAppend")),
      m_rbSend(Named(new QRadioButton(QStringLiteral("&Send")), "rbSend")),
      m_rbReceive(Named(new QRadioButton(QStringLiteral("&Receive")), "rbReceive")),
      m_cbHostKind(Named(new QComboBox, "cbHostKind")),
      m_lvFiles(Named(new QTreeWidget, "lvFiles")),
      m_eFtProgram(Named(new QLineEdit(QStringLiteral("IND$FILE")), "eFtProgram")),
      m_udTimeout(UpDown("udTimeout", kMinTimeout, kMaxTimeout, 30)),
      m_lblBlkSize(Named(new QLabel(QStringLiteral("&Block Size:")), "lblBlkSize")),
      m_udBlkSize(UpDown("udBlkSize", 0, kMaxCount, 0)),
      m_gbRecord(Named(new QGroupBox(QStringLiteral("Record")), "gbRecord")),
      m_rbDefault(Named(new QRadioButton(QStringLiteral("Default")), "rbDefault")),
      m_rbFixed(Named(new QRadioButton(QStringLiteral("Fixed:")), "rbFixed")),
      m_udLRecl(UpDown("udLRecl", 0, kMaxCount, 0)),
      m_rbVariable(Named(new QRadioButton(QStringLiteral("Variable")), "rbVariable")),
      m_rbUndefined(Named(new QRadioButton(QStringLiteral("Undefined")), "rbUndefined")),
      m_gbSpace(Named(new QGroupBox(QStringLiteral("Space Allocation")), "gbSpace")),
      m_udSpace(UpDown("udSpace", 0, kMaxCount, 0)),
      m_udIncrement(UpDown("udIncrement", 0, kMaxCount, 0)),
      m_rbBlocks(Named(new QRadioButton(QStringLiteral("Blocks")), "rbBlocks")),
      m_rbTracks(Named(new QRadioButton(QStringLiteral("Tracks")), "rbTracks")),
      m_rbCylinders(Named(new QRadioButton(QStringLiteral("Cylinders")), "rbCylinders")),
      m_bAdd(Named(new QPushButton(QStringLiteral("&Add")), "bAdd")),
      m_bReplace(Named(new QPushButton(QStringLiteral("&Replace")), "bReplace")),
      m_bDelete(Named(new QPushButton(QStringLiteral("&Delete")), "bDelete")),
      m_bOk(Named(new QPushButton(QStringLiteral("&Start")), "bOk")),
      m_bCancel(Named(new QPushButton(QStringLiteral("&Cancel")), "bCancel")) {
    setObjectName(QStringLiteral("OrvIndFileSettings"));
    setWindowTitle(QString::fromLatin1(kCaption));
    m_tabs->setDocumentMode(true);
    m_tabs->setDrawBase(false);
    m_tabs->addTab(QStringLiteral("Transfers"));
    m_tabs->addTab(QStringLiteral("Advanced"));
    auto* transfers = new QWidget;
    auto* advanced = new QWidget;
    BuildTransfersPanel(*transfers);
    BuildAdvancedPanel(*advanced);
    // A panel's index has to match its tab's, because TabControl1Change passes the tab index
    // straight to the stack: 0 is Transfers and 1 is Advanced.
    m_panels->addWidget(transfers);
    m_panels->addWidget(advanced);

    auto* definitions = new QHBoxLayout;
    definitions->addWidget(m_bAdd);
    definitions->addWidget(m_bReplace);
    definitions->addWidget(m_bDelete);
    definitions->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_bOk);
    bottom->addWidget(m_bCancel);
    // Enter pressed in an edit therefore acts as "&Start".
    m_bOk->setDefault(true);
    auto* column = new QVBoxLayout(this);
    column->addWidget(m_tabs);
    column->addWidget(m_panels, 1);
    column->addLayout(definitions);
    column->addLayout(bottom);
    setFixedSize(kWidth, kHeight);

    // Connected only after the panels are built. Adding the first host type moves the combo box
    // from index -1 to 0, which would otherwise run cbHostKindChange during construction.
    connect(m_tabs, &QTabBar::currentChanged, this, &TOrvIndFileSettings::TabControl1Change);
    connect(m_cbHostKind, &QComboBox::currentIndexChanged, this, [this] { cbHostKindChange(); });
    connect(m_bOpenDlg, &QToolButton::clicked, this, &TOrvIndFileSettings::bOpenDlgClick);
    connect(m_lvFiles, &QTreeWidget::itemDoubleClicked, this, [this] { lvFilesDblClick(); });
    connect(m_bAdd, &QPushButton::clicked, this, &TOrvIndFileSettings::bAddClick);
    connect(m_bReplace, &QPushButton::clicked, this, &TOrvIndFileSettings::bReplaceClick);
    connect(m_bDelete, &QPushButton::clicked, this, &TOrvIndFileSettings::bDeleteClick);
    connect(m_bOk, &QPushButton::clicked, this, &TOrvIndFileSettings::bOkClick);
    connect(m_bCancel, &QPushButton::clicked, this, &TOrvIndFileSettings::bCancelClick);
}

// The controls are deleted as children of the dialog. m_component is only borrowed and is left
// alone.
TOrvIndFileSettings::~TOrvIndFileSettings() = default;

void TOrvIndFileSettings::BuildTransfersPanel(QWidget& panel) {
    auto* transfer = Named(new QGroupBox(QStringLiteral("Transfer")), "gbTransfer");
    auto* grid = new QGridLayout(transfer);
    m_bOpenDlg->setText(QStringLiteral("..."));
    m_bOpenDlg->setToolTip(QStringLiteral("Browse"));
    grid->addWidget(LabelFor("&Host File Name:", m_eHostFileName), 0, 0);
    grid->addWidget(m_eHostFileName, 0, 1, 1, 2);
    grid->addWidget(LabelFor("&PC File Name:", m_eLocalFileName), 1, 0);
    grid->addWidget(m_eLocalFileName, 1, 1);
    grid->addWidget(m_bOpenDlg, 1, 2);
    auto* checks = new QHBoxLayout;
    checks->addWidget(m_chAscii);
    checks->addWidget(m_chCrLf);
    checks->addWidget(m_chAppend);
    checks->addStretch();
    grid->addLayout(checks, 2, 0, 1, 3);

    // A starting value only: LoadControls replaces it with the component's direction.
    m_rbReceive->setChecked(true);
    // The order has to follow THostKind, since the index is used as the enum value: LoadControls
    // sets it from HostKind(), and SaveControls casts it back.
    m_cbHostKind->addItems({QStringLiteral("VM/CMS"), QStringLiteral("TSO"), QStringLiteral("CICS")});
    auto* direction = new QHBoxLayout;
    direction->addWidget(m_rbSend);
    direction->addWidget(m_rbReceive);
    direction->addStretch();
    direction->addWidget(new QLabel(QStringLiteral("Host Type:")));
    direction->addWidget(m_cbHostKind);

    m_lvFiles->setColumnCount(4);
    m_lvFiles->setHeaderLabels({QString(), QStringLiteral("PC File"), QStringLiteral("Dir"), QStringLiteral("Host File")});
    // The hidden column carries the name under which the definition is stored. SelectedName reads
    // it back, so the visible columns can be changed without affecting Replace, Delete or loading.
    m_lvFiles->setColumnHidden(kNameColumn, true);
    m_lvFiles->setColumnWidth(1, 200);
    m_lvFiles->setColumnWidth(2, 30);
    m_lvFiles->setColumnWidth(3, 200);
    m_lvFiles->setRootIsDecorated(false);
    m_lvFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Replace, Delete and the double click work on the one current row, so no more than one may be
    // selected.
    m_lvFiles->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lvFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto* column = new QVBoxLayout(&panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(transfer);
    column->addLayout(direction);
    column->addWidget(m_lvFiles, 1);
    // Without a store the list is hidden; the controls then stay at the top.
    column->addStretch(0);
}

void TOrvIndFileSettings::BuildAdvancedPanel(QWidget& panel) {
    auto* program = Named(new QGroupBox(QStringLiteral("Host Program")), "gbProgram");
    auto* grid = new QGridLayout(program);
    // This label is a member, not made by LabelFor, because cbHostKindChange enables and disables
    // it together with its box.
    m_lblBlkSize->setBuddy(m_udBlkSize);
    grid->addWidget(LabelFor("Transfer &Program Name:", m_eFtProgram), 0, 0);
    grid->addWidget(m_eFtProgram, 0, 1);
    grid->addWidget(LabelFor("&Timeout", m_udTimeout), 1, 0);
    grid->addWidget(m_udTimeout, 1, 1);
    grid->addWidget(m_lblBlkSize, 2, 0);
    grid->addWidget(m_udBlkSize, 2, 1);

    auto* record = new QGridLayout(m_gbRecord);
    // Radio buttons exclude each other among siblings of one parent. Keeping each set in its own
    // group box lets the record format and the space unit be chosen independently.
    m_rbDefault->setChecked(true);
    record->addWidget(m_rbDefault, 0, 0);
    record->addWidget(m_rbFixed, 1, 0);
    record->addWidget(m_udLRecl, 1, 1);
    record->addWidget(m_rbVariable, 2, 0);
    record->addWidget(m_rbUndefined, 3, 0);

    auto* space = new QGridLayout(m_gbSpace);
    m_rbBlocks->setChecked(true);
    space->addWidget(LabelFor("&Space:", m_udSpace), 0, 0);
    space->addWidget(m_udSpace, 0, 1);
    space->addWidget(LabelFor("&Increment:", m_udIncrement), 1, 0);
    space->addWidget(m_udIncrement, 1, 1);
    space->addWidget(m_rbBlocks, 2, 0);
    space->addWidget(m_rbTracks, 3, 0);
    space->addWidget(m_rbCylinders, 4, 0);
    // Matches the combo box's initial index 0, VM/CMS, for which cbHostKindChange also disables
    // the space group.
    m_gbSpace->setEnabled(false);

    auto* groups = new QHBoxLayout;
    groups->addWidget(m_gbRecord);
    groups->addWidget(m_gbSpace);
    auto* column = new QVBoxLayout(&panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(program);
    column->addLayout(groups, 1);
}

// Only remembers the two values; the controls do not change until FormShow runs. A null component
// is accepted: loading and saving then do nothing, and the list is hidden.
void TOrvIndFileSettings::SetIndFile(TOrvIndFile* component, IndFileDialogMode mode) {
    m_component = component;
    m_mode = mode;
}

// The result only says whether to start the transfer. After the Cancel button it is false, yet the
// component has still taken over the edited settings.
bool TOrvIndFileSettings::Execute(TOrvIndFile& component, IndFileDialogMode mode) {
    SetIndFile(&component, mode);
    FormShow();
    return exec() == QDialog::Accepted;
}

void TOrvIndFileSettings::FormShow() {
    if (m_mode == IndFileDialogMode::Send) {
        m_rbSend->setChecked(true);
        m_rbReceive->setEnabled(false);
    } else if (m_mode == IndFileDialogMode::Receive) {
        m_rbReceive->setChecked(true);
        m_rbSend->setEnabled(false);
    }
    LoadControls();
    FillTransferList();
    // LoadControls ends with the same call but returns early without a component. This one sets
    // the enabled state in that case as well.
    cbHostKindChange();
}

void TOrvIndFileSettings::LoadControls() {
    if (!m_component) return;
    const TOrvIndFile& file = *m_component;
    // This runs cbHostKindChange only if the index really changes, which is why the method calls
    // it once more at the end.
    m_cbHostKind->setCurrentIndex(file.HostKind());
    m_eFtProgram->setText(Text(file.FtCommand()));
    m_udBlkSize->setValue(file.BlkSize());
    // Indexed by the record format, so the order has to follow TRecordFmt, with rfUndefined last.
    QRadioButton* const records[] = {m_rbDefault, m_rbFixed, m_rbVariable, m_rbUndefined};
    // A format past rfUndefined is shown as Undefined instead of reading beyond the array.
    records[std::min<int>(file.Recfm(), rfUndefined)]->setChecked(true);
    m_udLRecl->setValue(file.LRecl());
    m_udSpace->setValue(file.PrimSpace());
    m_udIncrement->setValue(file.SecSpace());
    switch (file.Units()) {
        // The default unit has no button of its own name: Blocks stands for it, and SaveControls
        // turns Blocks back into uDefault.
        case uDefault: m_rbBlocks->setChecked(true); break;
        case uTracks: m_rbTracks->setChecked(true); break;
        case uCylinders: m_rbCylinders->setChecked(true); break;
        // No button stands for it: none is checked, so that saving keeps it.
        case uAvBlock: UncheckAll({m_rbBlocks, m_rbTracks, m_rbCylinders}); break;
    }
    m_eHostFileName->setText(Text(file.HostFileName()));
    m_eLocalFileName->setText(Text(file.LocalFilename()));
    (file.Direction() == ftSend ? m_rbSend : m_rbReceive)->setChecked(true);
    m_udTimeout->setValue(file.TimeOut());
    m_chAppend->setChecked(file.Append());
    m_chCrLf->setChecked(file.CrLf());
    m_chAscii->setChecked(file.Ascii());
    // Needed when the host type equals the one already shown, as the combo box then sends no
    // signal.
    cbHostKindChange();
}

// Copies every control to the component, including disabled and hidden ones, and checks nothing.
// Callers that need the names filled in run ValidateInput first; bCancelClick does not, so empty
// names can reach the component that way.
void TOrvIndFileSettings::SaveControls() {
    if (!m_component) return;
    TOrvIndFile& file = *m_component;
    // With nothing selected the index is -1, which the clamp turns into 0, the first host type.
    file.SetHostKind(static_cast<THostKind>(std::clamp(m_cbHostKind->currentIndex(), 0, static_cast<int>(hCics))));
    file.SetFtCommand(Bytes(m_eFtProgram->text()));
    file.SetBlkSize(m_udBlkSize->value());
    file.SetTimeOut(m_udTimeout->value());
    // m_rbUndefined is not in the list: if none of the three others is checked, the result is
    // rfUndefined.
    file.SetRecfm(Checked<TRecordFmt>({{m_rbDefault, rfDefault}, {m_rbFixed, rfFixed}, {m_rbVariable, rfVariable}},
                                      rfUndefined));
    file.SetLRecl(m_udLRecl->value());
    file.SetPrimSpace(m_udSpace->value());
    file.SetSecSpace(m_udIncrement->value());
    // Completes the round trip for uAvBlock: LoadControls unchecks all three buttons, none is
    // found here, and uAvBlock is written again. Once the user picks a button, its unit replaces
    // it.
    file.SetUnits(Checked<TUnits>({{m_rbBlocks, uDefault}, {m_rbTracks, uTracks}, {m_rbCylinders, uCylinders}}, uAvBlock));
    file.SetDirection(m_rbSend->isChecked() ? ftSend : ftReceive);
    file.SetHostFileName(Bytes(m_eHostFileName->text()));
    file.SetLocalFilename(Bytes(m_eLocalFileName->text()));
    file.SetAppend(m_chAppend->isChecked());
    file.SetCrLf(m_chCrLf->isChecked());
    file.SetAscii(m_chAscii->isChecked());
}

void TOrvIndFileSettings::SetGroupEnabled(QGroupBox& group, bool enabled) {
    group.setEnabled(enabled);
    for (auto* child : group.findChildren<QWidget*>()) child->setEnabled(enabled);
}

// Adapts the controls to the selected host type. It changes only what is enabled or visible, not
// the values, so it can be run repeatedly.
void TOrvIndFileSettings::cbHostKindChange() {
    switch (m_cbHostKind->currentIndex()) {
        case hVM:
            SetGroupEnabled(*m_gbRecord, true);
            // Has to follow SetGroupEnabled, which has just enabled every control in the group,
            // this button included.
            m_rbUndefined->setEnabled(false);
            SetGroupEnabled(*m_gbSpace, false);
            m_lblBlkSize->setEnabled(false);
            m_udBlkSize->setEnabled(false);
            // Hiding the box keeps its check mark, so going from TSO to VM/CMS and back shows the
            // earlier choice.
            m_chAppend->setVisible(false);
            break;
        case hTSO:
            m_gbRecord->setEnabled(true);
            m_gbSpace->setEnabled(true);
            m_rbUndefined->setEnabled(true);
            m_lblBlkSize->setEnabled(true);
            m_udBlkSize->setEnabled(true);
            m_chAppend->setVisible(true);
            break;
        case hCics:
            SetGroupEnabled(*m_gbRecord, false);
            SetGroupEnabled(*m_gbSpace, false);
            m_lblBlkSize->setEnabled(false);
            m_udBlkSize->setEnabled(false);
            m_chAppend->setVisible(false);
            break;
        // Reached at index -1, when nothing is selected; the controls stay as they are.
        default: break;
    }
}

// Decides by the stored definition's direction, not by the button checked in the dialog. Opened in
// Run mode, the dialog lists both directions.
bool TOrvIndFileSettings::Listed(const TOrvIndFile& definition) const {
    switch (m_mode) {
        case IndFileDialogMode::Send: return definition.Direction() == ftSend;
        case IndFileDialogMode::Receive: return definition.Direction() == ftReceive;
        case IndFileDialogMode::Run: break;
    }
    return true;
}

// Rebuilds the list from the store. An exception from the store passes through and leaves the rows
// added so far; Execute lets it reach its caller, while StoreFailed clears the list.
void TOrvIndFileSettings::FillTransferList() {
    m_lvFiles->clear();
    // No component and a component without a store are treated alike: the list and its three
    // buttons disappear, and the dialog only edits settings.
    TOrvProfiles* store = m_component ? m_component->OrvProfiles() : nullptr;
    for (QWidget* widget : std::initializer_list<QWidget*>{m_lvFiles, m_bAdd, m_bReplace, m_bDelete}) {
        widget->setVisible(store != nullptr);
    }
    if (!store) return;
    TOrvIndFile definition;
    // The scratch component needs the store and key before LoadDefinition can look up a name.
    UseStore(definition);
    for (const std::string& name : store->GetItems(m_component->SubKey())) {
        // One scratch component is reloaded for each name. That works because ShowListItem copies
        // the texts into the row and keeps no reference to it.
        definition.LoadDefinition(name);
        if (!Listed(definition)) continue;
        auto* row = new QTreeWidgetItem(m_lvFiles);
        ShowListItem(*row, name, definition);
    }
}

// Dereferences m_component without a check, so callers must have made sure that it is set.
void TOrvIndFileSettings::UseStore(TOrvIndFile& scratch) const {
    scratch.SetOrvProfiles(m_component->OrvProfiles());
    scratch.SetSubKey(m_component->SubKey());
}

void TOrvIndFileSettings::ShowListItem(QTreeWidgetItem& row, const std::string& name, const TOrvIndFile& definition) {
    row.setText(kNameColumn, Text(name));
    // Only the last part of the path is shown: a local name of "data/report.txt" appears as
    // "report.txt". The full path stays in the definition.
    row.setText(1, Text(std::filesystem::path(definition.LocalFilename()).filename().string()));
    row.setText(2, definition.Direction() == ftSend ? QStringLiteral("-->") : QStringLiteral("<--"));
    // A TSO definition for the host file PAYROLL reads "TSO: PAYROLL".
    row.setText(3, Text(HostPrefix(definition.HostKind()) + definition.HostFileName()));
}

bool TOrvIndFileSettings::ValidateInput() {
    std::string missing;
    // Collects the messages so that one box shows them all. The line break goes in front of every
    // message but the first, so two empty edits give two lines with no blank one at the end. A
    // name made of spaces counts as filled in.
    const auto require = [&missing](const QLineEdit& edit, const char* text) {
        if (!edit.text().isEmpty()) return;
        if (!missing.empty()) missing += "\n";
        missing += text;
    };
    require(*m_eHostFileName, "The host file name can't be empty");
    require(*m_eLocalFileName, "The local file name can't be empty");
    require(*m_eFtProgram, "The Transfer program name can't be empty");
    if (missing.empty()) return true;
    MessageBox(kCaption, missing, PromptButtons::Ok, PromptIcon::Warning);
    return false;
}

// If a name is missing, the dialog stays open and the component is untouched. Otherwise the
// settings are written before accept(), so they are in place when Execute returns true.
void TOrvIndFileSettings::bOkClick() {
    if (!ValidateInput()) return;
    SaveControls();
    accept();
}

// Keeps the edits in the component although no transfer starts, and does so without validating
// them.
void TOrvIndFileSettings::bCancelClick() {
    SaveControls();
    reject();
}

void TOrvIndFileSettings::keyPressEvent(QKeyEvent* event) {
    // Escape is the Cancel button, which writes the controls back too.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // QDialog would answer Escape with reject() alone, and the edits would not reach the
        // component.
        bCancelClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Builds the name from the local time, as 14 digits from year down to second, and moves on a
// second at a time until it is free. At 14:07:09 the name ends in 140709; if that is taken, 140710
// is tried.
std::string TOrvIndFileSettings::NewDefinitionName() const {
    std::vector<std::string> taken;
    try {
        taken = m_component->OrvProfiles()->GetItems(m_component->SubKey());
    } catch (const std::exception&) {
        // Storing reports the store's fault.
    }
    // Two in the same second would share a name, and a compound file keeps one per name.
    for (auto when = Clock::Now();; when += std::chrono::seconds(1)) {
        // Converted anew on each pass, so that seconds carry over properly: 14:07:59 is followed
        // by 14:08:00, not by a second 60.
        const LocalTime t = Clock::ToLocal(when);
        char name[32];
        std::snprintf(name, sizeof name, "%04d%02d%02d%02d%02d%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
        if (std::find(taken.begin(), taken.end(), name) == taken.end()) return name;
    }
}

// Passes the edited settings through their XML form into stored, which must already be on the
// store through UseStore. Afterwards stored holds what was saved, and the callers use it to fill
// the row. Errors are left to the caller.
void TOrvIndFileSettings::StoreDefinition(const std::string& name, const std::string& id, TOrvIndFile& stored) {
    TXMLINDFILEType settings = m_component->SaveToDoc();
    // The element's Id says which stored definition it replaces; without one it gets a new Id.
    settings.Node().remove_attribute("Id");
    // The old Id was removed first because the document comes from the edited component, whose own
    // Id could otherwise point at a different definition.
    if (!id.empty()) settings.Node().append_attribute("Id") = id.c_str();
    stored.LoadFromNode(settings);
    stored.SaveDefinition(name);
    m_component->OrvProfiles()->Save();
}

// Called from the catch blocks of Add, Replace and Delete. Reading the list again can fail for the
// same reason, so that second error is caught and the list is emptied rather than left half
// filled.
void TOrvIndFileSettings::StoreFailed(const std::exception& error) {
    MessageBox(kCaption, error.what(), PromptButtons::Ok, PromptIcon::Error);
    try {
        FillTransferList();
    } catch (const std::exception&) {
        m_lvFiles->clear();
    }
}

void TOrvIndFileSettings::bAddClick() {
    if (!ValidateInput() || !m_component || !m_component->OrvProfiles()) return;
    TOrvProfiles& store = *m_component->OrvProfiles();
    // StoreDefinition reads the settings from the component, so the controls have to be written
    // there first. They stay there even if the store then turns out to be read-only.
    SaveControls();
    try {
        const std::string name = NewDefinitionName();
        if (store.GetReadOnly()) {
            MessageBox(kCaption, kReadOnly, PromptButtons::Ok, PromptIcon::Warning);
            return;
        }
        TOrvIndFile stored;
        UseStore(stored);
        StoreDefinition(name, {}, stored);
        // The row is created only after the definition has been stored, so a failure leaves no row
        // for something that does not exist.
        auto* row = new QTreeWidgetItem(m_lvFiles);
        ShowListItem(*row, name, stored);
        m_lvFiles->setCurrentItem(row);
    } catch (const std::exception& error) {
        StoreFailed(error);
    }
}

void TOrvIndFileSettings::bReplaceClick() {
    QTreeWidgetItem* row = m_lvFiles->currentItem();
    // A row can be current without being selected, for example after the selection was cleared;
    // nothing is replaced then.
    if (!row || !row->isSelected() || !m_component || !m_component->OrvProfiles()) return;
    SaveControls();
    const std::string name = SelectedName();
    try {
        TOrvIndFile stored;
        UseStore(stored);
        // Loaded only for its Id. StoreDefinition then overwrites the rest with the edited
        // settings, and the Id makes the result replace this definition instead of adding another.
        stored.LoadDefinition(name);
        const std::string id = stored.Id();
        StoreDefinition(name, id, stored);
        ShowListItem(*row, name, stored);
    } catch (const std::exception& error) {
        StoreFailed(error);
    }
}

void TOrvIndFileSettings::bDeleteClick() {
    QTreeWidgetItem* row = m_lvFiles->currentItem();
    if (!row || !row->isSelected() || !m_component || !m_component->OrvProfiles()) return;
    TOrvProfiles& store = *m_component->OrvProfiles();
    try {
        store.Delete(m_component->SubKey(), SelectedName());
        store.Save();
        // Deleting the item also takes it out of the tree. It comes last, so the row stays if the
        // store refuses the change.
        delete row;
    } catch (const std::exception& error) {
        StoreFailed(error);
    }
}

// Goes by the current row and does not look at the selection, which the callers check themselves.
// Without a current row the name is empty.
std::string TOrvIndFileSettings::SelectedName() const {
    const QTreeWidgetItem* row = m_lvFiles->currentItem();
    return row ? Bytes(row->text(kNameColumn)) : std::string();
}

// Unlike filling the list, this changes the edited component itself. LoadControls then replaces
// whatever was in the controls, including edits not yet saved.
void TOrvIndFileSettings::lvFilesDblClick() {
    const QTreeWidgetItem* row = m_lvFiles->currentItem();
    if (!row || !row->isSelected() || !m_component) return;
    m_component->SetFtName(SelectedName());
    LoadControls();
}

void TOrvIndFileSettings::bOpenDlgClick() {
    std::string fileName = Bytes(m_eLocalFileName->text());
    // Sending reads a local file that already exists, so an Open dialog fits; receiving writes
    // one, which calls for a Save dialog.
    const FileDialogKind kind = m_rbSend->isChecked() ? FileDialogKind::Open : FileDialogKind::Save;
    // fileName goes in as the current text and comes back as the choice. If the prompt returns
    // false, the edit keeps its text.
    if (PromptFileName(kind, {}, kFilter, {}, fileName)) m_eLocalFileName->setText(Text(fileName));
}

void TOrvIndFileSettings::TabControl1Change(int index) {
    // QTabBar reports -1 when it has no current tab, so the index is checked before it reaches the
    // stack.
    if (index >= 0 && index < m_panels->count()) m_panels->setCurrentIndex(index);
}

}  // namespace orv
