#pragma once
// Binding of the printer layout document: the element PrinterLayout with its Font and
// Margins children (value forms and handle rules: engine/profiles/XmlBinding.h). Typed
// getters convert strictly (EXmlConversionError); TOrvPrinter::LoadLayout reads with
// defaults instead. The element properties append their child when it is missing.
//
// The classes live in their own namespace: the screen-style binding has a Font element of
// its own under the same class name.
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/profiles/XmlBinding.h"

namespace orv::printer_xml {

inline constexpr const char* kPrinterLayoutElement = "PrinterLayout";

// <Font>: the face, its size in points and its Windows character set.
class TXMLFontType final : public XmlNode {
public:
    using XmlNode::XmlNode;
    std::string Name() const { return GetText("Name"); }
    std::int32_t Size() const { return GetInteger("Size"); }
    std::int32_t Charset() const { return GetInteger("Charset"); }
    void SetName(std::string_view value) { SetText("Name", value); }
    void SetSize(std::int32_t value) { SetInteger("Size", value); }
    void SetCharset(std::int32_t value) { SetInteger("Charset", value); }
};

// <Margins>: hundredths of a centimetre.
class TXMLMarginsType final : public XmlNode {
public:
    using XmlNode::XmlNode;
    std::int32_t Left() const { return GetInteger("Left"); }
    std::int32_t Right() const { return GetInteger("Right"); }
    std::int32_t Top() const { return GetInteger("Top"); }
    std::int32_t Bottom() const { return GetInteger("Bottom"); }
    void SetLeft(std::int32_t value) { SetInteger("Left", value); }
    void SetRight(std::int32_t value) { SetInteger("Right", value); }
    void SetTop(std::int32_t value) { SetInteger("Top", value); }
    void SetBottom(std::int32_t value) { SetInteger("Bottom", value); }
};

// <PrinterLayout>: one printer's page settings.
class TXMLPrinterLayoutType final : public XmlNode {
public:
    using XmlNode::XmlNode;
    std::string Printer() const { return GetText("Printer"); }
    std::string Orientation() const { return GetText("Orientation"); }
    std::int32_t Lines() const { return GetInteger("Lines"); }
    std::int32_t Columns() const { return GetInteger("Columns"); }
    std::int32_t Space() const { return GetInteger("Space"); }
    std::string Id() const { return GetText("Id"); }
    std::string Name() const { return GetText("Name"); }
    TXMLFontType Font() const { return ChildElement<TXMLFontType>("Font"); }
    TXMLMarginsType Margins() const { return ChildElement<TXMLMarginsType>("Margins"); }
    void SetPrinter(std::string_view value) { SetText("Printer", value); }
    void SetOrientation(std::string_view value) { SetText("Orientation", value); }
    void SetLines(std::int32_t value) { SetInteger("Lines", value); }
    void SetColumns(std::int32_t value) { SetInteger("Columns", value); }
    void SetSpace(std::int32_t value) { SetInteger("Space", value); }
    void SetId(std::string_view value) { SetText("Id", value); }
    void SetName(std::string_view value) { SetText("Name", value); }
};

// A new document whose root is an empty PrinterLayout.
TXMLPrinterLayoutType NewPrinterLayout();
// The document's root as a layout. EXmlBindingError when it has no root or another one.
TXMLPrinterLayoutType GetPrinterLayout(const XmlDocumentPtr& document);

}  // namespace orv::printer_xml
