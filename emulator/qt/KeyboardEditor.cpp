#include "emulator/qt/KeyboardEditor.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <exception>
#include <string>

#include "emulator/keyboard/KeyboardEditor.h"
#include "emulator/keyboard/OrvKeyboardMap.h"
#include "engine/base/TextCase.h"
#include "platform/AnsiText.h"
#include "platform/Guid.h"
#include "platform/Prompter.h"
#include "platform/ScanCodes.h"

namespace orv {

namespace {

constexpr const char* kCaption = "Keyboard Mapping";
constexpr const char* kFilter = "XML|*.xml|Orvane keyboard files (*.kbd)|*.kbd|All files (*.*)|*.*";
constexpr const char* kDefaultExt = "kbd";
constexpr const char* kNewMap = "New map";
constexpr int kWidth = 601;
constexpr int kBottomGap = 30;
constexpr int kGap = 8;
constexpr int kFunctionColumn = 120, kMappedColumn = 221, kMapColumn = 120;
constexpr int kMostMappedColumn = 360;  // wider would push the dialog off a small screen

QString Local(const std::string& text) { return QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())); }
QString Display(const std::string& ansi) { return QString::fromStdString(AnsiToUtf8(ansi)); }

// The dialog's filter list has no answer through the prompter, so the file's own extension
// says which form it is in.
bool IsXmlFile(const std::string& fileName) {
    return fileName.size() >= 4 && SameText(std::string_view(fileName).substr(fileName.size() - 4), ".xml");
}

QPushButton* Button(QWidget* parent, const char* name, const char* text, QRect geometry) {
    auto* button = new QPushButton(QString::fromUtf8(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(geometry);
    return button;
}

QTreeWidget* ReportView(QWidget* parent, const char* name, const QStringList& columns, QRect geometry) {
    auto* view = new QTreeWidget(parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setRootIsDecorated(false);
    view->setItemsExpandable(false);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setHeaderLabels(columns);
    view->header()->setStretchLastSection(false);
    view->setGeometry(geometry);
    return view;
}

void ReportError(const std::exception& e) { MessageBox(kCaption, e.what(), PromptButtons::Ok, PromptIcon::Error); }

}  // namespace

TKeyboardEditor::TKeyboardEditor(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("KeyboardEditor"));
    setWindowTitle(QString::fromLatin1(kCaption));
    BuildForm();
    // Opened at first, as the form was designed.
    btnViewKeybClick();
    SetEditMode(0);
    m_active = m_keyboards.Current();
}

TKeyboardEditor::~TKeyboardEditor() = default;

void TKeyboardEditor::BuildForm() {
    setFixedWidth(kWidth);
    auto* toolBar = new QToolBar(this);
    m_toolBar = toolBar;
    toolBar->setGeometry(0, 0, kWidth, 26);
    auto* file = new QToolButton(toolBar);
    file->setObjectName(QStringLiteral("btnFile"));
    file->setText(QStringLiteral("&File"));
    file->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(file);
    m_import = menu->addAction(QStringLiteral("&Import"));
    m_export = menu->addAction(QStringLiteral("&Export"));
    menu->addSeparator();
    QAction* exit = menu->addAction(QStringLiteral("E&xit"));
    file->setMenu(menu);
    toolBar->addWidget(file);
    connect(m_import, &QAction::triggered, this, [this] { Import1Click(); });
    connect(m_export, &QAction::triggered, this, [this] { Export1Click(); });
    connect(exit, &QAction::triggered, this, [this] { Exit1Click(); });

    m_pnlEdit = new QWidget(this);
    m_pnlEdit->setObjectName(QStringLiteral("pnlEdit"));
    m_pnlEdit->setGeometry(0, 28, kWidth, 190);
    auto* label = new QLabel(QStringLiteral("Mapping Name:"), m_pnlEdit);
    label->setGeometry(8, 6, 100, 24);
    m_cmbListNames = new QComboBox(m_pnlEdit);
    m_cmbListNames->setObjectName(QStringLiteral("cmbListNames"));
    m_cmbListNames->setGeometry(110, 6, 172, 24);
    label->setBuddy(m_cmbListNames);
    m_btnCopyAs = Button(m_pnlEdit, "btnCopyAs", "&Copy As", {288, 6, 74, 24});
    m_btnDelete = Button(m_pnlEdit, "btnDelete", "&Delete", {366, 6, 74, 24});
    m_btnRename = Button(m_pnlEdit, "btnRename", "Rena&me", {444, 6, 74, 24});
    m_btnSetDefault = Button(m_pnlEdit, "btnSetDefault", "&Active", {522, 6, 71, 24});
    m_btnSetDefault->setEnabled(false);
    m_vwFuncList = ReportView(m_pnlEdit, "vwFuncList", {QStringLiteral("FUNCTION"), QStringLiteral("MAPPED KEYS")},
                              {8, 38, 345, 146});
    m_vwFuncList->setColumnWidth(0, 120);
    m_vwFuncList->setColumnWidth(1, 221);
    m_vwMapList = ReportView(m_pnlEdit, "vwMapList", {QStringLiteral("MAPPED KEYS")}, {360, 38, 150, 114});
    m_vwMapList->setColumnWidth(0, 120);
    m_vwFuncList->setTextElideMode(Qt::ElideRight);
    m_btnNewMap = Button(m_pnlEdit, "btnNewMap", "&New", {518, 38, 75, 24});
    m_btnEditMap = Button(m_pnlEdit, "btnEditMap", "&Edit", {518, 66, 75, 24});
    m_btnRemoveMap = Button(m_pnlEdit, "btnRemoveMap", "&Remove", {518, 94, 75, 24});
    m_btnViewKeyb = Button(m_pnlEdit, "btnViewKeyb", "&Keyboard >>", {360, 160, 110, 24});
    m_chkEnabled = new QCheckBox(QStringLiteral("Enabled"), m_pnlEdit);
    m_chkEnabled->setObjectName(QStringLiteral("chkEnabled"));
    m_chkEnabled->setGeometry(518, 126, 75, 22);
    m_chkEnabled->hide();
    m_chkViewAll = new QCheckBox(QStringLiteral("View all mapped keys"), m_pnlEdit);
    m_chkViewAll->setObjectName(QStringLiteral("chkViewAll"));
    m_chkViewAll->setGeometry(480, 160, 115, 22);
    m_chkViewAll->hide();

    m_pnlKeyboard = new QWidget(this);
    m_pnlKeyboard->setObjectName(QStringLiteral("pnlKeyboard"));
    m_pnlKeyboard->move(8, 224);
    BuildKeyboard(m_pnlKeyboard);
    FitLists();

    connect(m_cmbListNames, &QComboBox::activated, this, [this] { cmbListNamesChange(); });
    connect(m_vwFuncList, &QTreeWidget::itemClicked, this, [this] { vwFuncListClick(); });
    connect(m_vwFuncList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* current) {
        if (current != nullptr) vwFuncListClick();
    });
    connect(m_vwMapList, &QTreeWidget::currentItemChanged, this, [this] { ShowKeyMap(); });
    connect(m_btnCopyAs, &QPushButton::clicked, this, [this] { btnCopyAsClick(); });
    connect(m_btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
    connect(m_btnRename, &QPushButton::clicked, this, [this] { btnRenameClick(); });
    connect(m_btnSetDefault, &QPushButton::clicked, this, [this] { btnSetDefaultClick(); });
    connect(m_btnNewMap, &QPushButton::clicked, this, [this] { btnNewMapClick(); });
    connect(m_btnEditMap, &QPushButton::clicked, this, [this] { btnEditMapClick(); });
    connect(m_btnRemoveMap, &QPushButton::clicked, this, [this] { btnRemoveMapClick(); });
    connect(m_btnViewKeyb, &QPushButton::clicked, this, [this] { btnViewKeybClick(); });
    connect(m_chkEnabled, &QCheckBox::clicked, this, [this] { chkEnabledClick(); });
    connect(m_chkViewAll, &QCheckBox::clicked, this, [this] { chkViewAllClick(); });
}

// Columns widen to their rows (never narrower than designed, and a long list of combinations
// is cut with an ellipsis: the combination list beside shows each in full), the lists widen
// to their columns, and what stands right of them moves along. The dialog only ever grows, so
// choosing another keyboard does not make it jump back and forth.
void TKeyboardEditor::FitLists() {
    const auto fit = [](QTreeWidget* view, const std::vector<int>& least, int most) {
        int width = 2 * view->frameWidth() + view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, view);
        for (std::size_t column = 0; column < least.size(); ++column) {
            const int c = static_cast<int>(column);
            const int header = view->header()->sectionSizeHint(c);
            const int wanted = std::clamp(std::max(static_cast<const QAbstractItemView*>(view)->sizeHintForColumn(c), header), least[column], std::max(least[column], most));
            view->setColumnWidth(c, std::max(wanted, view->columnWidth(c)));
            width += view->columnWidth(c);
        }
        view->resize(std::max(width, view->width()), view->height());
    };
    fit(m_vwFuncList, {kFunctionColumn, kMappedColumn}, kMostMappedColumn);
    fit(m_vwMapList, {kMapColumn}, kMostMappedColumn);
    const int mapLeft = m_vwFuncList->geometry().right() + 1 + kGap;
    m_vwMapList->move(mapLeft, m_vwMapList->y());
    const int buttonsLeft = m_vwMapList->geometry().right() + 1 + kGap;
    for (QWidget* button : std::initializer_list<QWidget*>{m_btnNewMap, m_btnEditMap, m_btnRemoveMap, m_chkEnabled}) {
        button->move(buttonsLeft, button->y());
    }
    m_btnViewKeyb->move(mapLeft, m_btnViewKeyb->y());
    m_chkViewAll->move(mapLeft + m_btnViewKeyb->width() + kGap, m_chkViewAll->y());
    const int dialogWidth = std::max({width(), kWidth, m_btnNewMap->geometry().right() + 1 + kGap,
                                      m_pnlKeyboard->geometry().right() + 1 + kGap});
    setFixedWidth(dialogWidth);
    m_pnlEdit->resize(dialogWidth, m_pnlEdit->height());
    m_toolBar->resize(dialogWidth, m_toolBar->height());
}

void TKeyboardEditor::SetKeyboardMap(TOrvCustomKeyboardMap* map) {
    m_map = map;
    if (map != nullptr) {
        m_keyboards.Assign(map->Keyboards());
        m_keyboards.Current();
    } else {
        m_keyboards.Clear();
    }
    m_active = CurrentKeyboard();
    FillKeyboardNames();
    cmbListNamesChange();
    setWindowTitle(TitleFor(map));
}

QString TKeyboardEditor::TitleFor(const TOrvCustomKeyboardMap* map) {
    const bool is3270 = map != nullptr && map->ProfileType() == "3270";
    return is3270 ? QStringLiteral("3270 Keyboard Mapping") : QStringLiteral("5250 Keyboard Mapping");
}

int TKeyboardEditor::ActiveIndex() const { return IndexOf(m_active); }

int TKeyboardEditor::IndexOf(const TOrvKeyboard* keyboard) const {
    for (std::size_t i = 0; keyboard != nullptr && i < m_keyboards.Count(); ++i) {
        if (&m_keyboards.Items(i) == keyboard) return static_cast<int>(i);
    }
    return -1;
}

TOrvKeyboard* TKeyboardEditor::CurrentKeyboard() const {
    const int index = m_keyboards.SelIndex;
    if (index < 0 || static_cast<std::size_t>(index) >= m_keyboards.Count()) return nullptr;
    return &m_keyboards.Items(static_cast<std::size_t>(index));
}

TOrvKeybFunction* TKeyboardEditor::SelectedFunction() const {
    TOrvKeyboard* keyboard = CurrentKeyboard();
    const QTreeWidgetItem* row = m_vwFuncList->currentItem();
    if (keyboard == nullptr || row == nullptr) return nullptr;
    const int index = m_vwFuncList->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(row));
    if (index < 0 || static_cast<std::size_t>(index) >= keyboard->Functions().Count()) return nullptr;
    return &keyboard->Functions().Items(static_cast<std::size_t>(index));
}

TOrvKeybMap* TKeyboardEditor::SelectedKeyMap() const {
    TOrvKeybFunction* function = SelectedFunction();
    const QTreeWidgetItem* row = m_vwMapList->currentItem();
    if (function == nullptr || row == nullptr) return nullptr;
    const int index = m_vwMapList->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(row));
    if (index < 0 || static_cast<std::size_t>(index) >= function->KeyMaps().Count()) return nullptr;
    return &function->KeyMaps().Items(static_cast<std::size_t>(index));
}

void TKeyboardEditor::SelectKeyboard(int index) {
    if (m_keyboards.Count() == 0) {
        m_keyboards.SelIndex = -1;
        m_keyboards.SelName.clear();
        return;
    }
    m_keyboards.Select(std::clamp(index, 0, static_cast<int>(m_keyboards.Count()) - 1));
}

void TKeyboardEditor::FillKeyboardNames() {
    const QSignalBlocker block(m_cmbListNames);
    m_cmbListNames->clear();
    for (std::size_t i = 0; i < m_keyboards.Count(); ++i) m_cmbListNames->addItem(Local(m_keyboards.Items(i).KeyboardName()));
    m_cmbListNames->setCurrentIndex(m_keyboards.SelIndex);
    const bool any = m_keyboards.Count() > 0;
    m_btnCopyAs->setEnabled(any);
    m_btnDelete->setEnabled(any);
    m_btnRename->setEnabled(any);
}

void TKeyboardEditor::cmbListNamesChange() {
    const int named = m_keyboards.IndexOfName(m_cmbListNames->currentText().toLocal8Bit().toStdString());
    if (named >= 0) m_keyboards.Select(named);
    m_vwFuncList->clear();
    m_vwMapList->clear();
    TOrvKeyboard* keyboard = CurrentKeyboard();
    if (m_cmbListNames->currentIndex() >= 0 && keyboard != nullptr) {
        for (std::size_t i = 0; i < keyboard->Functions().Count(); ++i) {
            const TOrvKeybFunction& function = keyboard->Functions().Items(i);
            new QTreeWidgetItem(m_vwFuncList, {Local(function.FunctionName()), Display(function.KeyMaps().DisplayName())});
        }
    }
    FitLists();
    EnableEditing();
    m_chkEnabled->setChecked(keyboard != nullptr && keyboard->Enabled);
    if (m_vwFuncList->topLevelItemCount() > 0) {
        m_vwFuncList->setCurrentItem(m_vwFuncList->topLevelItem(0));
    }
    vwFuncListClick();
}

void TKeyboardEditor::EnableEditing() {
    const TOrvKeyboard* keyboard = CurrentKeyboard();
    const bool writable = keyboard != nullptr && !keyboard->ReadOnly && m_editMode == 0;
    m_btnDelete->setEnabled(writable);
    m_btnRename->setEnabled(writable);
    m_btnNewMap->setEnabled(writable);
    m_btnEditMap->setEnabled(writable);
    m_btnRemoveMap->setEnabled(writable);
    m_btnSetDefault->setEnabled(m_cmbListNames->currentIndex() != ActiveIndex());
}

void TKeyboardEditor::vwFuncListClick() {
    const QSignalBlocker block(m_vwMapList);
    m_vwMapList->clear();
    if (const TOrvKeybFunction* function = SelectedFunction()) {
        for (std::size_t i = 0; i < function->KeyMaps().Count(); ++i) {
            new QTreeWidgetItem(m_vwMapList, {Display(function->KeyMaps().Items(i).GetDisplayName())});
        }
    }
    if (m_vwMapList->topLevelItemCount() > 0) m_vwMapList->setCurrentItem(m_vwMapList->topLevelItem(0));
    FitLists();
    ShowKeyMap();
}

void TKeyboardEditor::vwMapListClick() { ShowKeyMap(); }

void TKeyboardEditor::RefreshFunctionRow() {
    const TOrvKeybFunction* function = SelectedFunction();
    QTreeWidgetItem* row = m_vwFuncList->currentItem();
    if (function != nullptr && row != nullptr) row->setText(1, Display(function->KeyMaps().DisplayName()));
    FitLists();
}

void TKeyboardEditor::chkEnabledClick() {
    if (TOrvKeyboard* keyboard = CurrentKeyboard()) keyboard->Enabled = m_chkEnabled->isChecked();
}

void TKeyboardEditor::btnViewKeybClick() {
    m_keyboardOpen = !m_keyboardOpen;
    m_pnlKeyboard->setVisible(m_keyboardOpen);
    if (!m_keyboardOpen) {
        m_btnViewKeyb->setText(QStringLiteral("&Keyboard >>"));
        setFixedHeight(kClosedHeight);
        return;
    }
    RefreshKeyLabels();
    m_btnViewKeyb->setText(QStringLiteral("<< &Keyboard"));
    setFixedHeight(kOpenHeight);
    const QScreen* screen = this->screen();
    if (screen == nullptr || !isVisible()) return;
    const int bottom = screen->availableGeometry().bottom();
    const QRect frame = frameGeometry();
    if (frame.bottom() > bottom - kBottomGap) move(x(), std::max(screen->availableGeometry().top(), bottom - kBottomGap - frame.height()));
}

void TKeyboardEditor::SetEditMode(int mode) {
    m_editMode = mode;
    const bool editing = mode != 0;
    if (editing && !m_keyboardOpen) btnViewKeybClick();
    m_pnlEdit->setEnabled(!editing);
    m_import->setEnabled(!editing);
    m_export->setEnabled(!editing);
    m_btnKbdAccept->setEnabled(editing);
    m_btnKbdCancel->setEnabled(editing);
    if (editing) {
        m_cover->lower();
    } else {
        m_cover->raise();
    }
    EnableEditing();
}

void TKeyboardEditor::btnNewMapClick() {
    TOrvKeybFunction* function = SelectedFunction();
    if (function == nullptr || m_editMode != 0) return;
    const TOrvKeybMap& map = function->KeyMaps().Add();
    RefreshFunctionRow();
    auto* row = new QTreeWidgetItem(m_vwMapList, {Display(map.GetDisplayName())});
    {
        const QSignalBlocker block(m_vwMapList);
        m_vwMapList->setCurrentItem(row);
    }
    ShowKeyMap();
    SetEditMode(1);
}

void TKeyboardEditor::btnEditMapClick() {
    if (SelectedKeyMap() != nullptr && m_editMode == 0) SetEditMode(2);
}

void TKeyboardEditor::btnKbdCancelClick() {
    QTreeWidgetItem* row = m_vwMapList->currentItem();
    if (row != nullptr && row->text(0) == QString::fromLatin1(kNewMap)) {
        TOrvKeybFunction* function = SelectedFunction();
        const int index = m_vwMapList->indexOfTopLevelItem(row);
        if (function != nullptr) function->KeyMaps().Delete(static_cast<std::size_t>(index));
        delete row;
        RefreshFunctionRow();
    }
    SetEditMode(0);
    ShowKeyMap();
}

void TKeyboardEditor::btnRemoveMapClick() {
    TOrvKeybFunction* function = SelectedFunction();
    if (SelectedKeyMap() == nullptr || function == nullptr) return;
    if (MessageBox("Confirm", "Delete Map?", PromptButtons::YesNo, PromptIcon::Question) != PromptAnswer::Yes) return;
    const int index = m_vwMapList->indexOfTopLevelItem(m_vwMapList->currentItem());
    function->KeyMaps().Delete(static_cast<std::size_t>(index));
    RefreshFunctionRow();
    {
        const QSignalBlocker block(m_vwMapList);
        delete m_vwMapList->takeTopLevelItem(index);
        const int count = m_vwMapList->topLevelItemCount();
        if (count > 0) m_vwMapList->setCurrentItem(m_vwMapList->topLevelItem(std::min(index, count - 1)));
    }
    ShowKeyMap();
}

void TKeyboardEditor::btnCopyAsClick() {
    const TOrvKeyboard* source = CurrentKeyboard();
    if (source == nullptr) return;
    std::string name = "Copy of " + source->KeyboardName();
    if (!InputQuery(kCaption, "New name", name)) return;
    TOrvKeyboard& copy = m_keyboards.Add();
    try {
        copy.SetKeyboardName(name);
        copy.Assign(*source);
        copy.ID = Guid::Create().ToString();
        copy.ReadOnly = false;
        copy.StoreReadOnly = false;
        // A keyboard of the user's making: a later rename asks before it would replace one.
        copy.Loaded = false;
    } catch (const EAbort&) {
        m_keyboards.Remove(copy);
        return;
    } catch (const std::exception& e) {
        m_keyboards.Remove(copy);
        ReportError(e);
        return;
    }
    m_keyboards.Select(static_cast<int>(m_keyboards.Count()) - 1);
    FillKeyboardNames();
    cmbListNamesChange();
}

void TKeyboardEditor::btnDeleteClick() {
    TOrvKeyboard* keyboard = CurrentKeyboard();
    if (keyboard == nullptr || keyboard->ReadOnly) return;
    if (MessageBox("Confirm", "Delete Keyboard?", PromptButtons::YesNo, PromptIcon::Question) != PromptAnswer::Yes) return;
    const int index = m_cmbListNames->currentIndex();
    if (m_active == keyboard) m_active = nullptr;
    m_keyboards.Delete(static_cast<std::size_t>(index));
    // The active keyboard gone, the map falls back to its first (built-in) keyboard.
    if (m_active == nullptr && m_keyboards.Count() > 0) m_active = &m_keyboards.Items(0);
    SelectKeyboard(index);
    FillKeyboardNames();
    cmbListNamesChange();
}

void TKeyboardEditor::btnRenameClick() {
    TOrvKeyboard* keyboard = CurrentKeyboard();
    if (keyboard == nullptr || keyboard->ReadOnly) return;
    std::string name = keyboard->KeyboardName();
    if (!InputQuery(kCaption, "New name", name)) return;
    // A rename asks about a name that is taken; it never replaces the other keyboard.
    const bool loaded = keyboard->Loaded;
    keyboard->Loaded = false;
    try {
        keyboard->SetKeyboardName(name);
    } catch (const EAbort&) {
    }
    keyboard->Loaded = loaded;
    m_keyboards.Select(m_keyboards.SelIndex);
    m_cmbListNames->setItemText(m_keyboards.SelIndex, Local(keyboard->KeyboardName()));
}

void TKeyboardEditor::btnSetDefaultClick() {
    m_active = CurrentKeyboard();
    m_btnSetDefault->setEnabled(false);
}

void TKeyboardEditor::Import1Click() {
    if (!PromptFileName(FileDialogKind::Open, kDefaultExt, kFilter, {}, m_fileName)) return;
    // Read apart from the list, so a file that fails leaves the list as it was.
    TOrvKeyboards scratch;
    TOrvKeyboard& read = scratch.Add();
    try {
        if (IsXmlFile(m_fileName)) {
            read.LoadFromXmlFile(m_fileName);
        } else {
            read.LoadFromKbdFile(m_fileName);
        }
    } catch (const EAbort&) {
        return;
    } catch (const std::exception& e) {
        ReportError(e);
        return;
    }
    const TOrvKeyboard* selected = CurrentKeyboard();
    TOrvKeyboard& added = m_keyboards.Add();
    try {
        // A keyboard of the imported name is replaced, as a load does.
        added.Assign(read);
        added.ReadOnly = false;
        if (m_map != nullptr) added.ProfileType = m_map->ProfileType();
    } catch (const std::exception& e) {
        m_keyboards.Remove(added);
        ReportError(e);
        return;
    }
    if (IndexOf(m_active) < 0) m_active = &added;
    const int stillSelected = IndexOf(selected);
    m_keyboards.Select(stillSelected >= 0 ? stillSelected : IndexOf(&added));
    FillKeyboardNames();
    cmbListNamesChange();
}

void TKeyboardEditor::Export1Click() {
    TOrvKeyboard* keyboard = CurrentKeyboard();
    if (keyboard == nullptr) return;
    if (!PromptFileName(FileDialogKind::Save, kDefaultExt, kFilter, {}, m_fileName)) return;
    try {
        if (IsXmlFile(m_fileName)) {
            keyboard->SaveToXmlFile(m_fileName);
        } else {
            keyboard->SaveToKbdFile(m_fileName);
        }
    } catch (const std::exception& e) {
        ReportError(e);
    }
}

void TKeyboardEditor::Exit1Click() { close(); }

void TKeyboardEditor::KeyInsertDblClick() {
    ShowMessage(kCaption, std::to_string(ScanCodeFromLinuxKey(110)));
}

void TKeyboardEditor::FormShow() {
    m_active = CurrentKeyboard();
    m_btnSetDefault->setEnabled(m_cmbListNames->currentIndex() != ActiveIndex());
}

void TKeyboardEditor::FormClose() {
    if (m_editMode != 0) btnKbdCancelClick();
    const int active = ActiveIndex();
    if (active >= 0) m_keyboards.Select(active);
    const QSignalBlocker block(m_cmbListNames);
    m_cmbListNames->setCurrentIndex(m_keyboards.SelIndex);
}

void TKeyboardEditor::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TKeyboardEditor::closeEvent(QCloseEvent* event) {
    FormClose();
    QDialog::closeEvent(event);
}

void InstallKeyboardEditor() {
    SetKeyboardEditorForm([](TOrvCustomKeyboardMap& map, TOrvKeyboards& edited, void* parent) {
        auto* owner = static_cast<QWidget*>(parent);
        TKeyboardEditor editor(owner != nullptr ? owner : QApplication::activeWindow());
        editor.SetKeyboardMap(&map);
        editor.exec();
        editor.FormClose();
        edited.Assign(editor.Keyboards());
    });
}

}  // namespace orv
