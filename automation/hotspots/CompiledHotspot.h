#pragma once
// A hotspot's definition as one screen match needs it, with its expressions compiled. Built
// under the set's lock from the hotspot and never changed afterwards, so a reader thread can
// match with it while the main thread edits the hotspot.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "automation/hotspots/HotspotRegex.h"
#include "engine/session/HotspotTypes.h"
#include "engine/fields/HostFields.h"
#include "engine/profiles/XmlReadHelpers.h"

namespace orv {

class TOrvHotspot;
class TOrvHotSpotField;

// The area of a hotspot on a screen of a given number of row texts, 1-based and inclusive.
struct HotspotArea {
    int firstRow;
    int firstCol;
    int lastRow;
    int lastCol;
};

// Rows beyond the largest screen are never searched.
inline constexpr int kMaxHotspotRow = 43;
inline constexpr int kMaxHotspotCol = 132;

HotspotArea AreaOf(std::int32_t startRow, std::int32_t startCol, std::int32_t endRow, std::int32_t endCol,
                   int lineCount);

// The row texts of the visible protected fields: entry 0 is row 1; each field's text without
// its trailing blanks and control characters, at its column unless the row already reaches past
// it. Fields with a row below 1 are left out.
std::vector<std::string> HotspotRowTexts(const THostFields& fields);

struct CompiledHotspot {
    struct Item {
        std::unique_ptr<HotspotRegex> expression;
        std::string action;  // backslashes already doubled
        std::int32_t type = 0;
    };

    explicit CompiledHotspot(TOrvHotspot& hotspot);

    // Matches the hotspot against the row texts and splices its fields into fields.
    void Match(const std::vector<std::string>& lines, THostFields& fields) const;

    TOrvHotspot* hotspot;  // the producer named in every field; not owned
    bool active;
    std::int32_t startRow, startCol, endRow, endCol;
    TOrvHotspotViewAs viewAs;
    std::string toolbar;
    std::string actionFieldData;
    ColorValue color;
    ColorValue background;
    std::string description;  // names the hotspot in the log
    std::unique_ptr<HotspotRegex> expression;
    std::vector<Item> items;

private:
    enum class Choice {
        Chosen,
        Abandon,  // an item expression does not compile: the row is abandoned
        Limit,    // an item search reached a bound: the screen is
    };
    // The key string and action type chosen for the matched text.
    Choice ChooseAction(const RegexMatch& match, std::string& text, std::int32_t& type) const;
    void LogLimit(int row) const;
};

// Splices a hotspot field into the list in place of the text it covers; false when it found
// no place (the field is then dropped). under is the list's FieldAtRowCol (inclusive) of the
// field's row and column, which the caller has already looked up for the field's Eab.
bool SpliceHotspotField(THostFields& fields, const std::shared_ptr<TOrvHotSpotField>& field, const FieldPtr& under);

}  // namespace orv
