#pragma once
// TOrvIndFileSettings: the "File Transfer Settings" dialog TOrvIndFile::Run shows before a
// transfer. It edits the component's settings and keeps named transfer definitions in the
// component's profile store: "&Add" stores the settings as a new definition, "&Replace" over
// the selected one, "&Delete" removes it, a double click loads it. The list reads the
// definitions into a scratch component, so listing never changes the edited one. Opened by
// Send or Receive the other direction is locked and only that direction's definitions are
// listed. Boxes and file dialogs go through the prompter (platform/Prompter.h).
//
// Threads: the GUI thread. The component outlives the dialog.
#include <QDialog>

#include <string>

#include "automation/transfer/IndFileForms.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTabBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace orv {

class TOrvIndFile;

class TOrvIndFileSettings final : public QDialog {
public:
    static constexpr int kWidth = 496;
    static constexpr int kHeight = 367;
    static constexpr const char* kCaption = "File Transfer Settings";
    static constexpr const char* kReadOnly = "The transfer queue is read-only";

    explicit TOrvIndFileSettings(QWidget* parent = nullptr);
    ~TOrvIndFileSettings() override;

    // Sets the component and the mode, fills the controls (FormShow) and shows the dialog
    // modally: true for "&Start". A definition the list cannot load raises before the
    // dialog shows, as the store raised it.
    bool Execute(TOrvIndFile& component, IndFileDialogMode mode);
    void SetIndFile(TOrvIndFile* component, IndFileDialogMode mode);

    // The handlers and helpers, public for the tests that drive them.
    void FormShow();
    void cbHostKindChange();
    void LoadControls();
    void SaveControls();
    void FillTransferList();
    // false, after a box listing every missing name, when a required edit is empty.
    bool ValidateInput();
    void bOkClick();
    void bCancelClick();
    void bAddClick();
    void bReplaceClick();
    void bDeleteClick();
    void lvFilesDblClick();
    void bOpenDlgClick();
    void TabControl1Change(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildTransfersPanel(QWidget& panel);
    void BuildAdvancedPanel(QWidget& panel);
    // A group box and every control in it.
    static void SetGroupEnabled(QGroupBox& group, bool enabled);
    void ShowListItem(QTreeWidgetItem& row, const std::string& name, const TOrvIndFile& definition);
    bool Listed(const TOrvIndFile& definition) const;
    // Puts a component of the dialog's own on the edited one's store and key, so reading and
    // writing definitions leaves the edited one as it is.
    void UseStore(TOrvIndFile& scratch) const;
    // The edited settings under name in the store; id: the stored definition it replaces,
    // empty for a new one.
    void StoreDefinition(const std::string& name, const std::string& id, TOrvIndFile& stored);
    std::string NewDefinitionName() const;
    std::string SelectedName() const;
    // A store error: shown, and the list read again from the store.
    void StoreFailed(const std::exception& error);

    TOrvIndFile* m_component = nullptr;
    IndFileDialogMode m_mode = IndFileDialogMode::Run;

    QTabBar* m_tabs;
    QStackedWidget* m_panels;
    // "Transfers"
    QLineEdit* m_eHostFileName;
    QLineEdit* m_eLocalFileName;
    QToolButton* m_bOpenDlg;
    QCheckBox* m_chAscii;
    QCheckBox* m_chCrLf;
    QCheckBox* m_chAppend;
    QRadioButton* m_rbSend;
    QRadioButton* m_rbReceive;
    QComboBox* m_cbHostKind;
    QTreeWidget* m_lvFiles;
    // "Advanced"
    QLineEdit* m_eFtProgram;
    QSpinBox* m_udTimeout;
    QLabel* m_lblBlkSize;
    QSpinBox* m_udBlkSize;
    QGroupBox* m_gbRecord;
    QRadioButton* m_rbDefault;
    QRadioButton* m_rbFixed;
    QSpinBox* m_udLRecl;
    QRadioButton* m_rbVariable;
    QRadioButton* m_rbUndefined;
    QGroupBox* m_gbSpace;
    QSpinBox* m_udSpace;
    QSpinBox* m_udIncrement;
    QRadioButton* m_rbBlocks;
    QRadioButton* m_rbTracks;
    QRadioButton* m_rbCylinders;
    // Below and at the bottom
    QPushButton* m_bAdd;
    QPushButton* m_bReplace;
    QPushButton* m_bDelete;
    QPushButton* m_bOk;
    QPushButton* m_bCancel;
};

}  // namespace orv
