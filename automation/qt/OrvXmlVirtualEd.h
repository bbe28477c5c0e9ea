#pragma once
// The XML virtual host's connection editor: the start file of the recorded screens and the
// named "XMLVirtual" connections of the host's profile store. OK saves the text into the
// current connection, records it as last used, writes the store and gives the host the text
// as its connection string. Boxes, questions and the file dialog go through the prompter.
//
// The handlers keep the names the form binds; a handler run by a click shows its failure in
// an error box, one called directly throws it.
//
// Threads: the GUI thread only.
#include <QDialog>

#include <functional>
#include <string>

class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace orv {

class TOrvProfiles;
class TOrvXmlVirtual;

inline constexpr const char* kXmlVirtualProfileType = "XMLVirtual";

class TOrvXmlVirtualEd final : public QDialog {
public:
    // parent: the widget to embed the form in, null for a modal dialog.
    explicit TOrvXmlVirtualEd(QWidget* parent = nullptr);
    ~TOrvXmlVirtualEd() override;

    // The address a connection string shows: after "CONNSTRING=" (any case) up to the first
    // "&", else the part before the first ";".
    static std::string AddressOf(const std::string& connectionString);

    // Binds the host (kept, not owned): the address and the connection list.
    void SetHost(TOrvXmlVirtual* host);
    TOrvXmlVirtual* Host() const { return m_host; }
    // Modal: true when closed with OK. Embedded: shown without waiting, false; the host page
    // calls FormClose itself.
    bool Execute();
    // With ok: the text into the current connection, the store saved, the host's connection
    // string set.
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

private:
    void BuildForm();
    void Guarded(const std::function<void()>& handler);
    TOrvProfiles* Store() const;
    std::string Section() const;
    int IndexOf(const std::string& name) const;
    int InsertSorted(const std::string& name);
    void ShowCurrent();
    void EmbedInto(QWidget& parent);

    TOrvXmlVirtual* m_host = nullptr;
    QWidget* m_parentControl = nullptr;
    std::string m_current;

    QWidget* m_hostPanel = nullptr;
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

// Installs the editor behind TOrvXmlVirtual::ShowEditor: a null parent runs it modally, a
// QWidget parent embeds it (the parent owns it then).
void InstallXmlVirtualEditor();

}  // namespace orv
