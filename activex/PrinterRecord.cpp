/*
 * Moves a printer's settings to and from a byte array, using the printer's own stream format in
 * both directions.
 */
#include "activex/PrinterRecord.h"

#include <cstdint>
#include <exception>
#include <vector>

#include "activex/OrvXControl.h"
#include "platform/com/OleError.h"
#include "platform/com/SafeArray.h"
#include "printing/OrvPrinter.h"

namespace orv::activex {
com::Variant PrinterRecordOf(TOrvPrinter& printer) {
    std::vector<std::uint8_t> record;
    printer.SaveToStream(record);
    return com::Variant(record, 1);
}

void LoadPrinterRecord(TOrvPrinter& printer, const com::Variant& value) {
    // Converted before the printer is touched, so a value of the wrong kind throws with nothing to
    // restore.
    const std::vector<std::uint8_t> record = ByteArrayOf(value);
    std::vector<std::uint8_t> before;
    printer.SaveToStream(before);
    try {
        printer.LoadFromStreamChecked(record);
    } catch (const std::exception& error) {
        // The failed load may have replaced some settings already; the snapshot taken above
        // overwrites them before the error leaves.
        printer.LoadFromStream(before);
        throw com::OleError(E_UNEXPECTED, error.what());
    }
}

}  // namespace orv::activex
