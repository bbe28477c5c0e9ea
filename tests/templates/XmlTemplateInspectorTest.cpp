#include "templates/XmlTemplateInspector.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/fields/OrvField.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/templates/TemplateTestSupport.h"
#include "templates/OrvXmlCustomArea.h"
#include "templates/OrvXmlField.h"
#include "templates/OrvXmlTable.h"
#include "templates/OrvXmlTemplate.h"
#include "templates/OrvXmlTemplateDesigner.h"

namespace orv {
namespace {

const char* KindName(PropertyKind kind) {
    switch (kind) {
    case PropertyKind::Integer:
        return "int";
    case PropertyKind::Text:
        return "text";
    case PropertyKind::List:
        return "list";
    case PropertyKind::Color:
        return "colour";
    case PropertyKind::Float:
        return "float";
    }
    return "?";
}

// One line a row: "id name|category|kind|shown" with " min..max" for numbers and " [entries]" for lists.
std::vector<std::string> Rows(const TPropertyGrid& grid) {
    std::vector<std::string> out;
    for (const TField& row : grid.Fields) {
        std::string line = std::to_string(row.Id) + " " + row.Name + "|" + row.Category + "|" + KindName(row.Kind) +
                           "|" + TPropertyGrid::DisplayText(row);
        if (row.Kind == PropertyKind::Integer) line += " " + std::to_string(row.Min) + ".." + std::to_string(row.Max);
        if (row.Kind == PropertyKind::List) {
            line += " [";
            for (std::size_t i = 0; i < row.Items.size(); ++i) line += (i ? "," : "") + row.Items[i];
            line += "]";
        }
        out.push_back(line);
    }
    return out;
}

int RowOf(const TPropertyGrid& grid, int id) {
    for (std::size_t i = 0; i < grid.Fields.size(); ++i) {
        if (grid.Fields[i].Id == id) return static_cast<int>(i);
    }
    return -1;
}

class Inspector : public ::testing::Test {
protected:
    Inspector() {
        const auto screen = test::RowsScreen({
            "Name:      Smith        City:  Leeds",
            "Account:   12345",
            "",
            "Code Description",
            "A1   First",
            "B2   Second",
        });
        designer.LoadFields(screen.get());
        designer.OnRepaint = [this] {
            ++repaints;
            if (onRepaint) onRepaint();
        };
        inspector.SetDesigner(&designer);
        inspector.PostEndUpdate = [this] { posted.push_back([this] { inspector.EndDesignerUpdate(); }); };
    }

    TOrvXmlTemplate& Templ() { return designer.XmlTemplate(); }

    TOrvXmlField& AddField(int left, int right, int row, std::uint32_t flags) {
        TOrvXmlField& field = TOrvXmlField::Create(Templ(), right, row, left, row);
        field.SetFlags(flags);
        return field;
    }

    // The queued ends of update brackets, run as the event loop would.
    void RunPosted() {
        while (!posted.empty()) {
            auto call = std::move(posted.front());
            posted.pop_front();
            call();
        }
    }

    TOrvXmlTemplateDesigner designer;
    TPropertyGrid grid;
    TXmlTemplateInspector inspector{grid};
    std::deque<std::function<void()>> posted;
    int repaints = 0;
    std::function<void()> onRepaint;
};

TEST_F(Inspector, TemplateFieldRows) {
    TOrvXmlField& value = AddField(12, 16, 1, TemplateFlag::Value | TemplateFlag::Identification);
    designer.OnAreaSelected(&value, nullptr);
    EXPECT_EQ(inspector.ObjectType(), "Xml Field");
    EXPECT_EQ(Rows(grid), (std::vector<std::string>{
                              "0 Left|Layout|int|12 1..132",
                              "1 Top|Layout|int|1 1..43",
                              "2 Right|Layout|int|16 1..132",
                              "3 Bottom|Layout|int|1 1..43",
                              "4 Identity|Behavior|list|True [False,True]",
                              "5 Type|Behavior|list|Label & Text [Label & Text,Text,Label]",
                              "6 Tag|Behavior|text|Text",
                          }));
    EXPECT_EQ(grid.Categories().size(), 2u);
}

TEST_F(Inspector, VarFieldListsTheLabelsAndShowsItsTie) {
    TOrvXmlField& name = AddField(1, 4, 1, TemplateFlag::Label);
    AddField(25, 28, 1, TemplateFlag::Label);
    TOrvXmlField& account = AddField(1, 7, 2, TemplateFlag::Label);
    TOrvXmlField& number = AddField(12, 16, 2, TemplateFlag::Var);
    number.SetLabelTie(&account);
    inspector.ShowObject(&number, nullptr);
    EXPECT_EQ(Rows(grid).back(), "6 Label|Behavior|list|Account [Name,City,Account]");
    EXPECT_EQ(grid.DisplayText(RowOf(grid, 5)), "Text");

    grid.SetFieldText(RowOf(grid, 6), "Name");
    EXPECT_EQ(number.LabelTie(), &name);
    RunPosted();
}

TEST_F(Inspector, ShowingAnUntiedVarTiesIt) {
    const struct {
        const char* name;
        int varLeft;
        int varRow;
        const char* tie;
    } kCases[] = {
        {"last label left of it on its row", 30, 1, "City"},
        {"the label left of it", 12, 1, "Name"},
        {"the label left of it on the second row", 12, 2, "Account"},
        {"no label on its row: the first", 12, 3, "Name"},
        {"no label starts left of it: the first", 1, 2, "Name"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Templ().Clear();
        inspector.ShowObject(nullptr, nullptr);
        AddField(1, 4, 1, TemplateFlag::Label);
        AddField(25, 28, 1, TemplateFlag::Label);
        AddField(1, 7, 2, TemplateFlag::Label);
        TOrvXmlField& var = AddField(c.varLeft, c.varLeft + 4, c.varRow, TemplateFlag::Var);
        ASSERT_EQ(var.LabelTie(), nullptr);
        inspector.ShowObject(&var, nullptr);
        ASSERT_NE(var.LabelTie(), nullptr);
        EXPECT_EQ(var.LabelTie()->GetTagName(), c.tie);
        EXPECT_EQ(grid.DisplayText(RowOf(grid, 6)), c.tie);
    }
}

TEST_F(Inspector, VarWithoutAnyLabelShowsNoRows) {
    TOrvXmlField& var = AddField(12, 16, 1, TemplateFlag::Var);
    inspector.ShowObject(&var, nullptr);
    EXPECT_TRUE(grid.Fields.empty());
    EXPECT_EQ(inspector.ObjectType(), "Xml Field");
    EXPECT_EQ(var.LabelTie(), nullptr);
}

TEST_F(Inspector, TableRows) {
    TOrvXmlTable& table = TOrvXmlTable::Create(Templ(), 20, 6, 1, 4);
    table.SetColumnCount(2);
    table.GetColumn(1).SetLeft(6);
    table.GetColumn(1).Visible = false;
    table.SetRowTag("Item");
    inspector.ShowObject(&table, nullptr);
    EXPECT_EQ(inspector.ObjectType(), "Xml Table");
    EXPECT_EQ(Rows(grid), (std::vector<std::string>{
                              "0 Table Tag|Behavior|text|Table",
                              "1 Row Tag|Behavior|text|Item",
                              "2 Header Rows|Appearance|int|0 0..3",
                              "3 Columns|Appearance|int|2 1..132",
                              "4 Left|Layout|int|1 1..132",
                              "5 Top|Layout|int|4 1..43",
                              "6 Right|Layout|int|20 1..132",
                              "7 Bottom|Layout|int|6 1..43",
                              "8 Tag|Column 1|text|Col1",
                              "9 Col|Column 1|int|1 1..132",
                              "10 Visible|Column 1|list|True [False,True]",
                              "11 Tag|Column 2|text|Col2",
                              "12 Col|Column 2|int|6 1..132",
                              "13 Visible|Column 2|list|False [False,True]",
                          }));
    EXPECT_EQ(grid.FindCategory("Column 2"), 4);
}

TEST_F(Inspector, CustomAreaRows) {
    TOrvXmlCustomArea& area = TOrvXmlCustomArea::Create(Templ(), 40, 2, 1, 1);
    area.SetTag("Customer");
    inspector.ShowObject(&area, nullptr);
    EXPECT_EQ(inspector.ObjectType(), "Custom Xml Area");
    EXPECT_EQ(Rows(grid), (std::vector<std::string>{
                              "0 Tag|Behavior|text|Customer",
                              "1 Left|Layout|int|1 1..132",
                              "2 Top|Layout|int|1 1..43",
                              "3 Right|Layout|int|40 1..132",
                              "4 Bottom|Layout|int|2 1..43",
                          }));
}

TEST_F(Inspector, HostFieldRowsAcceptOnlyTheirOwnNumbers) {
    auto field = CreateField<TOrvField>(80, 24);
    field->SetRow(3);
    field->SetCol(12);
    field->SetLen(5);
    TORVFieldAttribute attr = field->Attr();
    attr.Include(TORVAttrTypes::attUnProtected);
    field->SetAttr(attr);
    inspector.ShowObject(nullptr, field.get());
    EXPECT_EQ(inspector.ObjectType(), "Host Field");
    const auto rows = Rows(grid);
    ASSERT_EQ(rows.size(), 14u);
    EXPECT_EQ(rows[0], "0 Row|Layout|int|3 3..3");
    EXPECT_EQ(rows[1], "1 Col|Layout|int|12 12..12");
    EXPECT_EQ(rows[2], "2 Pos|Layout|int|172 172..172");
    EXPECT_EQ(rows[3], "3 Len|Layout|int|5 5..5");
    EXPECT_EQ(rows[9], "9 Editable|Attributes|text|True");
    EXPECT_EQ(rows[12], "12 Modified|Attributes|text|False");

    ScriptedPrompter prompter({});
    EXPECT_FALSE(grid.SetFieldText(0, "4"));
    EXPECT_EQ(prompter.Messages(), (std::vector<std::string>{"Error|Value must be between 3 and 3"}));
    EXPECT_EQ(field->Row(), 3);
    // No handler: a text row changes only what is shown.
    EXPECT_TRUE(grid.SetFieldText(9, "False"));
    EXPECT_TRUE(field->GetEditable());
    EXPECT_EQ(repaints, 0);
}

TEST_F(Inspector, TypeToLabelTurnsAVarIntoALabel) {
    AddField(1, 4, 1, TemplateFlag::Label);
    TOrvXmlField& var = AddField(12, 16, 1, TemplateFlag::Var);
    inspector.ShowObject(&var, nullptr);
    ASSERT_EQ(grid.Fields[6].Name, "Label");
    EXPECT_TRUE(grid.SetFieldText(5, "Label"));
    EXPECT_TRUE(var.Has(TemplateFlag::Label));
    EXPECT_FALSE(var.Has(TemplateFlag::Var));
    EXPECT_EQ(grid.DisplayText(RowOf(grid, 5)), "Label");
    // The last row follows the new kind: a label has a tag, not a label to tie to.
    EXPECT_EQ(grid.Fields[6].Name, "Tag");

    const struct {
        const char* type;
        std::uint32_t kind;
    } kTypes[] = {{"Label & Text", TemplateFlag::Value}, {"Text", TemplateFlag::Var}, {"Label", TemplateFlag::Label}};
    for (const auto& t : kTypes) {
        grid.SetFieldText(5, t.type);
        EXPECT_EQ(var.Flags() & (TemplateFlag::Label | TemplateFlag::Value | TemplateFlag::Var), t.kind) << t.type;
        EXPECT_EQ(grid.DisplayText(5), t.type);
    }
    RunPosted();
}

TEST_F(Inspector, NewColumnCountRefillsTheRowsAtOnce) {
    TOrvXmlTable& table = TOrvXmlTable::Create(Templ(), 20, 6, 1, 4);
    inspector.ShowObject(&table, nullptr);
    ASSERT_EQ(grid.Fields.size(), 11u);
    std::size_t rowsInHandler = 0;
    auto handler = grid.OnFieldChange;
    grid.OnFieldChange = [&](const TField& row, const PropertyValue& value, PropertyValue& shown, bool& reject) {
        handler(row, value, shown, reject);
        rowsInHandler = grid.Fields.size();
    };
    EXPECT_TRUE(grid.SetFieldText(RowOf(grid, 3), "3"));
    EXPECT_EQ(rowsInHandler, 17u);
    EXPECT_EQ(table.GetColumnCount(), 3);
    EXPECT_EQ(grid.Categories().back().Name, "Column 3");
    EXPECT_EQ(grid.DisplayText(RowOf(grid, 3)), "3");
    RunPosted();
}

TEST_F(Inspector, EditsReachTheTemplate) {
    TOrvXmlField& label = AddField(1, 4, 1, TemplateFlag::Label);
    TOrvXmlTable& table = TOrvXmlTable::Create(Templ(), 20, 6, 1, 4);
    table.SetColumnCount(2);
    TOrvXmlCustomArea& area = TOrvXmlCustomArea::Create(Templ(), 40, 2, 1, 1);
    const struct {
        const char* name;
        TOrvXmlArea* object;
        int id;
        const char* text;
        std::function<std::string()> result;
        const char* stored;  // what result answers afterwards
        const char* shown;
    } kEdits[] = {
        {"field left", &label, 0, "2", [&] { return std::to_string(label.Left()); }, "2", "2"},
        {"field bottom clamped", &label, 3, "40", [&] { return std::to_string(label.Bottom()); }, "24", "24"},
        {"identity", &label, 4, "True",
         [&] { return label.Has(TemplateFlag::Identification) ? "set" : "clear"; }, "set", "True"},
        {"label tag", &label, 6, "Full Name", [&] { return label.Tag(); }, "FullName", "FullName"},
        {"table tag", &table, 0, "Orders", [&] { return table.GetTagName(); }, "Orders", "Orders"},
        {"row tag", &table, 1, "Order", [&] { return table.GetRowTag(); }, "Order", "Order"},
        {"header rows", &table, 2, "1", [&] { return std::to_string(table.HeaderRows()); }, "1", "1"},
        {"table right", &table, 6, "30", [&] { return std::to_string(table.Right()); }, "30", "30"},
        {"column title as typed", &table, 11, "Descr", [&] { return table.GetColumn(1).Title; }, "Descr", "Descr"},
        {"column left", &table, 12, "6", [&] { return std::to_string(table.GetColumn(1).GetLeft()); }, "6", "6"},
        {"column hidden", &table, 13, "False", [&] { return table.GetColumn(1).Visible ? "visible" : "hidden"; },
         "hidden", "False"},
        {"area tag", &area, 0, "Head", [&] { return area.GetTagName(); }, "Head", "Head"},
        {"area top", &area, 2, "2", [&] { return std::to_string(area.Top()); }, "2", "2"},
    };
    for (const auto& e : kEdits) {
        SCOPED_TRACE(e.name);
        inspector.ShowObject(e.object, nullptr);
        const int row = RowOf(grid, e.id);
        ASSERT_GE(row, 0);
        EXPECT_TRUE(grid.SetFieldText(row, e.text));
        EXPECT_EQ(e.result(), e.stored);
        EXPECT_EQ(grid.DisplayText(RowOf(grid, e.id)), e.shown);
        RunPosted();
    }
}

TEST_F(Inspector, OneRepaintPerEditAfterTheHandlerAndTheObjectStays) {
    TOrvXmlTable& table = TOrvXmlTable::Create(Templ(), 20, 6, 1, 4);
    TOrvXmlField& other = AddField(1, 4, 1, TemplateFlag::Label);
    inspector.ShowObject(&table, nullptr);
    repaints = 0;
    // The redraw reports a selection, as the screen's repaint does.
    onRepaint = [&] { designer.OnAreaSelected(&other, nullptr); };

    EXPECT_TRUE(grid.SetFieldText(RowOf(grid, 6), "25"));
    EXPECT_EQ(table.Right(), 25);
    EXPECT_EQ(repaints, 0);
    ASSERT_EQ(posted.size(), 1u);
    RunPosted();
    EXPECT_EQ(repaints, 1);
    EXPECT_FALSE(inspector.Busy());
    EXPECT_EQ(inspector.ObjectType(), "Xml Table");
    EXPECT_EQ(grid.Fields[0].Name, "Table Tag");

    // A refused number opens no bracket.
    ScriptedPrompter prompter({});
    EXPECT_FALSE(grid.SetFieldText(RowOf(grid, 6), "abc"));
    EXPECT_TRUE(posted.empty());

    // Out of the redraw, a selection shows the other object.
    onRepaint = nullptr;
    designer.OnAreaSelected(&other, nullptr);
    EXPECT_EQ(inspector.ObjectType(), "Xml Field");
}

TEST_F(Inspector, NoneSelectedEmptiesTheGridButKeepsTheLabel) {
    TOrvXmlCustomArea& area = TOrvXmlCustomArea::Create(Templ(), 40, 2, 1, 1);
    std::vector<std::string> labels;
    inspector.OnObjectType = [&](const std::string& text) { labels.push_back(text); };
    inspector.ShowObject(&area, nullptr);
    inspector.ShowObject(nullptr, nullptr);
    EXPECT_TRUE(grid.Fields.empty());
    EXPECT_TRUE(grid.Categories().empty());
    EXPECT_FALSE(grid.OnFieldChange);
    EXPECT_EQ(inspector.ObjectType(), "Custom Xml Area");
    EXPECT_EQ(labels, (std::vector<std::string>{"", "Custom Xml Area"}));

    // The object already shown is not shown again: the grid keeps what the user sees.
    inspector.ShowObject(&area, nullptr);
    grid.Fields[0].Value = std::string("typed");
    inspector.ShowObject(&area, nullptr);
    EXPECT_EQ(grid.DisplayText(0), "typed");
}

TEST_F(Inspector, UnbindingEndsOpenBracketsAndClearsTheCallback) {
    TOrvXmlCustomArea& area = TOrvXmlCustomArea::Create(Templ(), 40, 2, 1, 1);
    inspector.ShowObject(&area, nullptr);
    repaints = 0;
    grid.SetFieldText(1, "3");
    EXPECT_EQ(repaints, 0);
    inspector.SetDesigner(nullptr);
    EXPECT_EQ(repaints, 1);
    EXPECT_FALSE(designer.OnAreaSelected);
    RunPosted();
    EXPECT_EQ(repaints, 1);
}

}  // namespace
}  // namespace orv
