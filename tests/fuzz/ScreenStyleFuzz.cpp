// libFuzzer target for the two stored forms of a screen style. The first byte chooses the
// form: 0 the tagged-value record, anything else the ScreenStyle XML text. A record either
// reads or raises EReadError, and what it read writes and reads back to the same bytes. Any
// XML text either binds or raises EXmlBindingError; a style read from it never raises, and
// what it writes reads back to the same document.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/style/ScreenProps.h"
#include "emulator/style/ScreenStyleXml.h"
#include "platform/Filer.h"

namespace {

using orv::MemoryStream;
using orv::TScreenProps;

void Standard(TScreenProps& props) {
    props.ApplyBuiltInStyle(0);
    props.SaveSnapshot();
}

std::vector<std::uint8_t> Saved(const TScreenProps& props) {
    MemoryStream stream;
    props.SaveToStream(stream);
    return stream.Bytes();
}

void FuzzRecord(const std::uint8_t* data, std::size_t size) {
    TScreenProps props;
    Standard(props);
    MemoryStream stream(std::vector<std::uint8_t>(data, data + size));
    try {
        props.LoadFromStream(stream);
    } catch (const orv::EReadError&) {
        return;
    }
    if (stream.Position() > size) __builtin_trap();
    const auto written = Saved(props);
    TScreenProps again;
    Standard(again);
    MemoryStream copy(written);
    again.LoadFromStream(copy);
    if (Saved(again) != written) __builtin_trap();
}

void FuzzXml(std::string_view text) {
    TScreenProps props;
    Standard(props);
    try {
        props.LoadFromXml(orv::style_xml::ParseScreenStyle(text));
    } catch (const orv::EXmlBindingError&) {
        return;
    }
    const std::string written = orv::style_xml::ScreenStyleDocumentText(props.SaveToXml());
    TScreenProps again;
    Standard(again);
    again.LoadFromXml(orv::style_xml::ParseScreenStyle(written));
    if (orv::style_xml::ScreenStyleDocumentText(again.SaveToXml()) != written) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    if (data[0] == 0) {
        FuzzRecord(data + 1, size - 1);
    } else {
        FuzzXml(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    }
    return 0;
}
