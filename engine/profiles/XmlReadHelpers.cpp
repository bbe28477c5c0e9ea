/*
 * Converts between the texts of engine XML and typed values: colours, font styles, blank-separated
 * parts and variants with a fallback. Colours and styles each use one table for both directions,
 * so a name the writer puts out is one the reader finds. The variant readers take the conversion
 * kind from the default and return the default itself when lookup or conversion fails.
 */
#include "engine/profiles/XmlReadHelpers.h"

#include <algorithm>
#include <stdexcept>

#include "platform/Format.h"

namespace orv {
namespace {

struct StyleName {
    FontStyle style;
    std::string_view name;  // also its slot in FontStylesToText
};

constexpr std::array<StyleName, 3> kStyleNames{{
    {FontStyle::Bold, "Bold"},
    {FontStyle::Italic, "italic"},
    {FontStyle::Underline, "underline"},
}};

constexpr std::size_t kFontStyleSlots = kStyleNames.size();

// The text content of an element that holds only text; nothing for one holding elements.
std::optional<std::string> ElementText(pugi::xml_node element) {
    std::string text;
    for (const pugi::xml_node child : element.children()) {
        switch (child.type()) {
        case pugi::node_element:
            // One element child decides, even after text was gathered; comments between texts are
            // skipped and the pieces joined.
            return std::nullopt;
        case pugi::node_pcdata:
        case pugi::node_cdata:
            text += child.value();
            break;
        default:
            break;
        }
    }
    return text;
}

}  // namespace

std::string ColorToText(ColorValue color) {
    const auto named = std::ranges::find(kColorNames, color, &ColorName::value);
    if (named != kColorNames.end()) return std::string(named->name);
    // All 32 bits must match a name: 0x000000FF is "Red", 0x010000FF becomes "$010000FF".
    return Format("$%08X", static_cast<unsigned>(color));
}

void SplitText(std::string_view text, std::span<std::string> parts) {
    std::ranges::fill(parts, std::string());
    std::size_t slot = 0;
    // With four slots, "a  b " gives "a", "", "b", and slot 3 keeps the empty text from the fill.
    while (!text.empty() && slot < parts.size()) {
        const auto space = text.find(' ');
        parts[slot++] = std::string(text.substr(0, space));
        text.remove_prefix(space == std::string_view::npos ? text.size() : space + 1);
    }
}

ColorValue TextToColor(std::string_view text) {
    if (text.empty()) return kColorNone;
    std::string number(text);
    if (number.front() == '#') number.front() = '$';
    const IntegerSyntax colorSyntax{.leadingBlanks = true, .signOnHex = true, .cStylePrefixes = true};
    // The number is tried before the names; the cast keeps the bits, so "-1" becomes 0xFFFFFFFF.
    if (const auto value = ParseInt32(number, colorSyntax)) return static_cast<ColorValue>(*value);
    const auto named = std::ranges::find_if(kColorNames, [&](const ColorName& c) { return EqualsIgnoringCase(c.name, text); });
    return named == kColorNames.end() ? kColorNone : named->value;
}

FontStyles TextToFontStyles(std::span<const std::string> names) {
    FontStyles styles;
    for (const std::string& name : names) {
        for (const StyleName& s : kStyleNames) {
            if (EqualsIgnoringCase(name, s.name)) styles.Include(s.style);
        }
    }
    return styles;
}

void FontStylesToText(FontStyles styles, std::span<std::string> names) {
    // Checked before the fill, so a throw leaves names as they were.
    if (names.size() < kFontStyleSlots) {
        throw std::invalid_argument("FontStylesToText needs three name slots");
    }
    std::ranges::fill(names, std::string());
    if (styles.Has(FontStyle::StrikeOut)) return;
    for (std::size_t slot = 0; slot < kFontStyleSlots; ++slot) {
        if (styles.Has(kStyleNames[slot].style)) names[slot] = std::string(kStyleNames[slot].name);
    }
}

Variant GetAttributeDef(pugi::xml_node node, const char* name, const Variant& def) {
    const pugi::xml_attribute attr = node.attribute(name);
    if (!attr) return def;
    // Narrow defaults convert as Int32: a UInt8 default with "300" gives Int32 300, while the
    // fallback keeps the default's own kind.
    VariantKind target = def.Kind();
    if (target == VariantKind::Int8 || target == VariantKind::UInt8 || target == VariantKind::UInt16) {
        target = VariantKind::Int32;
    }
    return Variant::FromText(attr.value(), target).value_or(def);
}

Variant GetChildValueDef(pugi::xml_node node, const char* name, const Variant& def) {
    if (!node) return def;
    pugi::xml_node child = node.child(name);
    if (!child) child = node.append_child(name);
    const auto text = ElementText(child);
    // Tested before converting, so an empty child gives even a text default, where GetAttributeDef
    // would return the empty text.
    if (!text || text->empty()) return def;
    const VariantKind target = def.Kind() == VariantKind::UInt8 ? VariantKind::Int32 : def.Kind();
    return Variant::FromText(*text, target).value_or(def);
}

char BoolToYN(bool flag) {
    return flag ? 'y' : 'n';
}

}  // namespace orv
