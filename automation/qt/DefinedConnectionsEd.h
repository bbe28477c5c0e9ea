#pragma once
// The connection editor of a session played from a file (the XML virtual host, the virtual
// session of a host-application model): the file's name, and the session's named connections
// of one profile type in its profile store ("Defined connections"). A connection is loaded
// and saved by the session (LoadProfile, SaveProfile): an XML store keeps the session's XML,
// a compound-file store its connection string as the profile's stream. OK saves the text into
// the current connection, records it as last used, writes the store and hands the text to the
// session. Boxes, questions and the file dialog go through the prompter.
//
// The handlers keep the names the forms bind; a handler run by a click shows its failure in
// an error box, one called directly throws it.
//
// Threads: the GUI thread only.
#include <QDialog>

#include <functional>
#include <string>

class QComboBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace orv {

class TOrvComApi;
class TOrvProfiles;

class TDefinedConnectionsEd : public QDialog {
public:
    ~TDefinedConnectionsEd() override;

    // The address a connection string shows: after "CONNSTRING=" (any case) up to the first
    // "&", else the part before the first ";".
    static std::string AddressOf(const std::string& connectionString);

    // Modal: true when closed with OK. Embedded: shown without waiting, false; the host page
    // calls FormClose itself.
    bool Execute();
    // With ok: the text into the current connection, the store saved, the session given it.
    void FormClose(bool ok);

    const std::string& CurrentProfile() const { return m_current; }
    // The trimmed address; EOrvException "Invalid input value" with the focus on it when empty.
    std::string ConnectionText();
    void FillList();
    void LoadNamed(const std::string& name);
    void SaveNamed(const std::string& name);
    void SelectProfile(const std::string& name);

    // Bound handlers.
    void bOpenDlgClick();
    void bNewClick();
    void bRenameClick();
    void bDeleteClick();
    void cbProfilesClick();

    QLineEdit& eAddress() const { return *m_eAddress; }
    QToolButton& bOpenDlg() const { return *m_bOpenDlg; }
    QWidget& ConnectionsPanel() const { return *m_connections; }
    QComboBox& cbProfiles() const { return *m_cbProfiles; }
    QPushButton& bNew() const { return *m_bNew; }
    QPushButton& bRename() const { return *m_bRename; }
    QPushButton& bDelete() const { return *m_bDelete; }
    QPushButton& bOk() const { return *m_bOk; }
    QPushButton& bCancel() const { return *m_bCancel; }

protected:
    struct Kind {
        const char* caption;      // the window's title and the error boxes'
        const char* profileType;  // of the session's connections in the store
        const char* defaultExt;   // of the file dialog
        const char* filter;       // of the file dialog, "Description (*.x)|*.x"
    };

    // parent: the widget to embed the form in, null for a modal dialog.
    TDefinedConnectionsEd(const Kind& kind, QWidget* parent);

    // Binds the session (kept, not owned): the address and the connection list.
    void BindSession(TOrvComApi* session);
    TOrvComApi* Session() const { return m_session; }
    // The row of the "Host " group, for controls a form adds after the open button.
    QHBoxLayout& HostRow() const { return *m_hostRow; }

    // The address the session's connection string shows in the edit.
    virtual std::string ShownAddress(const std::string& connectionString) { return AddressOf(connectionString); }
    // OK: gives the session the text; changed when it differs from what the session showed.
    virtual void Apply(const std::string& text, bool changed) = 0;

private:
    void BuildForm();
    void Guarded(const std::function<void()>& handler);
    TOrvProfiles* Store() const;
    std::string Section() const;
    int IndexOf(const std::string& name) const;
    int InsertSorted(const std::string& name);
    void ShowCurrent();
    void EmbedInto(QWidget& parent);

    Kind m_kind;
    TOrvComApi* m_session = nullptr;
    QWidget* m_parentControl = nullptr;
    std::string m_current;

    QWidget* m_hostPanel = nullptr;
    QHBoxLayout* m_hostRow = nullptr;
    QLineEdit* m_eAddress = nullptr;
    QToolButton* m_bOpenDlg = nullptr;
    QWidget* m_connections = nullptr;
    QComboBox* m_cbProfiles = nullptr;
    QPushButton* m_bNew = nullptr;
    QPushButton* m_bRename = nullptr;
    QPushButton* m_bDelete = nullptr;
    QWidget* m_buttonPanel = nullptr;
    QPushButton* m_bOk = nullptr;
    QPushButton* m_bCancel = nullptr;
};

}  // namespace orv
