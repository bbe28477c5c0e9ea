/*
 * Converts between the stream's field list and the screen element of a document. Saving walks the
 * list and writes one element per field, with position, name, attributes and data. A full load
 * empties the list and builds new fields from the elements, while a modified load keeps the list
 * and replaces the data of fields it finds at the named positions. Both loads need the stream to
 * have a list already; saving also works without one. Position names such as R05C12 tie elements
 * to fields in both directions.
 */
#include "automation/xml/OrvXMLScreen.h"

#include "automation/xml/OrvXmlStream.h"
#include "engine/base/TextCase.h"
#include "engine/profiles/XmlReadHelpers.h"
#include "engine/terminal/TerminalFieldClass.h"
#include "platform/Format.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace orv {

namespace {

constexpr int kMaxScreenSide = 255;  // fields keep their screen's rows and columns in a byte

using A = TORVAttrTypes;

// The whole text must be a number from 0 to maxValue. from_chars stops at the first character it
// cannot use, so the check on end refuses "12x"; a leading blank or plus sign fails too. With
// maxValue 255, "255" gives 255 and "256" gives nothing.
std::optional<int> ParseDigits(std::string_view text, int maxValue) {
    if (text.empty()) return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < 0 || value > maxValue) return std::nullopt;
    return value;
}

// One or two hexadecimal digits; anything else reads as 0.
std::uint8_t ParseHexByte(std::string_view text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    // Two digits at most keep the value within 255, so the cast loses nothing: "F1" gives 241,
    // while "0F1" gives 0.
    if (text.empty() || text.size() > 2 || error != std::errc{} || end != text.data() + text.size()) return 0;
    return static_cast<std::uint8_t>(value);
}

// Either case of the letter counts as yes; other texts, the empty one and "yes" included, count as
// no.
bool IsYes(std::string_view text) { return UpperAscii(text) == "Y"; }

// An attribute read with its default when missing.
std::string AttrText(const TXMLAttrType& attr, const char* name, const char* ifMissing) {
    return attr.HasAttribute(name) ? attr.GetText(name) : std::string(ifMissing);
}

// An empty element raises the error as well, because ParseDigits refuses empty text; 0 is
// accepted.
int ReadSide(const XmlValueNode& node, const char* what) {
    const auto value = ParseDigits(node.NodeValue(), kMaxScreenSide);
    if (!value) throw EXmlConversionError(Format("\"%s\" is not a valid screen %s", node.NodeValue().c_str(), what));
    return *value;
}

void WriteAttr(TXMLAttrType attr, const TOrvField& field) {
    attr.SetText("byte", Format("%.2X", field.GetAttrByte()));
    attr.SetText("eab", Format("%.2X", field.Eab()));
    attr.SetCharacter("display", BoolToYN(field.GetVisible()));
    // The document stores protection, the opposite of editable, so the flag is inverted here.
    attr.SetCharacter("prot", BoolToYN(!field.GetEditable()));
    attr.SetCharacter("numeric", BoolToYN(field.GetNumeric()));
    attr.SetCharacter("intense", BoolToYN(field.GetHigh()));
    attr.SetCharacter("mdt", BoolToYN(field.GetModified()));
}

void ReadAttr(const TXMLAttrType& attr, TOrvField& field) {
    // Each step adds its member to the current set: the setter's group rules flip a group
    // that a set leaves out, so a set of one member alone would turn "n" into a shown field.
    const TORVFieldAttribute hidden{A::attNonDisplay, A::attInvisible};
    const TORVFieldAttribute current = field.Attr();
    // The opposite members are taken out in the same step as the new one goes in, so the set never
    // holds both shown and hidden. A missing attribute counts as shown.
    field.SetAttr(IsYes(AttrText(attr, "display", "y")) ? current - hidden + A::attDisplay : current - A::attDisplay + hidden);
    field.SetAttr(field.Attr() + (IsYes(AttrText(attr, "prot", "n")) ? A::attProtected : A::attUnProtected));
    if (IsYes(AttrText(attr, "numeric", "n"))) field.SetAttr(field.Attr() + A::attNumeric);
    // A missing attribute counts as intense here, unlike prot, numeric and mdt, which default to
    // no.
    field.SetAttr(field.Attr() + (IsYes(AttrText(attr, "intense", "y")) ? A::attHigh : A::attNormal));
    field.SetModified(IsYes(AttrText(attr, "mdt", "n")));
}

}  // namespace

// Two digits are a minimum, not a fixed width: row 5, column 132 gives R05C132, so a reader has to
// look for the C.
std::string FieldPositionName(int row, int col) { return Format("R%.2dC%.2d", row, col); }

std::optional<std::pair<int, int>> ParseFieldPositionName(std::string_view name) {
    // Four characters is the length of the shortest name, R1C1.
    if (name.size() < 4 || name.front() != 'R') return std::nullopt;
    const auto c = name.find('C');
    if (c == std::string_view::npos) return std::nullopt;
    // Rows and columns are stored as 16-bit numbers, so larger ones are refused here and the casts
    // in ReadFields lose nothing.
    constexpr int kMax = std::numeric_limits<std::int16_t>::max();
    // For R05C132 the C is at index 3, so the row text is "05" and the column text "132". In
    // "RC12" the row text is empty and ParseDigits refuses it.
    const auto row = ParseDigits(name.substr(1, c - 1), kMax);
    const auto col = ParseDigits(name.substr(c + 1), kMax);
    if (!row || !col) return std::nullopt;
    return std::pair{*row, *col};
}

std::string DocumentText(std::string_view text) {
    while (!text.empty() && text.back() == '\0') text.remove_suffix(1);
    std::string result(text);
    for (char& c : result) {
        // The cast matters where char is signed: bytes from 0x80 up would compare as negative and
        // be blanked. Nulls inside the text become blanks, so "A", null, "B", null ends as "A B".
        if (static_cast<unsigned char>(c) < 0x20) c = ' ';
    }
    return result;
}

void TOrvXMLScreen::SaveToNode(TXMLScreenType screen) {
    const auto& list = m_stream.Fields();
    screen.Rows().SetNodeValue(std::to_string(list ? list->Rows() : 0));
    screen.Cols().SetNodeValue(std::to_string(list ? list->Cols() : 0));
    screen.Type().SetNodeValue(DocumentText(m_stream.TerminalType()));
    screen.Model().SetNodeValue(DocumentText(m_stream.Model()));
    // Asked for before the early return, so a document without a list still gets its empty fields
    // element.
    TXMLFieldsType elements = screen.Fields();
    if (!list) return;
    list->WithFields([&](std::span<const FieldPtr> fields) {
        for (const FieldPtr& field : fields) {
            TXMLFieldType element = elements.Add();
            element.SetPositionName(FieldPositionName(field->Row(), field->Col()));
            const std::string name = DocumentText(field->GetName());
            TXMLXmlNameType nameElement = element.Name();
            nameElement.SetLen(static_cast<int>(name.size()));
            nameElement.SetNodeValue(name);
            WriteAttr(element.Attr(), *field);
            const std::string data = DocumentText(field->GetData());
            TXMLValueType value = element.Value();
            value.SetMaxlen(field->Len());
            // The actual length counts the cleaned text, so it can be below maxlen: "ABC" followed
            // by seven nulls in a field of length 10 gives maxlen 10 and len 3.
            value.SetLen(static_cast<int>(data.size()));
            value.SetNodeValue(data);
        }
    });
}

void TOrvXMLScreen::LoadFromNode(const TXMLScreenType& screen, bool modifiedOnly) {
    if (modifiedOnly) return ReadModifiedFields(screen);
    ReadFields(screen);
}

void TOrvXMLScreen::ReadFields(const TXMLScreenType& screen) {
    THostFields& list = *m_stream.Fields();
    // Emptied before anything is checked, so a bad width or height leaves the list empty.
    list.Clear();
    const int cols = ReadSide(screen.Cols(), "width");
    const int rows = ReadSide(screen.Rows(), "height");
    list.SetCols(cols);
    list.SetRows(rows);
    m_stream.SetTerminalType(screen.Type().NodeValue());
    // The terminal type decides which class of field is created, so it has to be set on the stream
    // before the loop.
    const OrvFieldClass fieldClass = TerminalFieldClass(m_stream.TerminalType());
    const TXMLFieldsType elements = screen.Fields();
    for (std::size_t i = 0; i < elements.Count(); ++i) {
        const TXMLFieldType element = elements.Items(i);
        const auto position = ParseFieldPositionName(element.GetPositionName());
        if (!position) throw EXmlConversionError(Format("\"%s\" is not a valid field name", element.GetPositionName().c_str()));
        const FieldPtr field = fieldClass(cols, rows);
        field->SetRow(static_cast<std::int16_t>(position->first));
        field->SetCol(static_cast<std::int16_t>(position->second));
        const TXMLAttrType attr = element.Attr();
        field->SetAttrByte(ParseHexByte(AttrText(attr, "byte", "00")));
        field->SetEab(ParseHexByte(AttrText(attr, "eab", "00")));
        field->SetName(element.Name().NodeValue());
        const TXMLValueType value = element.Value();
        // Read as text and parsed here so that a negative length or one above 32767 raises the
        // error instead of being cut by the cast below.
        const auto maxlen = ParseDigits(value.GetText("maxlen"), std::numeric_limits<std::int16_t>::max());
        if (!maxlen) throw EXmlConversionError(Format("\"%s\" is not a valid field length", value.GetText("maxlen").c_str()));
        field->SetLen(static_cast<std::int16_t>(*maxlen));
        field->SetData(value.NodeValue());
        // Applied after the raw byte and the data, so the named attributes, mdt among them, are
        // set last.
        ReadAttr(attr, *field);
        // Added once complete, so an element that raises an error leaves no half-filled field in
        // the list.
        list.Add(field);
    }
}

// More lenient than ReadFields: an element with a bad name, or a position where the list has no
// field, is skipped without an error. Sizes, terminal type, lengths and attributes in the document
// are not taken over.
void TOrvXMLScreen::ReadModifiedFields(const TXMLScreenType& screen) {
    const THostFields& list = *m_stream.Fields();
    const TXMLFieldsType elements = screen.Fields();
    for (std::size_t i = 0; i < elements.Count(); ++i) {
        const TXMLFieldType element = elements.Items(i);
        if (!IsYes(element.Attr().GetText("mdt"))) continue;
        const auto position = ParseFieldPositionName(element.GetPositionName());
        if (!position) continue;
        if (const FieldPtr field = list.FieldByRowCol(position->first, position->second)) {
            field->SetData(element.Value().NodeValue());
        }
    }
}

}  // namespace orv
