#include "automation/xml/XmlVirtualEditor.h"

#include "engine/base/OrvExceptions.h"
#include "platform/InstalledForm.h"
#include "platform/NeverDestroyed.h"

#include <utility>

namespace orv {

namespace {

InstalledForm<XmlVirtualEditorForm>& TheForm() {
    static NeverDestroyed<InstalledForm<XmlVirtualEditorForm>> form;
    return form.Get();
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
