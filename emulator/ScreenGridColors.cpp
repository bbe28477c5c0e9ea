// The colour selection of a cell: from the field's attributes and highlighting byte through
// the screen properties, then the hotspot display styles.
//
// Two readings where the rules leave room: under the 5250 rules the colour code is still
// (Eab div 8) mod 8, which the reverse step uses; and a host colour mapped to clNone gives
// the background of step 1 even after bit 0x01 made the text the background.
#include <utility>

#include "emulator/ScreenGrid.h"
#include "engine/fields/OrvHotSpotField.h"

namespace orv {

namespace {

using A = TORVAttrTypes;

// Colour codes 1 to 7 of the highlighting byte, as host colours.
constexpr HostColor kColorCodes[8] = {HostColor::White, HostColor::Blue,  HostColor::Red,    HostColor::Fuchsia,
                                      HostColor::Lime,  HostColor::Aqua, HostColor::Yellow, HostColor::White};

// The quotient by 8 drops the three lowest flag bits and the remainder drops the two highest, so
// flags never change the colour: 0x10 and 0x90 both give 2, Red. The result is 0 to 7, a valid
// index into kColorCodes; callers take 0 as no colour given.
int ColorCode(std::uint8_t eab) { return (eab / 8) % 8; }

// A bypass field counts as output even when it is unprotected, so it keeps the ordinary
// background.
bool IsInput(TORVFieldAttribute attr) { return attr.Contains(A::attUnProtected) && !attr.Contains(A::attByPass); }

bool IsHidden(TORVFieldAttribute attr) { return attr.Contains(A::attInvisible) || attr.Contains(A::attNonDisplay); }

// The 5250 attribute byte a highlighting byte stands for; 0 when it stands for none.
std::uint8_t Attribute5250(std::uint8_t eab) {
    struct Pair {
        std::uint8_t eab;
        std::uint8_t attr;
    };
    static constexpr Pair kTable[] = {
        {0x20, 0x20}, {0xA0, 0x21}, {0x38, 0x22}, {0xB8, 0x23}, {0x24, 0x24}, {0xA4, 0x25}, {0x3C, 0x26},
        {0x10, 0x28}, {0x90, 0x29}, {0x50, 0x2A}, {0xD0, 0x2B}, {0x14, 0x2C}, {0x94, 0x2D}, {0x54, 0x2E},
        {0x2A, 0x30}, {0xAA, 0x31}, {0x32, 0x32}, {0xB2, 0x33}, {0x2C, 0x34}, {0xAC, 0x35}, {0x34, 0x36},
        {0x18, 0x38}, {0x98, 0x39}, {0x08, 0x3A}, {0x88, 0x3B}, {0x1C, 0x3C}, {0x9C, 0x3D}, {0x0C, 0x3E}};
    // The whole byte has to match. 0xA4 gives 0x25, but a byte with one more flag set finds no
    // entry and ends at 0, which no entry uses as its attribute.
    for (const Pair& pair : kTable) {
        if (pair.eab == eab) return pair.attr;
    }
    return 0;
}

}  // namespace

// Sets the text colour and style from the field's intensity and leaves the background alone. High
// wins when both intensities are present; with neither, the caller's values stay as they were.
void ScreenGrid::ApplyBasicColors(TORVFieldAttribute attr, CellColors& colors) const {
    const THostBasicColors& basic = m_props.BasicColors();
    const bool unprotected = attr.Contains(A::attUnProtected);
    if (attr.Contains(A::attHigh)) {
        colors.Fore = unprotected ? basic.UnprotectedHigh() : basic.ProtectedHigh();
        colors.FontStyle = unprotected ? basic.UnprotectedHighStyle() : basic.ProtectedHighStyle();
    } else if (attr.Contains(A::attNormal)) {
        colors.Fore = unprotected ? basic.UnprotectedNormal() : basic.ProtectedNormal();
        colors.FontStyle = unprotected ? basic.UnprotectedNormalStyle() : basic.ProtectedNormalStyle();
    }
}

void ScreenGrid::ApplyEabFlags(TORVFieldAttribute attr, std::uint8_t eab, CellColors& colors, bool& reverse) const {
    // This assignment replaces the whole flag set, so it has to come before the Include calls
    // below. With 0xC4 on a displayed field the set starts as underline, then gains reverse and
    // blink.
    if ((eab & 0x04) != 0 && (attr.Contains(A::attDisplay) || attr.Contains(A::attUnProtected)))
        colors.Flags = TOrvCellFlags{TOrvCellFlag::cfUnderline};
    if ((eab & 0x80) != 0) {
        colors.Flags.Include(TOrvCellFlag::cfReverse);
        // Only noted here: the swap waits until MapColors has settled the text colour.
        reverse = true;
    }
    if ((eab & 0x40) != 0) colors.Flags.Include(TOrvCellFlag::cfBlink);
    if ((eab & 0x02) != 0) colors.Flags.Include(TOrvCellFlag::cfColumnSeparator);
    // Makes the text vanish into the background, unless a later colour step in MapColors gives it
    // a colour again.
    if ((eab & 0x01) != 0) colors.Fore = colors.Back;
}

CellColors ScreenGrid::MapAttributeColors(TORVFieldAttribute attr, std::uint8_t eab) const {
    // MapColors does not set the text colour on every path, so it needs a freshly constructed
    // object to start from.
    CellColors colors;
    MapColors(attr, eab, colors);
    return colors;
}

// Fills the caller's object in place: a copy of the answer costs more than the rules, the
// painter asking for every cell.
void ScreenGrid::MapColors(TORVFieldAttribute attr, std::uint8_t eab, CellColors& colors) const {
    colors.Back = IsInput(attr) ? m_props.EditBackColor() : m_props.BackColor();
    const ColorValue firstBack = colors.Back;
    bool reverse = false;
    const int code = ColorCode(eab);
    const THostExtendedColors& extended = m_props.ExtendedColors();
    const bool rules5250 = !m_is3270 && m_props.Use5250Attributes();
    // Under the 5250 rules a non-zero byte skips the basic colours, and the text colour then comes
    // from the attribute table. Under the other rules the basic colours are the base that the
    // colour code may override.
    if (!rules5250 || eab == 0) ApplyBasicColors(attr, colors);
    if (eab != 0) {
        ApplyEabFlags(attr, eab, colors, reverse);
        if (rules5250) {
            // A byte without a table entry leaves the text colour as it is.
            if (const std::uint8_t attrByte = Attribute5250(eab); attrByte != 0) colors.Fore = m_props.GetAttrColor(attrByte);
        } else if (code != 0) {
            const HostColor color = kColorCodes[code];
            const ColorValue mapped = extended.MapTo(color);
            colors.Fore = mapped == kColorNone ? firstBack : mapped;
            // Bold from the basic style survives; any other style gives way to the one set for the
            // host colour.
            if (!colors.FontStyle.Has(FontStyle::Bold)) colors.FontStyle = extended.MapToStyle(color);
        }
    }
    // Has to follow the colour steps, which could otherwise give hidden text a colour of its own
    // again.
    if (IsHidden(attr)) colors.Fore = colors.Back;
    if (reverse) {
        std::swap(colors.Fore, colors.Back);
        // After the swap the mapped colour is the background, so the text needs a partner for it.
        // Without the 5250 rules, 0x90 has code 2: the colour for Red becomes the background and
        // the text takes MapToBack of Red, or the edit or screen background when that is none.
        if (attr.Contains(A::attDisplay) && code != 0) {
            const ColorValue back = extended.MapToBack(kColorCodes[code]);
            colors.Fore = back != kColorNone ? back
                          : attr.Contains(A::attUnProtected) ? m_props.EditBackColor()
                                                             : m_props.BackColor();
        }
    }
}

void ScreenGrid::ApplyHotspotColors(const TOrvHotSpotField& field, CellColors& colors) const {
    const TOrvHotSpotField* hotspot = &field;
    // Style and flags from the field's attributes are dropped for every display style, even when
    // one of the returns below leaves the colours untouched.
    colors.FontStyle = {};
    colors.Flags = {};
    const auto viewAs = static_cast<TOrvHotspotViewAs>(hotspot->ViewAs());
    if (viewAs == TOrvHotspotViewAs::hsHover) {
        // Fields are compared by address: only the one hover field changes, and only while
        // hovering is active. Other hover fields keep the colours they came with.
        if (&field != m_hoverField || !m_hoverActive) return;
        if (hotspot->Background() != m_props.BackColor()) colors.Back = hotspot->Background();
        if (hotspot->Foreground() != kColorNone) {
            colors.Fore = hotspot->Foreground();
            colors.Flags = TOrvCellFlags{TOrvCellFlag::cfUnderline};
        }
        return;
    }
    if (viewAs != TOrvHotspotViewAs::hsPlain && viewAs != TOrvHotspotViewAs::hsLink &&
        viewAs != TOrvHotspotViewAs::hsButton)
        return;
    if (hotspot->Foreground() != kColorNone) colors.Fore = hotspot->Foreground();
    if (hotspot->Background() != kColorNone) colors.Back = hotspot->Background();
    // Compared after both overrides, so it catches equal colours set on the hotspot as well as
    // hidden text, whose two colours MapColors made equal. Each style below then picks a pair that
    // can be told apart.
    const bool same = colors.Fore == colors.Back;
    switch (viewAs) {
    case TOrvHotspotViewAs::hsPlain:
        if (same) {
            colors.Fore = m_props.BasicColors().ProtectedNormal();
            colors.FontStyle = m_props.BasicColors().ProtectedNormalStyle();
        }
        break;
    case TOrvHotspotViewAs::hsLink:
        colors.Flags = TOrvCellFlags{TOrvCellFlag::cfUnderline};
        if (same) {
            // The old background decides here, so this line must run before the next one replaces
            // it. Blue on blue turns into red text on the screen background.
            colors.Fore = colors.Back == kColorBlue ? kColorRed : kColorBlue;
            colors.Back = m_props.BackColor();
        }
        break;
    // Only hsButton gets here; the check before the switch has returned for the rest.
    default:
        colors.Flags = TOrvCellFlags{TOrvCellFlag::cfButton};
        if (same) {
            colors.Fore = kColorBtnText;
            colors.Back = kColorBtnFace;
        }
        break;
    }
}

CellColors ScreenGrid::FieldColors(const TOrvField* field, const TOrvHotSpotField* hotspot) const {
    CellColors colors;
    // A cell without a field gets the screen background for both colours and so shows as blank.
    if (!field) {
        colors.Back = colors.Fore = m_props.BackColor();
        return colors;
    }
    MapColors(field->Attr(), field->Eab(), colors);
    if (hotspot) ApplyHotspotColors(*hotspot, colors);
    colors.Field = field;
    return colors;
}

CellColors ScreenGrid::GetFieldColors(const TOrvField* field) const {
    // The cast gives null for a null field and for one that is no hotspot, and FieldColors accepts
    // both.
    return FieldColors(field, dynamic_cast<const TOrvHotSpotField*>(field));
}

CellColors ScreenGrid::GetCellColors(int col, int row) const {
    const int index = GetFieldIndexAt(col, row);
    // Attribute cells are drawn blank even though they belong to a field.
    if (index == kNoField || GetCharAt(col, row) == kAttributeCell) return FieldColors(nullptr, nullptr);
    // The message line has a marker instead of a position in m_fields, so its field is fetched by
    // cell and type-tested.
    if (index == kMessageLine) return GetFieldColors(GetFieldAt(col, row));
    // The rebuild sorted out the hotspot fields once, so a cell costs no type test.
    const auto i = static_cast<std::size_t>(index);
    // Both lists are read with the same index but only m_fields is checked for length, so
    // m_hotspots has to be kept parallel to it, with null for ordinary fields.
    return i < m_fields.size() ? FieldColors(m_fields[i].get(), m_hotspots[i]) : FieldColors(nullptr, nullptr);
}

}  // namespace orv
