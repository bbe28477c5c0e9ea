/*
 * Builds the connection dialog in code, fits it to the kind of session it is bound to, and runs it
 * either modally or embedded in a host widget. The constructor creates the controls and then wires
 * the edit notification; SetSession makes the scratch session, fills the controls and shows the
 * groups for the kind. The terminal list, default terminal, visible groups and widths all follow
 * the bound session's type. SetSession with a session has to come before OK, because closing
 * writes to both the scratch and the bound session.
 */
#include "engine/qt/OrvConnDlg.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QVBoxLayout>

#include <array>

#include "engine/base/OrvExceptions.h"
#include "engine/base/TextCase.h"
#include "engine/codepage/OrvTables.h"
#include "engine/qt/SessionKinds.h"
#include "engine/session/OrvTelnet.h"

namespace orv {

namespace {

constexpr int kClientWidth = 350;
// Least height of the content and the button panel together; BuildControls takes the panel's share
// off.
constexpr int kClientHeight = 379;
constexpr int kNameLength = 10;  // device names are at most 10 characters

// Offered values, not a closed set: both lists are made editable, so another value can be typed.
constexpr std::array kPaperSources{"*NONE", "*MFRTYPMDL", "*LETTER",  "*LEGAL", "*EXECUTIVE", "*A4",    "*A5",
                                   "*B5",   "*CONT80",    "*CONT132", "*A3",    "*B4",        "*LEDGER"};
constexpr std::array kEnvelopeSources{"*NONE", "*MFRTYPMDL", "*B5", "*MONARCH", "*NUMBER9", "*NUMBER10", "*C5", "*DL"};

QLineEdit* NamedEdit(const char* name, const QString& text = {}) {
    auto* edit = new QLineEdit(text);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

QCheckBox* NamedCheck(const char* name, const char* caption) {
    auto* box = new QCheckBox(QString::fromLatin1(caption));
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QPushButton* NamedButton(const char* name, const char* caption) {
    auto* button = new QPushButton(QString::fromLatin1(caption));
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

// The array length is deduced, so the 13 paper and 8 envelope entries go through one function
// without a separate count.
template <std::size_t N>
QComboBox* NamedList(const char* name, const std::array<const char*, N>& items, bool editable) {
    auto* list = new QComboBox;
    list->setObjectName(QString::fromLatin1(name));
    list->setEditable(editable);
    for (const char* item : items) list->addItem(QString::fromLatin1(item));
    return list;
}

// Hands the new grid back through the reference. The group owns the grid, and widgets added to it
// become the group's children.
QGroupBox* Group(const char* title, QGridLayout*& grid) {
    auto* group = new QGroupBox(QString::fromLatin1(title));
    grid = new QGridLayout(group);
    return group;
}

// The caption takes column 0 and the widget starts in column 1, so a span of 3 fills columns 1 to
// 3.
void AddRow(QGridLayout* grid, int row, const char* caption, QWidget* widget, int span = 1) {
    grid->addWidget(new QLabel(QString::fromLatin1(caption)), row, 0);
    grid->addWidget(widget, row, 1, 1, span);
}

}  // namespace

// The dialog has no Qt parent yet, even when a host widget is given; Execute puts it there. Until
// then its creator has to delete it.
TOrvConnDlg::TOrvConnDlg(QWidget* parentControl) : QDialog(nullptr), m_parentControl(parentControl) {
    setObjectName(QStringLiteral("OrvConnDlg"));
    setWindowTitle(QStringLiteral("Connection Setting"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    BuildControls();
}

TOrvConnDlg::~TOrvConnDlg() = default;

void TOrvConnDlg::BuildControls() {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // A fixed-size layout keeps the window at its content's size, so it shrinks and grows as
    // ShowKindGroups hides and shows groups. Execute lifts this when embedding.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("pnContent"));
    m_content->setMinimumWidth(kClientWidth);
    auto* column = new QVBoxLayout(m_content);
    m_hostGroup = BuildHostGroup();
    column->addWidget(m_hostGroup);
    column->addWidget(BuildTerminalGroup());
    m_tableGroup = BuildTableGroup();
    column->addWidget(m_tableGroup);
    m_queueGroup = BuildQueueGroup();
    column->addWidget(m_queueGroup);
    m_printerGroup = BuildPrinterGroup();
    column->addWidget(m_printerGroup);
    m_profilesGroup = BuildProfilesGroup();
    column->addWidget(m_profilesGroup);
    outer->addWidget(m_content);
    m_buttonPanel = BuildButtonPanel();
    outer->addWidget(m_buttonPanel);
    // Display sessions have neither group; ShowKindGroups brings them back for a 3812 session.
    m_queueGroup->hide();
    m_printerGroup->hide();
    // Needs the finished panel for its size hint: with a panel 40 high, the content gets at least
    // 339.
    m_content->setMinimumHeight(kClientHeight - m_buttonPanel->sizeHint().height());
    // Has to come last, since findChildren finds just the controls that are already in the
    // dialog's tree.
    WatchEdits();
}

// Only signals that a person's own action raises, so that filling the controls marks nothing.
// A button that edits counts when pressed, whatever its question is answered.
void TOrvConnDlg::WatchEdits() {
    // This also reaches the line edits inside the editable paper and envelope lists, so typing
    // there counts as an edit too.
    for (auto* edit : findChildren<QLineEdit*>()) connect(edit, &QLineEdit::textEdited, this, [this] { Edited(); });
    for (auto* list : findChildren<QComboBox*>()) connect(list, &QComboBox::activated, this, [this] { Edited(); });
    for (auto* button : findChildren<QAbstractButton*>()) {
        const QString name = button->objectName();
        if (name == QStringLiteral("btnOk") || name == QStringLiteral("btnCancel")) continue;
        // Qt calls slots in the order they were connected, and the buttons' own handlers were
        // connected while building. The host is therefore told after the action, with its
        // questions, has finished.
        connect(button, &QAbstractButton::clicked, this, [this] { Edited(); });
    }
}

void TOrvConnDlg::Edited() const {
    if (m_onEdit) m_onEdit();
}

QGroupBox* TOrvConnDlg::BuildHostGroup() {
    QGridLayout* grid = nullptr;
    QGroupBox* group = Group("Host ", grid);
    m_address = NamedEdit("eAddress");
    m_port = NamedEdit("ePort", QStringLiteral("23"));
    // Digits only as a person types; a pasted or applied text is checked when built.
    m_port->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_port));
    AddRow(grid, 0, "Address:", m_address, 3);
    AddRow(grid, 1, "Port:", m_port);
    m_keepAlive = NamedCheck("chkKeepalive", "Keep Alive");
    m_debug = NamedCheck("chkDebug", "Dump");
    m_ssl = NamedCheck("chkSSL", "SSL");
    m_ssl->hide();
    grid->addWidget(m_keepAlive, 1, 2);
    grid->addWidget(m_debug, 1, 3);
    grid->addWidget(m_ssl, 2, 1);
    // Kept for the layout the profiles were made with; they do nothing.
    for (auto* hidden : {static_cast<QWidget*>(NamedCheck("chkHTTP", "HTTP")),
                         static_cast<QWidget*>(NamedButton("bHttpParams", "...")),
                         static_cast<QWidget*>(NamedButton("bGWParams", "..."))}) {
        // A parent but no layout cell: findChild still finds them by name, yet they take no room
        // in the grid.
        hidden->setParent(group);
        hidden->hide();
    }
    return group;
}

QGroupBox* TOrvConnDlg::BuildTerminalGroup() {
    QGridLayout* grid = nullptr;
    QGroupBox* group = Group("Terminal", grid);
    m_termType = new QComboBox;
    m_termType->setObjectName(QStringLiteral("cbTermType"));
    m_luName = NamedEdit("eLUName");
    m_luName->setMaxLength(kNameLength);
    m_luName->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[^a-z]*")), m_luName));
    connect(m_luName, &QLineEdit::textEdited, m_luName, [this](const QString& text) {
        // setText moves the cursor to the end, so its place is saved and put back; otherwise
        // typing in the middle of a name would jump. setText does not raise textEdited, so this
        // handler does not call itself.
        const int cursor = m_luName->cursorPosition();
        m_luName->setText(text.toUpper());
        m_luName->setCursorPosition(cursor);
    });
    m_security = NamedButton("bSecurity", "Security");
    m_extended = NamedCheck("chExtended", "TN Extended");
    AddRow(grid, 0, "Type:", m_termType);
    AddRow(grid, 1, "Name:", m_luName);
    grid->addWidget(m_security, 0, 2);
    grid->addWidget(m_extended, 1, 2);
    grid->setColumnStretch(3, 1);
    connect(m_security, &QPushButton::clicked, this, [this] { EditSecurity(); });
    return group;
}

QGroupBox* TOrvConnDlg::BuildTableGroup() {
    QGridLayout* grid = nullptr;
    QGroupBox* group = Group("Character Translation table  ", grid);
    m_tableName = NamedEdit("eTableName", QString::fromLatin1(kDefaultTable));
    // Tab passes over the table name; it takes the focus by a click.
    m_tableName->setFocusPolicy(Qt::ClickFocus);
    auto* open = new QPushButton;
    open->setObjectName(QStringLiteral("bOpenDlg"));
    open->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    auto* useDefault = NamedButton("bDefault", "Use &default");
    m_codePage = new QComboBox;
    m_codePage->setObjectName(QStringLiteral("cbKbdCP"));
    for (const CodePageListEntry& entry : CodePageNames()) m_codePage->addItem(QString::fromLatin1(entry.Text.c_str()));
    AddRow(grid, 0, "Table Name:", m_tableName);
    grid->addWidget(open, 0, 2);
    grid->addWidget(useDefault, 0, 3);
    AddRow(grid, 1, "Code Page:", m_codePage, 3);
    connect(open, &QPushButton::clicked, this, [this] { PickTable(); });
    connect(useDefault, &QPushButton::clicked, this, [this] { UseDefault(); });
    return group;
}

QGroupBox* TOrvConnDlg::BuildQueueGroup() {
    QGridLayout* grid = nullptr;
    QGroupBox* group = Group("Message Queue ", grid);
    m_msgQueueName = NamedEdit("edMsgQueueName");
    m_msgQueueLib = NamedEdit("edMsgQueueLib", QStringLiteral("*LIBL"));
    m_wscstLib = NamedEdit("edWSCSTLib", QStringLiteral("*NONE"));
    AddRow(grid, 0, "Name:", m_msgQueueName);
    AddRow(grid, 1, "Library:", m_msgQueueLib);
    AddRow(grid, 2, "SCS Lib:", m_wscstLib);
    return group;
}

QGroupBox* TOrvConnDlg::BuildPrinterGroup() {
    QGridLayout* grid = nullptr;
    QGroupBox* group = Group("Printer Settings ", grid);
    m_printerType = NamedEdit("edPrinterType", QStringLiteral("*NONE"));
    m_paper = NamedList("cbPaper", kPaperSources, true);
    m_envelope = NamedList("cbEnvelop", kEnvelopeSources, true);
    AddRow(grid, 0, "Model:", m_printerType);
    AddRow(grid, 1, "Paper:", m_paper);
    AddRow(grid, 2, "Envelope:", m_envelope);
    return group;
}

QGroupBox* TOrvConnDlg::BuildProfilesGroup() {
    auto* group = new QGroupBox(QStringLiteral("Defined connections"));
    auto* row = new QHBoxLayout(group);
    m_profiles = new QComboBox;
    m_profiles->setObjectName(QStringLiteral("cbProfiles"));
    m_profiles->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* saveAs = NamedButton("bNew", "Save &As");
    auto* rename = NamedButton("bRename", "&Rename");
    auto* remove = NamedButton("bDelete", "&Delete");
    row->addWidget(m_profiles);
    row->addWidget(saveAs);
    row->addWidget(rename);
    row->addWidget(remove);
    // activated comes from a person's choice, not from setCurrentIndex. The profile code can
    // therefore move the selection without starting another profile switch.
    connect(m_profiles, &QComboBox::activated, this, [this](int index) { PickProfile(index); });
    connect(saveAs, &QPushButton::clicked, this, [this] { SaveAs(); });
    connect(rename, &QPushButton::clicked, this, [this] { RenameProfile(); });
    connect(remove, &QPushButton::clicked, this, [this] { DeleteProfile(); });
    return group;
}

QWidget* TOrvConnDlg::BuildButtonPanel() {
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("pnButtons"));
    auto* row = new QHBoxLayout(panel);
    auto* ok = NamedButton("btnOk", "&Ok");
    auto* cancel = NamedButton("btnCancel", "&Cancel");
    // Enter in one of the edits presses OK.
    ok->setDefault(true);
    row->addStretch();
    row->addWidget(ok);
    row->addWidget(cancel);
    connect(ok, &QPushButton::clicked, this, [this] { Ok(); });
    connect(cancel, &QPushButton::clicked, this, [this] { Cancel(); });
    return panel;
}

// Refills the terminal list for the bound session's type. With no session or an unknown type the
// list stays empty.
void TOrvConnDlg::FillTerminalTypes() {
    struct Kind {
        const char* type;
        std::vector<const char*> terminals;
    };
    static const std::array<Kind, 4> kKinds{{
        {"TN3270",
         {"IBM-3278-2", "IBM-3278-2-E", "IBM-3278-3", "IBM-3278-3-E", "IBM-3278-4", "IBM-3278-4-E", "IBM-3278-5",
          "IBM-3278-5-E"}},
        {"TN5250",
         {"IBM-3179-2", "IBM-5251-11", "IBM-3180-2", "IBM-3477-FC", "IBM-3477-FG", "IBM-3196-A1", "IBM-5292-2",
          "IBM-5291-1"}},
        {"TN3287", {"IBM-3287-1"}},
        {"TN3812", {"IBM-3812-1"}},
    }};
    // Reset calls this repeatedly, so old rows must go first or the terminals would be listed
    // twice.
    m_termType->clear();
    for (const Kind& kind : kKinds) {
        if (!SameText(kind.type, SessionType())) continue;
        for (const char* terminal : kind.terminals) m_termType->addItem(QString::fromLatin1(terminal));
    }
}

// Not simply the first row of the list: for TN3270 the list begins with IBM-3278-2, while the
// default is IBM-3278-2-E. The other three kinds agree with their first row. An unknown kind gives
// an empty string.
std::string TOrvConnDlg::DefaultTerminalType() const {
    const std::string type = SessionType();
    if (SameText(type, "TN3270")) return "IBM-3278-2-E";
    if (SameText(type, "TN5250")) return "IBM-3179-2";
    if (SameText(type, "TN3287")) return "IBM-3287-1";
    if (SameText(type, "TN3812")) return "IBM-3812-1";
    return {};
}

// Without a session the type is empty, which matches none of the known kinds, so callers need no
// null check of their own.
std::string TOrvConnDlg::SessionType() const {
    return m_session != nullptr ? m_session->GetSessionType() : std::string();
}

bool TOrvConnDlg::Is3812() const { return SameText(SessionType(), "TN3812"); }

void TOrvConnDlg::SetSession(TOrvTelnet* session) {
    // Binding the same session again does nothing and leaves edits in the controls alone.
    if (session == m_session) return;
    m_scratch.reset();
    m_session = session;
    // Null unbinds: session and scratch are both gone, and the controls keep what they last
    // showed.
    if (session == nullptr) return;
    m_scratch = SessionKinds::Make(session->GetSessionType());
    if (!m_scratch) throw EOrvException("No connection editor for sessions of type " + session->GetSessionType());
    // The scratch session works on the same section and profile store as the edited one, so it
    // sees the same named profiles, while the connection string can change without touching the
    // edited session.
    m_scratch->SetSubKey(session->GetSubKey());
    m_scratch->SetOrvProfiles(session->OrvProfiles());
    m_scratch->SetConnectionString(session->GetConnectionString());
    const std::string type = SessionType();
    m_security->setVisible(SameText(type, "TN5250") || SameText(type, "TN3812"));
    Reset();
    ApplyConnectionString(session->GetConnectionString());
    // Comes after the session's string on purpose: when the store lists profiles, the current one
    // is loaded over it, and the controls end up showing that profile.
    LoadProfileList();
    ShowKindGroups();
}

// A 3812 session swaps the table group for the queue and printer groups, and the terminal list and
// name edit widen from 154 to 217. Other kinds get the reverse.
void TOrvConnDlg::ShowKindGroups() {
    const bool printer = Is3812();
    m_queueGroup->setVisible(printer);
    m_printerGroup->setVisible(printer);
    m_tableGroup->setVisible(!printer);
    const int width = printer ? kWideWidth : kNarrowWidth;
    m_termType->setFixedWidth(width);
    m_luName->setFixedWidth(width);
}

void TOrvConnDlg::Reset() {
    // This list is not editable, so setCurrentText ignores a text without an exactly matching row;
    // kDefaultCodePage must be spelled as CodePageNames has it.
    m_codePage->setCurrentText(QString::fromLatin1(kDefaultCodePage));
    m_address->clear();
    m_port->setText(QStringLiteral("23"));
    FillTerminalTypes();
    m_tableName->setText(QString::fromLatin1(kDefaultTable));
    // The session's string goes last so that it wins over the defaults. The terminal list must
    // already be filled, because refilling it later would drop the chosen type.
    if (m_session != nullptr) ApplyConnectionString(m_session->GetConnectionString());
}

void TOrvConnDlg::showEvent(QShowEvent* event) {
    if (m_session != nullptr) m_session->SetConnectionString(m_session->GetConnectionString());
    // Built hidden; the box appears from the first showing on.
    m_ssl->show();
    QDialog::showEvent(event);
}

bool TOrvConnDlg::Execute() {
    if (m_parentControl == nullptr) return exec() == QDialog::Accepted;
    // Embedding turns the window into a plain child: no frame, no buttons of its own. From
    // setParent on the host owns the dialog, and closing it calls deleteLater, so an embedded
    // dialog must be created with new.
    setWindowFlags(Qt::Widget);
    m_buttonPanel->hide();
    // With the fixed size still in force the dialog could not stretch with its host.
    layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
    setParent(m_parentControl);
    auto* fill = m_parentControl->layout();
    // A layout the host already has is reused; a new one gets no margins, so the dialog fills the
    // host to its edges.
    if (fill == nullptr) {
        fill = new QVBoxLayout(m_parentControl);
        fill->setContentsMargins(0, 0, 0, 0);
    }
    fill->addWidget(this);
    move(0, 0);
    m_parentControl->resize(m_content->sizeHint());
    // setParent hides a widget, so it has to be shown again after the move.
    show();
    // False here means no answer yet, not Cancel; the dialog is still open and ends through
    // CloseEmbedded.
    return false;
}

// A failed OK shows its message and leaves the dialog open, so the host must not take it as closed
// after applyChanges.
void TOrvConnDlg::CloseEmbedded(bool applyChanges) {
    if (applyChanges)
        Ok();
    else
        Cancel();
}

}  // namespace orv
