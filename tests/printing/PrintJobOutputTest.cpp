// The job output both print streams own, on a recording printer without a session: one
// printer document per document, whatever SendToPrinter does in between.
#include "printing/PrintJobOutput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "printing/PrinterObjects.h"
#include "tests/support/RecordingPrintDevice.h"

namespace orv {
namespace {

class PrintJobOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The fixture keeps a pointer of its own to the device the output prints on, so a test can
        // read the recorded events without going through the output.
        SetPrintDeviceFactory([this] {
            device = std::make_shared<test::RecordingPrintDevice>();
            return device;
        });
        output = std::make_unique<PrintJobOutput>(nullptr, table);
    }
    void TearDown() override {
        // The output goes before the factory is cleared, because the factory holds this fixture
        // and writes to its device member.
        output.reset();
        SetPrintDeviceFactory({});
    }
    // Counts events by how they begin, so "begin Job raw=0" matches "begin Job raw=0 file="
    // without the test having to spell out the file part.
    long Count(const std::string& prefix) const {
        return std::count_if(device->Events().begin(), device->Events().end(),
                             [&](const std::string& e) { return e.rfind(prefix, 0) == 0; });
    }

    TranslationTable table{};
    std::shared_ptr<test::RecordingPrintDevice> device;
    std::unique_ptr<PrintJobOutput> output;
};

TEST_F(PrintJobOutputTest, ADocumentStartsAndEndsOnceOnItsOwnPrinter) {
    EXPECT_TRUE(output->Printer().OwnPrinter());
    output->SetSendToPrinter(true);
    EXPECT_TRUE(output->StartDocument("Job"));
    EXPECT_FALSE(output->StartDocument("Job")) << "already open";
    // Deliver and Print get the same characters, yet Text must hold "AB" once and not "ABAB":
    // delivering text and printing it are separate steps.
    output->Deliver("AB");
    output->Print("AB");
    EXPECT_EQ(output->Text(), "AB");
    EXPECT_TRUE(output->EndDocument());
    EXPECT_FALSE(output->EndDocument()) << "none open";
    EXPECT_EQ(Count("begin Job raw=0"), 1);
    EXPECT_EQ(Count("end"), 1);
    EXPECT_FALSE(output->DocumentStarted());
}

TEST_F(PrintJobOutputTest, SendToPrinterTurnedOffInADocumentStillClosesItsPrinterDocument) {
    output->SetSendToPrinter(true);
    output->StartDocument("Job");
    // EndDocument must go by whether a printer document was begun, not by the setting at that
    // moment. Otherwise this one stays open.
    output->SetSendToPrinter(false);
    output->EndDocument();
    ASSERT_FALSE(device->Events().empty());
    EXPECT_EQ(device->Events().back(), "end");
    // The next document, printed again, is not refused by one left open.
    output->SetSendToPrinter(true);
    output->StartDocument("Next");
    output->EndDocument();
    EXPECT_EQ(Count("begin Next"), 1);
    EXPECT_EQ(Count("end"), 2);
}

TEST_F(PrintJobOutputTest, WithoutSendToPrinterTheTextStillComesButThePrinterIsLeftAlone) {
    output->StartDocument("Job");
    output->Deliver("AB");
    output->Print("AB");
    // Turning the setting on halfway does not begin a printer document late; the choice was made
    // at StartDocument.
    output->SetSendToPrinter(true);
    output->EndDocument();
    EXPECT_EQ(output->Text(), "AB");
    EXPECT_TRUE(device->Events().empty()) << "a document that never began is not ended";
}

TEST_F(PrintJobOutputTest, ADroppedDocumentIsAbortedAndTheNextBeginsItsOwn) {
    output->SetSendToPrinter(true);
    output->StartDocument("Job");
    output->Print("AB\r\n");
    output->DropDocument();
    EXPECT_FALSE(output->DocumentStarted());
    EXPECT_FALSE(output->Printer().PrinterObject().Printing());
    EXPECT_FALSE(output->EndDocument()) << "a dropped document has no end";
    EXPECT_TRUE(output->StartDocument("Again")) << "a new connection starts a new document";
    output->Print("CD\r\n");
    output->EndDocument();
    // The whole list is compared, so an "end" after the "abort" would fail as much as a missing
    // one.
    EXPECT_EQ(device->Events(),
              (std::vector<std::string>{"begin Job raw=0 file=", "abort", "begin Again raw=0 file=", "end"}));
    output->DropDocument();
    EXPECT_EQ(device->Events().size(), 4u) << "nothing open: nothing to abort";
}

}  // namespace
}  // namespace orv
