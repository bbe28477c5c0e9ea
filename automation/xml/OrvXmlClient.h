#pragma once
// The XML client: an application-fed session whose screens are OUTPUT documents (SetXml,
// LoadFromFile), and BuildInputXml, the INPUT document of any session's edit fields and AID.
//
// A document is applied all or nothing: it is parsed and loaded into a new list first, so
// after a parse or conversion error the screen stays as it was and the error reaches the
// caller. The lists are rebuilt under the session's screen lock; the notifications follow
// the session's threading mode.
#include "automation/xml/OrvMyHost.h"

#include <string>
#include <string_view>

namespace orv {

class TOrvCustomXmlClient : public TOrvMyCustomHost {
public:
    using TOrvMyCustomHost::TOrvMyCustomHost;

    // Ignored while not connected. Otherwise the document's screen (in full for an OUTPUT
    // document, else its modified fields), its terminal type, session state and keyboard
    // state, then NotifyScreen with what changed.
    void SetXml(std::string_view text);
    // std::runtime_error when the file cannot be read.
    void LoadFromFile(const std::string& fileName);
};

class TOrvXmlClient final : public TOrvCustomXmlClient {
public:
    using TOrvCustomXmlClient::TOrvCustomXmlClient;
};

// The INPUT document of the session: its edit fields, terminal type, AID name as key; the
// other status texts empty. Read under the session's screen lock.
std::string BuildInputXml(TOrvComApi& session);

}  // namespace orv
