// libFuzzer target for the two stored forms of a macro. The first byte chooses the form: 0 the
// stream form, anything else the "macro" XML text. A load either works or raises one of the
// readers' own errors; a macro that loaded writes a form that reads back to the same bytes
// (the XML form's "datetime" is the time of writing, so it is compared without it).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "automation/macro/TTMMacro.h"
#include "platform/Filer.h"

namespace {

using namespace orv;

std::vector<std::uint8_t> Stream(const TTMMacro& macro) {
    FilerWriter writer;
    macro.SaveToStream(writer);
    return writer.Take();
}

void Check(bool condition) {
    if (!condition) std::abort();
}

bool LoadStream(TTMMacro& macro, const std::vector<std::uint8_t>& bytes) {
    FilerReader reader(bytes);
    try {
        macro.LoadFromStream(reader);
        return true;
    } catch (const EReadError&) {
    }
    return false;
}

bool LoadXml(TTMMacro& macro, std::string_view text) {
    try {
        macro.SetXml(text);
        return true;
    } catch (const EXmlBindingError&) {
    }
    return false;
}

std::string WithoutDateTime(std::string xml) {
    const auto at = xml.find(" datetime=\"");
    if (at == std::string::npos) return xml;
    return xml.erase(at, xml.find('"', at + 11) + 1 - at);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    TTMMacro macro;
    const std::vector<std::uint8_t> input(data + 1, data + size);
    if (data[0] == 0) {
        if (!LoadStream(macro, input)) return 0;
        const auto bytes = Stream(macro);
        TTMMacro again;
        Check(LoadStream(again, bytes));
        Check(Stream(again) == bytes);
    } else {
        if (!LoadXml(macro, std::string_view(reinterpret_cast<const char*>(input.data()), input.size()))) return 0;
        const std::string xml = macro.GetXml();
        TTMMacro again;
        Check(LoadXml(again, xml));
        Check(WithoutDateTime(again.GetXml()) == WithoutDateTime(xml));
    }
    return 0;
}
