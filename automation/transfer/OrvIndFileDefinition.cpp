// Transfer definitions of TOrvIndFile: the stored forms come from TransferDefinitions; which
// form a store keeps is chosen here.
#include "automation/transfer/OrvIndFile.h"

#include "engine/base/OrvExceptions.h"
#include "engine/profiles/OrvProfiles.h"
#include "engine/profiles/ProfileDocument.h"
#include "platform/Filer.h"

namespace orv {

TOrvProfiles* TOrvIndFile::OrvProfiles() const { return m_definitions.Profiles(); }

void TOrvIndFile::SetOrvProfiles(TOrvProfiles* store) { m_definitions.SetProfiles(store); }

void TOrvIndFile::LoadFromNode(const TXMLINDFILEType& node) { m_definitions.LoadFromNode(node); }

TXMLINDFILEType TOrvIndFile::SaveToDoc() { return m_definitions.SaveToDoc(); }

std::string TOrvIndFile::GetXml() { return ProfileDocument::ElementText(SaveToDoc().Node()); }

void TOrvIndFile::SetXml(std::string_view xml) { LoadFromNode(GetINDFILE(ParseXmlDocument(xml))); }

void TOrvIndFile::WriteToWriter(FilerWriter& writer) const { m_definitions.WriteToWriter(writer); }

void TOrvIndFile::ReadFromReader(FilerReader& reader) { m_definitions.ReadFromReader(reader); }

std::vector<std::uint8_t> TOrvIndFile::WriteToStream() const {
    FilerWriter writer;
    WriteToWriter(writer);
    return writer.Take();
}

void TOrvIndFile::ReadFromStream(std::span<const std::uint8_t> stream) {
    FilerReader reader(stream);
    ReadFromReader(reader);
}

void TOrvIndFile::LoadDefinition(const std::string& name) {
    TOrvProfiles* store = OrvProfiles();
    if (!store) throw EOrvException(std::string(kProfilesEmpty));
    if (store->StreamingType() == TStreamingType::stOLEDOC) {
        std::vector<std::uint8_t> stream;
        store->ReadStream(SubKey(), name, stream);
        ReadFromStream(stream);
        return;
    }
    const std::string xml = store->ReadProfile(SubKey(), name);
    // The XML store answers an unknown name with no text; say so as its other calls do.
    if (xml.empty()) throw EOrvException(store->ProfileNotFoundText(name));
    SetXml(xml);
}

void TOrvIndFile::SetFtName(const std::string& name) {
    try {
        LoadDefinition(name);
        m_definitions.SetName(name);
    } catch (const std::exception&) {
        // A definition that cannot be loaded leaves the settings' name as it was.
    }
}

void TOrvIndFile::SaveDefinition(const std::string& name) {
    TOrvProfiles* store = OrvProfiles();
    if (!store) throw EOrvException(std::string(kProfilesEmpty));
    if (store->StreamingType() == TStreamingType::stOLEDOC) {
        store->WriteStream(SubKey(), name, WriteToStream());
        return;
    }
    m_definitions.SetName(name);
    store->WriteProfile(SubKey(), GetXml(), -1);
}

}  // namespace orv
