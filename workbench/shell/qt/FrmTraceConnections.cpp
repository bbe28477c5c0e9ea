#include "workbench/shell/qt/FrmTraceConnections.h"

#include "engine/profiles/OrvProfiles.h"
#include "platform/Prompter.h"
#include "platform/qt/Latin1.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <exception>

namespace orv {

namespace {

QPushButton* Button(QWidget* parent, const char* text, const char* name) {
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

// Runs a command of the dialog; a store that fails it shows why and the dialog stays.
template <class F>
void Guarded(F&& command) {
    try {
        command();
    } catch (const std::exception& e) {
        MessageBox("Connections Settings", e.what(), PromptButtons::Ok, PromptIcon::Error);
    }
}

}  // namespace

TDlgConn::TDlgConn(TOrvProfiles& store, QWidget* parent)
    : QDialog(parent),
      m_store(store),
      m_cbName(new QComboBox(this)),
      m_eAddress(new QLineEdit(this)),
      m_ePort(new QSpinBox(this)),
      m_btnAdd(Button(this, "&Add", "btnAdd")),
      m_btnModify(Button(this, "&Modify", "btnModify")),
      m_btnDelete(Button(this, "&Delete", "btnDelete")),
      m_btnOk(Button(this, "O&k", "btnOk")),
      m_btnCancel(Button(this, "&Cancel", "btnCancel")) {
    setWindowTitle(QStringLiteral("Connections Settings"));
    setModal(true);
    m_cbName->setObjectName(QStringLiteral("cbName"));
    m_cbName->setEditable(true);
    m_cbName->setInsertPolicy(QComboBox::NoInsert);
    m_eAddress->setObjectName(QStringLiteral("eAddress"));
    m_ePort->setObjectName(QStringLiteral("ePort"));
    m_ePort->setRange(1, 65535);
    m_ePort->setValue(kTraceDefaultPort);
    m_btnOk->setDefault(true);

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("&Name:"), m_cbName);
    fields->addRow(QStringLiteral("&Host:"), m_eAddress);
    fields->addRow(QStringLiteral("&Port:"), m_ePort);
    auto* edits = new QHBoxLayout;
    edits->addWidget(m_btnAdd);
    edits->addWidget(m_btnModify);
    edits->addWidget(m_btnDelete);
    edits->addStretch();
    auto* closing = new QHBoxLayout;
    closing->addStretch();
    closing->addWidget(m_btnOk);
    closing->addWidget(m_btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(edits);
    layout->addLayout(closing);

    connect(m_cbName, &QComboBox::currentTextChanged, this, [this] { UpdateButtons(); });
    connect(m_cbName, &QComboBox::activated, this, [this](int index) { Guarded([this, index] { cbNameSelect(index); }); });
    connect(m_eAddress, &QLineEdit::textChanged, this, [this] { UpdateButtons(); });
    connect(m_ePort, &QSpinBox::valueChanged, this, [this] { UpdateButtons(); });
    connect(m_btnAdd, &QPushButton::clicked, this, [this] { Guarded([this] { btnAddClick(); }); });
    connect(m_btnModify, &QPushButton::clicked, this, [this] { Guarded([this] { btnModifyClick(); }); });
    connect(m_btnDelete, &QPushButton::clicked, this, [this] { Guarded([this] { btnDeleteClick(); }); });
    connect(m_btnOk, &QPushButton::clicked, this, [this] { Guarded([this] { btnOkClick(); }); });
    connect(m_btnCancel, &QPushButton::clicked, this, [this] { reject(); });
}

void TDlgConn::showEvent(QShowEvent* event) {
    FillNames();
    QDialog::showEvent(event);
}

std::string TDlgConn::NameText() const { return m_cbName->currentText().toLatin1().toStdString(); }

TraceConnection TDlgConn::Values() const {
    return {m_eAddress->text().toLatin1().toStdString(), m_ePort->value()};
}

void TDlgConn::FillNames() {
    m_loaded.clear();
    m_loadedValues = {};
    m_cbName->clear();
    m_cbName->setEditText({});
    m_eAddress->clear();
    m_ePort->setValue(kTraceDefaultPort);
    std::vector<std::string> names;
    try {
        names = m_store.GetItems(kTraceSection, kTraceConnectionType);
    } catch (const std::exception&) {
        names.clear();  // a store that does not read lists nothing
    }
    for (const std::string& name : names) m_cbName->addItem(Latin1(name));
    if (!names.empty()) {
        std::string current;
        try {
            current = m_store.GetCurrent(kTraceSection);
        } catch (const std::exception&) {
            current.clear();
        }
        const int index = current.empty() ? -1 : m_cbName->findText(Latin1(current), Qt::MatchExactly);
        m_cbName->setCurrentIndex(index < 0 ? 0 : index);
        LoadSelected();
    }
    UpdateButtons();
}

void TDlgConn::LoadSelected() {
    const std::string name = NameText();
    try {
        const TraceConnection values = ReadConnection(m_store, name);
        m_loaded = name;
        m_loadedValues = values;
        m_eAddress->setText(Latin1(values.host));
        m_ePort->setValue(values.port);
    } catch (const std::exception&) {
        // A connection that does not read leaves the edits as they are.
    }
    UpdateButtons();
}

bool TDlgConn::ValidateInput() {
    const char* error = nullptr;
    if (m_cbName->currentText().isEmpty()) {
        error = "A connection name is required!";
    } else if (m_eAddress->text().isEmpty()) {
        error = "A host name or ip address is required!";
    }
    if (!error) return true;
    MessageBox("Input error", error, PromptButtons::Ok, PromptIcon::Error);
    return false;
}

void TDlgConn::UpdateButtons() {
    const std::string name = NameText();
    const bool loaded = !m_loaded.empty();
    const bool same = name == m_loaded && Values() == m_loadedValues;
    if (same || name.empty()) {
        m_btnModify->setEnabled(false);
        m_btnAdd->setEnabled(false);
        m_btnDelete->setEnabled(loaded);
        return;
    }
    const bool renamed = name != m_loaded;
    m_btnModify->setEnabled(true);
    m_btnAdd->setEnabled(renamed);
    m_btnDelete->setEnabled(!renamed);
}

void TDlgConn::WriteConnection(const std::string& name, const TraceConnection& values) {
    orv::WriteConnection(m_store, name, values);
    m_store.SetCurrent(kTraceSection, name, kTraceConnectionType);
}

void TDlgConn::ApplyTo(const std::string& name) {
    if (m_loaded.empty()) return;
    WriteConnection(name, Values());
    m_store.Save();
}

void TDlgConn::ApplyChanges() { ApplyTo(NameText()); }

void TDlgConn::btnAddClick() {
    if (!ValidateInput()) return;
    WriteConnection(NameText(), Values());
    FillNames();
    m_btnAdd->setEnabled(false);
}

void TDlgConn::btnModifyClick() {
    if (!ValidateInput()) return;
    const std::string name = NameText();
    if (!m_loaded.empty() && name != m_loaded) m_store.Delete(kTraceSection, m_loaded, kTraceConnectionType);
    WriteConnection(name, Values());
    // The list shows the new name, and the edits are what is stored now.
    FillNames();
    m_btnModify->setEnabled(false);
}

void TDlgConn::btnDeleteClick() {
    if (m_loaded.empty()) return;
    m_store.Delete(kTraceSection, m_loaded, kTraceConnectionType);
    FillNames();
}

void TDlgConn::cbNameSelect(int index) {
    // The box shows the chosen name already: the edits still belong to the loaded one.
    if (!m_loaded.empty() && Values() != m_loadedValues &&
        MessageBox("Connection has changed!", "Apply changes?", PromptButtons::YesNo, PromptIcon::Question) ==
            PromptAnswer::Yes) {
        ApplyTo(m_loaded);
    }
    m_cbName->setCurrentIndex(index);
    LoadSelected();
}

void TDlgConn::btnOkClick() {
    ApplyChanges();
    accept();
}

void TDlgConn::reject() {
    try {
        m_store.Reload();
    } catch (const std::exception&) {
        // Nothing was saved; the next read takes the file as it is.
    }
    QDialog::reject();
}

}  // namespace orv
