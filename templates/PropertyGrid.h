#pragma once
// The rows of a two-column property grid (name and value) and what the grid decides about
// them: categories, display texts, and the checks a typed value text passes before the
// owner's change handler sees it. The window (qt/VirtualPropertyTree.h) only shows and edits
// these rows; tests drive the same logic without one.
//
// The owner fills Fields and calls Rebuild after every change of the array; a view hears of
// it through OnRebuild. Refused texts reach the user as warning boxes through the prompter.
//
// Threads: the GUI thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace orv {

enum class PropertyKind : std::uint8_t { Integer = 0, Text = 1, List = 2, Color = 3, Float = 4 };

// An integer (also a list index or a colour r + 256 g + 65536 b), a text or a number.
using PropertyValue = std::variant<int, std::string, double>;

struct TField {
    std::string Name;
    std::string Category;
    int Id = 0;  // the owner's own id, handed back with every change
    PropertyValue Value;
    PropertyKind Kind = PropertyKind::Integer;
    std::vector<std::string> Items;  // a list row's entries; its value is an index into them
    int Min = 0;                     // accepted numbers of integer and floating-point rows
    int Max = 0;
};

struct TCategory {
    std::string Name;
    std::vector<int> Fields;  // indexes into TPropertyGrid::Fields, in row order
};

// "%d, %d, %d" of bits 0-7, 8-15 and 16-23 (red, green, blue).
std::string ColorText(int color);

class TPropertyGrid final {
public:
    // The row (a copy: the handler may refill Fields), the new value, the value to show and
    // store (preset to the new value), and the flag that keeps the old value.
    using FieldChange = std::function<void(const TField& row, const PropertyValue& value, PropertyValue& shown,
                                           bool& reject)>;

    std::vector<TField> Fields;
    // Unset: changes are stored as entered.
    FieldChange OnFieldChange;
    // After Rebuild and after a stored value; the view refreshes its rows.
    std::function<void()> OnRebuild;
    std::function<void(int row)> OnRowChanged;

    // Categories from Fields, in the order of their first row (names compared case-sensitively).
    void Rebuild();
    const std::vector<TCategory>& Categories() const { return m_categories; }
    // The index of the category named name, or -1.
    int FindCategory(std::string_view name) const;

    static std::string DisplayText(const TField& row);
    std::string DisplayText(int row) const;

    // Checks text for the row and stores it through the change handler. False when nothing was
    // stored: a refused number (after its warning box), a text that is no entry of a list,
    // or a rejected change. A handler that refills Fields has stored the truth itself: its
    // value is then not written over the new rows.
    bool SetFieldText(int row, const std::string& text);

    // "r, g, b" as r + 256 g + 65536 b, each part kept to its low byte; none unless three
    // comma-separated integers.
    static std::optional<int> ParseColorText(std::string_view text);

private:
    bool StoreChange(int row, const PropertyValue& value);
    static void Warn(const std::string& text);

    std::vector<TCategory> m_categories;
    std::uint64_t m_rebuilds = 0;
};

}  // namespace orv
