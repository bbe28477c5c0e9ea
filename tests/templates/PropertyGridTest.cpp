#include "templates/PropertyGrid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/Prompter.h"

namespace orv {
namespace {

// Records every box as "caption|text|icon" (icon W for the warning icon).
class BoxRecorder final : public Prompter {
public:
    BoxRecorder() { SetPrompter(this); }
    ~BoxRecorder() override { SetPrompter(nullptr); }
    BoxRecorder(const BoxRecorder&) = delete;
    BoxRecorder& operator=(const BoxRecorder&) = delete;
    PromptAnswer MessageBox(std::string_view caption, std::string_view text, PromptButtons buttons,
                            PromptIcon icon) override {
        boxes.push_back(std::string(caption) + "|" + std::string(text) + "|" +
                        (icon == PromptIcon::Warning ? "W" : "other"));
        return UnansweredBox(buttons);
    }
    std::vector<std::string> boxes;
};

TField Row(std::string name, std::string category, int id, PropertyValue value, PropertyKind kind,
           std::vector<std::string> items = {}, int min = 0, int max = 0) {
    return {std::move(name), std::move(category), id, std::move(value), kind, std::move(items), min, max};
}

std::string Layout(const TPropertyGrid& grid) {
    std::string out;
    for (const TCategory& category : grid.Categories()) {
        out += category.Name + ":";
        for (int row : category.Fields) out += " " + grid.Fields[static_cast<std::size_t>(row)].Name;
        out += ";";
    }
    return out;
}

TEST(PropertyGrid, CategoriesKeepTheOrderOfTheirFirstRow) {
    TPropertyGrid grid;
    int rebuilt = 0;
    grid.OnRebuild = [&] { ++rebuilt; };
    grid.Fields = {Row("A", "Layout", 0, 1, PropertyKind::Integer), Row("B", "Behavior", 1, "x", PropertyKind::Text),
                   Row("C", "Layout", 2, 3, PropertyKind::Integer), Row("D", "layout", 3, 4, PropertyKind::Integer)};
    grid.Rebuild();
    EXPECT_EQ(Layout(grid), "Layout: A C;Behavior: B;layout: D;");
    EXPECT_EQ(grid.FindCategory("Behavior"), 1);
    EXPECT_EQ(grid.FindCategory("LAYOUT"), -1);
    EXPECT_EQ(rebuilt, 1);

    grid.Fields.clear();
    grid.Rebuild();
    EXPECT_EQ(Layout(grid), "");
}

TEST(PropertyGrid, DisplayTextOfEachKind) {
    const struct {
        const char* name;
        TField row;
        const char* text;
    } kCases[] = {
        {"integer", Row("n", "c", 0, -42, PropertyKind::Integer), "-42"},
        {"text", Row("n", "c", 0, std::string("abc"), PropertyKind::Text), "abc"},
        {"list", Row("n", "c", 0, 1, PropertyKind::List, {"False", "True"}), "True"},
        {"list index out of range", Row("n", "c", 0, 5, PropertyKind::List, {"False", "True"}), ""},
        {"colour", Row("n", "c", 0, 0x30201, PropertyKind::Color), "1, 2, 3"},
        {"colour above 24 bits", Row("n", "c", 0, 0x7F0000FF, PropertyKind::Color), "255, 0, 0"},
        {"float", Row("n", "c", 0, 2.5, PropertyKind::Float), "2.5"},
    };
    for (const auto& c : kCases) EXPECT_EQ(TPropertyGrid::DisplayText(c.row), c.text) << c.name;
}

TEST(PropertyGrid, ParseColorText) {
    const struct {
        const char* text;
        std::optional<int> color;
    } kCases[] = {
        {"255, 0, 0", 255},        {"0,255,0", 0xFF00},        {" 1 , 2 , 3 ", 0x030201},
        {"256, 0, 0", 0},          {"-1, 0, 0", 0xFF},         {"255, 0", std::nullopt},
        {"1, 2, 3, 4", std::nullopt}, {"red, 0, 0", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& c : kCases) EXPECT_EQ(TPropertyGrid::ParseColorText(c.text), c.color) << c.text;
}

// One typed text against one row: the boxes shown, the handler's calls and the stored text.
struct EditCase {
    const char* name;
    TField row;
    const char* text;
    const char* box;       // "" for none
    int handlerCalls;
    const char* stored;    // display text afterwards
};

TEST(PropertyGrid, SetFieldTextChecksBeforeTheHandler) {
    const EditCase kCases[] = {
        {"integer in range", Row("n", "c", 7, 5, PropertyKind::Integer, {}, 1, 10), "8", "", 1, "8"},
        {"integer with blanks", Row("n", "c", 7, 5, PropertyKind::Integer, {}, 1, 10), " 9 ", "", 1, "9"},
        {"integer not a number", Row("n", "c", 7, 5, PropertyKind::Integer, {}, 1, 10), "8x",
         "Error|8x is not a valid number|W", 0, "5"},
        {"integer empty", Row("n", "c", 7, 5, PropertyKind::Integer, {}, 1, 10), "", "Error| is not a valid number|W",
         0, "5"},
        {"integer too large for the type", Row("n", "c", 7, 5, PropertyKind::Integer, {}, 1, 10), "99999999999",
         "Error|99999999999 is not a valid number|W", 0, "5"},
        {"integer above range", Row("n", "c", 7, 5, PropertyKind::Integer, {}, 1, 10), "11",
         "Error|Value must be between 1 and 10|W", 0, "5"},
        {"min equal to max refuses others", Row("Row", "Layout", 0, 4, PropertyKind::Integer, {}, 4, 4), "5",
         "Error|Value must be between 4 and 4|W", 0, "4"},
        {"min equal to max takes itself", Row("Row", "Layout", 0, 4, PropertyKind::Integer, {}, 4, 4), "4", "", 1,
         "4"},
        {"text", Row("n", "c", 7, std::string("a"), PropertyKind::Text), "b c", "", 1, "b c"},
        {"list entry", Row("n", "c", 7, 0, PropertyKind::List, {"False", "True"}), "True", "", 1, "True"},
        {"list text not an entry", Row("n", "c", 7, 0, PropertyKind::List, {"False", "True"}), "true", "", 0,
         "False"},
        {"colour", Row("n", "c", 7, 0, PropertyKind::Color), "255, 0, 0", "", 1, "255, 0, 0"},
        {"colour unreadable", Row("n", "c", 7, 0, PropertyKind::Color), "255, 0", "Error|255, 0 is not a valid number|W",
         0, "0, 0, 0"},
        {"float", Row("n", "c", 7, 1.0, PropertyKind::Float, {}, 0, 2), "1.25", "", 1, "1.25"},
        {"float not a number", Row("n", "c", 7, 1.0, PropertyKind::Float, {}, 0, 2), "1,5",
         "Error|1,5 is not a valid number|W", 0, "1"},
        {"float out of range", Row("n", "c", 7, 1.0, PropertyKind::Float, {}, 0, 2), "2.5",
         "Error|Value must be between 0 and 2|W", 0, "1"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        BoxRecorder boxes;
        TPropertyGrid grid;
        grid.Fields = {c.row};
        grid.Rebuild();
        int calls = 0;
        grid.OnFieldChange = [&](const TField& row, const PropertyValue&, PropertyValue&, bool&) {
            EXPECT_EQ(row.Id, c.row.Id);
            ++calls;
        };
        grid.SetFieldText(0, c.text);
        EXPECT_EQ(calls, c.handlerCalls);
        EXPECT_EQ(grid.DisplayText(0), c.stored);
        EXPECT_EQ(boxes.boxes, std::string(c.box).empty() ? std::vector<std::string>{}
                                                           : std::vector<std::string>{c.box});
    }
}

TEST(PropertyGrid, HandlerSeesTypedValuesAndDecidesWhatIsStored) {
    TPropertyGrid grid;
    grid.Fields = {Row("i", "c", 0, 1, PropertyKind::Integer, {}, 0, 100),
                   Row("l", "c", 1, 0, PropertyKind::List, {"Label & Text", "Text", "Label"}),
                   Row("col", "c", 2, 0, PropertyKind::Color), Row("t", "c", 3, std::string(), PropertyKind::Text)};
    grid.Rebuild();
    std::vector<PropertyValue> seen;
    grid.OnFieldChange = [&](const TField& row, const PropertyValue& value, PropertyValue& shown, bool&) {
        seen.push_back(value);
        if (row.Id == 0) shown = std::get<int>(value) * 2;  // the owner clamps or derives
        if (row.Id == 3) shown = 17;                          // a number shown in a text row
    };
    EXPECT_TRUE(grid.SetFieldText(0, "21"));
    EXPECT_TRUE(grid.SetFieldText(1, "Label"));
    EXPECT_TRUE(grid.SetFieldText(2, "0, 255, 0"));
    EXPECT_TRUE(grid.SetFieldText(3, "x"));
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], PropertyValue(21));
    EXPECT_EQ(seen[1], PropertyValue(std::string("Label")));
    EXPECT_EQ(seen[2], PropertyValue(0xFF00));
    EXPECT_EQ(grid.Fields[0].Value, PropertyValue(42));
    EXPECT_EQ(grid.Fields[1].Value, PropertyValue(2));
    // A colour the handler hands back unchanged stays green (not read again as "65280").
    EXPECT_EQ(grid.DisplayText(2), "0, 255, 0");
    EXPECT_EQ(grid.DisplayText(3), "17");
}

TEST(PropertyGrid, RejectedChangeKeepsTheOldValue) {
    const TField kRows[] = {
        Row("i", "c", 0, 5, PropertyKind::Integer, {}, 0, 10),
        Row("t", "c", 1, std::string("old"), PropertyKind::Text),
        Row("l", "c", 2, 0, PropertyKind::List, {"False", "True"}),
        Row("col", "c", 3, 0xFF, PropertyKind::Color),
        Row("f", "c", 4, 0.5, PropertyKind::Float, {}, 0, 1),
    };
    const char* const kTexts[] = {"7", "new", "True", "0, 0, 255", "0.75"};
    for (std::size_t i = 0; i < std::size(kRows); ++i) {
        TPropertyGrid grid;
        grid.Fields = {kRows[i]};
        grid.Rebuild();
        const std::string before = grid.DisplayText(0);
        int shownAgain = 0;
        grid.OnRowChanged = [&](int) { ++shownAgain; };
        grid.OnFieldChange = [](const TField&, const PropertyValue&, PropertyValue& shown, bool& reject) {
            shown = 1;
            reject = true;
        };
        EXPECT_FALSE(grid.SetFieldText(0, kTexts[i])) << kRows[i].Name;
        EXPECT_EQ(grid.DisplayText(0), before) << kRows[i].Name;
        EXPECT_EQ(shownAgain, 1) << kRows[i].Name;
    }
}

TEST(PropertyGrid, UnassignedHandlerStoresAsEntered) {
    TPropertyGrid grid;
    grid.Fields = {Row("t", "c", 0, std::string("a"), PropertyKind::Text), Row("i", "c", 1, 1, PropertyKind::Integer,
                                                                               {}, 0, 9)};
    grid.Rebuild();
    std::vector<int> changed;
    grid.OnRowChanged = [&](int row) { changed.push_back(row); };
    EXPECT_TRUE(grid.SetFieldText(0, "b"));
    EXPECT_TRUE(grid.SetFieldText(1, "3"));
    EXPECT_EQ(grid.DisplayText(0), "b");
    EXPECT_EQ(grid.DisplayText(1), "3");
    EXPECT_EQ(changed, (std::vector<int>{0, 1}));
    EXPECT_FALSE(grid.SetFieldText(2, "x"));
    EXPECT_FALSE(grid.SetFieldText(-1, "x"));
}

TEST(PropertyGrid, HandlerThatRefillsTheRowsIsNotOverwritten) {
    TPropertyGrid grid;
    grid.Fields = {Row("Columns", "Appearance", 3, 2, PropertyKind::Integer, {}, 1, 132),
                   Row("Tag", "Behavior", 0, std::string("T"), PropertyKind::Text)};
    grid.Rebuild();
    grid.OnFieldChange = [&](const TField&, const PropertyValue& value, PropertyValue& shown, bool&) {
        grid.Fields = {Row("Tag", "Behavior", 0, std::string("T"), PropertyKind::Text),
                       Row("Columns", "Appearance", 3, std::get<int>(value), PropertyKind::Integer, {}, 1, 132)};
        grid.Rebuild();
        shown = 99;
    };
    EXPECT_TRUE(grid.SetFieldText(0, "4"));
    EXPECT_EQ(grid.DisplayText(0), "T");
    EXPECT_EQ(grid.DisplayText(1), "4");
}

}  // namespace
}  // namespace orv
