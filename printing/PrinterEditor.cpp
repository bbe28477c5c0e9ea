#include "printing/PrinterEditor.h"

#include <mutex>

namespace orv {

namespace {

struct Editor {
    std::mutex lock;
    PrinterEditorForm form;
};

Editor& TheEditor() {
    static Editor editor;
    return editor;
}

}  // namespace

void SetPrinterEditorForm(PrinterEditorForm form) {
    auto& editor = TheEditor();
    std::scoped_lock lock(editor.lock);
    editor.form = std::move(form);
}

bool ShowPrinterEditor(TOrvPrinter& printer) {
    PrinterEditorForm form;
    {
        auto& editor = TheEditor();
        std::scoped_lock lock(editor.lock);
        form = editor.form;
    }
    if (!form) throw EPrinter(kNoPrinterEditor);
    return form(printer);
}

}  // namespace orv
