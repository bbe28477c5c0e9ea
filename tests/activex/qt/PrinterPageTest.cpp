// The "Printer Setup" pages of the printer session controls and of the LPD control (its
// default queue's printer), in the installed property frame, over controls made through the
// library; the printer is read back as its settings record.
#include <gtest/gtest.h>

#include <QImage>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>

#include <cstdint>
#include <string>
#include <vector>

#include "FrameDriver.h"
#include "activex/qt/PropertyFrame.h"
#include "platform/ComponentHandles.h"
#include "platform/com/DispatchClient.h"
#include "printing/PrinterSession.h"
#include "printing/lpd/OrvLPD.h"
#include "platform/com/PropertyPages.h"
#include "QtLibraryTest.h"

namespace orv::activex {
namespace {

using com::HRESULT;

// The reference is to the printer inside the live session object, not a copy, so a change made
// through it reaches the control under test.
TOrvPrinter& SessionPrinter(std::int32_t handle) {
    auto* session = ComponentHandles::ResolveAs<PrinterSession>(handle);
    EXPECT_NE(session, nullptr);
    return session->Printer();
}
// Has the same signature as SessionPrinter, so the table can hold either one and the tests need no
// branch for the LPD control.
TOrvPrinter& LpdPrinter(std::int32_t handle) {
    auto* server = ComponentHandles::ResolveAs<TOrvLPD>(handle);
    EXPECT_NE(server, nullptr);
    return server->QueuePrinter();
}

// One row per control, holding all that differs between them; the tests loop over the rows and use
// the row's fields in place of special cases.
struct PrinterControl {
    const char* progId;
    // The least size the page may have in the frame, not an exact one.
    QSize nominal;
    const char* picture;
    const char* record;  // the property that holds the printer's settings record
    // Takes the number that the control's GetControlHandle returns.
    TOrvPrinter& (*printer)(std::int32_t handle);
};
const PrinterControl kPrinterControls[] = {
    {"OrvLib.Orv3287X", {283, 294}, "printer-page-3287.png", "PrinterCfg", &SessionPrinter},
    {"OrvLib.Orv3812X", {225, 212}, "printer-page-3812.png", "PrinterCfg", &SessionPrinter},
    {"OrvLib.OrvXLPD", {283, 294}, "printer-page-lpd.png", "QueuePrinter", &LpdPrinter}};

class PrinterPageTest : public QtLibraryTest {
protected:
    // The control's own pages in the installed frame, the script run on it.
    static HRESULT OpenPages(const com::ComPtr<com::IDispatch>& control, const std::function<void(PropertyFrame&)>& script) {
        return OpenControlPages(control, "Printer", script);
    }
    // The bytes are returned by value, so a record taken before the frame opens stays as it was
    // and can be compared with a later one.
    static std::vector<std::uint8_t> Record(const PrinterControl& kind, const com::ComPtr<com::IDispatch>& control) {
        return com::DispatchClient(control).Get(kind.record).Bytes();
    }
    // Changes the printer under the open page, as the editor's own choices do.
    static void ChangePrinter(const PrinterControl& kind, const com::ComPtr<com::IDispatch>& control) {
        TOrvPrinter& printer = kind.printer(com::DispatchClient(control).Call("GetControlHandle").ToI4());
        // Works on a copy of the font, which reaches the printer only through SetFont. The OK case
        // relies on this name differing from the font a new control starts with; with the same
        // name the records could not differ.
        PrintFont font = printer.Font();
        font.Name = "Page Test Mono";
        printer.SetFont(font);
    }
};

TEST_F(PrinterPageTest, ThePageShowsTheEditorWithoutItsButtonsAndOffersApplyAtOnce) {
    for (const PrinterControl& kind : kPrinterControls) {
        SCOPED_TRACE(kind.progId);
        const auto control = Create(kind.progId);
        const HRESULT result = OpenPages(control, [&](PropertyFrame& frame) {
            auto* tabs = frame.findChild<QTabWidget*>(QStringLiteral("tabs"));
            ASSERT_NE(tabs, nullptr);
            ASSERT_EQ(tabs->count(), 1);
            EXPECT_EQ(tabs->tabText(0), QStringLiteral("Printer Setup"));
            auto* page = tabs->widget(0)->findChild<QWidget*>(QStringLiteral("PropertyPage"));
            ASSERT_NE(page, nullptr);
            EXPECT_GE(page->width(), kind.nominal.width());
            EXPECT_GE(page->height(), kind.nominal.height());
            // Both buttons must be found before they are checked as hidden, so a renamed button
            // fails the test instead of passing unnoticed.
            for (const char* hidden : {"bOk", "bCancel"}) {
                auto* button = frame.findChild<QPushButton*>(QString::fromLatin1(hidden));
                ASSERT_NE(button, nullptr) << hidden;
                EXPECT_FALSE(button->isVisible()) << hidden;
            }
            EXPECT_TRUE(Button(frame, "frameApply")->isEnabled()) << "changed from the start";
            const QImage picture = frame.grab().toImage();
            // The file name comes from the row, so the three controls do not overwrite each
            // other's picture.
            EXPECT_TRUE(picture.save(QStringLiteral(QT_TESTCASE_BUILDDIR "/") + QString::fromLatin1(kind.picture), "PNG"));
            Button(frame, "frameCancel")->click();
        });
        // Cancelling the frame is not an error: the call still returns S_OK.
        EXPECT_EQ(result, S_OK);
    }
}

// Three controls with two buttons each make six rounds. Every round creates its own control, so
// nothing kept or restored in one can affect the next.
TEST_F(PrinterPageTest, OkKeepsTheEditsAndCancelPutsThePrinterBack) {
    for (const PrinterControl& kind : kPrinterControls) {
        SCOPED_TRACE(kind.progId);
        for (const char* button : {"frameCancel", "frameOk"}) {
            const auto control = Create(kind.progId);
            const std::vector<std::uint8_t> before = Record(kind, control);
            OpenPages(control, [&](PropertyFrame& frame) {
                // The change goes straight to the printer while the page is open, not through the
                // frame. Cancel therefore has to restore the earlier state; merely not applying
                // the page would leave the new font in place.
                ChangePrinter(kind, control);
                Button(frame, button)->click();
                // Checked within the script, because WithFrame rejects a frame that is still open
                // afterwards and would hide a button that failed to close it.
                EXPECT_FALSE(frame.isVisible()) << button;
            });
            // Wrapped in a string to compare the text; two plain char pointers would be compared
            // by address.
            if (std::string(button) == "frameOk") {
                EXPECT_NE(Record(kind, control), before) << "the change stays";
            } else {
                EXPECT_EQ(Record(kind, control), before);
            }
        }
    }
}

}  // namespace
}  // namespace orv::activex
