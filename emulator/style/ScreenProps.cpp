/*
 * Fills a screen's style from the font catalog at construction, and later from a table of built-in
 * styles or from a snapshot of the standard values kept as a stream. SelectStyle chooses between
 * the last two. It takes the snapshot on the first standard selection if there is none, so that
 * selection has to come before a built-in style overwrites the values. The attribute colours are
 * derived from the extended colours, so ResetAttrColors runs after either source has been applied.
 * An object that adds a font file holds it until its destructor.
 */
#include "emulator/style/ScreenProps.h"

#include <algorithm>
#include <optional>
#include <string>

#include "emulator/style/FontCatalog.h"
#include "engine/base/Variant.h"
#include "engine/log/OrvIntfLogg.h"
#include "platform/Guid.h"
#include "platform/ModuleInfo.h"

namespace orv {
namespace {

// Red is in the low byte and blue in the high one: kRed is 0x0000FF, and kNavy, a half-bright
// blue, is 0x800000.
constexpr ColorValue kBlack = 0x000000;
constexpr ColorValue kMaroon = 0x000080;
constexpr ColorValue kGreen = 0x008000;
constexpr ColorValue kNavy = 0x800000;
constexpr ColorValue kPurple = 0x800080;
constexpr ColorValue kRed = 0x0000FF;
constexpr ColorValue kLime = 0x00FF00;
constexpr ColorValue kYellow = 0x00FFFF;
constexpr ColorValue kBlue = 0xFF0000;
constexpr ColorValue kFuchsia = 0xFF00FF;
constexpr ColorValue kAqua = 0xFFFF00;
constexpr ColorValue kWhite = 0xFFFFFF;
// A system colour number on top of the base, not a mix of red, green and blue like the others.
constexpr ColorValue kBtnFace = kSystemColorBase + 15;

constexpr const char* kVistrelFace = "Vistrel";
constexpr const char* kOrvaneFace = "Orvane";

struct ExtendedEntry {
    ColorValue color;
    ColorValue back;
};

// One built-in style: the values that differ between the four.
struct BuiltInStyle {
    ColorValue backColor;
    ColorValue editBackColor;
    TEBStyle editBorderStyle;
    int cursorKind;
    const char* fontName;
    int spacing;  // CharSpacing and RowSpacing
    bool cursorBlinking;
    std::array<ColorValue, kBasicKindCount> basic;  // in BasicKind order
    bool boldHigh;  // styles 1, 2: both high-intensity kinds bold; 0, 3: every style cleared
    std::array<ExtendedEntry, kHostColorCount> extended;  // in HostColor order
};

// clang-format off
constexpr std::array<ExtendedEntry, kHostColorCount> kOwnColours{{
    {kLime, kColorNone}, {kBlue, kColorNone}, {kAqua, kColorNone}, {kRed, kColorNone},
    {kYellow, kColorNone}, {kFuchsia, kColorNone}, {kWhite, kColorNone}}};

// A row's position is the index ApplyBuiltInStyle receives, so reordering rows changes which style
// a caller gets.
constexpr std::array<BuiltInStyle, 4> kBuiltInStyles{{
    {kBlack, kBlack, TEBStyle::ebsNone, 0, kOrvaneFace, 1, true, {kAqua, kWhite, kLime, kRed}, false, kOwnColours},
    {kBtnFace, kWhite, TEBStyle::ebs3D, 1, kOrvaneFace, 1, true, {kNavy, kBlack, kMaroon, kNavy}, true,
     {{{kGreen, kWhite}, {kNavy, kWhite}, {kBlue, kWhite}, {kRed, kWhite},
       {kYellow, kBlack}, {kPurple, kWhite}, {kBlack, kWhite}}}},
    {kWhite, kWhite, TEBStyle::ebs3D, 1, kOrvaneFace, 1, true, {kNavy, kBlack, kMaroon, kNavy}, true,
     {{{kGreen, kColorNone}, {kNavy, kColorNone}, {kBlue, kColorNone}, {kRed, kColorNone},
       {kYellow, kColorNone}, {kPurple, kColorNone}, {kBlack, kColorNone}}}},
    {kBlack, kBlack, TEBStyle::ebsNone, 2, kVistrelFace, 0, false, {kAqua, kWhite, kLime, kRed}, false,
     kOwnColours},
}};
// clang-format on

// The 5250 attribute bytes in groups of seven from 0x20, 0x28, 0x30, 0x38: the third, fourth
// and seventh byte of a group (high intensity) take the group's second colour.
struct AttrGroup {
    HostColor normal;
    HostColor high;
};
constexpr std::array<AttrGroup, 4> kAttrGroups{{
    {HostColor::Lime, HostColor::White},
    {HostColor::Red, HostColor::Red},
    {HostColor::Aqua, HostColor::Yellow},
    {HostColor::Fuchsia, HostColor::Blue},
}};
constexpr std::array<bool, 7> kHighInGroup{false, false, true, true, false, false, true};

// Requires IsAttr(attr): a smaller byte gives a negative difference, which turns into a huge
// index.
std::size_t AttrSlot(std::uint8_t attr) { return static_cast<std::size_t>(attr - kFirstAttr); }

bool IsAttr(std::uint8_t attr) { return attr >= kFirstAttr && attr <= kLastAttr; }

// value brought into first..last: the nearest bound, or fallback when one is given.
void Bound(int& value, int first, int last, const char* item, std::optional<int> fallback = std::nullopt) {
    if (value >= first && value <= last) return;
    // Without a fallback, -2 in a range starting at 0 becomes 0 and a value above last becomes
    // last; with one, a miss on either side gives the fallback.
    const int kept = fallback ? *fallback : std::clamp(value, first, last);
    LogText(1, std::string("Screen style: ") + item + " " + std::to_string(value) + " is out of range, read as " +
                   std::to_string(kept));
    value = kept;
}

}  // namespace

TScreenProps::TScreenProps() : m_id(NewId()) {
    ChooseFont();
    m_font.Charset = 0;
    m_font.Size = 10;
}

TScreenProps::~TScreenProps() {
    // The path is recorded when this object adds the file itself, so a face that was already
    // installed is not removed here.
    if (m_fontCatalog != nullptr && !m_fontResourcePath.empty()) m_fontCatalog->RemoveFontFile(m_fontResourcePath);
}

std::string TScreenProps::NewId() {
    std::string text = Guid::Create().ToString();
    // Cuts one character off each end of the GUID's text, where its braces stand.
    return text.substr(1, text.size() - 2);
}

void TScreenProps::ChooseFont() {
    IFontCatalog* catalog = InstalledFontCatalog();
    // The order is the preference. A true answer may have added a font file, so the chain stops at
    // the first face found and adds one file at most.
    if (FaceAvailable(catalog, kVistrelFace, "vistrel.ttf")) {
        m_font.Name = kVistrelFace;
        m_charSpacing = 0;
        m_rowSpacing = 0;
    } else if (FaceAvailable(catalog, kOrvaneFace, "orvane.fon")) {
        // The spacing keeps its initial values here, while the other two branches set it to 0.
        m_font.Name = kOrvaneFace;
    } else {
        m_font.Name = FallbackFace;
        m_charSpacing = 0;
        m_rowSpacing = 0;
    }
}

bool TScreenProps::FaceAvailable(IFontCatalog* catalog, std::string_view face, const char* fileName) {
    if (catalog == nullptr) return false;
    for (const std::string& installed : catalog->Faces()) {
        if (EqualsIgnoringCase(installed, face)) return true;
    }
    // Reached only when no installed face matches, so nothing is added, or recorded for removal,
    // for a face the system already has.
    const std::string path = ModuleInfo::ModuleFolder() + fileName;
    if (!catalog->AddFontFile(path)) return false;
    // The catalog is kept with the path because a different one may be installed by the time the
    // destructor removes the file.
    m_fontCatalog = catalog;
    m_fontResourcePath = path;
    return true;
}

// EInvalidCast comes before the first change. The font travels as plain data; the record of an
// added font file stays with the source, so one AddFontFile is undone once. The id is copied as
// well, so both objects share it afterwards.
void TScreenProps::Assign(const Persistent& source) {
    const auto& other = SourceAs<TScreenProps>(source);
    m_editBackColor = other.m_editBackColor;
    m_backColor = other.m_backColor;
    m_editBorderStyle = other.m_editBorderStyle;
    m_font = other.m_font;
    m_reverseStyle = other.m_reverseStyle;
    m_cursorKind = other.m_cursorKind;
    m_basicColors.Assign(other.m_basicColors);
    m_extendedColors.Assign(other.m_extendedColors);
    m_snapshot.SetPosition(0);
    if (other.m_snapshot.Size() != 0) m_snapshot.Write(other.m_snapshot.Bytes());
    m_charSpacing = other.m_charSpacing;
    m_rowSpacing = other.m_rowSpacing;
    m_fontAutoSize = other.m_fontAutoSize;
    m_mono = other.m_mono;
    m_cursorBlinking = other.m_cursorBlinking;
    m_enableBlinking = other.m_enableBlinking;
    m_id = other.m_id;
    m_useInvalidCharsAsMask = other.m_useInvalidCharsAsMask;
}

// Sets the common values first, then overwrites some of them from the table row. An index of 4 or
// more gets just the common values and keeps its basic and extended colours. The font's size and
// charset are untouched in either case.
void TScreenProps::ApplyBuiltInStyle(std::uint8_t index) {
    m_enableBlinking = true;
    m_rulerType = TOrvRulerType::rtNone;
    m_mono = true;
    m_fontAutoSize = true;
    m_charSpacing = 1;
    m_rowSpacing = 1;
    m_use5250Attributes = false;
    m_moveCursorWithClick = true;
    m_font.Name = kOrvaneFace;
    m_cursorBlinking = true;
    if (index < kBuiltInStyles.size()) {
        const BuiltInStyle& style = kBuiltInStyles[index];
        m_backColor = style.backColor;
        m_editBackColor = style.editBackColor;
        m_editBorderStyle = style.editBorderStyle;
        m_cursorKind = style.cursorKind;
        m_font.Name = style.fontName;
        m_charSpacing = style.spacing;
        m_rowSpacing = style.spacing;
        m_cursorBlinking = style.cursorBlinking;
        for (std::size_t k = 0; k < kBasicKindCount; ++k) {
            const auto kind = static_cast<BasicKind>(k);
            m_basicColors.SetColor(kind, style.basic[k]);
            // Rows with boldHigh skip this, so their normal-intensity kinds keep the font styles
            // they had before.
            if (!style.boldHigh) m_basicColors.SetStyle(kind, {});
        }
        if (style.boldHigh) {
            m_basicColors.SetStyle(BasicKind::ProtectedHigh, {FontStyle::Bold});
            m_basicColors.SetStyle(BasicKind::UnprotectedHigh, {FontStyle::Bold});
        }
        for (const HostColor c : kHostColors) {
            const ExtendedEntry& entry = style.extended[static_cast<std::size_t>(c)];
            m_extendedColors.SetMapTo(c, entry.color);
            m_extendedColors.SetMapToBack(c, entry.back);
            if (!style.boldHigh) m_extendedColors.SetMapToStyle(c, {});
        }
    }
    ResetAttrColors();
}

void TScreenProps::SelectStyle(int index) {
    if (index == static_cast<int>(TScreenStyle::spWindows)) {
        ApplyBuiltInStyle(static_cast<std::uint8_t>(index));
        m_styleName = GuiName;
        return;
    }
    if (index == static_cast<int>(TScreenStyle::spVistrel)) {
        ApplyBuiltInStyle(static_cast<std::uint8_t>(index));
        m_styleName = VistrelName;
        return;
    }
    // Reached for any index other than the two above. An empty snapshot means the present values
    // are taken as the standard ones, so they are saved before being read back; later calls return
    // to that same snapshot.
    if (m_snapshot.Size() == 0) SaveSnapshot();
    LoadFromStream(m_snapshot);
    m_styleName = StandardName;
    // Loading the snapshot can change the extended colours, from which these are derived.
    ResetAttrColors();
}

void TScreenProps::KeepInRange() {
    Bound(m_charSpacing, 0, kMaxStyleSpacing, "CharSpacing");
    Bound(m_rowSpacing, 0, kMaxStyleSpacing, "RowSpacing");
    Bound(m_font.Size, kMinStyleFontSize, kMaxStyleFontSize, "font size");
    // A cursor kind is a choice rather than an amount, so a bad one becomes 0 instead of the
    // nearest bound.
    Bound(m_cursorKind, 0, kLastCursorKind, "CursorKind", 0);
}

void TScreenProps::SaveSnapshot() { SaveToStream(m_snapshot); }

void TScreenProps::ResetAttrColors() {
    for (std::size_t group = 0; group < kAttrGroups.size(); ++group) {
        for (std::size_t i = 0; i < kHighInGroup.size(); ++i) {
            const HostColor source = kHighInGroup[i] ? kAttrGroups[group].high : kAttrGroups[group].normal;
            // Groups are eight slots apart though seven are written: group 2 with i 3 gives slot
            // 19, attribute 0x33, which takes the colour mapped for Yellow. The eighth slot of a
            // group, such as slot 7, keeps its value.
            m_attrColors[group * 8 + i] = m_extendedColors.MapTo(source);
        }
    }
}

ColorValue TScreenProps::GetAttrColor(std::uint8_t attr) const {
    return IsAttr(attr) ? m_attrColors[AttrSlot(attr)] : kColorNone;
}

void TScreenProps::SetAttrColor(std::uint8_t attr, ColorValue color) {
    // Bytes outside the attribute range are ignored, matching GetAttrColor, which answers
    // kColorNone for them.
    if (IsAttr(attr)) m_attrColors[AttrSlot(attr)] = color;
}

}  // namespace orv
