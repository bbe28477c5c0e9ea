#pragma once
// The XML virtual host's connection editor: the start file of the recorded screens and the
// named "XMLVirtual" connections of the host's profile store (TDefinedConnectionsEd). OK
// gives the host a changed start file as its connection string; the same one again leaves it
// playing where it stands.
//
// Threads: the GUI thread only.
#include "automation/qt/DefinedConnectionsEd.h"

namespace orv {

class TOrvXmlVirtual;

inline constexpr const char* kXmlVirtualProfileType = "XMLVirtual";

class TOrvXmlVirtualEd final : public TDefinedConnectionsEd {
public:
    // parent: the widget to embed the form in, null for a modal dialog.
    explicit TOrvXmlVirtualEd(QWidget* parent = nullptr);

    // Binds the host (kept, not owned): the address and the connection list.
    void SetHost(TOrvXmlVirtual* host);
    TOrvXmlVirtual* Host() const { return m_host; }

private:
    void Apply(const std::string& text, bool changed) override;

    TOrvXmlVirtual* m_host = nullptr;
};

// Installs the editor behind TOrvXmlVirtual::ShowEditor: a null parent runs it modally, a
// QWidget parent embeds it (the parent owns it then).
void InstallXmlVirtualEditor();

}  // namespace orv
