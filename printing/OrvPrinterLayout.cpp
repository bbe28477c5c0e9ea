// The layout side of TOrvPrinter: its settings as a PrinterLayout document and in a
// profile store.
#include <climits>
#include <cmath>

#include "engine/base/OrvExceptions.h"
#include "engine/base/OrvStrConsts.h"
#include "engine/base/Variant.h"
#include "engine/profiles/OrvProfiles.h"
#include "engine/profiles/ProfileDocument.h"
#include "engine/profiles/XmlReadHelpers.h"
#include "printing/LayoutLimits.h"
#include "printing/OrvPrinter.h"

namespace orv {

namespace {

using printer_xml::TXMLPrinterLayoutType;

// Loading compares with kLandscapeText alone, ignoring case, so kPortraitText, a misspelling or
// any other text gives portrait.
constexpr const char* kPortraitText = "poPortrait";
constexpr const char* kLandscapeText = "poLandscape";
// These defaults stand in for attributes a layout lacks; they do not come from the printer's
// current settings.
constexpr std::int32_t kLayoutLines = 52;
constexpr std::int32_t kLayoutColumns = 132;
constexpr std::int32_t kLayoutFontSize = 10;
constexpr const char* kLayoutFontName = "Courier New";

std::string TextDef(pugi::xml_node node, const char* name, std::string def) {
    return GetAttributeDef(node, name, Variant(std::move(def))).Text();
}

int IntegerDef(pugi::xml_node node, const char* name, std::int32_t def) {
    return static_cast<int>(GetAttributeDef(node, name, Variant(def)).Int());
}

// Hundredths of a centimetre, rounded half to even as the stored layouts always were.
std::int32_t Hundredths(double cm) {
    // In the default rounding mode a tie goes to the even neighbour: 0.125 cm is 12.5 and gives
    // 12, while 0.375 cm is 37.5 and gives 38.
    const double value = std::nearbyint(cm * 100);
    // The test is negated so that NaN, which fails every comparison, also ends as 0. Without it
    // the cast below would be undefined for NaN and for values an int cannot hold.
    if (!(value > INT_MIN && value < INT_MAX)) return 0;
    return static_cast<std::int32_t>(value);
}

// Restores the range checks however the load ends.
class RangeChecksOff {
public:
    // The old value is copied before the flag is cleared, so a nested guard puts back false and
    // only the outermost one turns the checks on again.
    explicit RangeChecksOff(bool& checks) : m_checks(checks), m_was(checks) { m_checks = false; }
    ~RangeChecksOff() { m_checks = m_was; }
    RangeChecksOff(const RangeChecksOff&) = delete;
    RangeChecksOff& operator=(const RangeChecksOff&) = delete;

private:
    bool& m_checks;
    bool m_was;
};

}  // namespace

TOrvProfiles* TOrvPrinter::OrvProfiles() const { return m_profiles.Get(); }

void TOrvPrinter::SetOrvProfiles(TOrvProfiles* profiles) { m_profiles = profiles; }

void TOrvPrinter::LoadLayout(const TXMLPrinterLayoutType& layout) {
    // Stays in force until the function returns or a setter raises, so SetLines accepts a count
    // above MaxLines.
    RangeChecksOff off(m_rangeChecks);
    const pugi::xml_node root = layout.Node();
    // Read without appending: a layout without Font or Margins stays as it came.
    const pugi::xml_node margins = root.child("Margins");
    const pugi::xml_node font = root.child("Font");
    std::string selected;
    {
        // The device may be the process-wide one, so its selection is read under its lock, which
        // is released before the setters run.
        Guard guard(m_device->Lock());
        selected = m_device->SelectedPrinter();
    }
    SetPrinterName(TextDef(root, "Printer", selected));
    SetOrientation(EqualsIgnoringCase(TextDef(root, "Orientation", kPortraitText), kLandscapeText) ? 1 : 0);
    // Margins are stored as whole hundredths of a centimetre: 254 becomes 2.54. Dividing by the
    // integer 100 would cut that to 2.
    SetMarginLeft(IntegerDef(margins, "Left", 0) / 100.0);
    SetMarginRight(IntegerDef(margins, "Right", 0) / 100.0);
    SetMarginTop(IntegerDef(margins, "Top", 0) / 100.0);
    SetMarginBottom(IntegerDef(margins, "Bottom", 0) / 100.0);
    // Starting from the current font keeps whatever the layout does not carry, and SetFont then
    // takes name, size and charset in one change.
    PrintFont printFont = m_font;
    printFont.Name = TextDef(font, "Name", kLayoutFontName);
    printFont.Size = InLayoutRange(LayoutNumber::FontSize, IntegerDef(font, "Size", kLayoutFontSize));
    printFont.Charset = InLayoutRange(LayoutNumber::Charset, IntegerDef(font, "Charset", 0));
    SetFont(printFont);
    SetId(TextDef(root, "Id", {}));
    SetLineSpacing(InLayoutRange(LayoutNumber::LineSpacing, IntegerDef(root, "Space", 0)));
    SetLines(InLayoutRange(LayoutNumber::Lines, IntegerDef(root, "Lines", kLayoutLines)));
    SetColumns(InLayoutRange(LayoutNumber::Columns, IntegerDef(root, "Columns", kLayoutColumns)));
}

TXMLPrinterLayoutType TOrvPrinter::SaveLayout(const std::string& name) {
    TXMLPrinterLayoutType layout = printer_xml::NewPrinterLayout();
    layout.SetName(name);
    layout.SetPrinter(m_printerName);
    layout.SetOrientation(Orientation() == 1 ? kLandscapeText : kPortraitText);
    auto margins = layout.Margins();
    margins.SetLeft(Hundredths(m_marginLeft));
    margins.SetRight(Hundredths(m_marginRight));
    margins.SetTop(Hundredths(m_marginTop));
    layout.SetId(m_id);
    margins.SetBottom(Hundredths(m_marginBottom));
    auto font = layout.Font();
    font.SetName(m_font.Name);
    font.SetSize(m_font.Size);
    font.SetCharset(m_font.Charset);
    layout.SetSpace(m_lineSpacing);
    layout.SetLines(m_lines);
    layout.SetColumns(m_columns);
    return layout;
}

std::string TOrvPrinter::LayoutToXML(const std::string& name) {
    // The temporary layout lives until the end of this statement, so its node is still valid while
    // the text is made.
    return ProfileDocument::ElementText(SaveLayout(name).Node());
}

void TOrvPrinter::LoadLayoutFromXML(std::string_view text) {
    // Text that does not parse or is no layout raises before LoadLayout is entered, leaving the
    // settings as they were.
    LoadLayout(printer_xml::GetPrinterLayout(ParseXmlDocument(text)));
}

void TOrvPrinter::SaveLayoutToProfile(const std::string& name) {
    TOrvProfiles* store = m_profiles.Get();
    // The link reads null both when no store was ever set and when the store has since gone.
    if (store == nullptr) throw EOrvException(GetMessageText(OrvMessage::OrvProfilesEmpty));
    if (store->StreamingType() == TStreamingType::stOLEDOC) {
        std::vector<std::uint8_t> record;
        SaveToStream(record);
        // The record is complete before the store is touched. Here the name is passed as the key
        // beside it, whereas the XML branch carries it inside the layout element.
        store->WriteStream(m_subKey, name, record);
        return;
    }
    store->WriteProfile(m_subKey, LayoutToXML(name));
}

}  // namespace orv
