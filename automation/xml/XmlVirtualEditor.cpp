#include "automation/xml/XmlVirtualEditor.h"

#include "engine/base/OrvExceptions.h"

#include <mutex>
#include <utility>

namespace orv {

namespace {

struct Editor {
    std::mutex lock;
    XmlVirtualEditorForm form;
};

Editor& TheEditor() {
    static Editor editor;
    return editor;
}

}  // namespace

void SetXmlVirtualEditorForm(XmlVirtualEditorForm form) {
    auto& editor = TheEditor();
    std::scoped_lock lock(editor.lock);
    editor.form = std::move(form);
}

void ShowXmlVirtualEditor(TOrvXmlVirtual& host, void* parent) {
    XmlVirtualEditorForm form;
    {
        auto& editor = TheEditor();
        std::scoped_lock lock(editor.lock);
        form = editor.form;
    }
    if (!form) throw EOrvException(kNoXmlVirtualEditor);
    form(host, parent);
}

}  // namespace orv
