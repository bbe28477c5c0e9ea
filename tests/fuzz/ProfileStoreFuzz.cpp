// libFuzzer target for the profile store's XML files: any bytes must parse or be refused
// cleanly; what parsed must find each profile by its own keys, write and parse again to
// the same file, and take a profile's own text back in its place unchanged.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/profiles/ProfileDocument.h"
#include "engine/base/Variant.h"

namespace {

using orv::ProfileDocument;

void CheckLookups(const ProfileDocument& document) {
    const pugi::xml_node root = document.Xml().document_element();
    for (const pugi::xml_node section : root.children()) {
        for (const pugi::xml_node child : section.children()) {
            if (child.type() != pugi::node_element) continue;
            const std::string_view id = child.attribute("Id").value();
            const std::string_view name = child.attribute("Name").value();
            const std::string_view type = child.attribute("Type").value();
            if (id.empty() && name.empty()) continue;
            const pugi::xml_node found = ProfileDocument::FindChild(section, name, type, id);
            if (!found) __builtin_trap();
            const char* key = id.empty() ? "Name" : "Id";
            if (!orv::EqualsIgnoringCase(found.attribute(key).value(), id.empty() ? name : id)) __builtin_trap();
        }
    }
}

// The first profile of the first section written back over itself changes nothing.
void CheckRewrite(ProfileDocument& document, const std::string& text) {
    const pugi::xml_node section = document.Xml().document_element().first_child();
    const pugi::xml_node first = section.first_child();
    if (section.type() != pugi::node_element || first.type() != pugi::node_element) return;
    if (*first.attribute("Id").value() == '\0' && *first.attribute("Name").value() == '\0') return;
    document.WriteProfile(section.name(), ProfileDocument::ElementText(first));
    if (document.Text() != text) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto document = ProfileDocument::FromText(input, "fuzz");
    if (document->Failed()) return 0;
    CheckLookups(*document);
    // A carriage return in element text is written as it is and read back as a line feed,
    // so the written form settles after one round; from then on it must stay.
    const auto settled = ProfileDocument::FromText(document->Text(), "fuzz");
    if (settled->Failed()) __builtin_trap();
    const std::string text = settled->Text();
    const auto again = ProfileDocument::FromText(text, "fuzz");
    if (again->Failed() || again->Text() != text) __builtin_trap();
    CheckRewrite(*again, text);
    return 0;
}
