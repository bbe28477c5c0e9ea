// The printer session controls in a container's process print the demo hosts' job onto a
// queue of a private scheduler; the queue is named only in the settings record a client moves
// between controls as bytes (the scheduler has no default queue).
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

#include "QtLibraryTest.h"
#include "platform/ComponentHandles.h"
#include "platform/com/DispatchClient.h"
#include "printing/PrinterSession.h"
#include "tests/support/CupsPeer.h"
#include "tests/support/FakeHost.h"
#include "tests/support/PdfText.h"
#include "tests/support/TestFolder.h"

namespace orv::activex {
namespace {

using com::DispatchClient;
using com::Variant;

struct CupsJobCase {
    const char* progId;
    const char* demo;
};
const CupsJobCase kCupsJobs[] = {{"OrvLib.Orv3287X", "3287"}, {"OrvLib.Orv3812X", "3812"}};

class PrinterCupsTest : public QtLibraryTest {};

TEST_F(PrinterCupsTest, TheDemoJobArrivesWithItsTextOnTheQueueTheRecordNames) {
    for (const CupsJobCase& kind : kCupsJobs) {
        SCOPED_TRACE(kind.progId);
        test::CupsPeer cups(test::CupsPeer::Queues::NoDefault);
        ASSERT_TRUE(cups.Started()) << cups.Problem();

        DispatchClient source(Create(kind.progId));
        auto* session = ComponentHandles::ResolveAs<PrinterSession>(source.Call("GetControlHandle").ToI4());
        ASSERT_NE(session, nullptr);
        session->Printer().SetPrinterName("Capture");
        DispatchClient control(Create(kind.progId));
        control.Put("PrinterCfg", source.Get("PrinterCfg"));
        control.Put("SendToPrinter", Variant(true));

        FakeHost host(FakeHostScript::Demo(kind.demo));
        ASSERT_TRUE(host.Started()) << host.Report();
        control.Put("Host", Variant("127.0.0.1"));
        control.Put("Port", Variant(std::int32_t{host.Port()}));
        control.Call("Connect");
        // The demo host closes after its one job.
        ASSERT_TRUE(PumpUntil([&] { return control.Get("Text").ToAnsi() != "" && !control.Get("IsConnected").Bool(); },
                              std::chrono::seconds(30)))
            << host.Report();
        const std::optional<std::string> pdf = cups.Received("Capture");
        ASSERT_TRUE(pdf.has_value()) << "no job reached the queue";
        TestFolder folder("orv-printer-cups");
        const auto file = folder.Path() / "job.pdf";
        std::ofstream(file, std::ios::binary) << *pdf;
        const std::string text = test::PdfText(file.string());
        for (const char* line : {"QUARTERLY SALES REPORT", "END OF REPORT"}) {
            EXPECT_NE(text.find(line), std::string::npos) << line << " in\n" << text;
        }
    }
}

}  // namespace
}  // namespace orv::activex
