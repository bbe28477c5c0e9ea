#include "printing/PrinterEditor.h"

#include "platform/InstalledForm.h"
#include "platform/NeverDestroyed.h"

#include <utility>

namespace orv {

namespace {

InstalledForm<PrinterEditorForm>& TheForm() {
    static NeverDestroyed<InstalledForm<PrinterEditorForm>> form;
    return form.Get();
}

}  // namespace

void SetPrinterEditorForm(PrinterEditorForm form) { TheForm().Set(std::move(form)); }

bool PrinterEditorInstalled() { return static_cast<bool>(TheForm().Get()); }

bool ShowPrinterEditor(TOrvPrinter& printer) {
    const PrinterEditorForm form = TheForm().Get();
    if (!form) throw EPrinter(kNoPrinterEditor);
    return form(printer);
}

}  // namespace orv
