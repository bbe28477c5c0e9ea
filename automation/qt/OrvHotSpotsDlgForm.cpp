// The form of "Hot Spots Settings": its toolbar, pages, hotspot row, profiles and buttons.
#include <QAction>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "automation/hotspots/OrvHotspots.h"
#include "automation/qt/FormParts.h"
#include "automation/qt/OrvHotSpotsDlg.h"
#include "platform/qt/DialogButtons.h"
#include "emulator/qt/OrvColorBox.h"

namespace orv {
namespace {

// The no-colour entry's swatch: a medium grey, so "None" is not taken for a colour.
constexpr ColorValue kMediumGrey = 0x808080;

QLabel* Label(const char* text, QWidget* parent) { return new QLabel(QString::fromLatin1(text), parent); }

QLineEdit* Edit(const char* name, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

// The range runs from 0 to maximum, so the row and column boxes cannot hold a negative number or
// one past the limit that BuildStylePage passes in.
QSpinBox* UpDown(const char* name, int maximum, QWidget* parent) {
    auto* box = new QSpinBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setRange(0, maximum);
    box->setValue(0);
    return box;
}

}  // namespace

// Both boxes of the Colors page come from here, so they offer the same choices. SetStyle hands
// over the complete set of options at once, and the swatch of the no-colour entry is set
// separately.
TColorBox* TOrvHotSpotsDlg::NewColorBox(QWidget* parent, const char* name) {
    auto* box = new TColorBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->SetStyle({TColorBoxStyle::cbStandardColors, TColorBoxStyle::cbExtendedColors, TColorBoxStyle::cbSystemColors,
                   TColorBoxStyle::cbIncludeNone, TColorBoxStyle::cbIncludeDefault, TColorBoxStyle::cbPrettyNames});
    box->SetNoneColorColor(kMediumGrey);
    return box;
}

// The page is created without a parent. BuildForm puts it into m_pages, and the stack then owns it
// together with the edits, the labels and the button.
QWidget* TOrvHotSpotsDlg::BuildGeneralPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    m_edDescription = Edit("edDescription", page);
    m_edPattern = Edit("edPattern", page);
    m_edActionData = Edit("edActionData", page);
    m_edTestString = Edit("edTestString", page);
    m_btnTestRegExp = FormButton("...", "btnTestRegExp", page);
    m_btnTestRegExp->setToolTip(QStringLiteral("Evaluate the first occurrence"));
    // The width follows the font instead of being fixed: the dots plus 16 pixels. If the three
    // dots measure 9 pixels, the button becomes 25 wide.
    m_btnTestRegExp->setFixedWidth(m_btnTestRegExp->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 16);
    m_lblResult = new QLabel(page);
    m_lblResult->setObjectName(QStringLiteral("lblResult"));
    m_lblResult->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // A long result breaks into several lines here; without wrapping it would ask for more width
    // and could widen the whole dialog.
    m_lblResult->setWordWrap(true);
    grid->addWidget(Label("Description:", page), 0, 0);
    grid->addWidget(m_edDescription, 0, 1, 1, 2);
    grid->addWidget(Label("Pattern:", page), 1, 0);
    grid->addWidget(m_edPattern, 1, 1, 1, 2);
    grid->addWidget(Label("Action Data:", page), 2, 0);
    grid->addWidget(m_edActionData, 2, 1, 1, 2);
    grid->addWidget(Label("Test String:", page), 3, 0);
    grid->addWidget(m_edTestString, 3, 1);
    grid->addWidget(m_btnTestRegExp, 3, 2);
    grid->addWidget(m_lblResult, 4, 0, 1, 3);
    grid->setColumnStretch(1, 1);
    // Row 5 holds nothing and takes all spare height, which keeps rows 0 to 4 together at the top.
    grid->setRowStretch(5, 1);
    // textChanged also fires when code sets the text, so loading a description updates the buttons
    // just as typing does. The hotspot buttons are created after this page, so no text may be set
    // while the form is still being built if UpdateButtons needs them.
    connect(m_edDescription, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    connect(m_btnTestRegExp, &QPushButton::clicked, this, [this] { btnTestRegExpClick(); });
    return page;
}

QWidget* TOrvHotSpotsDlg::BuildStylePage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    auto* position = new QGroupBox(QStringLiteral(" Position "), page);
    auto* grid = new QGridLayout(position);
    m_udStartRow = UpDown("udStartRow", kMaxRow, position);
    m_udStartCol = UpDown("udStartCol", kMaxCol, position);
    m_udEndRow = UpDown("udEndRow", kMaxRow, position);
    m_udEndCol = UpDown("udEndCol", kMaxCol, position);
    grid->addWidget(Label("Start row:", position), 0, 0);
    grid->addWidget(m_udStartRow, 0, 1);
    grid->addWidget(Label("Start col:", position), 0, 2);
    grid->addWidget(m_udStartCol, 0, 3);
    grid->addWidget(Label("End row:", position), 1, 0);
    grid->addWidget(m_udEndRow, 1, 1);
    grid->addWidget(Label("End col:", position), 1, 2);
    grid->addWidget(m_udEndCol, 1, 3);
    layout->addWidget(position);

    // The ampersand makes T the shortcut letter of the group, and Qt then moves the focus to a
    // control inside it.
    auto* style = new QGroupBox(QStringLiteral(" S&tyle "), page);
    auto* row = new QHBoxLayout(style);
    m_cmbViewAs = new QComboBox(style);
    m_cmbViewAs->setObjectName(QStringLiteral("cmbViewAs"));
    // The index is the style number; hover is not offered.
    m_cmbViewAs->addItems({QStringLiteral("None"), QStringLiteral("Plain"), QStringLiteral("Link"), QStringLiteral("Button")});
    row->addWidget(Label("Display format:", style));
    row->addWidget(m_cmbViewAs, 1);
    layout->addWidget(style);

    m_btnSetAsDefault = FormButton("Set as default", "btnSetAsDefault", page);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addStretch(1);
    buttonRow->addWidget(m_btnSetAsDefault);
    layout->addLayout(buttonRow);
    layout->addStretch(1);
    // activated reports only a choice made by the user. Setting the index from code does not run
    // the handler, so the box can be filled without side effects.
    connect(m_cmbViewAs, &QComboBox::activated, this, [this] { cmbViewAsChange(); });
    connect(m_btnSetAsDefault, &QPushButton::clicked, this, [this] { Guarded([this] { btnSetAsDefaultClick(); }); });
    return page;
}

QWidget* TOrvHotSpotsDlg::BuildColorsPage() {
    auto* page = new QWidget;
    auto* grid = new QGridLayout(page);
    m_colForeground = NewColorBox(page, "colForeground");
    m_colBackground = NewColorBox(page, "colBackground");
    grid->addWidget(Label("Foreground:", page), 0, 0);
    grid->addWidget(m_colForeground, 0, 1);
    grid->addWidget(Label("Background:", page), 1, 0);
    grid->addWidget(m_colBackground, 1, 1);
    grid->setColumnStretch(1, 1);
    // The empty row 2 absorbs the spare height, as row 5 does on the General page.
    grid->setRowStretch(2, 1);
    return page;
}

// The group has the dialog as its parent from the start, and BuildForm only places it in the
// layout. The combo box takes the spare width, while the three buttons keep their natural size.
QGroupBox* TOrvHotSpotsDlg::BuildProfilesGroup() {
    m_profiles = new QGroupBox(QStringLiteral("Profiles"), this);
    m_profiles->setObjectName(QStringLiteral("Profiles"));
    auto* layout = new QHBoxLayout(m_profiles);
    m_cbProfiles = new QComboBox(m_profiles);
    m_cbProfiles->setObjectName(QStringLiteral("cbProfiles"));
    m_bAdd = FormButton("&Add", "bAdd", m_profiles);
    m_bRename = FormButton("&Rename", "bRename", m_profiles);
    m_bDelete = FormButton("&Delete", "bDelete", m_profiles);
    layout->addWidget(m_cbProfiles, 1);
    layout->addWidget(m_bAdd);
    layout->addWidget(m_bRename);
    layout->addWidget(m_bDelete);
    // As activated ignores changes made by code, refilling the list or selecting a profile in it
    // does not call cbProfilesChange.
    connect(m_cbProfiles, &QComboBox::activated, this, [this] { Guarded([this] { cbProfilesChange(); }); });
    connect(m_bAdd, &QPushButton::clicked, this, [this] { Guarded([this] { bAddClick(); }); });
    connect(m_bRename, &QPushButton::clicked, this, [this] { Guarded([this] { bRenameClick(); }); });
    connect(m_bDelete, &QPushButton::clicked, this, [this] { Guarded([this] { bDeleteClick(); }); });
    return m_profiles;
}

// Creates the controls and sets the member pointers to them, so it has to run once, before any
// handler or loading code touches a control. Pages come first, then the hotspot row, the profiles
// and the button panel, which is also their order from top to bottom.
void TOrvHotSpotsDlg::BuildForm() {
    setWindowTitle(QStringLiteral("Hot Spots Settings"));
    auto* layout = new QVBoxLayout(this);

    QToolBar* tools = FileMenuBar(*this, [this] { File1Click(); }, [this] { Import1Click(); }, m_file);
    m_toolbar = tools;
    layout->addWidget(tools);

    // The page area: the flat page buttons over their panels, and the hotspot row.
    m_pageArea = new QWidget(this);
    auto* area = new QVBoxLayout(m_pageArea);
    // The nested area adds no margin of its own, so its contents line up with the toolbar above
    // and the profiles below.
    area->setContentsMargins(0, 0, 0, 0);
    auto* pageRow = new QHBoxLayout;
    // A button group is exclusive by default: checking one page button unchecks the one before,
    // which makes the flat buttons act like tabs.
    auto* group = new QButtonGroup(this);
    const char* titles[] = {"General", "Style", "Colors"};
    for (int i = 0; i < 3; ++i) {
        // The title doubles as the object name, so changing a caption also changes the name by
        // which the button can be found.
        m_pageButtons[i] = FormButton(titles[i], titles[i], m_pageArea);
        m_pageButtons[i]->setFlat(true);
        m_pageButtons[i]->setCheckable(true);
        // The id is the position in titles and has to equal the page's index in m_pages. "Colors"
        // has id 2, and its page is the third one added below, at index 2.
        group->addButton(m_pageButtons[i], i);
        pageRow->addWidget(m_pageButtons[i]);
    }
    pageRow->addStretch(1);
    area->addLayout(pageRow);
    m_pages = new QStackedWidget(m_pageArea);
    // The order of these three calls fixes the page indexes, so a new or moved page needs the same
    // change in titles and in the loop's count. The stack takes ownership of each page.
    m_pages->addWidget(BuildGeneralPage());
    m_pages->addWidget(BuildStylePage());
    m_pages->addWidget(BuildColorsPage());
    area->addWidget(m_pages, 1);
    // idClicked follows a click only; checking a button from code does not change the page by this
    // route.
    connect(group, &QButtonGroup::idClicked, this, [this](int page) { PageControl1Change(page); });

    auto* hotspotRow = new QHBoxLayout;
    m_cmbHotSpots = new QComboBox(m_pageArea);
    m_cmbHotSpots->setObjectName(QStringLiteral("cmbHotSpots"));
    m_cmbHotSpots->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_btnAdd = FormButton("Add", "btnAdd", m_pageArea);
    m_btnModify = FormButton("Modify", "btnModify", m_pageArea);
    m_btnDelete = FormButton("Delete", "btnDelete", m_pageArea);
    // All three start disabled, because at this point the list is empty and no description has
    // been entered.
    for (QPushButton* button : {m_btnAdd, m_btnModify, m_btnDelete}) button->setEnabled(false);
    area->addWidget(Label("Hot Spots:", m_pageArea));
    hotspotRow->addWidget(m_cmbHotSpots, 1);
    hotspotRow->addWidget(m_btnAdd);
    hotspotRow->addWidget(m_btnModify);
    hotspotRow->addWidget(m_btnDelete);
    area->addLayout(hotspotRow);
    // Only the page area has a stretch factor, so it gets the extra height when the dialog grows.
    layout->addWidget(m_pageArea, 1);
    connect(m_cmbHotSpots, &QComboBox::activated, this, [this] { Guarded([this] { cmbHotSpotsChange(); }); });
    connect(m_btnAdd, &QPushButton::clicked, this, [this] { Guarded([this] { btnAddClick(); }); });
    connect(m_btnModify, &QPushButton::clicked, this, [this] { Guarded([this] { btnModifyClick(); }); });
    connect(m_btnDelete, &QPushButton::clicked, this, [this] { Guarded([this] { btnDeleteClick(); }); });

    layout->addWidget(BuildProfilesGroup());

    // The panel is made before m_bOk is used: the pointer is passed in here and dereferenced on
    // the next line. OK then starts out disabled.
    m_buttonPanel = OkCancelPanel(*this, "O&k", [this] { ApplyChanges(); }, m_bOk, m_bCancel);
    m_bOk->setEnabled(false);
    layout->addWidget(m_buttonPanel);
    // This is only the initial size; the user can still resize the dialog.
    resize(kClientWidth, kClientHeight);
}

}  // namespace orv
