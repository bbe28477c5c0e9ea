#include "templates/XmlTemplateInspector.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/base/FlagScope.h"
#include "engine/base/TextCase.h"
#include "engine/fields/OrvField.h"
#include "templates/OrvXmlCustomArea.h"
#include "templates/OrvXmlField.h"
#include "templates/OrvXmlTable.h"
#include "templates/OrvXmlTemplate.h"
#include "templates/OrvXmlTemplateDesigner.h"

namespace orv {
namespace {

constexpr int kMaxCol = 132;  // the widest screen a template covers
constexpr int kMaxRow = 43;   // the tallest

const std::vector<std::string> kFalseTrue{"False", "True"};
const std::vector<std::string> kFieldTypes{"Label & Text", "Text", "Label"};
constexpr std::uint32_t kKindFlags = TemplateFlag::Label | TemplateFlag::Value | TemplateFlag::Var;

TField IntegerRow(std::string name, std::string category, int id, int value, int min, int max) {
    return {std::move(name), std::move(category), id, value, PropertyKind::Integer, {}, min, max};
}

TField TextRow(std::string name, std::string category, int id, std::string text) {
    return {std::move(name), std::move(category), id, std::move(text), PropertyKind::Text, {}, 0, 0};
}

TField ListRow(std::string name, std::string category, int id, std::vector<std::string> items, int index) {
    return {std::move(name), std::move(category), id, index, PropertyKind::List, std::move(items), 0, 0};
}

// Left, Top, Right and Bottom from firstId on, in the "Layout" category.
void AddBoundsRows(std::vector<TField>& rows, const TOrvXmlArea& area, int firstId) {
    rows.push_back(IntegerRow("Left", "Layout", firstId, area.Left(), 1, kMaxCol));
    rows.push_back(IntegerRow("Top", "Layout", firstId + 1, area.Top(), 1, kMaxRow));
    rows.push_back(IntegerRow("Right", "Layout", firstId + 2, area.Right(), 1, kMaxCol));
    rows.push_back(IntegerRow("Bottom", "Layout", firstId + 3, area.Bottom(), 1, kMaxRow));
}

// Sets the edge that offset (0 to 3: Left, Top, Right, Bottom) names and answers its stored value.
int SetEdge(TOrvXmlArea& area, int offset, int value) {
    switch (offset) {
    case 0:
        area.SetLeft(value);
        return area.Left();
    case 1:
        area.SetTop(value);
        return area.Top();
    case 2:
        area.SetRight(value);
        return area.Right();
    default:
        area.SetBottom(value);
        return area.Bottom();
    }
}

int IntegerOf(const PropertyValue& value) {
    const int* number = std::get_if<int>(&value);
    return number ? *number : 0;
}

std::string TextOf(const PropertyValue& value) {
    const std::string* text = std::get_if<std::string>(&value);
    return text ? *text : std::string();
}

bool IsTrueText(const std::string& text) { return SameText(text, "True"); }

std::vector<TOrvXmlField*> LabelFields(const TOrvXmlTemplate& templ) {
    std::vector<TOrvXmlField*> labels;
    for (TOrvXmlField* field : templ.Fields()) {
        if (field->Has(TemplateFlag::Label)) labels.push_back(field);
    }
    return labels;
}

// The last label on the field's row that starts left of it, else the first label.
TOrvXmlField* LabelToTie(const TOrvXmlField& field, const std::vector<TOrvXmlField*>& labels) {
    TOrvXmlField* found = nullptr;
    for (TOrvXmlField* label : labels) {
        if (label->Top() == field.Top() && label->Left() < field.Left()) found = label;
    }
    return found ? found : labels.front();
}

const struct {
    const char* name;
    bool (TOrvField::*get)() const;
} kHostAttributes[] = {
    {"Visible", &TOrvField::GetVisible},     {"High", &TOrvField::GetHigh},
    {"Reverse", &TOrvField::GetReverse},     {"Blinking", &TOrvField::GetBlinking},
    {"Underline", &TOrvField::GetUnderline}, {"Editable", &TOrvField::GetEditable},
    {"Numeric", &TOrvField::GetNumeric},     {"Mandatory", &TOrvField::GetMandatory},
    {"Modified", &TOrvField::GetModified},   {"Skip", &TOrvField::GetSkip},
};

}  // namespace

TXmlTemplateInspector::~TXmlTemplateInspector() {
    SetDesigner(nullptr);
    m_grid.OnFieldChange = nullptr;
}

void TXmlTemplateInspector::SetDesigner(TOrvXmlTemplateDesigner* designer) {
    if (m_designer) {
        while (m_openUpdates > 0) EndDesignerUpdate();
        m_designer->OnAreaSelected = nullptr;
    }
    m_designer = designer;
    if (m_designer) {
        m_designer->OnAreaSelected = [this](TOrvXmlArea* area, const TOrvField* hostField) {
            ShowObject(area, hostField);
        };
    }
}

void TXmlTemplateInspector::SetObjectType(const std::string& text) {
    m_objectType = text;
    if (OnObjectType) OnObjectType(m_objectType);
}

void TXmlTemplateInspector::ShowObject(TOrvXmlArea* area, const TOrvField* hostField) {
    if (m_busy || (area == m_shownArea && hostField == m_shownHostField)) return;
    m_grid.Fields.clear();
    m_grid.OnFieldChange = nullptr;
    m_grid.Rebuild();
    m_shownArea = area;
    m_shownHostField = hostField;
    m_field = nullptr;
    m_table = nullptr;
    m_customArea = nullptr;
    if (!area && !hostField) return;

    SetObjectType({});
    if (area && area->Kind() == AreaKind::Table) {
        SetObjectType("Xml Table");
        ShowTable(static_cast<TOrvXmlTable&>(*area));
    } else if (area && area->Kind() == AreaKind::Field) {
        SetObjectType("Xml Field");
        ShowField(static_cast<TOrvXmlField&>(*area));
    } else if (area && area->Kind() == AreaKind::Custom) {
        SetObjectType("Custom Xml Area");
        ShowCustomArea(static_cast<TOrvXmlCustomArea&>(*area));
    } else if (hostField) {
        SetObjectType("Host Field");
        ShowHostField(*hostField);
    }
}

void TXmlTemplateInspector::Fill(TPropertyGrid::FieldChange handler) {
    m_grid.OnFieldChange = std::move(handler);
    m_grid.Rebuild();
}

void TXmlTemplateInspector::ShowHostField(const TOrvField& field) {
    std::vector<TField>& rows = m_grid.Fields;
    rows.clear();
    // A host field is read-only: each number accepts only itself.
    const int layout[] = {field.Row(), field.Col(), field.GetPos(), field.Len()};
    const char* const names[] = {"Row", "Col", "Pos", "Len"};
    for (int i = 0; i < 4; ++i) rows.push_back(IntegerRow(names[i], "Layout", i, layout[i], layout[i], layout[i]));
    int id = 4;
    for (const auto& attribute : kHostAttributes) {
        rows.push_back(TextRow(attribute.name, "Attributes", id++, (field.*attribute.get)() ? "True" : "False"));
    }
    Fill(nullptr);
}

void TXmlTemplateInspector::ShowField(TOrvXmlField& field) {
    m_field = &field;
    std::vector<TField>& rows = m_grid.Fields;
    rows.clear();
    auto handler = [this](const TField& row, const PropertyValue& value, PropertyValue& shown, bool& reject) {
        FieldChanged(row, value, shown, reject);
    };
    std::vector<std::string> labelNames;
    if (field.Has(TemplateFlag::Var)) {
        const auto labels = LabelFields(field.Template());
        if (labels.empty()) return Fill(handler);
        if (!field.LabelTie()) field.SetLabelTie(LabelToTie(field, labels));
        for (const TOrvXmlField* label : labels) labelNames.push_back(label->GetTagName());
    }
    AddBoundsRows(rows, field, 0);
    rows.push_back(ListRow("Identity", "Behavior", 4, kFalseTrue, field.Has(TemplateFlag::Identification) ? 1 : 0));
    const int type = field.Has(TemplateFlag::Label) ? 2 : field.Has(TemplateFlag::Var) ? 1 : 0;
    rows.push_back(ListRow("Type", "Behavior", 5, kFieldTypes, type));
    if (field.Has(TemplateFlag::Var)) {
        const std::string tied = field.LabelTie() ? field.LabelTie()->GetTagName() : std::string();
        const auto at = std::find(labelNames.begin(), labelNames.end(), tied);
        const int index = at == labelNames.end() ? -1 : static_cast<int>(at - labelNames.begin());
        rows.push_back(ListRow("Label", "Behavior", 6, std::move(labelNames), index));
    } else {
        rows.push_back(TextRow("Tag", "Behavior", 6, field.GetTagName()));
    }
    Fill(handler);
}

void TXmlTemplateInspector::ShowTable(TOrvXmlTable& table) {
    m_table = &table;
    std::vector<TField>& rows = m_grid.Fields;
    rows.clear();
    rows.push_back(TextRow("Table Tag", "Behavior", 0, table.GetTagName()));
    rows.push_back(TextRow("Row Tag", "Behavior", 1, table.GetRowTag()));
    rows.push_back(IntegerRow("Header Rows", "Appearance", 2, table.HeaderRows(), 0, 3));
    rows.push_back(IntegerRow("Columns", "Appearance", 3, table.GetColumnCount(), 1, kMaxCol));
    AddBoundsRows(rows, table, 4);
    for (int c = 0; c < table.GetColumnCount(); ++c) {
        const TOrvXmlColumn& column = table.GetColumn(c);
        const std::string category = "Column " + std::to_string(c + 1);
        const int id = 8 + 3 * c;
        rows.push_back(TextRow("Tag", category, id, column.GetName()));
        rows.push_back(IntegerRow("Col", category, id + 1, column.GetLeft(), 1, kMaxCol));
        rows.push_back(ListRow("Visible", category, id + 2, kFalseTrue, column.Visible ? 1 : 0));
    }
    Fill([this](const TField& row, const PropertyValue& value, PropertyValue& shown, bool& reject) {
        TableChanged(row, value, shown, reject);
    });
}

void TXmlTemplateInspector::ShowCustomArea(TOrvXmlCustomArea& area) {
    m_customArea = &area;
    std::vector<TField>& rows = m_grid.Fields;
    rows.clear();
    rows.push_back(TextRow("Tag", "Behavior", 0, area.GetTagName()));
    AddBoundsRows(rows, area, 1);
    Fill([this](const TField& row, const PropertyValue& value, PropertyValue& shown, bool& reject) {
        CustomAreaChanged(row, value, shown, reject);
    });
}

void TXmlTemplateInspector::BeginDesignerUpdate() {
    if (!m_designer) return;
    m_designer->BeginUpdate();
    ++m_openUpdates;
}

void TXmlTemplateInspector::FinishEdit() {
    if (m_openUpdates == 0) return;
    if (PostEndUpdate) {
        PostEndUpdate();
    } else {
        EndDesignerUpdate();
    }
}

void TXmlTemplateInspector::EndDesignerUpdate() {
    if (!m_designer || m_openUpdates == 0) return;
    --m_openUpdates;
    const FlagScope busy(m_busy);
    m_designer->EndUpdate();
}

void TXmlTemplateInspector::FieldChanged(const TField& row, const PropertyValue& value, PropertyValue& shown,
                                         bool& reject) {
    if (!m_field) {
        reject = true;
        return;
    }
    TOrvXmlField& field = *m_field;
    BeginDesignerUpdate();
    if (row.Id >= 0 && row.Id <= 3) {
        shown = SetEdge(field, row.Id, IntegerOf(value));
    } else if (row.Id == 4) {
        const std::uint32_t flags = field.Flags() & ~TemplateFlag::Identification;
        field.SetFlags(IsTrueText(TextOf(value)) ? flags | TemplateFlag::Identification : flags);
    } else if (row.Id == 5) {
        const std::string type = TextOf(value);
        const std::uint32_t kind = type == "Text" ? TemplateFlag::Var : type == "Label" ? TemplateFlag::Label
                                                                                        : TemplateFlag::Value;
        field.SetFlags((field.Flags() & ~kKindFlags) | kind);
        // The kind decides what the last row is (a label list or a tag): show the rows anew.
        ShowField(field);
    } else if (row.Id == 6 && field.Has(TemplateFlag::Var)) {
        const auto labels = LabelFields(field.Template());
        const auto at = std::find(row.Items.begin(), row.Items.end(), TextOf(value));
        const auto index = static_cast<std::size_t>(at - row.Items.begin());
        if (at == row.Items.end() || index >= labels.size()) {
            reject = true;
        } else {
            field.SetLabelTie(labels[index]);
        }
    } else if (row.Id == 6) {
        field.SetTag(TextOf(value));
        shown = field.GetTagName();
    }
    FinishEdit();
}

void TXmlTemplateInspector::TableChanged(const TField& row, const PropertyValue& value, PropertyValue& shown,
                                         bool& reject) {
    if (!m_table) {
        reject = true;
        return;
    }
    TOrvXmlTable& table = *m_table;
    BeginDesignerUpdate();
    switch (row.Id) {
    case 0:
        table.SetTag(TextOf(value));
        shown = table.GetTagName();
        break;
    case 1:
        table.SetRowTag(TextOf(value));
        shown = table.GetRowTag();
        break;
    case 2:
        table.SetHeaderRows(IntegerOf(value));
        shown = table.HeaderRows();
        break;
    case 3:
        table.SetColumnCount(IntegerOf(value));
        shown = table.GetColumnCount();
        break;
    case 4:
    case 5:
    case 6:
    case 7:
        shown = SetEdge(table, row.Id - 4, IntegerOf(value));
        break;
    default: {
        const int index = (row.Id - 8) / 3;
        if (row.Id < 8 || index >= table.GetColumnCount()) {
            reject = true;
            break;
        }
        TOrvXmlColumn& column = table.GetColumn(index);
        switch ((row.Id - 8) % 3) {
        case 0:
            column.Title = TextOf(value);
            shown = column.GetName();
            break;
        case 1:
            column.SetLeft(IntegerOf(value));
            shown = column.GetLeft();
            break;
        default:
            column.Visible = IsTrueText(TextOf(value));
            break;
        }
    }
    }
    ShowTable(table);
    FinishEdit();
}

void TXmlTemplateInspector::CustomAreaChanged(const TField& row, const PropertyValue& value, PropertyValue& shown,
                                              bool& reject) {
    if (!m_customArea) {
        reject = true;
        return;
    }
    TOrvXmlCustomArea& area = *m_customArea;
    BeginDesignerUpdate();
    if (row.Id == 0) {
        area.SetTag(TextOf(value));
        shown = area.GetTagName();
    } else if (row.Id >= 1 && row.Id <= 4) {
        shown = SetEdge(area, row.Id - 1, IntegerOf(value));
    } else {
        reject = true;
    }
    ShowCustomArea(area);
    FinishEdit();
}

}  // namespace orv
