/*
 * Compiles a hotspot definition into regular expressions, finds their matches in the text of a
 * screen and lays a hotspot field over each one. HotspotRowTexts turns the screen's fields into
 * one string per row, where a character's index gives its column. Match searches those rows inside
 * the area from AreaOf, lets ChooseAction work out each match's action, and only then changes the
 * field list. SpliceHotspotField does that change, cutting or removing the fields beneath so that
 * the cells around the hotspot keep their text. The row texts must come from the same field list
 * that Match is given, or columns and fields no longer agree.
 */
#include "automation/hotspots/CompiledHotspot.h"

#include <algorithm>
#include <exception>

#include "automation/hotspots/OrvHotspot.h"
#include "engine/base/OrvConsts.h"
#include "engine/fields/OrvHotSpotField.h"
#include "engine/log/LogLevels.h"
#include "engine/log/OrvIntfLogg.h"

namespace orv {

namespace {

// Control characters count as blanks too. The cast matters where char is signed: byte 0xE9 would
// be negative there and pass as a blank.
bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string_view TrimLeft(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    return text;
}

std::string_view TrimBlanks(std::string_view text) {
    text = TrimLeft(text);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return text;
}

// The part of the row text inside the area's columns; shorter or empty where the text ends.
std::string_view RowSegment(std::string_view line, const HotspotArea& area) {
    // Columns count from 1. For columns 5 to 10 of an 8-character row, from is 4 and six
    // characters are asked for, of which substr returns the four that exist.
    const auto from = static_cast<std::size_t>(area.firstCol - 1);
    // An area whose first column lies beyond its last gives an empty segment instead of a negative
    // count.
    if (area.lastCol < area.firstCol || from >= line.size()) return {};
    return line.substr(from, static_cast<std::size_t>(area.lastCol - area.firstCol + 1));
}

// Applied to item actions only; actionFieldData reaches Substitute as given.
std::string DoubleBackslashes(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        out += c;
        if (c == '\\') out += c;
    }
    return out;
}

// The hotspot expression: the pattern, or the item expressions as alternatives.
std::string ExpressionOf(const TOrvHotspot& hotspot) {
    if (!hotspot.Pattern().empty()) return hotspot.Pattern();
    std::string expression;
    for (const auto& item : hotspot.Items()) {
        // The second test keeps the separator after an empty first item: "" and "A" give "|A",
        // where a test for emptiness alone would give "A".
        if (!expression.empty() || &item != &hotspot.Items().front()) expression += '|';
        expression += item->Expression();
    }
    return expression;
}

bool IsHotspotField(const TOrvField& field) { return dynamic_cast<const TOrvHotSpotField*>(&field) != nullptr; }

std::string Slice(std::string_view text, std::size_t from, std::size_t count) {
    // A field's data may be shorter than its length, and substr throws when it starts past the
    // end.
    if (from >= text.size()) return {};
    return std::string(text.substr(from, count));
}

// Keeps the first count characters of the field.
void KeepHead(TOrvField& field, int count) {
    if (count >= field.Len()) return;
    // Data and eabs are read before the length changes, and the new values are cut from these
    // copies.
    const std::string data = field.GetData();
    const std::string eabs = field.Eabs();
    field.SetLen(static_cast<std::int16_t>(count));
    field.PutData(Slice(data, 0, static_cast<std::size_t>(count)));
    if (eabs.size() > static_cast<std::size_t>(count)) field.SetEabs(eabs.substr(0, static_cast<std::size_t>(count)));
}

// Drops the first count characters: the field then begins count cells later.
void DropHead(TOrvField& field, int count) {
    // With position 100, length 10 and count 3, the field ends up at 103 with length 7. The
    // callers pass a count below the length, so at least one cell is left.
    const std::string data = field.GetData();
    const std::string eabs = field.Eabs();
    field.SetPos(static_cast<std::int16_t>(field.GetPos() + count));
    field.SetLen(static_cast<std::int16_t>(field.Len() - count));
    field.PutData(Slice(data, static_cast<std::size_t>(count), std::string::npos));
    field.SetEabs(Slice(eabs, static_cast<std::size_t>(count), std::string::npos));
}

// A copy of field from offset on, as the part after a hotspot inside it.
FieldPtr TailOf(const TOrvField& field, int offset) {
    // Created through the field's own class, so the tail has the same type as the field it is cut
    // from.
    FieldPtr tail = field.FieldClass()(field.Cols(), field.Rows());
    tail->Assign(field);
    tail->StoreAttr(field.Attr());
    // A generated name would still name the head's cell.
    if (field.GetName() == RowColName(field.Row(), field.Col())) tail->SetName({});
    DropHead(*tail, offset);
    return tail;
}

}  // namespace

HotspotArea AreaOf(std::int32_t startRow, std::int32_t startCol, std::int32_t endRow, std::int32_t endCol,
                   int lineCount) {
    HotspotArea area{};
    area.firstRow = std::clamp(startRow, 1, kMaxHotspotRow);
    // An end that is missing or before the start means up to the last row: start 5, end 3 and 24
    // lines give rows 5 to 24. The result never exceeds lineCount, so Match can index its lines
    // with it; a start below the last line gives an empty range.
    area.lastRow = (endRow <= 0 || endRow < startRow) ? lineCount : std::min(endRow, lineCount);
    area.firstCol = std::max(startCol, 1);
    area.lastCol = (endCol <= 0 || endCol < startCol) ? kMaxHotspotCol : std::min(endCol, kMaxHotspotCol);
    return area;
}

std::vector<std::string> HotspotRowTexts(const THostFields& fields) {
    std::vector<std::string> lines;
    fields.WithFields([&](std::span<const FieldPtr> all) {
        for (const auto& field : all) {
            // Only visible text the user cannot edit is searched, so typed input does not turn
            // into a hotspot.
            if (!field->GetVisible() || field->GetEditable() || field->Row() < 1) continue;
            // Grows to the highest row that has text, so the result can be shorter than the
            // screen, and rows between may be empty.
            if (lines.size() < static_cast<std::size_t>(field->Row())) lines.resize(static_cast<std::size_t>(field->Row()));
            std::string& line = lines[static_cast<std::size_t>(field->Row()) - 1];
            const auto column = static_cast<std::size_t>(std::max<int>(field->Col() - 1, 0));
            // Fills the gap so that a character's index is its column minus 1: a field in column
            // 10 of an empty row gets nine blanks before it. This holds while the fields of a row
            // come in column order without overlapping.
            if (column > line.size()) line.append(column - line.size(), ' ');
            // Trailing blanks are cut so that a row ends with its last visible character; the
            // padding above restores the gap if another field follows.
            std::string data = field->GetData();
            while (!data.empty() && IsBlank(data.back())) data.pop_back();
            line += data;
        }
    });
    return lines;
}

CompiledHotspot::CompiledHotspot(TOrvHotspot& source)
    : hotspot(&source),
      active(source.Active()),
      startRow(source.StartRow()),
      startCol(source.StartCol()),
      endRow(source.EndRow()),
      endCol(source.EndCol()),
      viewAs(source.ViewAs()),
      toolbar(source.Toolbar()),
      actionFieldData(source.ActionFieldData()),
      color(source.Color()),
      background(source.Background()),
      description(source.Description()),
      expression(std::make_unique<HotspotRegex>(ExpressionOf(source))) {
    // Each item is also compiled on its own, because a match of the joined expression does not
    // tell which alternative it came from.
    for (const auto& item : source.Items()) {
        items.push_back({std::make_unique<HotspotRegex>(item->Expression()), DoubleBackslashes(item->Action), item->Type});
    }
    // Kept as given, so the user can correct it; until then it matches nothing.
    if (!expression->Valid() && ProcessLogOn(kLogErrors)) {
        LogText(kLogErrors, "Hotspot \"" + description + "\" matches nothing: its expression does not compile: " +
                                expression->Error());
    }
}

// Without items, the groups of the whole match fill actionFieldData. With items, the matched text
// is searched again and the first item that matches, in list order, supplies both action and type.
// Items see only the matched text, not the rest of the row.
CompiledHotspot::Choice CompiledHotspot::ChooseAction(const RegexMatch& match, std::string& text,
                                                      std::int32_t& type) const {
    type = 0;
    if (items.empty()) {
        text = match.Substitute(actionFieldData);
        return Choice::Chosen;
    }
    const std::string_view matched = match.Group(0);
    // Match data keep the search's work memory between searches; one per thread saves
    // allocating it for every match.
    thread_local RegexMatch itemMatch;
    for (const auto& item : items) {
        // An invalid item ends the choice at once, even if a later one would match.
        if (!item.expression->Valid()) return Choice::Abandon;
        if (!item.expression->Search(matched, 0, itemMatch)) {
            // Search returns false both for no match and for a reached bound; only the bound stops
            // the whole hotspot.
            if (itemMatch.LimitReached()) return Choice::Limit;
            continue;
        }
        text = itemMatch.Substitute(item.action);
        type = item.type;
        // A type 0 action that is exactly an AID name is put in braces, so X becomes {X}; other
        // text is left as it is.
        if (type == 0 && AidNameToCode(text) != 0) text = "{" + text + "}";
        return Choice::Chosen;
    }
    // No item matched, yet the choice stands: the hotspot is still placed, with an empty action of
    // type 0.
    text.clear();
    return Choice::Chosen;
}

void CompiledHotspot::Match(const std::vector<std::string>& lines, THostFields& fields) const {
    if (!active || lines.empty() || !expression->Valid()) return;
    const HotspotArea area = AreaOf(startRow, startCol, endRow, endCol, static_cast<int>(lines.size()));
    struct Found {
        int row;
        int col;
        std::string_view text;  // into lines
        std::string action;
        std::int32_t actionType;
    };
    // Every row is searched before any field is placed: a search that reaches a bound leaves
    // the hotspot without fields on this screen, not with the rows before it.
    std::vector<Found> found;
    // Kept apart from ChooseAction's itemMatch, since this object's state is still needed after
    // that call returns.
    thread_local RegexMatch match;
    for (int row = area.firstRow; row <= area.lastRow; ++row) {
        const std::string_view part = RowSegment(lines[static_cast<std::size_t>(row) - 1], area);
        bool searching = true;
        std::size_t start = 0;
        // A start equal to the size is allowed, so each row is searched at least once, even an
        // empty one. LimitReached below therefore speaks of this row.
        while (searching && start <= part.size() && expression->Search(part, start, match)) {
            // Taken before any continue, so a match of blanks still moves the search forward.
            start = match.Next();
            if (viewAs == TOrvHotspotViewAs::hsNone) return;
            const std::string_view matched = match.Group(0);
            const std::string_view text = TrimBlanks(matched);
            // A match of blanks alone would make a field nobody can see or press.
            if (text.empty()) continue;
            const auto lead = static_cast<int>(matched.size() - TrimLeft(matched).size());
            // Group offsets count from 0 within the segment. With firstCol 5, offset 2 and one
            // leading blank, the sum is 4 + 2 + 1 + 1 = 8.
            const int col = area.firstCol - 1 + static_cast<int>(match.Offset(0)) + 1 + lead;
            Found next{row, col, text, {}, 0};
            switch (ChooseAction(match, next.action, next.actionType)) {
            case Choice::Chosen:
                found.push_back(std::move(next));
                break;
            // Stops this row only: its earlier matches stay in found, and the next row is searched
            // as usual.
            case Choice::Abandon:
                searching = false;
                break;
            case Choice::Limit:
                LogLimit(row);
                return;
            }
        }
        if (match.LimitReached()) {
            LogLimit(row);
            return;
        }
    }
    int abandoned = 0;  // a row whose field found no place
    for (Found& hit : found) {
        // Hits are stored in row order, so one number is enough to skip the rest of a failed row.
        // Rows start at 1, which leaves 0 free for none; fields already placed in the row stay.
        if (hit.row == abandoned) continue;
        try {
            // Looked up afresh for each hit, because earlier splices have cut or moved the fields.
            const FieldPtr under = fields.FieldAtRowCol(hit.row, hit.col, true);
            auto field = CreateField<TOrvHotSpotField>(fields.Cols(), fields.Rows());
            field->SetHotspot(hotspot);
            field->SetToolbar(toolbar);
            field->SetViewAs(static_cast<std::uint8_t>(viewAs));
            field->SetRow(static_cast<std::int16_t>(hit.row));
            field->SetCol(static_cast<std::int16_t>(hit.col));
            field->SetLen(static_cast<std::int16_t>(hit.text.size()));
            field->PutData(hit.text);
            field->SetTemplate(0);
            field->StoreAttr({TORVAttrTypes::attProtected, TORVAttrTypes::attAlphanumeric, TORVAttrTypes::attDisplay,
                              TORVAttrTypes::attNonModified});
            field->SetEab(under ? under->Eab() : 0);
            field->SetForeground(color);
            field->SetBackground(background);
            field->SetActionText(std::move(hit.action));
            field->SetActionType(hit.actionType);
            // A refused field is simply not added; the result is not needed here.
            SpliceHotspotField(fields, field, under);
        } catch (const std::exception&) {
            // A field that cannot be placed abandons its row only.
            abandoned = hit.row;
        }
    }
}

// The message holds because both callers return before any field has been placed.
void CompiledHotspot::LogLimit(int row) const {
    if (!ProcessLogOn(kLogErrors)) return;
    LogText(kLogErrors, "Hotspot \"" + description + "\" matches nothing on this screen: its expression took too long on row " +
                            std::to_string(row));
}

bool SpliceHotspotField(THostFields& fields, const std::shared_ptr<TOrvHotSpotField>& field, const FieldPtr& under) {
    // Held to the end, so the indexes used below stay valid between steps.
    const auto guard = fields.Guard();
    if (!under) return false;
    // An earlier, longer hotspot keeps its place.
    if (IsHotspotField(*under) && under->Len() > field->Len()) return false;
    const int begin = field->GetPos();
    const int end = begin + field->Len();
    for (int i = fields.IndexOf(under.get()); i >= 0 && i < fields.Count(); ++i) {
        const FieldPtr w = fields.Items(i);
        // Passes over hotspots already placed here, to reach the ordinary field that still holds
        // the cells.
        if (IsHotspotField(*w) || w->GetPos() > begin) continue;
        const int wBegin = w->GetPos();
        const int wEnd = wBegin + w->Len();
        if (wBegin < begin) {
            // For w at 100 to 120 and a hotspot at 105 to 110, the tail is 110 to 120 and w keeps
            // 100 to 105. The tail must be copied before KeepHead cuts w; inserting the hotspot at
            // the same index then puts it between the two.
            if (wEnd > end) fields.Insert(i + 1, TailOf(*w, end - wBegin));
            KeepHead(*w, begin - wBegin);
            fields.Insert(i + 1, field);
            return true;
        }
        // Both start at the same cell: the hotspot goes in front, and the increment makes i point
        // at w again.
        fields.Insert(i, field);
        ++i;
        // A longer w loses just the covered cells. At equal length a protected w is replaced,
        // while an editable one stays in the list behind the hotspot, so input is not lost.
        if (field->Len() <= w->Len()) {
            if (field->Len() < w->Len()) {
                DropHead(*w, field->Len());
            } else if (!w->GetEditable()) {
                fields.Delete(i);
            }
            return true;
        }
        if (!w->GetEditable()) fields.Delete(i); else ++i;
        // The hotspot reaches past w, so the following fields give way too. With its end at 10, a
        // protected field at 5 to 8 is removed and one at 9 to 15 loses one cell and begins at 10;
        // a field starting at 10 or later ends the walk.
        while (i < fields.Count()) {
            const FieldPtr next = fields.Items(i);
            const int nBegin = next->GetPos();
            if (nBegin >= end) break;
            if (nBegin + next->Len() > end) {
                DropHead(*next, end - nBegin);
                break;
            }
            if (next->GetEditable()) ++i; else fields.Delete(i);
        }
        return true;
    }
    // No ordinary field from under onwards begins at or before the hotspot, so the list is
    // unchanged.
    return false;
}

}  // namespace orv
