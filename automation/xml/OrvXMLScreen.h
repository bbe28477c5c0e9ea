#pragma once
// The screen part of an XML screen stream: writes and reads the screen element and its fields.
#include "automation/xml/OrvXmlScreenXml.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace orv {

class TOrvXmlStream;
class THostFields;

class TOrvXMLScreen final {
public:
    explicit TOrvXMLScreen(TOrvXmlStream& stream) : m_stream(stream) {}

    // rows, cols, type, model and one field per field of the stream's list.
    void SaveToNode(TXMLScreenType screen);
    // ReadFields, or with modifiedOnly the modified fields' texts into the list's fields.
    void LoadFromNode(const TXMLScreenType& screen, bool modifiedOnly);
    // The full load: the list emptied, sized, and one field appended per element. A bad
    // name, or a missing rows, cols or maxlen, raises EXmlConversionError; the fields
    // appended by then stay.
    void ReadFields(const TXMLScreenType& screen);

private:
    void ReadModifiedFields(const TXMLScreenType& screen);

    TOrvXmlStream& m_stream;
};

// "R%.2dC%.2d", 1-based.
std::string FieldPositionName(int row, int col);
// Row and column of "R" digits "C" digits; nothing for any other text.
std::optional<std::pair<int, int>> ParseFieldPositionName(std::string_view name);
// A text as a document holds it: trailing nulls off, other bytes below 0x20 as blanks.
std::string DocumentText(std::string_view text);

}  // namespace orv
