#pragma once
// "Keyboard Mapping": manages the keyboards of one keyboard map on a working copy. The user
// chooses the active keyboard, copies, renames and deletes keyboards, gives each function
// its key combinations by clicking keys on an on-screen PC keyboard, and imports and exports
// keyboard files (XML or INI form, told apart by the file's extension). Boxes, questions and
// file dialogs go through the prompter.
//
// The handlers keep the names the form binds, so each step can be driven as a click would.
// The dialog has no OK or Cancel: closing it selects the active keyboard in the working copy,
// which the caller reads back (Keyboards()).
//
// Threads: the GUI thread only.
#include <QDialog>

#include <vector>

#include "emulator/keyboard/OrvKeyboard.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QWidget;

namespace orv {

class TOrvCustomKeyboardMap;

class TKeyboardEditor final : public QDialog {
public:
    static constexpr int kClosedHeight = 248;
    static constexpr int kOpenHeight = 425;

    explicit TKeyboardEditor(QWidget* parent = nullptr);
    ~TKeyboardEditor() override;

    // The map outlives the dialog; its keyboards are copied.
    void SetKeyboardMap(TOrvCustomKeyboardMap* map);
    // "3270 Keyboard Mapping" for a 3270 map, else "5250 Keyboard Mapping": the title for map.
    static QString TitleFor(const TOrvCustomKeyboardMap* map);
    TOrvKeyboards& Keyboards() { return m_keyboards; }
    // The position of the keyboard that is active for the map; -1 when there is none.
    int ActiveIndex() const;
    int EditMode() const { return m_editMode; }
    bool KeyboardOpen() const { return m_keyboardOpen; }

    // The key button of that scan code, null when there is none.
    QToolButton* KeyButton(int scanCode) const;
    const std::vector<QToolButton*>& KeyButtons() const { return m_keys; }

    void FormShow();
    void FormClose();
    void cmbListNamesChange();
    void vwFuncListClick();
    void vwMapListClick();
    void ShowKeyMap();
    void RefreshKeyLabels();
    void chkEnabledClick();
    void chkViewAllClick() {}
    void btnViewKeybClick();
    void btnNewMapClick();
    void btnEditMapClick();
    void btnRemoveMapClick();
    void KeyboardClick(QToolButton* key);
    void btnKbdAcceptClick();
    void btnKbdCancelClick();
    void btnCopyAsClick();
    void btnDeleteClick();
    void btnRenameClick();
    void Import1Click();
    void Export1Click();
    void Exit1Click();
    void KeyInsertDblClick();
    void btnSetDefaultClick();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildForm();
    void BuildKeyboard(QWidget* panel);
    void FitLists();
    bool ConfirmTakeOver(TOrvKeybMap& map, const TOrvKeybMap& wanted);
    void FillKeyboardNames();
    void SetEditMode(int mode);
    void EnableEditing();
    TOrvKeyboard* CurrentKeyboard() const;
    TOrvKeybFunction* SelectedFunction() const;
    TOrvKeybMap* SelectedKeyMap() const;
    void RefreshFunctionRow();
    int IndexOf(const TOrvKeyboard* keyboard) const;
    void SelectKeyboard(int index);

    TOrvCustomKeyboardMap* m_map = nullptr;
    TOrvKeyboards m_keyboards;
    // Kept by identity, so deleting or importing keyboards before it does not move it.
    const TOrvKeyboard* m_active = nullptr;
    int m_editMode = 0;
    bool m_keyboardOpen = false;
    std::string m_fileName;

    QWidget* m_toolBar = nullptr;
    QAction* m_import = nullptr;
    QAction* m_export = nullptr;
    QWidget* m_pnlEdit = nullptr;
    QWidget* m_pnlKeyboard = nullptr;
    QComboBox* m_cmbListNames = nullptr;
    QPushButton* m_btnCopyAs = nullptr;
    QPushButton* m_btnDelete = nullptr;
    QPushButton* m_btnRename = nullptr;
    QPushButton* m_btnSetDefault = nullptr;
    QTreeWidget* m_vwFuncList = nullptr;
    QTreeWidget* m_vwMapList = nullptr;
    QPushButton* m_btnNewMap = nullptr;
    QPushButton* m_btnEditMap = nullptr;
    QPushButton* m_btnRemoveMap = nullptr;
    QPushButton* m_btnViewKeyb = nullptr;
    QCheckBox* m_chkEnabled = nullptr;
    QCheckBox* m_chkViewAll = nullptr;
    QLabel* m_cover = nullptr;
    QToolButton* m_btnKbdAccept = nullptr;
    QToolButton* m_btnKbdCancel = nullptr;
    std::vector<QToolButton*> m_keys;  // in the order the keys are laid out
};

// Installs this dialog as the keyboard maps' editor (emulator/keyboard/KeyboardEditor.h):
// ShowEditor runs it modally over the given parent QWidget, or the active window.
void InstallKeyboardEditor();

}  // namespace orv
