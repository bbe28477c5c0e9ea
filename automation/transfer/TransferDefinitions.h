#pragma once
// The stored forms of a transfer's settings: the INDFILE element and the version-259 stream,
// with the definition's Id and name and the store that keeps definitions by name under
// SubKey. The settings belong to the component; this part reads and writes them.
//
// Faults: a stream shorter than its 16 fixed values raises EReadError; what there is of the
// optional rest loads. An element's missing or unreadable children load as their defaults.
//
// Threads: the owning thread, while no transfer runs.
#include "automation/transfer/OrvIndfileXml.h"
#include "automation/transfer/TransferSettings.h"
#include "platform/ComponentLink.h"

#include <string>

namespace orv {

class TOrvProfiles;
class FilerReader;
class FilerWriter;

class TransferDefinitions final {
public:
    static constexpr int kVersion = 259;

    // settings outlives the part. A new definition gets a new Id.
    explicit TransferDefinitions(TransferSettings& settings);

    // The link clears itself when the store goes.
    TOrvProfiles* Profiles() const;
    void SetProfiles(TOrvProfiles* store);
    const std::string& SubKey() const { return m_subKey; }
    void SetSubKey(std::string value) { m_subKey = std::move(value); }
    const std::string& Id() const { return m_id; }
    const std::string& Name() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }

    // An element without Id gets a new one, written into it.
    void LoadFromNode(const TXMLINDFILEType& node);
    // A definition without Id gets one.
    TXMLINDFILEType SaveToDoc();
    void WriteToWriter(FilerWriter& writer) const;
    void ReadFromReader(FilerReader& reader);

private:
    TransferSettings& m_settings;
    ComponentLink<TOrvProfiles> m_profiles;
    std::string m_subKey = "OrvIndFile";
    std::string m_id;
    std::string m_name;
};

}  // namespace orv
