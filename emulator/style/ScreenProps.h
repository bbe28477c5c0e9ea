#pragma once
// Everything that decides how a host screen looks: field colours, the host colour mapping,
// the 5250 attribute colours, backgrounds, font and spacing, frames, cursor, ruler and
// blinking. It knows the built-in styles and keeps a snapshot that stands for the screen's
// own style "[Standard]".
//
// Two stored forms: the tagged-value record (SaveToStream, LoadFromStream; ".ors" files,
// compound-file stores and the snapshot) and the ScreenStyle XML element (SaveToXml,
// LoadFromXml; XML profile stores). They do not carry the same values: the record has no
// Id, name or 5250 attribute colours, the XML no row spacing or font pitch, neither carries
// UseInvalidCharsAsMask.
//
// Three rules look odd but stay, since stored styles and the dialog rely on them: the XML
// writer leaves out field colours equal to the standard style while the reader starts from
// the snapshot, so such a colour comes back as the snapshot has it (a black background read
// on a screen whose "[Standard]" is white comes back white); "[Standard]" restores the
// snapshot's first record, not its last; Assign writes the snapshot from position 0 without
// cutting off what lies beyond.
//
// Setters only store: the screen control repaints when it applies a style. One thread at a
// time, the screen's (the main thread).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "emulator/style/HostBasicColors.h"
#include "emulator/style/HostExtendedColors.h"
#include "platform/MemoryStream.h"
#include "emulator/style/Persistent.h"
#include "emulator/style/ScreenFont.h"
#include "emulator/style/ScreenStyleXml.h"
#include "engine/profiles/XmlReadHelpers.h"

namespace orv {

class FilerReader;
class IFontCatalog;

// Frames around input fields and reverse-video cells; stored as 0, 1, 2.
enum class TEBStyle : std::uint8_t { ebsNone, ebsPlain, ebs3D };
// Ruler lines; stored as 0 to 3.
enum class TOrvRulerType : std::uint8_t { rtNone, rtCrossHair, rtVertical, rtHorizontal };
// The built-in styles, numbered as ApplyBuiltInStyle takes them.
enum class TScreenStyle : std::uint8_t { spStandard, spWindows, spWhite, spVistrel };

// The 5250 attribute bytes that have a colour slot (0x27, 0x2F and 0x37 have one that no
// style derives and no XML carries).
inline constexpr std::uint8_t kFirstAttr = 0x20;
inline constexpr std::uint8_t kLastAttr = 0x3E;
inline constexpr std::size_t kAttrSlotCount = kLastAttr - kFirstAttr + 1;
static_assert(kAttrSlotCount == 31);

inline constexpr std::int32_t kStyleRecordVersion = 8;

class TScreenProps final : public Persistent {
public:
    static constexpr std::string_view StandardName = "[Standard]";
    static constexpr std::string_view GuiName = "[GUI]";
    static constexpr std::string_view VistrelName = "[Vistrel]";
    // The face chosen when neither screen face is installed.
    static constexpr std::string_view FallbackFace = "Courier New";

    // A new Id and the font choice: "Vistrel" (spacing 0), else "Orvane" (spacing 1), else
    // "Courier New" (spacing 0). A face counts when the installed catalog lists it or when
    // its file beside the module ("vistrel.ttf", "orvane.fon") can be added; an added file
    // is removed again by the destructor. Colours, frames, cursor and ruler stay zero until
    // a style is applied.
    TScreenProps();
    ~TScreenProps() override;
    TScreenProps(const TScreenProps&) = delete;
    TScreenProps& operator=(const TScreenProps&) = delete;

    // Copies colours, backgrounds, frames, font and spacing, cursor kind, FontAutoSize, Mono,
    // both blinking flags, Id, UseInvalidCharsAsMask, and the snapshot: the source's bytes,
    // when it has any, are written over this snapshot from position 0 without cutting off
    // what lies beyond them. RulerType, Use5250Attributes, the attribute colours,
    // MoveCursorWithClick and StyleName stay: the dialog's apply step relies on it.
    void Assign(const Persistent& source) override;

    // 0 standard, 1 Windows ("[GUI]"), 2 white, 3 "[Vistrel]"; above 3 only the values all
    // styles share. Then ResetAttrColors. StyleName, Id, the snapshot, ReverseStyle,
    // UseInvalidCharsAsMask, font size and character set stay.
    void ApplyBuiltInStyle(std::uint8_t index);
    // 1 and 3 apply that built-in style under its name; any other index restores the first
    // record of the snapshot (taking one first when it is empty) under "[Standard]".
    void SelectStyle(int index);
    // Appends a record of the current values at the snapshot's position.
    void SaveSnapshot();
    // Derives the 5250 attribute colours from the extended colour mapping.
    void ResetAttrColors();

    // kColorNone outside 0x20..0x3E; setting such a byte does nothing.
    ColorValue GetAttrColor(std::uint8_t attr) const;
    void SetAttrColor(std::uint8_t attr, ColorValue color);

    // One record at the stream's position, which then follows it.
    void SaveToStream(MemoryStream& stream) const;
    // One record from position 0 (versions 1 to 8; a later version reads as 8); the position
    // then follows it. EReadError "Invalid property value" for a value of the wrong kind,
    // "Stream read error" for a record cut short; values read before the error stay.
    void LoadFromStream(MemoryStream& stream);
    // A new document holding the style: everything, except field colours equal to the
    // standard style's, which are left out. An empty Id becomes a new one first.
    style_xml::TXMLScreenLayoutType SaveToXml();
    // Starts from "[Standard]" (SelectStyle(0)); every value the element does not give keeps
    // that value. Never raises for the element's content; the element is not changed.
    void LoadFromXml(const style_xml::TXMLScreenLayoutType& style);

    ColorValue BackColor() const { return m_backColor; }
    void SetBackColor(ColorValue color) { m_backColor = color; }
    ColorValue EditBackColor() const { return m_editBackColor; }
    void SetEditBackColor(ColorValue color) { m_editBackColor = color; }
    TEBStyle EditBorderStyle() const { return m_editBorderStyle; }
    void SetEditBorderStyle(TEBStyle style) { m_editBorderStyle = style; }
    TEBStyle ReverseStyle() const { return m_reverseStyle; }
    void SetReverseStyle(TEBStyle style) { m_reverseStyle = style; }
    THostBasicColors& BasicColors() { return m_basicColors; }
    const THostBasicColors& BasicColors() const { return m_basicColors; }
    THostExtendedColors& ExtendedColors() { return m_extendedColors; }
    const THostExtendedColors& ExtendedColors() const { return m_extendedColors; }
    const ScreenFont& Font() const { return m_font; }
    ScreenFont& Font() { return m_font; }
    void SetFont(const ScreenFont& font) { m_font = font; }
    // 0 block, 1 I-beam, 2 underline; Cursor is the same value under its second name.
    int CursorKind() const { return m_cursorKind; }
    void SetCursorKind(int kind) { m_cursorKind = kind; }
    int Cursor() const { return m_cursorKind; }
    void SetCursor(int kind) { m_cursorKind = kind; }
    int CharSpacing() const { return m_charSpacing; }
    void SetCharSpacing(int spacing) { m_charSpacing = spacing; }
    int RowSpacing() const { return m_rowSpacing; }
    void SetRowSpacing(int spacing) { m_rowSpacing = spacing; }
    bool FontAutoSize() const { return m_fontAutoSize; }
    void SetFontAutoSize(bool on) { m_fontAutoSize = on; }
    bool EnableBlinking() const { return m_enableBlinking; }
    void SetEnableBlinking(bool on) { m_enableBlinking = on; }
    bool CursorBlinking() const { return m_cursorBlinking; }
    void SetCursorBlinking(bool on) { m_cursorBlinking = on; }
    bool MoveCursorWithClick() const { return m_moveCursorWithClick; }
    void SetMoveCursorWithClick(bool on) { m_moveCursorWithClick = on; }
    bool UseInvalidCharsAsMask() const { return m_useInvalidCharsAsMask; }
    void SetUseInvalidCharsAsMask(bool on) { m_useInvalidCharsAsMask = on; }
    TOrvRulerType RulerType() const { return m_rulerType; }
    void SetRulerType(TOrvRulerType type) { m_rulerType = type; }
    bool Use5250Attributes() const { return m_use5250Attributes; }
    void SetUse5250Attributes(bool on) { m_use5250Attributes = on; }
    bool Mono() const { return m_mono; }
    void SetMono(bool on) { m_mono = on; }
    // A GUID's text without braces, upper case.
    const std::string& Id() const { return m_id; }
    void SetId(std::string id) { m_id = std::move(id); }
    const std::string& StyleName() const { return m_styleName; }
    void SetStyleName(std::string name) { m_styleName = std::move(name); }
    const MemoryStream& Snapshot() const { return m_snapshot; }
    // The font file this object added to the catalog; empty when it added none.
    const std::string& FontResourcePath() const { return m_fontResourcePath; }

    // A new GUID text, braces removed.
    static std::string NewId();

private:
    void ChooseFont();
    bool FaceAvailable(IFontCatalog* catalog, std::string_view face, const char* fileName);
    void ReadRecordHead(FilerReader& reader, std::int32_t version);
    void ReadRecordColors(FilerReader& reader);

    ColorValue m_backColor = 0;
    ColorValue m_editBackColor = 0;
    TEBStyle m_editBorderStyle = TEBStyle::ebsNone;
    TEBStyle m_reverseStyle = TEBStyle::ebsNone;
    THostBasicColors m_basicColors;
    THostExtendedColors m_extendedColors;
    ScreenFont m_font;
    int m_cursorKind = 0;
    int m_charSpacing = 1;
    int m_rowSpacing = 1;
    bool m_fontAutoSize = true;
    bool m_enableBlinking = true;
    bool m_cursorBlinking = false;
    bool m_moveCursorWithClick = true;
    bool m_useInvalidCharsAsMask = true;
    TOrvRulerType m_rulerType = TOrvRulerType::rtNone;
    bool m_use5250Attributes = false;
    bool m_mono = true;
    std::array<ColorValue, kAttrSlotCount> m_attrColors{};
    std::string m_id;
    std::string m_styleName;
    MemoryStream m_snapshot;
    IFontCatalog* m_fontCatalog = nullptr;  // the catalog m_fontResourcePath went to
    std::string m_fontResourcePath;
};

}  // namespace orv
