// Unity builds compile this file alone: other sources of its library use the same file-local names.
#include "automation/qt/OrvXmlVirtualEd.h"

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
#include "automation/xml/OrvXmlVirtual.h"
#include "automation/xml/XmlVirtualEditor.h"
#include "engine/base/OrvExceptions.h"
#include "engine/base/TextCase.h"
#include "engine/profiles/OrvProfiles.h"
#include "platform/Prompter.h"

namespace orv {
namespace {

constexpr const char* kCaption = "XML Virtual Host";
constexpr const char* kFileFilter = "Orvane Screen Files (*.xml)|*.xml";
constexpr const char* kInvalidInput = "Invalid input value";
constexpr const char* kNamePrompt = "Enter connection name:";
constexpr std::string_view kConnString = "CONNSTRING=";

}  // namespace

TOrvXmlVirtualEd::TOrvXmlVirtualEd(QWidget* parent) : QDialog(parent), m_parentControl(parent) { BuildForm(); }

TOrvXmlVirtualEd::~TOrvXmlVirtualEd() = default;

void TOrvXmlVirtualEd::BuildForm() {
    setWindowTitle(QStringLiteral("XML Virtual Host"));
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // the form sizes itself to its panels

    m_hostPanel = new QWidget(this);
    auto* hostLayout = new QVBoxLayout(m_hostPanel);
    hostLayout->setContentsMargins(0, 0, 0, 0);
    auto* hostGroup = new QGroupBox(QStringLiteral("Host "), m_hostPanel);
    auto* row = new QHBoxLayout(hostGroup);
    m_eAddress = new QLineEdit(hostGroup);
    m_eAddress->setObjectName(QStringLiteral("eAddress"));
    m_eAddress->setMinimumWidth(260);
    m_bOpenDlg = new QToolButton(hostGroup);
    m_bOpenDlg->setObjectName(QStringLiteral("bOpenDlg"));
    m_bOpenDlg->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    row->addWidget(new QLabel(QStringLiteral("File Name:"), hostGroup));
    row->addWidget(m_eAddress, 1);
    row->addWidget(m_bOpenDlg);
    hostLayout->addWidget(hostGroup);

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

    m_buttonPanel = OkCancelPanel(*this, "&Ok", [this] { FormClose(true); }, m_bOk, m_bCancel);
    layout->addWidget(m_buttonPanel);

    connect(m_bOpenDlg, &QToolButton::clicked, this, [this] { bOpenDlgClick(); });
    connect(m_bNew, &QPushButton::clicked, this, [this] { Guarded([this] { bNewClick(); }); });
    connect(m_bRename, &QPushButton::clicked, this, [this] { Guarded([this] { bRenameClick(); }); });
    connect(m_bDelete, &QPushButton::clicked, this, [this] { Guarded([this] { bDeleteClick(); }); });
    connect(m_cbProfiles, &QComboBox::activated, this, [this] { Guarded([this] { cbProfilesClick(); }); });
}

std::string TOrvXmlVirtualEd::AddressOf(const std::string& connectionString) {
    if (connectionString.size() >= kConnString.size() &&
        SameText(std::string_view(connectionString).substr(0, kConnString.size()), kConnString)) {
        const std::string rest = connectionString.substr(kConnString.size());
        return rest.substr(0, rest.find('&'));
    }
    return connectionString.substr(0, connectionString.find(';'));
}

TOrvProfiles* TOrvXmlVirtualEd::Store() const {
    return m_host != nullptr ? dynamic_cast<TOrvProfiles*>(m_host->OrvProfiles()) : nullptr;
}

std::string TOrvXmlVirtualEd::Section() const { return m_host != nullptr ? m_host->GetSubKey() : std::string(); }

void TOrvXmlVirtualEd::SetHost(TOrvXmlVirtual* host) {
    m_host = host;
    m_eAddress->setText(host != nullptr ? Text(AddressOf(host->GetConnectionString())) : QString());
    FillList();
}

bool TOrvXmlVirtualEd::Execute() {
    if (m_parentControl != nullptr) {
        EmbedInto(*m_parentControl);
        return false;
    }
    return exec() == QDialog::Accepted;
}

void TOrvXmlVirtualEd::EmbedInto(QWidget& parent) {
    m_buttonPanel->hide();
    layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
    EmbedForm(*this, parent, *m_hostPanel);
}

// ---------------------------------------------------------------- connections

int TOrvXmlVirtualEd::IndexOf(const std::string& name) const { return IndexOfText(*m_cbProfiles, name); }

// The list stays sorted without regard to case.
int TOrvXmlVirtualEd::InsertSorted(const std::string& name) {
    int index = 0;
    while (index < m_cbProfiles->count() && UpperAscii(Text(m_cbProfiles->itemText(index))) <= UpperAscii(name)) ++index;
    const QSignalBlocker quiet(m_cbProfiles);
    m_cbProfiles->insertItem(index, Text(name));
    return index;
}

void TOrvXmlVirtualEd::ShowCurrent() {
    const QSignalBlocker quiet(m_cbProfiles);
    m_cbProfiles->setCurrentIndex(IndexOf(m_current));
}

void TOrvXmlVirtualEd::FillList() {
    {
        const QSignalBlocker quiet(m_cbProfiles);
        m_cbProfiles->clear();
    }
    m_current.clear();
    TOrvProfiles* store = Store();
    m_connections->setHidden(store == nullptr);
    if (store == nullptr) return;
    for (const std::string& name : store->GetItems(Section(), kXmlVirtualProfileType)) InsertSorted(name);
    if (m_cbProfiles->count() == 0) return;
    const int last = IndexOf(store->GetCurrent(Section()));
    m_current = Text(m_cbProfiles->itemText(last >= 0 ? last : 0));
    ShowCurrent();
    LoadNamed(m_current);
}

void TOrvXmlVirtualEd::LoadNamed(const std::string& name) {
    if (m_host == nullptr || name.empty()) return;
    m_host->LoadProfile(name, {});
    m_eAddress->setText(Text(AddressOf(m_host->GetConnectionString())));
}

std::string TOrvXmlVirtualEd::ConnectionText() {
    const QString text = m_eAddress->text().trimmed();
    if (text.isEmpty()) {
        m_eAddress->setFocus();
        throw EOrvException(kInvalidInput);
    }
    return Text(text);
}

void TOrvXmlVirtualEd::SaveNamed(const std::string& name) {
    if (m_host == nullptr) return;
    m_host->SetConnectionString(ConnectionText());
    if (!name.empty() && Store() != nullptr) m_host->SaveProfile(name);
}

void TOrvXmlVirtualEd::SelectProfile(const std::string& name) {
    if (TOrvProfiles* store = Store(); store != nullptr && !name.empty()) {
        store->SetCurrent(Section(), name, kXmlVirtualProfileType);
    }
    LoadNamed(name);
    m_current = name;
    ShowCurrent();
}

void TOrvXmlVirtualEd::bOpenDlgClick() {
    std::string fileName = Text(m_eAddress->text());
    if (!PromptFileName(FileDialogKind::Open, "xml", kFileFilter, Text(QCoreApplication::applicationDirPath()), fileName)) {
        return;
    }
    m_eAddress->setText(Text(fileName));
}

void TOrvXmlVirtualEd::bNewClick() {
    if (m_host == nullptr) return;
    ConnectionText();
    std::string name;
    if (!InputQuery("Save connection parameters", kNamePrompt, name) || name.empty()) return;
    if (IndexOf(name) >= 0) {
        MessageBox("Saving connection", "The specified connection already exists!", PromptButtons::Ok,
                   PromptIcon::Question);
        return;
    }
    // A fresh id: under the loaded one an XML store would replace that connection.
    m_host->NewConnectionId();
    SaveNamed(name);
    InsertSorted(name);
    m_current = name;
    ShowCurrent();
    if (TOrvProfiles* store = Store()) store->SetCurrent(Section(), name, kXmlVirtualProfileType);
}

void TOrvXmlVirtualEd::bRenameClick() {
    TOrvProfiles* store = Store();
    if (store == nullptr || m_current.empty()) return;
    std::string name = m_current;
    for (;;) {
        if (!InputQuery("Rename connection", kNamePrompt, name)) return;
        if (name.empty() || SameText(name, m_current)) return;
        if (IndexOf(name) < 0) break;
        // Asked again, proposing what was typed.
        MessageBox("Renaming connection", "The connection name already exists!", PromptButtons::Ok, PromptIcon::Question);
    }
    store->Rename(Section(), m_current, kXmlVirtualProfileType, {}, name);
    {
        const QSignalBlocker quiet(m_cbProfiles);
        m_cbProfiles->removeItem(IndexOf(m_current));
    }
    InsertSorted(name);
    m_current = name;
    ShowCurrent();
}

void TOrvXmlVirtualEd::bDeleteClick() {
    TOrvProfiles* store = Store();
    if (store == nullptr || m_current.empty()) return;
    if (MessageBox("Deleting connection", "Do you wish to delete the connection?", PromptButtons::YesNo,
                   PromptIcon::Question) != PromptAnswer::Yes) {
        return;
    }
    store->Delete(Section(), m_current, kXmlVirtualProfileType);
    {
        const QSignalBlocker quiet(m_cbProfiles);
        m_cbProfiles->removeItem(IndexOf(m_current));
    }
    SelectProfile(m_cbProfiles->count() > 0 ? Text(m_cbProfiles->itemText(0)) : std::string());
}

void TOrvXmlVirtualEd::cbProfilesClick() {
    const std::string clicked = Text(m_cbProfiles->currentText());
    try {
        ConnectionText();
    } catch (...) {
        ShowCurrent();
        throw;
    }
    if (!m_current.empty()) SaveNamed(m_current);
    SelectProfile(clicked);
}

void TOrvXmlVirtualEd::FormClose(bool ok) {
    if (!ok || m_host == nullptr) return;
    const std::string text = ConnectionText();
    const bool changed = text != AddressOf(m_host->GetConnectionString());
    if (!m_current.empty()) SaveNamed(m_current);
    if (TOrvProfiles* store = Store()) {
        if (!m_current.empty()) store->SetCurrent(Section(), m_current, kXmlVirtualProfileType);
        store->Save();
    }
    // The same start file again leaves the host as it is: it keeps playing where it stands.
    if (changed) m_host->SetConnectionString(text);
}

void TOrvXmlVirtualEd::Guarded(const std::function<void()>& handler) { RunGuarded(kCaption, handler); }

void InstallXmlVirtualEditor() {
    SetXmlVirtualEditorForm([](TOrvXmlVirtual& host, void* parent) {
        if (parent != nullptr) {
            auto* editor = new TOrvXmlVirtualEd(static_cast<QWidget*>(parent));
            editor->SetHost(&host);
            editor->Execute();
            return;
        }
        TOrvXmlVirtualEd editor;
        editor.SetHost(&host);
        editor.Execute();
    });
}

}  // namespace orv
