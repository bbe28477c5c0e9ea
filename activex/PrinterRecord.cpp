#include "activex/PrinterRecord.h"

#include <cstdint>
#include <exception>
#include <vector>

#include "platform/com/OleError.h"
#include "platform/com/SafeArray.h"
#include "printing/OrvPrinter.h"

namespace orv::activex {
namespace {

std::vector<std::uint8_t> RecordOf(const com::Variant& value) {
    com::Variant bytes(value);
    if (const com::HRESULT converted = bytes.ChangeType(com::VT_ARRAY | com::VT_UI1); Failed(converted)) {
        throw com::OleError(E_UNEXPECTED, com::OleError(converted).what());
    }
    if (const com::HRESULT checked = com::CheckByteArray(bytes.Raw().parray); Failed(checked)) {
        throw com::OleError(E_UNEXPECTED, com::OleError(checked).what());
    }
    return com::BytesOfArray(*bytes.Raw().parray);
}

}  // namespace

com::Variant PrinterRecordOf(TOrvPrinter& printer) {
    std::vector<std::uint8_t> record;
    printer.SaveToStream(record);
    return com::Variant(record, 1);
}

void LoadPrinterRecord(TOrvPrinter& printer, const com::Variant& value) {
    const std::vector<std::uint8_t> record = RecordOf(value);
    std::vector<std::uint8_t> before;
    printer.SaveToStream(before);
    try {
        printer.LoadFromStreamChecked(record);
    } catch (const std::exception& error) {
        printer.LoadFromStream(before);
        throw com::OleError(E_UNEXPECTED, error.what());
    }
}

}  // namespace orv::activex
