#pragma once
// The printer settings editor as the Qt-free printing code sees it: a form the program
// installs (the Qt dialog, printing/qt/OrvPrinterEd.h) and the call that runs it on a
// printer, for the sessions' and queues' ShowPrinterEditor.
//
// Threads: installing and showing happen on the main thread; the form runs modally there.
#include <functional>

#include "printing/OrvPrinter.h"

namespace orv {

inline constexpr const char* kNoPrinterEditor =
    "There is no printer editor: the program has no user interface to show it";

// Runs modally on printer; true when the user confirmed (the printer then holds the edits).
using PrinterEditorForm = std::function<bool(TOrvPrinter& printer)>;

// An empty form removes the installed one.
void SetPrinterEditorForm(PrinterEditorForm form);
bool PrinterEditorInstalled();
// EPrinter kNoPrinterEditor when no form is installed (a headless program).
bool ShowPrinterEditor(TOrvPrinter& printer);

}  // namespace orv
