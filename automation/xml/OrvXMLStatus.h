#pragma once
// The status part of an XML screen stream: writes and reads the status element.
#include "automation/xml/OrvXmlScreenXml.h"

#include <string>

namespace orv {

class TOrvXmlStream;

class TOrvXMLStatus final {
public:
    explicit TOrvXMLStatus(TOrvXmlStream& stream) : m_stream(stream) {}

    // direction, transaction, cursor_pos, session, state, xmlscreen, cursor_field (when a
    // field holds the cursor), key (when not empty), timestamp; LastDirection becomes the
    // stream's direction.
    void SaveToNode(TXMLStatusType status);
    // Takes the texts over into the stream and the cursor into its list. The transaction is
    // split at its last "-": the id before it, the screen number after it (0 when that is no
    // number), which is stamped on the list.
    void LoadFromNode(const TXMLStatusType& status);

    const std::string& LastDirection() const { return m_lastDirection; }
    void SetLastDirection(std::string value) { m_lastDirection = std::move(value); }

private:
    TOrvXmlStream& m_stream;
    std::string m_lastDirection;
};

// The local time now as a Julian day number (days since noon, 1 January 4713 BC), 15
// significant digits in the C locale.
std::string JulianTimestamp();

}  // namespace orv
