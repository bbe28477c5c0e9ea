// The ScreenStyle XML form of a style (XML profile stores, styles passed as text).
#include <array>
#include <string>
#include <vector>

#include "emulator/style/ScreenProps.h"
#include "emulator/ScreenText.h"
#include "engine/base/Variant.h"

namespace orv {

using style_xml::NewScreenStyle;
using style_xml::TXMLAttr5250ColorsType;
using style_xml::TXMLFieldMapType;
using style_xml::TXMLFieldMappingType;
using style_xml::TXMLFontType;
using style_xml::TXMLInputType;
using style_xml::TXMLOutputType;
using style_xml::TXMLScreenLayoutType;
using style_xml::TXMLScreenType;

namespace {

constexpr std::size_t kStyleWords = 3;  // a font-style text counts its first three pieces

struct NamedValue {
    std::string_view text;
    int value;
};
// The numbers must match the enumerations and cursor kinds, since they are cast directly. Zero has
// no name in these three tables: ebsNone, rtNone and the block cursor are stored by leaving the
// attribute out.
constexpr std::array<NamedValue, 2> kFrameNames{{{"Plain", 1}, {"3D", 2}}};
constexpr std::array<NamedValue, 3> kRulerNames{{{"Cross", 1}, {"Vertical", 2}, {"Horizontal", 3}}};
constexpr std::array<NamedValue, 2> kCursorNames{{{"I-Beam", 1}, {"Underline", 2}}};

// The value named by text in any letter case; 0 for any other text.
template <std::size_t N>
int ValueOfName(const std::array<NamedValue, N>& names, std::string_view text) {
    for (const NamedValue& n : names) {
        if (EqualsIgnoringCase(n.text, text)) return n.value;
    }
    return 0;
}

// An empty result means that the value has no name, which SaveToXml takes as a sign to write no
// attribute.
template <std::size_t N>
std::string_view NameOfValue(const std::array<NamedValue, N>& names, int value) {
    for (const NamedValue& n : names) {
        if (n.value == value) return n.text;
    }
    return {};
}

// Empty slots are skipped, so the words are joined by single blanks with none in front. SaveToXml
// relies on the empty text for a style without any words to decide whether an item is needed.
std::string FontStyleText(FontStyles styles) {
    std::array<std::string, kStyleWords> words;
    FontStylesToText(styles, words);
    std::string text;
    for (const std::string& word : words) {
        if (word.empty()) continue;
        if (!text.empty()) text += ' ';
        text += word;
    }
    return text;
}

FontStyles FontStylesOfText(std::string_view text) {
    std::array<std::string, kStyleWords> words;
    SplitText(text, words);
    return TextToFontStyles(words);
}

// The comparison is made on the colour's text, not on its number, so a colour counts as the same
// only when ColorToText gives this very name, in any letter case.
bool SameColorName(ColorValue color, std::string_view name) {
    return EqualsIgnoringCase(ColorToText(color), name);
}

std::string TextOr(pugi::xml_node node, const char* name, const char* def) {
    return GetAttributeDef(node, name, Variant(def)).Text();
}

bool FlagOr(pugi::xml_node node, const char* name, bool def) {
    return GetAttributeDef(node, name, Variant(def)).Bool();
}

std::int32_t IntegerOr(pugi::xml_node node, const char* name, std::int32_t def) {
    return static_cast<std::int32_t>(GetAttributeDef(node, name, Variant(def)).Int());
}

// The default is itself a colour text and takes the same conversion as a stored one. It is copied
// into a string because a string_view need not end with a zero; the copy lives until the whole
// expression is done.
ColorValue ColorOr(pugi::xml_node node, const char* name, std::string_view def) {
    return TextToColor(TextOr(node, name, std::string(def).c_str()));
}

// Mono and Auto are written in this form, while the flags under Appearance use True and False.
// LoadFromXml reads both forms through FlagOr.
const char* MinusOneOrZero(bool flag) {
    return flag ? "-1" : "0";
}

// One FieldMap as the writer appends it: Input's attributes, then Output's.
using Attributes = std::vector<std::pair<const char*, std::string>>;
void AppendFieldMap(TXMLFieldMappingType& mapping, const Attributes& input, const Attributes& output) {
    TXMLFieldMapType item = mapping.Add();
    TXMLInputType in = item.Input();
    for (const auto& [name, value] : input) in.SetText(name, value);
    TXMLOutputType out = item.Output();
    for (const auto& [name, value] : output) out.SetText(name, value);
}

// Each row ties a kind to the pair of flags from which LoadFromXml finds it again: High "True"
// with Unprotected "False" is ProtectedHigh. A change here needs the same change in that choice.
struct BasicTarget {
    BasicKind kind;
    const char* high;
    const char* unprotected;
    const char* standard;  // the standard style's colour, which is not written
};
// In write order; the input attributes in the order each item writes them.
constexpr std::array<BasicTarget, 4> kBasicTargets{{
    {BasicKind::UnprotectedHigh, "True", "True", "Red"},
    {BasicKind::UnprotectedNormal, "False", "True", "Lime"},
    {BasicKind::ProtectedHigh, "True", "False", "White"},
    {BasicKind::ProtectedNormal, "False", "False", "Aqua"},
}};

}  // namespace

// Not const, because an empty Id is replaced in the object too; a second save then writes the same
// Id again.
TXMLScreenLayoutType TScreenProps::SaveToXml() {
    TXMLScreenLayoutType style = NewScreenStyle();
    if (m_id.empty()) m_id = NewId();
    style.SetId(m_id);
    style.SetName(m_styleName);

    TXMLAttr5250ColorsType attrs = style.Attr5250Colors();
    attrs.SetEnabled(m_use5250Attributes);
    for (unsigned attr = kFirstAttr; attr <= kLastAttr; ++attr) {
        const auto byte = static_cast<std::uint8_t>(attr);
        // The range has 31 bytes, of which 0x27, 0x2F and 0x37 have no attribute in the XML, so 28
        // colours are written. They are written even when they equal the standard ones.
        if (TXMLAttr5250ColorsType::HasAttrSlot(byte)) attrs.SetAttr(byte, ColorToText(GetAttrColor(byte)));
    }

    TXMLFontType font = style.General().Font();
    font.SetMono(MinusOneOrZero(m_mono));
    font.SetAuto(MinusOneOrZero(m_fontAutoSize));
    // With automatic sizing the size is left out, and LoadFromXml then sets 10: a size of 14 saved
    // with FontAutoSize on comes back as 10.
    if (!m_fontAutoSize) font.SetSize(m_font.Size);
    font.SetChSpacing(m_charSpacing);
    font.SetName(m_font.Name);
    font.SetEncoding(std::to_string(m_font.Charset));

    // The attributes are gathered first, so a style with only default values here never asks for
    // the Appearance element.
    Attributes appearance;
    const auto frame = [](TEBStyle s) { return NameOfValue(kFrameNames, static_cast<int>(s)); };
    if (!frame(m_editBorderStyle).empty()) appearance.emplace_back("UnprotectedField", frame(m_editBorderStyle));
    if (!frame(m_reverseStyle).empty()) appearance.emplace_back("ReverseVideo", frame(m_reverseStyle));
    // Kind 0 and any number above 2 have no name, so no Cursor is written and the kind reads back
    // as 0.
    if (const auto cursor = NameOfValue(kCursorNames, m_cursorKind); !cursor.empty()) {
        appearance.emplace_back("Cursor", cursor);
    }
    if (const auto ruler = NameOfValue(kRulerNames, static_cast<int>(m_rulerType)); !ruler.empty()) {
        appearance.emplace_back("RulerType", ruler);
    }
    // These three are written only when they differ from the defaults that LoadFromXml passes to
    // FlagOr (true, false, true). The two sides must change together, or stored styles without the
    // attribute would change their meaning.
    if (!m_enableBlinking) appearance.emplace_back("EnableBlinking", "False");
    if (m_cursorBlinking) appearance.emplace_back("CursorBlinking", "True");
    if (!m_moveCursorWithClick) appearance.emplace_back("MoveCursorWithClick", "False");
    if (!appearance.empty()) {
        TXMLScreenType element = style.General().Appearance();
        for (const auto& [name, value] : appearance) element.SetText(name, value);
    }

    TXMLFieldMappingType mapping = style.FieldMapping();
    if (!SameColorName(m_backColor, "Black")) {
        // The screen's background item carries no Unprotected attribute; the reader takes its
        // absence as "False" and so tells it from the input field background below.
        AppendFieldMap(mapping, {{"Background", "True"}}, {{"Color", ColorToText(m_backColor)}});
    }
    if (!SameColorName(m_editBackColor, "Black")) {
        AppendFieldMap(mapping, {{"Unprotected", "True"}, {"Background", "True"}},
                       {{"Color", ColorToText(m_editBackColor)}});
    }
    for (const BasicTarget& target : kBasicTargets) {
        const ColorValue color = m_basicColors.Color(target.kind);
        const std::string styleText = FontStyleText(m_basicColors.Style(target.kind));
        // Both conditions must hold for an item to be left out: a plain Red UnprotectedHigh gives
        // none, a bold Red one gives an item with colour and font style.
        if (SameColorName(color, target.standard) && styleText.empty()) continue;
        // UnprotectedNormal alone puts Unprotected before High. The reader finds attributes by
        // name, so this affects only the text of the document.
        const bool highFirst = target.kind != BasicKind::UnprotectedNormal;
        Attributes input = highFirst ? Attributes{{"High", target.high}, {"Unprotected", target.unprotected}}
                                     : Attributes{{"Unprotected", target.unprotected}, {"High", target.high}};
        // The colour is written even when it is the standard one and only the font style differs,
        // because the reader's default for a missing Color can be another: ProtectedNormal is Aqua
        // here, and Aqua is not among the read defaults.
        Attributes output{{"Color", ColorToText(color)}};
        if (!styleText.empty()) output.emplace_back("FontStyle", styleText);
        AppendFieldMap(mapping, input, output);
    }
    for (const HostColor c : kHostColors) {
        const std::string_view name = HostColorName(c);
        const ColorValue color = m_extendedColors.MapTo(c);
        const ColorValue back = m_extendedColors.MapToBack(c);
        const std::string styleText = FontStyleText(m_extendedColors.MapToStyle(c));
        const bool ownColor = SameColorName(color, name);
        const bool noBack = SameColorName(back, "None");
        // An item is needed as soon as one of the three parts differs from its default, and it
        // then holds just the differing parts. Lime mapped to itself on a Blue background gives
        // ExtColor "Lime" with BackColor "Blue" and no Color.
        if (ownColor && styleText.empty() && noBack) continue;
        Attributes output;
        if (!ownColor) output.emplace_back("Color", ColorToText(color));
        if (!styleText.empty()) output.emplace_back("FontStyle", styleText);
        if (!noBack) output.emplace_back("BackColor", ColorToText(back));
        AppendFieldMap(mapping, {{"ExtColor", std::string(name)}}, output);
    }
    return style;
}

// Missing values are handled in two ways. Font and appearance attributes fall back to the fixed
// defaults given here, whatever the snapshot holds; colours without an item or attribute keep what
// SelectStyle left.
void TScreenProps::LoadFromXml(const TXMLScreenLayoutType& style) {
    // This has to come first: it restores a whole record and sets the style name to "[Standard]",
    // so it would overwrite anything read before it.
    SelectStyle(static_cast<int>(TScreenStyle::spStandard));
    const pugi::xml_node root = style.Node();
    m_id = TextOr(root, "Id", "");
    m_styleName = TextOr(root, "Name", "");

    // pugixml gives an empty node for a missing child, and a child of an empty node is empty
    // again, so a missing General leads to the defaults without separate checks.
    const pugi::xml_node general = root.child("General");
    const pugi::xml_node font = general.child("Font");
    m_mono = FlagOr(font, "Mono", false);
    m_charSpacing = IntegerOr(font, "ChSpacing", 0);
    m_font.Size = IntegerOr(font, "Size", 10);
    m_fontAutoSize = FlagOr(font, "Auto", false);
    const std::int32_t charset = IntegerOr(font, "Encoding", 0);
    // The range is checked before the cast, which would otherwise turn 300 into 44 instead of 0.
    m_font.Charset = charset >= 0 && charset <= 255 ? static_cast<std::uint8_t>(charset) : 0;

    if (const pugi::xml_node attrs = root.child("Attr5250Colors")) {
        m_use5250Attributes = FlagOr(attrs, "Enabled", m_use5250Attributes);
        for (unsigned attr = kFirstAttr; attr <= kLastAttr; ++attr) {
            const auto byte = static_cast<std::uint8_t>(attr);
            if (!TXMLAttr5250ColorsType::HasAttrSlot(byte)) continue;
            const std::string name = TXMLAttr5250ColorsType::AttrName(byte);
            // Presence is tested, not content: a missing attribute keeps the present colour, while
            // an empty one still goes through TextToColor.
            if (attrs.attribute(name.c_str())) SetAttrColor(byte, TextToColor(attrs.attribute(name.c_str()).value()));
        }
    }

    const pugi::xml_node appearance = general.child("Appearance");
    m_enableBlinking = FlagOr(appearance, "EnableBlinking", true);
    m_cursorBlinking = FlagOr(appearance, "CursorBlinking", false);
    m_moveCursorWithClick = FlagOr(appearance, "MoveCursorWithClick", true);
    // An unknown or missing name gives 0, so the casts here stay inside their enumerations:
    // "vertical" gives rtVertical, "Diagonal" gives rtNone.
    m_rulerType = static_cast<TOrvRulerType>(ValueOfName(kRulerNames, TextOr(appearance, "RulerType", "")));
    m_editBorderStyle = static_cast<TEBStyle>(ValueOfName(kFrameNames, TextOr(appearance, "UnprotectedField", "")));
    m_reverseStyle = static_cast<TEBStyle>(ValueOfName(kFrameNames, TextOr(appearance, "ReverseVideo", "")));
    const std::string cursor = TextOr(appearance, "Cursor", "Block");
    // Unlike the ruler and the frames, an unknown text here does not give 0: a missing Cursor is a
    // block, but any text other than "Block" and "I-Beam" gives underline.
    m_cursorKind = EqualsIgnoringCase(cursor, "Block") ? 0 : EqualsIgnoringCase(cursor, "I-Beam") ? 1 : 2;

    // Items are applied in document order, so a later item for the same target wins. The first
    // attribute found among Background, ExtColor and High decides what an item means; an item with
    // none of them has no effect.
    for (const pugi::xml_node item : root.child("FieldMapping").children(TXMLFieldMappingType::kItemTag)) {
        const pugi::xml_node input = item.child("Input");
        const pugi::xml_node output = item.child("Output");
        const FontStyles styles = FontStylesOfText(TextOr(output, "FontStyle", ""));
        if (input.attribute("Background")) {
            // Any text other than "False" selects the input fields, so "0" does so as well.
            const bool inputFields = !EqualsIgnoringCase(TextOr(input, "Unprotected", "False"), "False");
            (inputFields ? m_editBackColor : m_backColor) = ColorOr(output, "Color", "Black");
        } else if (input.attribute("ExtColor")) {
            const auto color = HostColorOfName(input.attribute("ExtColor").value());
            // A colour name that is not known skips this item only; the remaining ones are still
            // read.
            if (!color) continue;
            // An item replaces the whole mapping of its colour. Parts it leaves out become the
            // colour itself, no background and no font style, not the snapshot's values, which
            // matches what SaveToXml omits.
            m_extendedColors.SetMapTo(*color, ColorOr(output, "Color", HostColorName(*color)));
            m_extendedColors.SetMapToBack(*color, ColorOr(output, "BackColor", "None"));
            m_extendedColors.SetMapToStyle(*color, styles);
        } else if (input.attribute("High")) {
            const bool unprotected = FlagOr(input, "Unprotected", false);
            const bool high = FlagOr(input, "High", false);
            const BasicKind kind = unprotected ? (high ? BasicKind::UnprotectedHigh : BasicKind::UnprotectedNormal)
                                               : (high ? BasicKind::ProtectedHigh : BasicKind::ProtectedNormal);
            // The table is indexed by the number of the kind, so its order must follow BasicKind.
            // An entry is used only when an item exists but gives no Color; a kind without an item
            // keeps its restored colour.
            static constexpr std::array<const char*, kBasicKindCount> kReadDefaults{"Blue", "White", "Lime", "Red"};
            m_basicColors.SetColor(kind, ColorOr(output, "Color", kReadDefaults[static_cast<std::size_t>(kind)]));
            m_basicColors.SetStyle(kind, styles);
        }
    }

    // A missing Name gives "Orvane" even when the snapshot has another face. Row spacing and font
    // pitch are not read at all and stay as SelectStyle restored them.
    m_font.Name = TextOr(font, "Name", "Orvane");
}

}  // namespace orv
