// libFuzzer target for the two stored forms of a hotspot set. The first byte chooses the form:
// 0 the stream form, anything else the "HotspotGroup" XML text. A load either works or raises
// one of the loaders' own errors; a set that loaded writes a form that reads back to the same
// bytes, and then matches a small screen without raising (its patterns come from the input).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "automation/hotspots/HotspotXml.h"
#include "automation/hotspots/OrvHotspots.h"
#include "platform/Filer.h"

namespace {

using namespace orv;

std::vector<std::uint8_t> Stream(const TOrvHotspots& set) {
    FilerWriter writer;
    set.SaveToStream(writer);
    return writer.Take();
}

std::shared_ptr<THostFields> Screen() {
    auto fields = THostFields::Create();
    fields->SetCursorAndSize(1, 80, 24);
    const char* texts[] = {"F3=Exit  F12=Cancel", "1. Customer records", "A.B A|B  $1 \\x"};
    for (int row = 1; row <= 3; ++row) {
        auto field = CreateField<TOrvField>(80, 24);
        field->SetRow(static_cast<std::int16_t>(row * 2));
        field->SetCol(static_cast<std::int16_t>(row * 3));
        const std::string text = texts[row - 1];
        field->SetLen(static_cast<std::int16_t>(text.size()));
        field->PutData(text);
        field->StoreAttr({TORVAttrTypes::attProtected, TORVAttrTypes::attDisplay});
        fields->Add(field);
    }
    return fields;
}

void Check(bool condition) {
    if (!condition) std::abort();
}

bool LoadStream(TOrvHotspots& set, const std::vector<std::uint8_t>& bytes) {
    FilerReader reader(bytes);
    try {
        set.LoadFromStream(reader);
        return true;
    } catch (const EReadError&) {
    } catch (const EConvertError&) {
    }
    return false;
}

bool LoadXml(TOrvHotspots& set, std::string_view text) {
    try {
        set.SetXml(text);
        return true;
    } catch (const EXmlBindingError&) {
    } catch (const EXmlConversionError&) {
    } catch (const EConvertError&) {
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    TOrvHotspots set;
    const std::vector<std::uint8_t> input(data + 1, data + size);
    if (data[0] == 0) {
        if (!LoadStream(set, input)) return 0;
        const auto bytes = Stream(set);
        TOrvHotspots again;
        Check(LoadStream(again, bytes));
        Check(Stream(again) == bytes);
    } else {
        if (!LoadXml(set, std::string_view(reinterpret_cast<const char*>(input.data()), input.size()))) return 0;
        const std::string xml = set.GetXml();
        TOrvHotspots again;
        Check(LoadXml(again, xml));
        Check(again.GetXml() == xml);
    }
    set.MatchScreen(Screen());
    return 0;
}
