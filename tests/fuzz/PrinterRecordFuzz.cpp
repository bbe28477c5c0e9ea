// libFuzzer target for the printer settings record. Reading never raises and never reads
// past the data; what it read is written as a version 4 record, and that record read into
// a fresh printer writes the same bytes again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "printing/OrvPrinter.h"
#include "printing/PrinterObjects.h"
#include "tests/support/RecordingPrintDevice.h"

namespace {

std::vector<std::uint8_t> Saved(orv::TOrvPrinter& printer) {
    std::vector<std::uint8_t> record;
    printer.SaveToStream(record);
    return record;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    orv::SetPrintDeviceFactory([] { return std::make_shared<orv::test::RecordingPrintDevice>(); });
    orv::TOrvPrinter printer;
    const std::size_t read = printer.LoadFromStream(std::span(data, size));
    if (read > size) std::abort();
    const auto once = Saved(printer);
    orv::SetPrintDeviceFactory([] { return std::make_shared<orv::test::RecordingPrintDevice>(); });
    orv::TOrvPrinter again;
    if (again.LoadFromStream(once) != once.size()) std::abort();
    if (Saved(again) != once) std::abort();
    return 0;
}
