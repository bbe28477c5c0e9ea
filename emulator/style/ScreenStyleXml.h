#pragma once
// Binding of the screen-style document: the element ScreenStyle and its children, one class
// per element type (value forms and handle rules: engine/profiles/XmlBinding.h). Element
// properties append their child when it is missing; typed getters convert strictly
// (EXmlConversionError), a missing text reads as empty.
//
// The schema holds more than styles use: VTColors, HostType, the Font attributes RowSpacing
// and SizeFactor, and the Appearance attributes Border, MouseAsLightPenWithClick and
// CursorChangesInInsert are bound here but neither read nor written by TScreenProps.
//
// The classes live in their own namespace: the XML screen document has a Screen element and
// the hotspot document a HostType element of their own under the same class names.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/profiles/XmlBinding.h"

namespace orv::style_xml {

inline constexpr const char* kScreenStyleElement = "ScreenStyle";

// A text attribute as a getter Name() and a setter SetName(text).
#define ORV_STYLE_TEXT(name)                                        \
    std::string name() const { return GetText(#name); }             \
    void Set##name(std::string_view value) { SetText(#name, value); }
#define ORV_STYLE_BOOLEAN(name)                                     \
    bool name() const { return GetBoolean(#name); }                 \
    void Set##name(bool value) { SetBoolean(#name, value); }
#define ORV_STYLE_INTEGER(name)                                     \
    std::int32_t name() const { return GetInteger(#name); }         \
    void Set##name(std::int32_t value) { SetInteger(#name, value); }

// <Input>: which field kind a FieldMap maps.
class TXMLInputType final : public XmlNode {
public:
    using XmlNode::XmlNode;
    ORV_STYLE_TEXT(ExtColor)
    ORV_STYLE_TEXT(High)
    ORV_STYLE_TEXT(Unprotected)
    ORV_STYLE_TEXT(Background)
};

// <Output>: what a FieldMap shows.
class TXMLOutputType final : public XmlNode {
public:
    using XmlNode::XmlNode;
    ORV_STYLE_TEXT(Color)
    ORV_STYLE_TEXT(BackColor)
    ORV_STYLE_TEXT(FontStyle)
};

// <FieldMap>: one mapping of a field kind to display values.
class TXMLFieldMapType final : public XmlNode {
public:
    using XmlNode::XmlNode;
    TXMLInputType Input() const { return ChildElement<TXMLInputType>("Input"); }
    TXMLOutputType Output() const { return ChildElement<TXMLOutputType>("Output"); }
};

// <FieldMapping>: the FieldMap items in order.
class TXMLFieldMappingType final : public XmlNodeCollection<TXMLFieldMapType> {
public:
    static constexpr const char* kItemTag = "FieldMap";

    TXMLFieldMappingType(XmlDocumentPtr document, pugi::xml_node node)
        : XmlNodeCollection(std::move(document), node, kItemTag) {}

    TXMLFieldMapType FieldMap(std::size_t index) const { return Items(index); }
};

// <Font>: Mono and Auto are written -1 and 0, so they are bound as text.
class TXMLFontType final : public XmlNode {
public:
    using XmlNode::XmlNode;
    ORV_STYLE_TEXT(Mono)
    ORV_STYLE_INTEGER(Size)
    ORV_STYLE_TEXT(Auto)
    ORV_STYLE_TEXT(Name)
    ORV_STYLE_INTEGER(ChSpacing)
    ORV_STYLE_INTEGER(RowSpacing)
    ORV_STYLE_INTEGER(SizeFactor)
    ORV_STYLE_TEXT(Encoding)
};

// <Appearance>: frames, cursor, ruler, blinking and clicks.
class TXMLScreenType final : public XmlNode {
public:
    using XmlNode::XmlNode;
    ORV_STYLE_TEXT(UnprotectedField)
    ORV_STYLE_TEXT(ReverseVideo)
    ORV_STYLE_TEXT(Cursor)
    ORV_STYLE_TEXT(RulerType)
    ORV_STYLE_BOOLEAN(EnableBlinking)
    ORV_STYLE_BOOLEAN(CursorBlinking)
    ORV_STYLE_BOOLEAN(MoveCursorWithClick)
    ORV_STYLE_TEXT(Border)
    ORV_STYLE_BOOLEAN(MouseAsLightPenWithClick)
    ORV_STYLE_BOOLEAN(CursorChangesInInsert)
};

// <General>: the font and the appearance.
class TXMLGeneralType final : public XmlNode {
public:
    using XmlNode::XmlNode;
    TXMLFontType Font() const { return ChildElement<TXMLFontType>("Font"); }
    TXMLScreenType Appearance() const { return ChildElement<TXMLScreenType>("Appearance"); }
};

// <Attr5250Colors>: Enabled and one colour text per attribute byte, Attr20 to Attr3E
// without Attr27, Attr2F and Attr37.
class TXMLAttr5250ColorsType final : public XmlNode {
public:
    using XmlNode::XmlNode;
    ORV_STYLE_BOOLEAN(Enabled)

    // Whether the document carries a colour for the byte.
    static bool HasAttrSlot(std::uint8_t attr);
    // "Attr" and two upper-case hexadecimal digits; std::out_of_range for a byte without slot.
    static std::string AttrName(std::uint8_t attr);
    std::string Attr(std::uint8_t attr) const { return GetText(AttrName(attr).c_str()); }
    void SetAttr(std::uint8_t attr, std::string_view value) { SetText(AttrName(attr).c_str(), value); }
};

// <VTColors>: part of the schema, unused by styles.
class TXMLVTColorsType final : public XmlNode {
public:
    using XmlNode::XmlNode;
    ORV_STYLE_TEXT(Background)
    ORV_STYLE_TEXT(Normal)
    ORV_STYLE_TEXT(Blink)
    ORV_STYLE_TEXT(Underline)
    ORV_STYLE_TEXT(Highlight)
};

// <HostType>: part of the schema, unused by styles.
class TXMLHostTypeType final : public XmlNode {
public:
    using XmlNode::XmlNode;
    ORV_STYLE_BOOLEAN(AllowedIn3270)
    ORV_STYLE_BOOLEAN(AllowedIn5250)
    ORV_STYLE_BOOLEAN(AllowedInVt)
};

// <ScreenStyle>: the document element.
class TXMLScreenLayoutType final : public XmlNode {
public:
    using XmlNode::XmlNode;
    ORV_STYLE_TEXT(Name)
    ORV_STYLE_TEXT(Id)
    TXMLHostTypeType HostType() const { return ChildElement<TXMLHostTypeType>("HostType"); }
    TXMLVTColorsType VTColors() const { return ChildElement<TXMLVTColorsType>("VTColors"); }
    TXMLAttr5250ColorsType Attr5250Colors() const { return ChildElement<TXMLAttr5250ColorsType>("Attr5250Colors"); }
    TXMLFieldMappingType FieldMapping() const { return ChildElement<TXMLFieldMappingType>("FieldMapping"); }
    TXMLGeneralType General() const { return ChildElement<TXMLGeneralType>("General"); }
};

#undef ORV_STYLE_TEXT
#undef ORV_STYLE_BOOLEAN
#undef ORV_STYLE_INTEGER

// The document element of document bound as a style; EXmlBindingError when there is none,
// when it is not ScreenStyle, or when it is in a namespace.
TXMLScreenLayoutType GetScreenStyle(const XmlDocumentPtr& document);
// A new document whose element is an empty ScreenStyle.
TXMLScreenLayoutType NewScreenStyle();
// Text as a style document; a text without the engine's XML declaration gets it first.
// EXmlBindingError for text that does not parse or does not hold a style.
TXMLScreenLayoutType ParseScreenStyle(std::string_view text);
// The style's document in the engine's written form (declaration, CR LF lines).
std::string ScreenStyleDocumentText(const TXMLScreenLayoutType& style);
// The ScreenStyle element alone on one line, as profile stores keep it.
std::string ScreenStyleElementText(const TXMLScreenLayoutType& style);

}  // namespace orv::style_xml
