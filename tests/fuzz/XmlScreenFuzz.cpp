// libFuzzer target for the XML screen document reader: any bytes must load in full or in
// modified-only form, or fail with the reader's own errors; whatever loaded in full must
// write a document that loads again to the same document.
#include <cstddef>
#include <cstdint>
#include <string>

#include "automation/xml/OrvXmlStream.h"
#include "engine/fields/HostFields.h"

namespace {

std::string WithoutTimestamp(std::string document) {
    const auto open = document.find("<timestamp>");
    const auto close = document.find("</timestamp>");
    if (open != std::string::npos && close != std::string::npos) document.erase(open, close - open);
    return document;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orv;
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The length picks the reader's direction, so both loads are reached.
    const bool full = (size & 1) != 0;
    TOrvXmlStream stream;
    stream.SetDirection(full ? kOutputDirection : "SOMETHING ELSE");
    stream.SetFields(THostFields::Create());
    try {
        stream.LoadFromXml(text);
    } catch (const EOrvException&) {
        return 0;  // parse and conversion errors
    }
    if (stream.LastDirection() != stream.Direction()) return 0;
    const std::string first = stream.GetXml();
    TOrvXmlStream again;
    again.SetDirection(stream.Direction());
    again.SetFields(THostFields::Create());
    again.LoadFromXml(first);
    if (WithoutTimestamp(first) != WithoutTimestamp(again.GetXml())) __builtin_trap();
    return 0;
}
