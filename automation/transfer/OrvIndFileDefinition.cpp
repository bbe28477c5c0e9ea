// Transfer definitions: the settings of a TOrvIndFile as an INDFILE element or a version-259
// stream, kept by name in a profile store.
#include "automation/transfer/OrvIndFile.h"

#include "engine/base/OrvExceptions.h"
#include "engine/profiles/OrvProfiles.h"
#include "engine/profiles/ProfileDocument.h"
#include "platform/Filer.h"
#include "platform/Guid.h"

namespace orv {

namespace {

constexpr int kBinaryFrom = 258;  // streams of this version on carry Binary
constexpr int kRemapFrom = 259;   // and this one RemapCharset

template <class Enum>
Enum FromOrdinal(std::int32_t value) {
    return static_cast<Enum>(static_cast<std::uint8_t>(value));
}

}  // namespace

TOrvProfiles* TOrvIndFile::OrvProfiles() const { return m_orvProfiles.Get(); }

void TOrvIndFile::SetOrvProfiles(TOrvProfiles* store) { m_orvProfiles = store; }

void TOrvIndFile::LoadFromNode(const TXMLINDFILEType& node) {
    m_id = node.GetText("Id");
    if (m_id.empty()) {
        m_id = Guid::Create().ToString();
        node.Node().remove_attribute("Id");
        node.Node().append_attribute("Id") = m_id.c_str();
    }
    m_ftName = node.GetText("Name");
    m_ftCommand = node.ChildText("FTCommand", "");
    m_localFilename = node.ChildText("LocalFileName", "");
    m_hostFileName = node.ChildText("HostFileName", "");
    m_direction = FromOrdinal<TFtDirection>(node.ChildInteger("Direction", 0));
    m_binary = node.ChildBoolean("Binary", false);
    m_ascii = node.ChildBoolean("Ascii", false);
    m_crLf = node.ChildBoolean("CrLf", false);
    m_append = node.ChildBoolean("Append", false);
    m_remapCharset = node.ChildBoolean("RemapCharset", false);
    m_hostKind = FromOrdinal<THostKind>(node.ChildInteger("HostKind", 0));
    m_recfm = FromOrdinal<TRecordFmt>(node.ChildInteger("Recfm", 0));
    m_lRecl = node.ChildInteger("LRecl", 80);
    m_primSpace = node.ChildInteger("PrimSpace", 0);
    m_blkSize = node.ChildInteger("BlkSize", 0);
    m_secSpace = node.ChildInteger("SecSpace", 0);
    m_units = FromOrdinal<TUnits>(node.ChildInteger("Units", 0));
    SetHostCodePage(node.ChildText("HostCodePage", ""));
    m_pcCodePage = node.ChildText("PcCodePage", "");
    m_timeOut = node.ChildInteger("TimeOut", 0);
    m_bufSize = node.ChildInteger("BufSize", kMaxBufSize);
    m_issueClear = node.ChildBoolean("IssueClear", false);
}

TXMLINDFILEType TOrvIndFile::SaveToDoc() {
    TXMLINDFILEType node = NewINDFILE();
    node.SetChildText("FTCommand", m_ftCommand);
    node.SetChildText("LocalFileName", m_localFilename);
    node.SetChildText("HostFileName", m_hostFileName);
    node.SetChildInteger("Direction", m_direction);
    node.SetChildBoolean("Binary", m_binary);
    node.SetChildBoolean("Ascii", m_ascii);
    node.SetChildBoolean("CrLf", m_crLf);
    node.SetChildBoolean("Append", m_append);
    node.SetChildBoolean("RemapCharset", m_remapCharset);
    node.SetChildInteger("HostKind", m_hostKind);
    node.SetChildInteger("Recfm", m_recfm);
    node.SetChildInteger("LRecl", m_lRecl);
    node.SetChildInteger("PrimSpace", m_primSpace);
    node.SetChildInteger("BlkSize", m_blkSize);
    node.SetChildInteger("SecSpace", m_secSpace);
    node.SetChildInteger("Units", m_units);
    node.SetChildText("HostCodePage", m_hostCodePage);
    node.SetChildText("PcCodePage", m_pcCodePage);
    node.SetChildInteger("TimeOut", m_timeOut);
    node.SetChildInteger("BufSize", BufSize());
    node.SetChildBoolean("IssueClear", m_issueClear);
    node.SetText("Name", m_ftName);
    if (m_id.empty()) m_id = Guid::Create().ToString();
    node.SetText("Id", m_id);
    return node;
}

std::string TOrvIndFile::GetXml() { return ProfileDocument::ElementText(SaveToDoc().Node()); }

void TOrvIndFile::SetXml(std::string_view xml) { LoadFromNode(GetINDFILE(ParseXmlDocument(xml))); }

void TOrvIndFile::WriteToWriter(FilerWriter& writer) const {
    writer.WriteInteger(kDefinitionVersion);
    writer.WriteString(m_ftCommand);
    writer.WriteString(m_localFilename);
    writer.WriteString(m_hostFileName);
    writer.WriteInteger(m_direction);
    writer.WriteBoolean(m_ascii);
    writer.WriteBoolean(m_crLf);
    writer.WriteBoolean(m_append);
    writer.WriteInteger(m_hostKind);
    writer.WriteInteger(m_recfm);
    writer.WriteInteger(m_lRecl);
    writer.WriteInteger(m_primSpace);
    writer.WriteInteger(m_blkSize);
    writer.WriteInteger(m_secSpace);
    writer.WriteInteger(m_primSpace);  // stored twice; readers keep this copy
    writer.WriteInteger(m_units);
    writer.WriteString(m_hostCodePage);
    writer.WriteString(m_pcCodePage);
    writer.WriteInteger(m_timeOut);
    writer.WriteInteger(BufSize());
    writer.WriteBoolean(m_issueClear);
    writer.WriteBoolean(m_binary);
    writer.WriteBoolean(m_remapCharset);
}

void TOrvIndFile::ReadFromReader(FilerReader& reader) {
    const std::int32_t version = reader.ReadInteger();
    m_ftCommand = reader.ReadString();
    m_localFilename = reader.ReadString();
    m_hostFileName = reader.ReadString();
    m_direction = FromOrdinal<TFtDirection>(reader.ReadInteger());
    m_ascii = reader.ReadBoolean();
    m_crLf = reader.ReadBoolean();
    m_append = reader.ReadBoolean();
    m_hostKind = FromOrdinal<THostKind>(reader.ReadInteger());
    m_recfm = FromOrdinal<TRecordFmt>(reader.ReadInteger());
    m_lRecl = reader.ReadInteger();
    m_primSpace = reader.ReadInteger();
    m_blkSize = reader.ReadInteger();
    m_secSpace = reader.ReadInteger();
    m_primSpace = reader.ReadInteger();
    m_units = FromOrdinal<TUnits>(reader.ReadInteger());
    // Older writers stopped anywhere from here on; what is there loads.
    try {
        SetHostCodePage(reader.ReadString());
        m_pcCodePage = reader.ReadString();
        m_timeOut = reader.ReadInteger();
        m_bufSize = reader.ReadInteger();
        m_issueClear = reader.ReadBoolean();
        if (version >= kBinaryFrom) m_binary = reader.ReadBoolean();
        if (version >= kRemapFrom) m_remapCharset = reader.ReadBoolean();
    } catch (const EReadError&) {
    }
}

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
        store->ReadStream(m_subKey, name, stream);
        ReadFromStream(stream);
        return;
    }
    const std::string xml = store->ReadProfile(m_subKey, name);
    // The XML store answers an unknown name with no text; say so as its other calls do.
    if (xml.empty()) throw EOrvException("Profile \"" + name + "\" not found!");
    SetXml(xml);
}

void TOrvIndFile::SetFtName(const std::string& name) {
    try {
        LoadDefinition(name);
        m_ftName = name;
    } catch (const std::exception&) {
        // A definition that cannot be loaded leaves the settings' name as it was.
    }
}

void TOrvIndFile::SaveDefinition(const std::string& name) {
    TOrvProfiles* store = OrvProfiles();
    if (!store) throw EOrvException(std::string(kProfilesEmpty));
    if (store->StreamingType() == TStreamingType::stOLEDOC) {
        store->WriteStream(m_subKey, name, WriteToStream());
        return;
    }
    m_ftName = name;
    store->WriteProfile(m_subKey, GetXml(), -1);
}

}  // namespace orv
