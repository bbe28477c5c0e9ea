#include "automation/xml/XmlVirtualEditor.h"

#include "engine/base/OrvExceptions.h"
#include "platform/InstalledForm.h"

#include <utility>

namespace orv {

namespace {

InstalledForm<XmlVirtualEditorForm>& TheForm() {
    static InstalledForm<XmlVirtualEditorForm> form;
    return form;
}

}  // namespace

void SetXmlVirtualEditorForm(XmlVirtualEditorForm form) { TheForm().Set(std::move(form)); }

bool XmlVirtualEditorInstalled() { return static_cast<bool>(TheForm().Get()); }

void ShowXmlVirtualEditor(TOrvXmlVirtual& host, void* parent) {
    const XmlVirtualEditorForm form = TheForm().Get();
    if (!form) throw EOrvException(kNoXmlVirtualEditor);
    form(host, parent);
}

}  // namespace orv
