// Unity builds compile this file alone: other sources of its library use the same file-local names.
#include "automation/qt/DefinedConnectionsEd.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "automation/qt/FormParts.h"
#include "engine/base/OrvExceptions.h"
#include "engine/base/TextCase.h"
#include "engine/profiles/OrvProfiles.h"
#include "engine/session/OrvComApi.h"
#include "platform/Prompter.h"

namespace orv {
namespace {

constexpr const char* kInvalidInput = "Invalid input value";
constexpr const char* kNamePrompt = "Enter connection name:";
constexpr std::string_view kConnString = "CONNSTRING=";

}  // namespace

// The parent decides the mode: with one, Execute embeds the form in it; without one, the form runs
// as a modal dialog. m_kind copies only the four pointers, so the strings behind them must outlive
// the form. ShownAddress is virtual and a call from this constructor would not reach an override,
// so binding a session is left to the derived class.
TDefinedConnectionsEd::TDefinedConnectionsEd(const Kind& kind, QWidget* parent)
    : QDialog(parent), m_kind(kind), m_parentControl(parent) {
    BuildForm();
}

TDefinedConnectionsEd::~TDefinedConnectionsEd() = default;

void TDefinedConnectionsEd::BuildForm() {
    setWindowTitle(QString::fromUtf8(m_kind.caption));
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // the form sizes itself to its panels

    m_hostPanel = new QWidget(this);
    auto* hostLayout = new QVBoxLayout(m_hostPanel);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    auto* hostGroup = new QGroupBox(QStringLiteral("Host "), m_hostPanel);
    m_hostRow = new QHBoxLayout(hostGroup);
    m_eAddress = new QLineEdit(hostGroup);
    m_eAddress->setObjectName(QStringLiteral("eAddress"));
    m_eAddress->setMinimumWidth(260);
    m_bOpenDlg = new QToolButton(hostGroup);
    m_bOpenDlg->setObjectName(QStringLiteral("bOpenDlg"));
    m_bOpenDlg->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    m_hostRow->addWidget(new QLabel(QStringLiteral("File Name:"), hostGroup));
    m_hostRow->addWidget(m_eAddress, 1);
    m_hostRow->addWidget(m_bOpenDlg);
    hostLayout->addWidget(hostGroup);

    // One widget holds the whole group, so that FillList can hide it when the session has no
    // profile store.
    m_connections = new QWidget(m_hostPanel);
    auto* connectionsLayout = new QVBoxLayout(m_connections);
    connectionsLayout->setContentsMargins(0, 0, 0, 0);
    auto* connectionsGroup = new QGroupBox(QStringLiteral("Defined connections"), m_connections);
    auto* profileRow = new QHBoxLayout(connectionsGroup);
    m_cbProfiles = new QComboBox(connectionsGroup);
    m_cbProfiles->setObjectName(QStringLiteral("cbProfiles"));
    m_bNew = FormButton("Save &As", "bNew", connectionsGroup);
    m_bRename = FormButton("&Rename", "bRename", connectionsGroup);
    m_bDelete = FormButton("&Delete", "bDelete", connectionsGroup);
    profileRow->addWidget(m_cbProfiles, 1);
    profileRow->addWidget(m_bNew);
    profileRow->addWidget(m_bRename);
    profileRow->addWidget(m_bDelete);
    connectionsLayout->addWidget(connectionsGroup);
    hostLayout->addWidget(m_connections);
    layout->addWidget(m_hostPanel);

    // A throw from FormClose, such as the one for an empty address, is shown by the panel and
    // keeps the dialog open.
    m_buttonPanel = OkCancelPanel(*this, "&Ok", [this] { FormClose(true); }, m_bOk, m_bCancel);
    layout->addWidget(m_buttonPanel);

    connect(m_bOpenDlg, &QToolButton::clicked, this, [this] { bOpenDlgClick(); });
    connect(m_bNew, &QPushButton::clicked, this, [this] { Guarded([this] { bNewClick(); }); });
    connect(m_bRename, &QPushButton::clicked, this, [this] { Guarded([this] { bRenameClick(); }); });
    connect(m_bDelete, &QPushButton::clicked, this, [this] { Guarded([this] { bDeleteClick(); }); });
    // The activated signal comes only from a user's pick, so the setCurrentIndex calls in this
    // class do not start a save and load through cbProfilesClick.
    connect(m_cbProfiles, &QComboBox::activated, this, [this] { Guarded([this] { cbProfilesClick(); }); });
}

// Both "connstring=demo.xml&mode=1" and "demo.xml;mode=1" give "demo.xml". Without a separator
// find returns npos and substr takes all the rest, so a bare file name comes back unchanged.
std::string TDefinedConnectionsEd::AddressOf(const std::string& connectionString) {
    if (connectionString.size() >= kConnString.size() &&
        SameText(std::string_view(connectionString).substr(0, kConnString.size()), kConnString)) {
        const std::string rest = connectionString.substr(kConnString.size());
        return rest.substr(0, rest.find('&'));
    }
    return connectionString.substr(0, connectionString.find(';'));
}

// Looked up on each call instead of being kept. Null covers three cases: no session, a session
// without a store, and a store of another type. Callers test for it before they touch the store.
TOrvProfiles* TDefinedConnectionsEd::Store() const {
    return m_session != nullptr ? dynamic_cast<TOrvProfiles*>(m_session->OrvProfiles()) : nullptr;
}

std::string TDefinedConnectionsEd::Section() const {
    return m_session != nullptr ? m_session->GetSubKey() : std::string();
}

// The session is set first because FillList reaches the store through it. The address shown here
// is the session's own; when the store has connections, FillList loads one and replaces it. A null
// session empties the edit and hides the connection group.
void TDefinedConnectionsEd::BindSession(TOrvComApi* session) {
    m_session = session;
    m_eAddress->setText(session != nullptr ? Text(ShownAddress(session->GetConnectionString())) : QString());
    FillList();
}

// False from the embedded branch does not mean cancelled, only that nothing was waited for.
bool TDefinedConnectionsEd::Execute() {
    if (m_parentControl != nullptr) {
        EmbedInto(*m_parentControl);
        return false;
    }
    return exec() == QDialog::Accepted;
}

void TDefinedConnectionsEd::EmbedInto(QWidget& parent) {
    m_buttonPanel->hide();
    // The fixed size set in BuildForm would keep the form from stretching with the host widget, so
    // it is lifted before embedding.
    layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
    EmbedForm(*this, parent, *m_hostPanel);
}

// ---------------------------------------------------------------- connections

int TDefinedConnectionsEd::IndexOf(const std::string& name) const { return IndexOfText(*m_cbProfiles, name); }

// The list stays sorted without regard to case.
int TDefinedConnectionsEd::InsertSorted(const std::string& name) {
    // Steps past the entries that sort before or equal to the name. With "Alpha" and "beta"
    // listed, "Bank" passes ALPHA, stops at BETA and goes in at index 1.
    int index = 0;
    while (index < m_cbProfiles->count() && UpperAscii(Text(m_cbProfiles->itemText(index))) <= UpperAscii(name)) ++index;
    const QSignalBlocker quiet(m_cbProfiles);
    m_cbProfiles->insertItem(index, Text(name));
    return index;
}

// When m_current is empty or not listed, IndexOf gives -1, which leaves the box without a
// selection.
void TDefinedConnectionsEd::ShowCurrent() {
    const QSignalBlocker quiet(m_cbProfiles);
    m_cbProfiles->setCurrentIndex(IndexOf(m_current));
}

// Rebuilds the list from the store and loads the connection last used, or the first in the list
// when that one is gone. m_current is emptied up front, so the early returns leave no name behind
// that a later save could write to.
void TDefinedConnectionsEd::FillList() {
    {
        const QSignalBlocker quiet(m_cbProfiles);
        m_cbProfiles->clear();
    }
    m_current.clear();
    TOrvProfiles* store = Store();
    m_connections->setHidden(store == nullptr);
    if (store == nullptr) return;
    for (const std::string& name : store->GetItems(Section(), m_kind.profileType)) InsertSorted(name);
    if (m_cbProfiles->count() == 0) return;
    const int last = IndexOf(store->GetCurrent(Section()));
    m_current = Text(m_cbProfiles->itemText(last >= 0 ? last : 0));
    ShowCurrent();
    LoadNamed(m_current);
}

// The session does the loading and its connection string changes with it, so the edit is read back
// from the session afterwards. Without a session, a name or a store the call does nothing and the
// edit keeps its text.
void TDefinedConnectionsEd::LoadNamed(const std::string& name) {
    if (m_session == nullptr || name.empty() || Store() == nullptr) return;
    m_session->LoadProfile(name, {});
    m_eAddress->setText(Text(ShownAddress(m_session->GetConnectionString())));
}

std::string TDefinedConnectionsEd::ConnectionText() {
    const QString text = m_eAddress->text().trimmed();
    if (text.isEmpty()) {
        m_eAddress->setFocus();
        throw EOrvException(kInvalidInput);
    }
    return Text(text);
}

void TDefinedConnectionsEd::SaveNamed(const std::string& name) {
    if (m_session == nullptr) return;
    // Must come before SaveProfile, which stores what the session holds. An empty address throws
    // here, before the session or the store is changed. With an empty name only the session gets
    // the text.
    m_session->SetConnectionString(ConnectionText());
    if (!name.empty() && Store() != nullptr) m_session->SaveProfile(name);
}

// An empty name records and loads nothing; it only clears m_current and the selection, and the
// address text stays. What was typed for the previous connection is not saved here, so
// cbProfilesClick does that first.
void TDefinedConnectionsEd::SelectProfile(const std::string& name) {
    if (TOrvProfiles* store = Store(); store != nullptr && !name.empty()) {
        store->SetCurrent(Section(), name, m_kind.profileType);
    }
    LoadNamed(name);
    m_current = name;
    ShowCurrent();
}

void TDefinedConnectionsEd::bOpenDlgClick() {
    // The dialog starts from the edit's text and hands the choice back in the same variable. Only
    // the edit changes here; the session gets the name with the next save or OK.
    std::string fileName = Text(m_eAddress->text());
    if (!PromptFileName(FileDialogKind::Open, m_kind.defaultExt, m_kind.filter,
                        Text(QCoreApplication::applicationDirPath()), fileName)) {
        return;
    }
    m_eAddress->setText(Text(fileName));
}

void TDefinedConnectionsEd::bNewClick() {
    if (m_session == nullptr) return;
    // Called only for its exception: an empty address is refused before the user is asked for a
    // name.
    ConnectionText();
    std::string name;
    if (!InputQuery("Save connection parameters", kNamePrompt, name) || name.empty()) return;
    // The comparison ignores ASCII case, so "Test" is refused when "test" is listed.
    if (IndexOf(name) >= 0) {
        MessageBox("Saving connection", "The specified connection already exists!", PromptButtons::Ok,
                   PromptIcon::Question);
        return;
    }
    // A fresh id: under the loaded one an XML store would replace that connection.
    m_session->NewConnectionId();
    // Saved before the list and m_current change, so a failed save leaves both as they were.
    SaveNamed(name);
    InsertSorted(name);
    m_current = name;
    ShowCurrent();
    if (TOrvProfiles* store = Store()) store->SetCurrent(Section(), name, m_kind.profileType);
}

void TDefinedConnectionsEd::bRenameClick() {
    TOrvProfiles* store = Store();
    if (store == nullptr || m_current.empty()) return;
    std::string name = m_current;
    for (;;) {
        if (!InputQuery("Rename connection", kNamePrompt, name)) return;
        // A name that differs only in case counts as unchanged and ends the rename. This test has
        // to precede the duplicate test, which would find the connection's own entry.
        if (name.empty() || SameText(name, m_current)) return;
        if (IndexOf(name) < 0) break;
        // Asked again, proposing what was typed.
        MessageBox("Renaming connection", "The connection name already exists!", PromptButtons::Ok, PromptIcon::Question);
    }
    store->Rename(Section(), m_current, m_kind.profileType, {}, name);
    {
        const QSignalBlocker quiet(m_cbProfiles);
        // Found by the old name, so m_current may only change after this. The entry is removed and
        // inserted again because the new name can sort elsewhere.
        m_cbProfiles->removeItem(IndexOf(m_current));
    }
    InsertSorted(name);
    m_current = name;
    ShowCurrent();
}

void TDefinedConnectionsEd::bDeleteClick() {
    TOrvProfiles* store = Store();
    if (store == nullptr || m_current.empty()) return;
    if (MessageBox("Deleting connection", "Do you wish to delete the connection?", PromptButtons::YesNo,
                   PromptIcon::Question) != PromptAnswer::Yes) {
        return;
    }
    store->Delete(Section(), m_current, m_kind.profileType);
    {
        const QSignalBlocker quiet(m_cbProfiles);
        m_cbProfiles->removeItem(IndexOf(m_current));
    }
    // Goes to SelectProfile directly, because cbProfilesClick would first save under m_current,
    // which still holds the deleted name. With the last connection gone the empty name clears the
    // selection.
    SelectProfile(m_cbProfiles->count() > 0 ? Text(m_cbProfiles->itemText(0)) : std::string());
}

// The box already shows the new pick when this runs, while m_current still names the connection
// being left.
void TDefinedConnectionsEd::cbProfilesClick() {
    const std::string clicked = Text(m_cbProfiles->currentText());
    try {
        // An empty address cannot be saved to the connection being left, so the box goes back to
        // it and the error travels on to the caller.
        ConnectionText();
    } catch (...) {
        ShowCurrent();
        throw;
    }
    // The edit still holds the old connection's address, so it is saved before SelectProfile
    // overwrites it. Picking the current entry again saves and reloads it.
    if (!m_current.empty()) SaveNamed(m_current);
    SelectProfile(clicked);
}

// An empty address throws before anything is stored. With no current connection the text still
// reaches the session through Apply.
void TDefinedConnectionsEd::FormClose(bool ok) {
    if (!ok || m_session == nullptr) return;
    const std::string text = ConnectionText();
    // Compared before SaveNamed, which gives the session the new text; afterwards the two would
    // normally match and the change would go unnoticed.
    const bool changed = text != ShownAddress(m_session->GetConnectionString());
    if (!m_current.empty()) SaveNamed(m_current);
    if (TOrvProfiles* store = Store()) {
        if (!m_current.empty()) store->SetCurrent(Section(), m_current, m_kind.profileType);
        store->Save();
    }
    Apply(text, changed);
}

void TDefinedConnectionsEd::Guarded(const std::function<void()>& handler) { RunGuarded(m_kind.caption, handler); }

}  // namespace orv
