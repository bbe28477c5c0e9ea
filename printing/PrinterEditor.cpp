#include "printing/PrinterEditor.h"

#include "platform/InstalledForm.h"

#include <utility>

namespace orv {

namespace {

InstalledForm<PrinterEditorForm>& TheForm() {
    static InstalledForm<PrinterEditorForm> form;
    return form;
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
