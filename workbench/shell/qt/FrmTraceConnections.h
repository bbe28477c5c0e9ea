#pragma once
// The "Connections Settings" editor of the trace-server connections in a store (the
// workbench's "Traces.xml"): a name box listing them, the host and the port of the one
// loaded. "&Add", "&Modify" and "&Delete" change the store's cached document; "O&k" applies
// the loaded connection's edits and saves the store, "&Cancel" reloads it, so nothing unsaved
// survives. Boxes go through platform/Prompter.
//
// Threads: the GUI thread only.
#include "workbench/shell/TraceConnections.h"

#include <QDialog>

#include <string>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace orv {

class TOrvProfiles;

class TDlgConn final : public QDialog {
public:
    // store outlives the dialog.
    explicit TDlgConn(TOrvProfiles& store, QWidget* parent = nullptr);

    QComboBox* cbName() const { return m_cbName; }
    QLineEdit* eAddress() const { return m_eAddress; }
    QSpinBox* ePort() const { return m_ePort; }
    QPushButton* btnAdd() const { return m_btnAdd; }
    QPushButton* btnModify() const { return m_btnModify; }
    QPushButton* btnDelete() const { return m_btnDelete; }
    QPushButton* btnOk() const { return m_btnOk; }
    QPushButton* btnCancel() const { return m_btnCancel; }
    // The name of the connection loaded into the edits; empty when none is.
    const std::string& Loaded() const { return m_loaded; }

    void FillNames();
    void LoadSelected();
    bool ValidateInput();
    // Writes the edits under the name in the box and saves the store, when a connection is
    // loaded.
    void ApplyChanges();
    void UpdateButtons();
    // Cancel: the store is reloaded, dropping what was not saved.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::string NameText() const;
    TraceConnection Values() const;
    // Writes values under name and records it as last used.
    void WriteConnection(const std::string& name, const TraceConnection& values);
    void ApplyTo(const std::string& name);
    void btnAddClick();
    void btnModifyClick();
    void btnDeleteClick();
    void btnOkClick();
    void cbNameSelect(int index);

    TOrvProfiles& m_store;
    QComboBox* m_cbName;
    QLineEdit* m_eAddress;
    QSpinBox* m_ePort;
    QPushButton* m_btnAdd;
    QPushButton* m_btnModify;
    QPushButton* m_btnDelete;
    QPushButton* m_btnOk;
    QPushButton* m_btnCancel;
    std::string m_loaded;
    TraceConnection m_loadedValues;
};

}  // namespace orv
