#pragma once
// A printer's settings record as automation moves it: a one-dimensional byte array with
// lower bound 1 out, any one-dimensional byte array in.
#include "platform/com/Variant.h"

namespace orv {
class TOrvPrinter;
}

namespace orv::activex {

com::Variant PrinterRecordOf(TOrvPrinter& printer);
// All or nothing: a record that cannot be read whole puts the printer back as it was and
// fails with the reader's text; anything but a byte array fails as a conversion.
void LoadPrinterRecord(TOrvPrinter& printer, const com::Variant& value);

}  // namespace orv::activex
