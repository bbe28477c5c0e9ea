// A queue's printer editor: the "Printer Parameters" dialog on that queue's own printer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <memory>

#include "printing/PrinterEditor.h"
#include "printing/PrinterObjects.h"
#include "printing/lpd/OrvLPD.h"
#include "printing/qt/OrvPrinterEd.h"
#include "tests/printing/qt/editor/EditorApplication.h"
#include "tests/support/RecordingPrintDevice.h"
#include "tests/support/TestFolder.h"

namespace orv {
namespace {

using test::EnsureApplication;

TEST(LpdQueueEditorTest, TheEditorWritesIntoTheQueuesOwnPrinter) {
    EnsureApplication();
    // Set before the server is made, because its queues make their printers from this factory.
    SetPrintDeviceFactory([] { return std::make_shared<test::RecordingPrintDevice>(); });
    InstallQtPrinterEditor();
    TestFolder folder("lpdeditor");
    TOrvLPD lpd;
    lpd.SetSpoolDir(folder.Path().string());
    lpd.CreateQueue("*");
    lpd.CreateQueue("laser");
    auto& laser = lpd.Queues().Items(1);
    // Read before the edit: if both queues shared a printer, the 9 would show up here as well.
    const int linesBefore = lpd.DefaultQueue().Printer().Lines();
    // ShowPrinterEditor does not return until its dialog closes, so the answer is queued
    // beforehand. The zero timer fires in the dialog's own event loop, when it is the active modal
    // widget.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit*>("eLines")->setText("9");
        // What a person sees; the README's build notes point at it.
        dialog->grab().save("/tmp/lpdprint-queue-editor.png");
        dialog->findChild<QPushButton*>("bOk")->click();
    });
    EXPECT_TRUE(laser.ShowPrinterEditor());
    EXPECT_EQ(9, laser.Printer().Lines());
    EXPECT_EQ(linesBefore, lpd.DefaultQueue().Printer().Lines()) << "only the queue's own printer changes";
    // Both hooks are process-wide and are cleared so that the next test starts without them.
    SetPrinterEditorForm({});
    SetPrintDeviceFactory({});
}

}  // namespace
}  // namespace orv
