// The form of "Screen Properties": its pages, groups and controls.
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/qt/DialogButtons.h"
#include "emulator/qt/OrvColorBox.h"
#include "emulator/qt/ScrSettings.h"

namespace orv {
namespace {

// Upper end of the spacing box's range, in the unit the style's CharSpacing uses.
constexpr int kMaxSpacing = 9;
constexpr int kFontItemHeight = 15;

// One line of the Foreground group: the colour kind it edits, its visible label, and the object
// names of its colour box and its bold box.
struct BasicRow {
    BasicKind kind;
    const char* label;
    const char* box;
    const char* bold;
};
// The form's own texts, misspelling included.
constexpr std::array<BasicRow, kBasicKindCount> kBasicRows{{
    {BasicKind::UnprotectedNormal, "Unprotected Normal:", "colU", "chkUStyle"},
    {BasicKind::UnprotectedHigh, "Unprotrected High:", "colUH", "chkUHStyle"},
    {BasicKind::ProtectedNormal, "Protected Normal:", "colP", "chkPstyle"},
    {BasicKind::ProtectedHigh, "Protected High:", "colPH", "chkPHStyle"},
}};

// One line of the Color Mapping group. A single name part yields the object names of three
// controls.
struct MapRow {
    HostColor color;
    const char* label;
    const char* part;  // the form's name part: colBlue, colbBlue, chkBlueStyle
};
// Label and name part differ for some colours: Fuchsia uses "Pink" and so gets colPink, colbPink
// and chkPinkStyle. The row order is the display order only, but each colour must appear once, or
// its control pointers stay null and ShowProps would dereference them.
constexpr std::array<MapRow, kHostColorCount> kMapRows{{
    {HostColor::Blue, "Blue:", "Blue"},
    {HostColor::Red, "Red:", "Red"},
    {HostColor::Fuchsia, "Fuchsia:", "Pink"},
    {HostColor::Lime, "Lime:", "Green"},
    {HostColor::Aqua, "Aqua:", "Turquoise"},
    {HostColor::Yellow, "Yellow:", "Yellow"},
    {HostColor::White, "White:", "White"},
}};

// The parent owns the label, so callers need not keep the pointer.
QLabel* Label(const char* text, QWidget* parent) { return new QLabel(QString::fromLatin1(text), parent); }

// Has no text of its own, because the column heading "Bold" stands above these boxes.
QCheckBox* BoldBox(QWidget* parent, const QString& name) {
    auto* box = new QCheckBox(parent);
    box->setObjectName(name);
    return box;
}

}  // namespace

// Button ids are the positions in items, and that is what lets ItemIndex and SetItemIndex work
// directly with ids.
RadioGroup::RadioGroup(const QString& title, const QStringList& items, QWidget* parent)
    : QGroupBox(title, parent), m_buttons(new QButtonGroup(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(2);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items[i], this);
        // Without an explicit id Qt would assign negative ones, and the item index would no longer
        // match the position.
        m_buttons->addButton(button, i);
        layout->addWidget(button);
    }
}

// checkedId is -1 when no button is checked, which is the class's own value for no selection.
int RadioGroup::ItemIndex() const { return m_buttons->checkedId(); }

void RadioGroup::SetItemIndex(int index) {
    if (QAbstractButton* button = m_buttons->button(index)) {
        button->setChecked(true);
        return;
    }
    // Reached for an index without a button, such as -1 or, with three items, 5. An exclusive
    // group does not let its checked button be unchecked, so exclusiveness is lifted while they
    // are cleared and then restored.
    m_buttons->setExclusive(false);
    for (QAbstractButton* button : m_buttons->buttons()) button->setChecked(false);
    m_buttons->setExclusive(true);
}

// Null when no button has this index.
QAbstractButton* RadioGroup::Item(int index) const { return m_buttons->button(index); }

// The parent owns the box. The name becomes the object name and is copied, so a temporary string
// may be passed.
TColorBox* TScrSettings::NewColorBox(QWidget* parent, const char* name, bool mapping) {
    auto* box = new TColorBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    TColorBoxStyles style{TColorBoxStyle::cbStandardColors, TColorBoxStyle::cbExtendedColors,
                          TColorBoxStyle::cbSystemColors, TColorBoxStyle::cbCustomColor,
                          TColorBoxStyle::cbPrettyNames};
    // The two kinds differ in one extra entry: mapping boxes include a "none" choice and the
    // others a "default" one.
    style.Include(mapping ? TColorBoxStyle::cbIncludeNone : TColorBoxStyle::cbIncludeDefault);
    box->SetStyle(style);
    return box;
}

QWidget* TScrSettings::BuildBasicPage() {
    // Created without a parent; the tab widget takes ownership when the constructor adds the page.
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    m_background = new QGroupBox(QStringLiteral("Background"), page);
    auto* back = new QGridLayout(m_background);
    m_colBack = NewColorBox(m_background, "colBack", false);
    m_colEditBack = NewColorBox(m_background, "colEditBack", false);
    back->addWidget(Label("Protected:", m_background), 0, 0);
    // The Protected row edits the style's BackColor, and the Unprotected row below edits its
    // EditBackColor.
    back->addWidget(m_colBack, 0, 1);
    back->addWidget(Label("Unprotected:", m_background), 1, 0);
    back->addWidget(m_colEditBack, 1, 1);
    back->setColumnStretch(1, 1);
    layout->addWidget(m_background);

    m_foreground = new QGroupBox(QStringLiteral("Foreground"), page);
    auto* fore = new QGridLayout(m_foreground);
    fore->addWidget(Label("Bold", m_foreground), 0, 2, Qt::AlignCenter);
    // Row 0 holds the heading, so the colour rows start at 1.
    int row = 1;
    for (const BasicRow& entry : kBasicRows) {
        // Controls are stored by the value of the kind and not by table position, so ShowProps and
        // ReadControls find them whatever order the rows are displayed in.
        const std::size_t i = Index(entry.kind);
        m_colBasic[i] = NewColorBox(m_foreground, entry.box, false);
        m_chkBasic[i] = BoldBox(m_foreground, QString::fromLatin1(entry.bold));
        fore->addWidget(Label(entry.label, m_foreground), row, 0);
        fore->addWidget(m_colBasic[i], row, 1);
        fore->addWidget(m_chkBasic[i], row, 2, Qt::AlignCenter);
        ++row;
    }
    fore->setColumnStretch(1, 1);
    layout->addWidget(m_foreground);
    layout->addStretch(1);
    return page;
}

QWidget* TScrSettings::BuildExtendedPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    m_mapping = new QGroupBox(QStringLiteral("Color Mapping"), page);
    auto* grid = new QGridLayout(m_mapping);
    grid->setVerticalSpacing(3);
    grid->addWidget(Label("Foreground", m_mapping), 0, 1);
    grid->addWidget(Label("Background", m_mapping), 0, 2);
    grid->addWidget(Label("Bold", m_mapping), 0, 3, Qt::AlignCenter);
    int row = 1;
    for (const MapRow& entry : kMapRows) {
        const std::size_t i = Index(entry.color);
        const std::string part = entry.part;
        // The joined string lives until the end of this statement, which is long enough because
        // NewColorBox copies it. For "Blue" the three names are colBlue, colbBlue and
        // chkBlueStyle.
        m_colMap[i] = NewColorBox(m_mapping, ("col" + part).c_str(), true);
        m_colbMap[i] = NewColorBox(m_mapping, ("colb" + part).c_str(), true);
        m_chkMap[i] = BoldBox(m_mapping, QString::fromStdString("chk" + part + "Style"));
        grid->addWidget(Label(entry.label, m_mapping), row, 0);
        grid->addWidget(m_colMap[i], row, 1);
        grid->addWidget(m_colbMap[i], row, 2);
        grid->addWidget(m_chkMap[i], row, 3, Qt::AlignCenter);
        ++row;
    }
    // Both colour columns share the spare width equally, while the label and bold columns keep
    // their natural size.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    layout->addWidget(m_mapping);
    layout->addStretch(1);
    return page;
}

QWidget* TScrSettings::BuildGeneralPage() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    m_fontGroup = new QGroupBox(QStringLiteral("Font"), page);
    auto* font = new QGridLayout(m_fontGroup);
    m_cbFont = new QComboBox(m_fontGroup);
    m_cbFont->setObjectName(QStringLiteral("cbFont"));
    // The minimum height applies to the entries of the opened list, not to the closed box.
    m_cbFont->setStyleSheet(QStringLiteral("QComboBox QAbstractItemView::item { min-height: %1px; }").arg(kFontItemHeight));
    m_cbCharSet = new QComboBox(m_fontGroup);
    m_cbCharSet->setObjectName(QStringLiteral("cbCharSet"));
    m_chMonoSpaced = new QCheckBox(QStringLiteral("Mono"), m_fontGroup);
    m_chMonoSpaced->setObjectName(QStringLiteral("chMonoSpaced"));
    m_cbFontSize = new QComboBox(m_fontGroup);
    m_cbFontSize->setObjectName(QStringLiteral("cbFontSize"));
    m_chkAutoSize = new QCheckBox(QStringLiteral("Auto"), m_fontGroup);
    m_chkAutoSize->setObjectName(QStringLiteral("chkAutoSize"));
    m_udSpacing = new QSpinBox(m_fontGroup);
    m_udSpacing->setObjectName(QStringLiteral("udSpacing"));
    // The spin box clamps values outside the range, so a style with a spacing of 12 is shown as 9
    // and ReadControls then reads 9.
    m_udSpacing->setRange(0, kMaxSpacing);
    m_chkBold = new QCheckBox(QStringLiteral("Bold"), m_fontGroup);
    m_chkBold->setObjectName(QStringLiteral("chkBold"));
    // The box is hidden but still in use: ShowProps puts the font's bold style into it and
    // ReadControls takes it back, so a bold font stays bold through an edit.
    m_chkBold->setVisible(false);
    font->addWidget(Label("Name:", m_fontGroup), 0, 0);
    font->addWidget(m_cbFont, 0, 1, 1, 2);
    font->addWidget(m_cbCharSet, 1, 1);
    font->addWidget(m_chMonoSpaced, 1, 2);
    font->addWidget(Label("Size:", m_fontGroup), 2, 0);
    font->addWidget(m_cbFontSize, 2, 1);
    font->addWidget(m_chkAutoSize, 2, 2);
    font->addWidget(Label("Ch.Spacing.:", m_fontGroup), 3, 0);
    font->addWidget(m_udSpacing, 3, 1);
    font->setColumnStretch(1, 1);
    layout->addWidget(m_fontGroup);

    auto* groups = new QHBoxLayout;
    // BorderItem and BorderOfItem rely on this order, 0 for Normal, 1 for Plain and 2 for 3D. The
    // group for unprotected fields below must list the same items.
    m_rgReverse = new RadioGroup(QStringLiteral("Reverse Video"),
                                 {QStringLiteral("Normal"), QStringLiteral("Plain"), QStringLiteral("3D")}, page);
    m_rgEdit = new RadioGroup(QStringLiteral("Unprotected Field"),
                              {QStringLiteral("Normal"), QStringLiteral("Plain"), QStringLiteral("3D")}, page);
    // The index of the checked button is stored as the cursor kind itself, so moving an entry
    // would change the meaning of styles already stored.
    m_rgCursor = new RadioGroup(QStringLiteral("Cursor"),
                                {QStringLiteral("Block"), QStringLiteral("I-Beam"), QStringLiteral("Underline")}, page);
    m_rgReverse->setObjectName(QStringLiteral("rgReverse"));
    m_rgEdit->setObjectName(QStringLiteral("rgEdit"));
    m_rgCursor->setObjectName(QStringLiteral("rgCursor"));
    groups->addWidget(m_rgReverse);
    groups->addWidget(m_rgEdit);
    groups->addWidget(m_rgCursor);
    layout->addLayout(groups);
    layout->addStretch(1);

    // activated fires when the user picks an entry and not on setCurrentIndex. cbFontChange
    // refills and reselects this same box, so a signal for every index change could call it again
    // from within.
    connect(m_cbFont, &QComboBox::activated, this, [this] { cbFontChange(); });
    // clicked, unlike toggled, stays silent when code calls setChecked, so showing a style does
    // not start these handlers.
    connect(m_chMonoSpaced, &QCheckBox::clicked, this, [this] { chMonoSpacedClick(); });
    connect(m_chkAutoSize, &QCheckBox::clicked, this, [this] { chkAutoSizeClick(); });
    connect(m_chkBold, &QCheckBox::clicked, this, [this] { chkAutoSizeClick(); });
    return page;
}

QGroupBox* TScrSettings::BuildProfilesGroup() {
    m_profiles = new QGroupBox(QStringLiteral("Profiles"), this);
    auto* layout = new QHBoxLayout(m_profiles);
    m_cbProfiles = new QComboBox(m_profiles);
    m_cbProfiles->setObjectName(QStringLiteral("cbProfiles"));
    m_bAdd = new QPushButton(QStringLiteral("&Add"), m_profiles);
    m_bRename = new QPushButton(QStringLiteral("&Rename"), m_profiles);
    m_bDelete = new QPushButton(QStringLiteral("&Delete"), m_profiles);
    // Rename and Delete stay off until a profile that is not built in has been loaded.
    m_bRename->setEnabled(false);
    m_bDelete->setEnabled(false);
    // Keeps Enter with the Ok button; an auto-default button would take it over while it has the
    // focus.
    for (QPushButton* button : {m_bAdd, m_bRename, m_bDelete}) button->setAutoDefault(false);
    layout->addWidget(m_cbProfiles, 1);
    layout->addWidget(m_bAdd);
    layout->addWidget(m_bRename);
    layout->addWidget(m_bDelete);
    connect(m_cbProfiles, &QComboBox::activated, this, [this] {
        // The order matters: cbProfilesClick sets m_profileName, and cbProfilesChange then enables
        // or disables editing by it. If the first throws, the second is skipped and the user sees
        // the error box.
        Guarded([this] {
            cbProfilesClick();
            cbProfilesChange();
        });
    });
    connect(m_bAdd, &QPushButton::clicked, this, [this] { Guarded([this] { bAddClick(); }); });
    connect(m_bRename, &QPushButton::clicked, this, [this] { Guarded([this] { bRenameClick(); }); });
    connect(m_bDelete, &QPushButton::clicked, this, [this] { Guarded([this] { bDeleteClick(); }); });
    return m_profiles;
}

// Builds and connects the controls but puts no style into them. The style, the font list and the
// profiles are filled in by FormShow each time the dialog receives a show event.
TScrSettings::TScrSettings(TOrvScreen& screen, QWidget* parent)
    : QDialog(parent), m_screen(screen), m_editProps(std::make_unique<TScreenProps>()) {
    setWindowTitle(QStringLiteral("Screen Properties"));
    setMinimumSize(kClientWidth, kClientHeight);
    auto* layout = new QVBoxLayout(this);

    // Neither handler is wrapped in Guarded here, because each one reports a failed export or
    // import itself.
    layout->addWidget(FileMenuBar(*this, [this] { File1Click(); }, [this] { Import1Click(); }, m_file));

    m_pages = new QTabWidget(this);
    m_pages->setDocumentMode(true);  // the flat tab buttons
    m_pages->addTab(BuildBasicPage(), QStringLiteral("Basic Colors"));
    m_pages->addTab(BuildExtendedPage(), QStringLiteral("Extended Colors"));
    m_pages->addTab(BuildGeneralPage(), QStringLiteral("General"));
    // Index 2 is the General page, added last. The call has to follow the addTab calls, since an
    // index without a page is ignored.
    m_pages->setCurrentIndex(2);
    layout->addWidget(m_pages, 1);
    // The group is created even for a screen without a profile store, and FormShow then hides it.
    layout->addWidget(BuildProfilesGroup());

    auto* buttons = new QHBoxLayout;
    m_bOk = new QPushButton(QStringLiteral("&Ok"), this);
    m_bCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    // Enter in the dialog presses Ok, and Cancel gives up auto-default so that it cannot take over
    // that role when focused.
    m_bOk->setDefault(true);
    m_bCancel->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(m_bOk);
    buttons->addWidget(m_bCancel);
    layout->addLayout(buttons);
    // bOkClick runs its work through Guarded itself and closes the dialog only if that succeeded.
    connect(m_bOk, &QPushButton::clicked, this, [this] { bOkClick(); });
    connect(m_bCancel, &QPushButton::clicked, this, [this] { bCancelClick(); });
}

}  // namespace orv
