/*
 * Supplies the Qt form that edits the XML virtual host's connection: a registered callback creates
 * the form, binds the host and runs it, and accepted text comes back to the host through Apply.
 */
#include "automation/qt/OrvXmlVirtualEd.h"

#include "automation/xml/OrvXmlVirtual.h"
#include "automation/xml/XmlVirtualEditor.h"

namespace orv {

TOrvXmlVirtualEd::TOrvXmlVirtualEd(QWidget* parent)
    : TDefinedConnectionsEd({"XML Virtual Host", kXmlVirtualProfileType, "xml", "Orvane Screen Files (*.xml)|*.xml"},
                            parent) {}

// Must run before Execute: Apply uses the host without a null check.
void TOrvXmlVirtualEd::SetHost(TOrvXmlVirtual* host) {
    m_host = host;
    BindSession(host);
}

void TOrvXmlVirtualEd::Apply(const std::string& text, bool changed) {
    // The same start file again leaves the host as it is: it keeps playing where it stands.
    if (changed) m_host->SetConnectionString(text);
}

void InstallXmlVirtualEditor() {
    SetXmlVirtualEditorForm([](TOrvXmlVirtual& host, void* parent) {
        if (parent != nullptr) {
            // On the heap because the embedded form outlives this call; the void pointer must hold
            // a QWidget address, as the cast checks nothing.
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
