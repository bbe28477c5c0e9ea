#pragma once
// Binding of the XML form of a macro: the element "macro" with its "Action" children (value
// forms and handle rules: engine/profiles/XmlBinding.h). Typed getters convert strictly
// (EXmlConversionError); TTMMacro decides what a missing attribute means.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/profiles/XmlBinding.h"

namespace orv {

inline constexpr const char* kMacroElement = "macro";
inline constexpr const char* kMacroActionElement = "Action";

// <Action>: one put-field or send-AID action; a put-field action's text is the element text.
class TXMLActionType final : public XmlNode {
public:
    using XmlNode::XmlNode;
    std::int32_t Type() const { return GetInteger("Type"); }
    std::int32_t Row() const { return GetInteger("Row"); }
    std::int32_t Col() const { return GetInteger("Col"); }
    std::string AidKey() const { return GetText("AidKey"); }
    std::int32_t Cursor() const { return GetInteger("Cursor"); }
    void SetType(std::int32_t value) { SetInteger("Type", value); }
    void SetRow(std::int32_t value) { SetInteger("Row", value); }
    void SetCol(std::int32_t value) { SetInteger("Col", value); }
    void SetAidKey(std::string_view value) { SetText("AidKey", value); }
    void SetCursor(std::int32_t value) { SetInteger("Cursor", value); }
};

// <macro>: the macro's attributes; its "Action" children are a collection.
class TXMLMacroType final : public XmlNodeCollection<TXMLActionType> {
public:
    static constexpr const char* kItemTag = kMacroActionElement;

    TXMLMacroType(XmlDocumentPtr document, pugi::xml_node node)
        : XmlNodeCollection(std::move(document), node, kItemTag) {}

    std::string Name() const { return GetText("Name"); }
    std::string datetime() const { return GetText("datetime"); }
    std::int32_t version() const { return GetInteger("version"); }
    bool autosave() const { return GetBoolean("autosave"); }
    TXMLActionType Action(std::size_t index) const { return Items(index); }
    void SetName(std::string_view value) { SetText("Name", value); }
    void Setdatetime(std::string_view value) { SetText("datetime", value); }
    void Setversion(std::int32_t value) { SetInteger("version", value); }
    void Setautosave(bool value) { SetBoolean("autosave", value); }
};

// Binds the root of a parsed document (EXmlBindingError when it is not "macro"), or a new
// document (XML version "1.0") holding only that root.
TXMLMacroType GetMacro(const XmlDocumentPtr& document);
TXMLMacroType NewMacro();

}  // namespace orv
