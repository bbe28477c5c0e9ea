#pragma once
// The virtual session's connection editor: the model file and the named "VIRTUAL" connections
// of the session's profile store (TDefinedConnectionsEd). OK gives the session the file name
// as its connection string. The HTTP controls stay hidden: a model is played from a file.
//
// Threads: the GUI thread only.
#include "automation/qt/DefinedConnectionsEd.h"

class QCheckBox;

namespace orv {

class TOrvVirtual;

class TOrvVirtualEd final : public TDefinedConnectionsEd {
public:
    // parent: the widget to embed the form in, null for a modal dialog.
    explicit TOrvVirtualEd(QWidget* parent = nullptr);

    // Binds the session (kept, not owned): the file name and the connection list.
    void SetSession(TOrvVirtual* session);
    TOrvVirtual* VirtualSession() const { return m_session; }
    // The part before "?" of a connection string "HTTP://...?..." last shown.
    const std::string& HttpPrefix() const { return m_httpPrefix; }

    QCheckBox& chkHTTP() const { return *m_chkHttp; }
    QPushButton& bHttpParams() const { return *m_bHttpParams; }

private:
    // An "HTTP://" or "HTTPS://" text with a "?" loses the part before it; then the base rule.
    std::string ShownAddress(const std::string& connectionString) override;
    void Apply(const std::string& text, bool changed) override;

    TOrvVirtual* m_session = nullptr;
    std::string m_httpPrefix;
    QCheckBox* m_chkHttp = nullptr;
    QPushButton* m_bHttpParams = nullptr;
};

// Installs the editor behind TOrvVirtual::ShowEditor: a null parent runs it modally, a
// QWidget parent embeds it (the parent owns it then).
void InstallVirtualEditor();

}  // namespace orv
