#pragma once
// Published properties in the tagged-value stream (Filer.h), as stored component data holds
// them: a property is its name (a length byte and the name's characters) and its value;
// a collection value is tag 14, its items (each a list of properties) and an end of list.
//
// Both classes borrow their filer, which must outlive them.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Filer.h"

namespace orv {

class PropertyWriter {
public:
    explicit PropertyWriter(FilerWriter& writer) : m_writer(writer) {}

    // Property names longer than 255 characters cannot be written (std::invalid_argument).
    void WriteName(std::string_view name);
    // Text in the ANSI code page: 7-bit text as tag 6 or 12 with its bytes; other text as
    // tag 20 with its UTF-8 bytes when they are fewer than two a character, else as tag 18
    // with its UTF-16 characters.
    void WriteString(std::string_view text);
    void WriteCollectionBegin() { m_writer.WriteCollectionBegin(); }
    void WriteItemBegin() { m_writer.WriteListBegin(); }
    void WriteItemEnd() { m_writer.WriteListEnd(); }
    void WriteCollectionEnd() { m_writer.WriteListEnd(); }

    FilerWriter& Filer() { return m_writer; }

private:
    FilerWriter& m_writer;
};

class PropertyReader {
public:
    explicit PropertyReader(FilerReader& reader) : m_reader(reader) {}

    // "Invalid property value" when the next value is not a collection.
    void ReadCollectionBegin() { m_reader.ReadCollectionBegin(); }
    // Starts the next item and answers true, or ends the collection and answers false. An
    // integer before an item (an item's index, which some writers put there) is skipped.
    bool NextItem();
    // The next property's name, or false at the end of the item's list (consumed).
    bool NextProperty(std::string& name);

    FilerReader& Filer() { return m_reader; }

private:
    FilerReader& m_reader;
};

}  // namespace orv
