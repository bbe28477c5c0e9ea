/*
 * Moves one set of transfer settings between the shared TransferSettings object and two formats:
 * an XML element with named children, and a binary stream whose values are known by position
 * alone. Loading writes straight into the settings, field by field, so a load that stops midway
 * leaves the earlier fields changed. WriteToWriter and ReadFromReader must keep the same order of
 * values, and LoadFromNode and SaveToDoc the same child names. Id and name travel in the XML only;
 * the stream carries neither.
 */
#include "automation/transfer/TransferDefinitions.h"

#include "engine/base/OrvExceptions.h"
#include "engine/profiles/OrvProfiles.h"
#include "platform/Filer.h"
#include "platform/Guid.h"

namespace orv {

namespace {

constexpr int kBinaryFrom = 258;  // streams of this version on carry Binary
constexpr int kRemapFrom = 259;   // and this one RemapCharset

// A stored ordinal past the enumeration's last value reads as its first (the default), so no
// later table look-up indexes past its end.
template <class Enum>
Enum FromOrdinal(std::int32_t value, Enum last) {
    // With last = hCics (2), a stored 2 stays hCics, while 3 or -1 becomes Enum{}, which is hVM.
    // The test runs on the full 32-bit value: cast first to the 8-bit enumeration, 257 would turn
    // into 1 and pass.
    if (value < 0 || value > static_cast<std::int32_t>(last)) return Enum{};
    return static_cast<Enum>(value);
}

}  // namespace

TransferDefinitions::TransferDefinitions(TransferSettings& settings)
    : m_settings(settings), m_id(Guid::Create().ToString()) {}

TOrvProfiles* TransferDefinitions::Profiles() const { return m_profiles.Get(); }

void TransferDefinitions::SetProfiles(TOrvProfiles* store) { m_profiles = store; }

void TransferDefinitions::LoadFromNode(const TXMLINDFILEType& node) {
    TransferSettings& s = m_settings;
    m_id = node.GetText("Id");
    if (m_id.empty()) {
        m_id = Guid::Create().ToString();
        // append_attribute does not look for an attribute of the same name, so an Id that is
        // present but empty has to go first or the element would carry two. When there was none,
        // the removal does nothing.
        node.Node().remove_attribute("Id");
        node.Node().append_attribute("Id") = m_id.c_str();
    }
    m_name = node.GetText("Name");
    s.FtCommand = node.ChildText("FTCommand", "");
    s.LocalFilename = node.ChildText("LocalFileName", "");
    s.HostFileName = node.ChildText("HostFileName", "");
    // Enumerations are stored as their ordinals, so renumbering one changes the meaning of
    // definitions already saved.
    s.Direction = FromOrdinal(node.ChildInteger("Direction", 0), ftReceive);
    s.Binary = node.ChildBoolean("Binary", false);
    s.Ascii = node.ChildBoolean("Ascii", false);
    s.CrLf = node.ChildBoolean("CrLf", false);
    s.Append = node.ChildBoolean("Append", false);
    s.RemapCharset = node.ChildBoolean("RemapCharset", false);
    s.HostKind = FromOrdinal(node.ChildInteger("HostKind", 0), hCics);
    s.Recfm = FromOrdinal(node.ChildInteger("Recfm", 0), rfUndefined);
    s.LRecl = node.ChildInteger("LRecl", 80);
    s.PrimSpace = node.ChildInteger("PrimSpace", 0);
    s.BlkSize = node.ChildInteger("BlkSize", 0);
    s.SecSpace = node.ChildInteger("SecSpace", 0);
    s.Units = FromOrdinal(node.ChildInteger("Units", 0), uAvBlock);
    // Goes through the setter because the translation tables must be rebuilt with the name;
    // PcCodePage has no tables and is a plain field.
    s.SetHostCodePage(node.ChildText("HostCodePage", ""));
    s.PcCodePage = node.ChildText("PcCodePage", "");
    s.TimeOut = node.ChildInteger("TimeOut", 0);
    s.BufSize = node.ChildInteger("BufSize", TransferSettings::kMaxBufSize);
    s.IssueClear = node.ChildBoolean("IssueClear", false);
}

TXMLINDFILEType TransferDefinitions::SaveToDoc() {
    const TransferSettings& s = m_settings;
    // Each save builds a fresh document, so the children come out in the order of the calls below,
    // and extra children of an element loaded earlier are not carried over.
    TXMLINDFILEType node = NewINDFILE();
    node.SetChildText("FTCommand", s.FtCommand);
    node.SetChildText("LocalFileName", s.LocalFilename);
    node.SetChildText("HostFileName", s.HostFileName);
    node.SetChildInteger("Direction", s.Direction);
    node.SetChildBoolean("Binary", s.Binary);
    node.SetChildBoolean("Ascii", s.Ascii);
    node.SetChildBoolean("CrLf", s.CrLf);
    node.SetChildBoolean("Append", s.Append);
    node.SetChildBoolean("RemapCharset", s.RemapCharset);
    node.SetChildInteger("HostKind", s.HostKind);
    node.SetChildInteger("Recfm", s.Recfm);
    node.SetChildInteger("LRecl", s.LRecl);
    node.SetChildInteger("PrimSpace", s.PrimSpace);
    node.SetChildInteger("BlkSize", s.BlkSize);
    node.SetChildInteger("SecSpace", s.SecSpace);
    node.SetChildInteger("Units", s.Units);
    node.SetChildText("HostCodePage", s.HostCodePage());
    node.SetChildText("PcCodePage", s.PcCodePage);
    node.SetChildInteger("TimeOut", s.TimeOut);
    node.SetChildInteger("BufSize", s.BufSize);
    node.SetChildBoolean("IssueClear", s.IssueClear);
    node.SetText("Name", m_name);
    if (m_id.empty()) m_id = Guid::Create().ToString();
    node.SetText("Id", m_id);
    return node;
}

void TransferDefinitions::WriteToWriter(FilerWriter& writer) const {
    const TransferSettings& s = m_settings;
    // The version goes first because the reader needs it to decide whether the last two flags are
    // there.
    writer.WriteInteger(kVersion);
    writer.WriteString(s.FtCommand);
    writer.WriteString(s.LocalFilename);
    writer.WriteString(s.HostFileName);
    writer.WriteInteger(s.Direction);
    writer.WriteBoolean(s.Ascii);
    writer.WriteBoolean(s.CrLf);
    writer.WriteBoolean(s.Append);
    writer.WriteInteger(s.HostKind);
    writer.WriteInteger(s.Recfm);
    writer.WriteInteger(s.LRecl);
    writer.WriteInteger(s.PrimSpace);
    writer.WriteInteger(s.BlkSize);
    writer.WriteInteger(s.SecSpace);
    writer.WriteInteger(s.PrimSpace);  // stored twice; readers keep this copy
    writer.WriteInteger(s.Units);
    writer.WriteString(s.HostCodePage());
    writer.WriteString(s.PcCodePage);
    writer.WriteInteger(s.TimeOut);
    writer.WriteInteger(s.BufSize);
    writer.WriteBoolean(s.IssueClear);
    // Binary and RemapCharset stand at the end, away from the related Ascii flag, because later
    // stream versions added them. A new value belongs after these, with a higher kVersion and its
    // own version test in the reader; put in earlier, it would shift what existing readers expect.
    writer.WriteBoolean(s.Binary);
    writer.WriteBoolean(s.RemapCharset);
}

void TransferDefinitions::ReadFromReader(FilerReader& reader) {
    TransferSettings& s = m_settings;
    const std::int32_t version = reader.ReadInteger();
    // From here to Units a short stream raises EReadError to the caller, and the settings read
    // before it keep their new values.
    s.FtCommand = reader.ReadString();
    s.LocalFilename = reader.ReadString();
    s.HostFileName = reader.ReadString();
    s.Direction = FromOrdinal(reader.ReadInteger(), ftReceive);
    s.Ascii = reader.ReadBoolean();
    s.CrLf = reader.ReadBoolean();
    s.Append = reader.ReadBoolean();
    s.HostKind = FromOrdinal(reader.ReadInteger(), hCics);
    s.Recfm = FromOrdinal(reader.ReadInteger(), rfUndefined);
    s.LRecl = reader.ReadInteger();
    s.PrimSpace = reader.ReadInteger();
    s.BlkSize = reader.ReadInteger();
    s.SecSpace = reader.ReadInteger();
    // The second copy has to be read even though it normally equals the first: skipping it would
    // make Units take the PrimSpace number.
    s.PrimSpace = reader.ReadInteger();
    s.Units = FromOrdinal(reader.ReadInteger(), uAvBlock);
    // Older writers stopped anywhere from here on; what is there loads.
    try {
        // A stream that ends after PcCodePage makes the TimeOut read throw; both code pages are
        // then loaded, and TimeOut and the values after it stay as they were before the call.
        s.SetHostCodePage(reader.ReadString());
        s.PcCodePage = reader.ReadString();
        s.TimeOut = reader.ReadInteger();
        s.BufSize = reader.ReadInteger();
        s.IssueClear = reader.ReadBoolean();
        // The version is tested as well as the end of data, because the stream may go on with
        // something else that these reads would consume. Version 258 reads Binary but not
        // RemapCharset; 257 reads neither, and the settings keep their values.
        if (version >= kBinaryFrom) s.Binary = reader.ReadBoolean();
        if (version >= kRemapFrom) s.RemapCharset = reader.ReadBoolean();
    } catch (const EReadError&) {
    }
}

}  // namespace orv
