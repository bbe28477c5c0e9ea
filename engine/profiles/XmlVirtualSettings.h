#pragma once
// The XML virtual host's own part of the session profile: its start file, kept in the
// Host Address, and its Type "XMLVirtual". The virtual host calls these after the base part.
#include <string>

#include "engine/profiles/ConnectionXml.h"

namespace orv {

inline constexpr const char* kXmlVirtualType = "XMLVirtual";

struct XmlVirtualSettings {
    std::string StartFilename;

    bool operator==(const XmlVirtualSettings&) const = default;
};

// A missing Address gives the empty start file.
void LoadXmlVirtualFromXml(const TXMLConnectionType& connection, XmlVirtualSettings& settings);
void SaveXmlVirtualToXml(TXMLConnectionType& connection, const XmlVirtualSettings& settings);

}  // namespace orv
