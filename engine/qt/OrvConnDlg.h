#pragma once
// TOrvConnDlg: the "Connection Setting" dialog of a Telnet session. It edits the session's
// connection string and the named profiles of the session's section in its profile store,
// always on a scratch session of the same kind; the edited session gets the result only when
// the dialog closes with OK (ApplyChanges).
//
// Controls carry the object names the rest of the system knows them by ("eAddress",
// "ePort", "cbTermType", ...), so a host or a test finds them with findChild.
//
// Questions, messages and the table file dialog go through the prompter (platform/Prompter.h).
// The connection string it builds holds passwords: it is never logged.
//
// Threads: the GUI thread only. The edited session must outlive the dialog.
#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QWidget;

namespace orv {

class TOrvProfiles;
class TOrvTelnet;

class TOrvConnDlg final : public QDialog {
public:
    static constexpr const char* kDefaultCodePage = "United States [CP037/2]";
    static constexpr const char* kDefaultTable = "Default";
    static constexpr const char* kInvalidInput = "Invalid input value";
    static constexpr int kNarrowWidth = 154;  // terminal list and name edit, display sessions
    static constexpr int kWideWidth = 217;    // the same for 3812 sessions (no table group)

    // parentControl: embed the dialog in that widget (Execute then shows it without waiting);
    // null for a modal dialog.
    explicit TOrvConnDlg(QWidget* parentControl = nullptr);
    ~TOrvConnDlg() override;

    // Binds the dialog to session (not owned): a new scratch session of its kind, the controls
    // reset and filled from its connection string, the profile list loaded. EOrvException
    // for a session kind without a maker (SessionKinds).
    void SetSession(TOrvTelnet* session);
    TOrvTelnet* Session() const { return m_session; }
    TOrvTelnet* Scratch() const { return m_scratch.get(); }

    // Modal: runs the dialog and answers true after OK. Embedded: fills the parent control,
    // hides OK and Cancel, shows itself and answers false at once.
    bool Execute();
    bool Embedded() const { return m_parentControl != nullptr; }
    // Closes an embedded dialog as OK (applyChanges) or Cancel would.
    void CloseEmbedded(bool applyChanges);

    // The controls back to their defaults for the session's kind, then the session's string.
    void Reset();
    // Sets the controls from a connection string (also the "HTTP://...?CONNSTRING=" form).
    void ApplyConnectionString(const std::string& text);
    // The string the controls say. std::runtime_error kInvalidInput, the offending control
    // focused, for an empty address or a port that is empty or holds a non-digit.
    std::string BuildConnectionString();

    void LoadProfileList();
    void LoadNamed(const std::string& name);
    void SaveNamed(const std::string& name);
    void SelectProfile(const std::string& name);
    const std::string& ProfileName() const { return m_profileName; }
    // Saves the edits under the selected name, records it as last used, saves the store
    // and gives the edited session the scratch session's name and string.
    void ApplyChanges();

    // The buttons and the profile list as a person uses them; errors go to the prompter.
    void PickProfile(int index);
    void SaveAs();
    void RenameProfile();
    void DeleteProfile();
    void EditSecurity();
    void UseDefault();
    void PickTable();
    void Ok();
    void Cancel();

    // Called after each change a person makes in the controls (typing, ticking, picking, the
    // buttons that edit); never for what the dialog sets itself. A page uses it as its
    // "modified" mark.
    void SetOnEdit(std::function<void()> edited) { m_onEdit = std::move(edited); }

    const std::string& UserId() const { return m_userId; }
    const std::string& Password() const { return m_password; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    QGroupBox* BuildHostGroup();
    QGroupBox* BuildTerminalGroup();
    QGroupBox* BuildTableGroup();
    QGroupBox* BuildQueueGroup();
    QGroupBox* BuildPrinterGroup();
    QGroupBox* BuildProfilesGroup();
    QWidget* BuildButtonPanel();
    void FillTerminalTypes();
    void ShowKindGroups();
    void ApplyKey(const std::string& key, const std::string& value);
    void ClearKeyedValues();
    void AppendKindKeys(std::string& text) const;
    std::string DefaultTerminalType() const;
    std::string SessionType() const;
    bool Is3812() const;
    TOrvProfiles* Store() const;
    std::vector<std::string> ProfileItems() const;
    int InsertProfileItem(const std::string& name);
    int ProfileIndexOf(const std::string& name) const;
    void ShowFailure(const std::exception& error);
    void WatchEdits();
    void Edited() const;

    QWidget* m_parentControl;
    TOrvTelnet* m_session = nullptr;
    std::unique_ptr<TOrvTelnet> m_scratch;
    std::string m_connectionString;
    std::string m_profileName;
    std::string m_userId;
    std::string m_password;
    std::string m_gatewayUser;
    std::string m_gatewayPassword;
    std::string m_gatewayAddress;
    std::string m_gatewayPort;
    int m_profileIndex = -1;
    std::function<void()> m_onEdit;

    QWidget* m_content = nullptr;
    QGroupBox* m_hostGroup = nullptr;
    QGroupBox* m_tableGroup = nullptr;
    QGroupBox* m_queueGroup = nullptr;
    QGroupBox* m_printerGroup = nullptr;
    QGroupBox* m_profilesGroup = nullptr;
    QWidget* m_buttonPanel = nullptr;
    QLineEdit* m_address = nullptr;
    QLineEdit* m_port = nullptr;
    QCheckBox* m_keepAlive = nullptr;
    QCheckBox* m_debug = nullptr;
    QCheckBox* m_ssl = nullptr;
    QComboBox* m_termType = nullptr;
    QLineEdit* m_luName = nullptr;
    QPushButton* m_security = nullptr;
    QCheckBox* m_extended = nullptr;
    QLineEdit* m_tableName = nullptr;
    QComboBox* m_codePage = nullptr;
    QLineEdit* m_msgQueueName = nullptr;
    QLineEdit* m_msgQueueLib = nullptr;
    QLineEdit* m_wscstLib = nullptr;
    QLineEdit* m_printerType = nullptr;
    QComboBox* m_paper = nullptr;
    QComboBox* m_envelope = nullptr;
    QComboBox* m_profiles = nullptr;
};

}  // namespace orv
