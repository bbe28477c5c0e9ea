#pragma once
// Small stateless routines shared by the engine's XML readers and writers: blank-separated
// parts, colour and font-style texts, attribute and child values with a fallback default.
// None of them throws on bad input; they fall back as each one says.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <pugixml.hpp>

#include "engine/profiles/FontStyles.h"
#include "engine/base/Variant.h"

namespace orv {

// Colours are 32-bit $00BBGGRR values (red in the lowest byte); a system colour is
// $FF000000 plus its system-colour index.
using ColorValue = std::uint32_t;
inline constexpr ColorValue kColorNone = 0x1FFFFFFF;
inline constexpr ColorValue kColorDefault = 0x20000000;
inline constexpr ColorValue kSystemColorBase = 0xFF000000;

struct ColorName {
    std::string_view name;  // as written in files, without the "cl" of the platform's names
    ColorValue value;
};

// Every named colour; a colour writer names a value by this table and writes any other
// value as "$" and eight hexadecimal digits.
inline constexpr std::array<ColorName, 52> kColorNames{{
    {"Black", 0x00000000},
    {"Maroon", 0x00000080},
    {"Green", 0x00008000},
    {"Olive", 0x00008080},
    {"Navy", 0x00800000},
    {"Purple", 0x00800080},
    {"Teal", 0x00808000},
    {"Gray", 0x00808080},
    {"Silver", 0x00C0C0C0},
    {"Red", 0x000000FF},
    {"Lime", 0x0000FF00},
    {"Yellow", 0x0000FFFF},
    {"Blue", 0x00FF0000},
    {"Fuchsia", 0x00FF00FF},
    {"Aqua", 0x00FFFF00},
    {"White", 0x00FFFFFF},
    {"MoneyGreen", 0x00C0DCC0},
    {"SkyBlue", 0x00F0CAA6},
    {"Cream", 0x00F0FBFF},
    {"MedGray", 0x00A4A0A0},
    {"None", kColorNone},
    {"Default", kColorDefault},
    {"ScrollBar", kSystemColorBase + 0},
    {"Background", kSystemColorBase + 1},
    {"ActiveCaption", kSystemColorBase + 2},
    {"InactiveCaption", kSystemColorBase + 3},
    {"Menu", kSystemColorBase + 4},
    {"Window", kSystemColorBase + 5},
    {"WindowFrame", kSystemColorBase + 6},
    {"MenuText", kSystemColorBase + 7},
    {"WindowText", kSystemColorBase + 8},
    {"CaptionText", kSystemColorBase + 9},
    {"ActiveBorder", kSystemColorBase + 10},
    {"InactiveBorder", kSystemColorBase + 11},
    {"AppWorkSpace", kSystemColorBase + 12},
    {"Highlight", kSystemColorBase + 13},
    {"HighlightText", kSystemColorBase + 14},
    {"BtnFace", kSystemColorBase + 15},
    {"BtnShadow", kSystemColorBase + 16},
    {"GrayText", kSystemColorBase + 17},
    {"BtnText", kSystemColorBase + 18},
    {"InactiveCaptionText", kSystemColorBase + 19},
    {"BtnHighlight", kSystemColorBase + 20},
    {"3DDkShadow", kSystemColorBase + 21},
    {"3DLight", kSystemColorBase + 22},
    {"InfoText", kSystemColorBase + 23},
    {"InfoBk", kSystemColorBase + 24},
    {"HotLight", kSystemColorBase + 26},
    {"GradientActiveCaption", kSystemColorBase + 27},
    {"GradientInactiveCaption", kSystemColorBase + 28},
    {"MenuHighlight", kSystemColorBase + 29},
    {"MenuBar", kSystemColorBase + 30},
}};

// The colour's name without "cl" ("Lime", "BtnFace", "None"), else "$" and eight upper-case
// hexadecimal digits of the value.
std::string ColorToText(ColorValue color);

// Fills every slot of parts: first all empty, then the text's pieces between single
// spaces (code 32 only) from slot 0 on. Two spaces give an empty piece, a trailing space
// adds none, and pieces beyond the last slot are dropped.
void SplitText(std::string_view text, std::span<std::string> parts);

// An empty text, and one that is neither a number nor a colour name, give kColorNone.
// A leading "#" stands for "$", so "#0000FF" is red (the digits are in BGR order).
// Numbers: optional leading blanks and sign, decimal, or hexadecimal after "$", "x", "X",
// "0x" or "0X", within 32 bits. Names are those of kColorNames, in any letter case.
ColorValue TextToColor(std::string_view text);

// "Bold", "italic" and "underline" in any letter case add their style; any other text,
// the empty one included, adds nothing. Nothing gives strike-out.
FontStyles TextToFontStyles(std::span<const std::string> names);

// Clears every slot, then writes a style that is present into its own slot: "Bold" in 0,
// "italic" in 1, "underline" in 2. A set holding strike-out leaves all three empty.
// names must have at least three slots (std::invalid_argument otherwise).
void FontStylesToText(FontStyles styles, std::span<std::string> names);

// The attribute's text converted to the default's kind; an 8-bit or unsigned 16-bit
// default widens the result to a signed 32-bit integer. A missing attribute, or a text
// that does not convert (an empty one converts to text only), gives the default.
Variant GetAttributeDef(pugi::xml_node node, const char* name, const Variant& def);

// The text of the child element converted to the default's kind; an unsigned 8-bit default
// widens the result to a signed 32-bit integer. A missing child is appended empty (the
// document changes) and gives the default, as do an empty text, a child holding elements,
// and a text that does not convert or is out of the kind's range.
Variant GetChildValueDef(pugi::xml_node node, const char* name, const Variant& def);

// "y" or "n".
char BoolToYN(bool flag);

}  // namespace orv
