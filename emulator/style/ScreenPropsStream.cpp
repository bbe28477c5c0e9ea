// The tagged-value record of a style (".ors" files, compound-file stores, the snapshot).
#include <string>

#include "emulator/style/ScreenProps.h"
#include "engine/log/OrvIntfLogg.h"
#include "platform/Filer.h"

namespace orv {
namespace {

// Record items that arrived with later versions.
constexpr std::int32_t kFontNameSince = 2;
// A record of version n holds the items whose number here is at most n, so a version 5 record has
// spacing and FontAutoSize but no Mono. These items carry no names, and a new one needs both a
// higher version and a fixed place in the reading order.
constexpr std::int32_t kCharsetSince = 3;
constexpr std::int32_t kCharSpacingSince = 4;
constexpr std::int32_t kAutoSizeSince = 5;
constexpr std::int32_t kMonoSince = 6;
constexpr std::int32_t kBehaviourSince = 7;
constexpr std::int32_t kRowSpacingSince = 8;

// The first value of the extended block is a marker in this range; older records begin
// with the Lime colour instead. Only markers up to kLastBackMarker carry the backgrounds.
constexpr std::int32_t kFirstMarker = 1;
constexpr std::int32_t kLastMarker = 10;
constexpr std::int32_t kLastBackMarker = 9;
constexpr std::int32_t kMarker = 1;

// The tag is looked at before the value is read, so an item that is not a boolean leaves its name
// and tag number in the log. The value itself still comes from ReadBoolean.
bool ReadFlag(FilerReader& reader, const char* item) {
    const FilerTag tag = reader.NextTag();
    if (tag != FilerTag::False && tag != FilerTag::True) {
        LogText(1, std::string("Screen style record: ") + item + " holds tag " +
                       std::to_string(static_cast<int>(tag)) + ", read as false");
    }
    return reader.ReadBoolean();
}

// An enumeration read from the record; a number it does not have is logged and gives the
// first value, so no later switch meets a value outside the enumeration.
template <class Enum>
Enum ReadEnum(FilerReader& reader, Enum last, const char* item) {
    // The integer is taken from the record before the range check, so a bad number does not shift
    // the items after it. With ebs3D as last, 0 to 2 pass, while 3 or -1 gives ebsNone.
    const std::int32_t value = reader.ReadInteger();
    if (value >= 0 && value <= static_cast<std::int32_t>(last)) return static_cast<Enum>(value);
    LogText(1, std::string("Screen style record: ") + item + " " + std::to_string(value) + " is out of range");
    return Enum{};
}

ColorValue ReadColor(FilerReader& reader) {
    return static_cast<ColorValue>(reader.ReadInteger());
}

void WriteColor(FilerWriter& writer, ColorValue color) {
    writer.WriteInteger(static_cast<std::int32_t>(color));
}

// The record keeps one boolean for each font style, so whatever a style holds beyond bold is lost
// when it is saved and loaded again.
FontStyles BoldOnly(bool bold) {
    return bold ? FontStyles{FontStyle::Bold} : FontStyles{};
}

}  // namespace

// The order of these writes is the format: ReadRecordHead and ReadRecordColors must take the
// values in exactly this order, because nothing in the record says which item comes next.
void TScreenProps::SaveToStream(MemoryStream& stream) const {
    FilerWriter writer;
    writer.WriteInteger(kStyleRecordVersion);
    WriteColor(writer, m_editBackColor);
    WriteColor(writer, m_backColor);
    writer.WriteInteger(static_cast<std::int32_t>(m_editBorderStyle));
    writer.WriteInteger(static_cast<std::int32_t>(m_font.Pitch));
    writer.WriteInteger(static_cast<std::int32_t>(m_reverseStyle));
    writer.WriteInteger(m_cursorKind);
    writer.WriteString(m_font.Name);
    writer.WriteInteger(m_font.Size);
    writer.WriteInteger(m_font.Charset);
    writer.WriteInteger(m_charSpacing);
    writer.WriteBoolean(m_fontAutoSize);
    writer.WriteBoolean(m_mono);
    writer.WriteBoolean(m_enableBlinking);
    writer.WriteBoolean(m_use5250Attributes);
    writer.WriteInteger(static_cast<std::int32_t>(m_rulerType));
    writer.WriteBoolean(m_cursorBlinking);
    writer.WriteBoolean(m_moveCursorWithClick);
    writer.WriteInteger(m_rowSpacing);
    // Kinds are stored by number, all colours first and then all bold flags, so renumbering
    // BasicKind would change the meaning of stored records.
    for (std::size_t k = 0; k < kBasicKindCount; ++k) WriteColor(writer, m_basicColors.Color(static_cast<BasicKind>(k)));
    for (std::size_t k = 0; k < kBasicKindCount; ++k) {
        writer.WriteBoolean(m_basicColors.Style(static_cast<BasicKind>(k)).Has(FontStyle::Bold));
    }
    // The value 1 lies in both marker ranges, so the reader knows that all mapped colours follow
    // and that the backgrounds come after them.
    writer.WriteInteger(kMarker);
    for (const HostColor c : kHostColors) WriteColor(writer, m_extendedColors.MapTo(c));
    for (const HostColor c : kHostColors) WriteColor(writer, m_extendedColors.MapToBack(c));
    for (const HostColor c : kHostColors) writer.WriteBoolean(m_extendedColors.MapToStyle(c).Has(FontStyle::Bold));
    // The record is built completely in the writer and goes out in one write at the stream's
    // current position, which lets several records stand one after another in a snapshot.
    stream.Write(writer.Bytes());
}

void TScreenProps::LoadFromStream(MemoryStream& stream) {
    stream.SetPosition(0);
    FilerReader reader(stream.Bytes());
    try {
        // A record of version 9 is read with the version 8 item list. A version below 2, zero and
        // negative numbers included, gets the oldest layout.
        const std::int32_t version = std::min(reader.ReadInteger(), kStyleRecordVersion);
        ReadRecordHead(reader, version);
        ReadRecordColors(reader);
    } catch (...) {
        // The position moves to where reading stopped on failure too, and the error then goes on
        // to the caller.
        stream.SetPosition(reader.Position());
        throw;
    }
    stream.SetPosition(reader.Position());
}

// Spacing, flags and ruler that an older record lacks keep the value the object already has; only
// the font name, size and character set get fixed values instead.
void TScreenProps::ReadRecordHead(FilerReader& reader, std::int32_t version) {
    m_editBackColor = ReadColor(reader);
    m_backColor = ReadColor(reader);
    m_editBorderStyle = ReadEnum(reader, TEBStyle::ebs3D, "EditBorderStyle");
    m_font.Pitch = ReadEnum(reader, FontPitch::fpFixed, "font pitch");
    m_reverseStyle = ReadEnum(reader, TEBStyle::ebs3D, "ReverseStyle");
    m_cursorKind = reader.ReadInteger();
    if (version < kFontNameSince) {
        m_font.Name = "Orvane";
        m_font.Charset = 0;
        m_font.Size = 10;
    } else {
        m_font.Name = reader.ReadString();
        m_font.Size = reader.ReadInteger();
        // The byte 255 as last value turns ReadEnum into a range check: a stored 300 is logged and
        // gives 0. A version 2 record has a name and size but no character set.
        m_font.Charset = version >= kCharsetSince ? ReadEnum(reader, std::uint8_t{255}, "font character set") : 0;
    }
    if (version >= kCharSpacingSince) m_charSpacing = reader.ReadInteger();
    if (version >= kAutoSizeSince) m_fontAutoSize = ReadFlag(reader, "FontAutoSize");
    if (version >= kMonoSince) m_mono = ReadFlag(reader, "Mono");
    if (version >= kBehaviourSince) {
        m_enableBlinking = ReadFlag(reader, "EnableBlinking");
        m_use5250Attributes = ReadFlag(reader, "Use5250Attributes");
        m_rulerType = ReadEnum(reader, TOrvRulerType::rtHorizontal, "RulerType");
        m_cursorBlinking = ReadFlag(reader, "CursorBlinking");
        m_moveCursorWithClick = ReadFlag(reader, "MoveCursorWithClick");
    }
    if (version >= kRowSpacingSince) m_rowSpacing = reader.ReadInteger();
}

void TScreenProps::ReadRecordColors(FilerReader& reader) {
    for (std::size_t k = 0; k < kBasicKindCount; ++k) m_basicColors.SetColor(static_cast<BasicKind>(k), ReadColor(reader));
    for (std::size_t k = 0; k < kBasicKindCount; ++k) {
        m_basicColors.SetStyle(static_cast<BasicKind>(k), BoldOnly(ReadFlag(reader, "bold flag")));
    }
    // Three cases follow from this value: 1 means marker with backgrounds, 10 means marker without
    // them, and 65280 is no marker but already the colour for Lime.
    const std::int32_t first = reader.ReadInteger();
    const bool marked = first >= kFirstMarker && first <= kLastMarker;
    const bool withBacks = first >= kFirstMarker && first <= kLastBackMarker;
    for (const HostColor c : kHostColors) {
        const bool takesFirst = !marked && c == HostColor::Lime;
        // Without a marker, Lime takes the value already read and must not read another, or every
        // later item would be off by one.
        m_extendedColors.SetMapTo(c, takesFirst ? static_cast<ColorValue>(first) : ReadColor(reader));
    }
    // A record without backgrounds leaves the object's present background mapping as it is.
    if (withBacks) {
        for (const HostColor c : kHostColors) m_extendedColors.SetMapToBack(c, ReadColor(reader));
    }
    for (const HostColor c : kHostColors) m_extendedColors.SetMapToStyle(c, BoldOnly(ReadFlag(reader, "bold flag")));
}

}  // namespace orv
