#include "templates/OrvXmlField.h"

#include <algorithm>

#include "engine/fields/HostFields.h"
#include "templates/OrvXmlTemplate.h"
#include "templates/TemplateText.h"

namespace orv {

namespace {

bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

}  // namespace

TOrvXmlField& TOrvXmlField::Adopt(TOrvXmlTemplate& owner, std::unique_ptr<TOrvXmlField> field) {
    auto& added = static_cast<TOrvXmlField&>(owner.Areas().Add(std::move(field)));
    owner.AddField(&added);
    return added;
}

TOrvXmlField& TOrvXmlField::Create(TOrvXmlTemplate& owner, int right, int bottom, int left, int top) {
    auto& field = Adopt(owner, std::unique_ptr<TOrvXmlField>(new TOrvXmlField(owner)));
    field.PlaceEdges(right, bottom, left, top);
    return field;
}

TOrvXmlField& TOrvXmlField::CreateAt(TOrvXmlTemplate& owner, TOrvXmlField* labelTie, int length, int column,
                                     int row) {
    auto& field = Adopt(owner, std::unique_ptr<TOrvXmlField>(new TOrvXmlField(owner)));
    field.PlaceEdges(0, 0, 0, 0);
    field.m_labelTie = labelTie;
    field.SetRow(row);
    field.SetCol(column);
    field.SetLen(length);
    return field;
}

TOrvXmlField& TOrvXmlField::CreateFromXml(TOrvXmlTemplate& owner, pugi::xml_node area, const std::string& file) {
    auto& field = Adopt(owner, std::unique_ptr<TOrvXmlField>(new TOrvXmlField(owner)));
    field.ReadXml(area, file);
    field.m_pendingTie = ReadXmlAttribute(area, "label");
    const std::string type = ReadXmlAttribute(area, "type");
    if (SameText(type, "Label")) {
        field.SetFlags(TemplateFlag::Label);
    } else if (SameText(type, "Var")) {
        field.SetFlags(TemplateFlag::Var);
    } else if (SameText(type, "Value")) {
        field.SetFlags(TemplateFlag::Value);
        if (field.GetTagName() == "Title") {
            field.SetFlags(field.Flags() | TemplateFlag::Title);
        } else if (field.GetTagName() == "SubTitle") {
            field.SetFlags(field.Flags() | TemplateFlag::SubTitle);
        }
    }
    return field;
}

TOrvXmlField::~TOrvXmlField() { Template().DropField(this); }

std::string TOrvXmlField::GetTagName() const {
    const std::string& own = Tag();
    if (!own.empty()) return own;
    if (Has(TemplateFlag::Var) && m_labelTie) {
        // A Var tied to a Var takes that one's name; a file may tie Vars in a circle.
        const TOrvXmlField* tie = m_labelTie;
        for (std::size_t steps = 0; tie->Tag().empty() && tie->Has(TemplateFlag::Var) && tie->m_labelTie; ++steps) {
            if (steps > Template().Fields().size()) return {};
            tie = tie->m_labelTie;
        }
        return MakeXmlName(tie->GetTagName());
    }
    if (Has(TemplateFlag::Label)) return MakeXmlName(GetText());
    if (Has(TemplateFlag::Value)) return Has(TemplateFlag::Title) ? "Title" : "Text";
    return own;
}

void TOrvXmlField::WriteXml(pugi::xml_node area) const {
    TOrvXmlArea::WriteXml(area);
    if (m_labelTie) WriteXmlAttribute(area, "label", m_labelTie->Id());
    if (Has(TemplateFlag::Label)) {
        area.append_attribute("type").set_value("Label");
    } else if (Has(TemplateFlag::Var)) {
        area.append_attribute("type").set_value("Var");
    } else if (Has(TemplateFlag::Value)) {
        area.append_attribute("type").set_value("Value");
    }
}

void TOrvXmlField::SetFlags(std::uint32_t flags) {
    if (flags != m_flags && Has(TemplateFlag::Label)) {
        for (TOrvXmlField* field : Template().Fields()) {
            if (field->m_labelTie == this) field->m_labelTie = nullptr;
        }
    }
    m_flags = flags;
    if (Has(TemplateFlag::Title)) {
        SetOwnTag("Title");
    } else if (Has(TemplateFlag::SubTitle)) {
        SetOwnTag("SubTitle");
    }
    Invalidate();
}

void TOrvXmlField::SetLabelTie(TOrvXmlField* field) {
    m_labelTie = field;
    Invalidate();
}

int TOrvXmlField::GetRow() const { return Top() & 0xFF; }
int TOrvXmlField::GetCol() const { return Left() & 0xFF; }
int TOrvXmlField::GetLen() const { return ((Right() - Left()) & 0xFF) + 1; }

void TOrvXmlField::SetRow(int row) {
    SetTop(row);
    SetBottom(row);
}

void TOrvXmlField::SetCol(int column) { SetLeft(column); }

void TOrvXmlField::SetLen(int length) { SetRight(Left() + length - 1); }

std::string TOrvXmlField::GetText() const { return GetText(*Template().GetHostFields()); }

std::string TOrvXmlField::GetText(const THostFields& fields) const {
    std::string text;
    const auto col = static_cast<std::size_t>(GetCol());
    const auto len = static_cast<std::size_t>(GetLen());
    for (int row = Top(); row <= Bottom(); ++row) {
        if (!text.empty()) text += "\r\n";
        const std::string line = fields.GetRowText(row);
        if (col >= 1 && col - 1 < line.size()) text += line.substr(col - 1, len);
    }
    std::replace(text.begin(), text.end(), '\0', ' ');
    return text;
}

std::shared_ptr<TOrvField> TOrvXmlField::GetHostField() const {
    return Template().GetHostFields()->FieldAtRowCol(GetRow(), GetCol(), true);
}

bool TOrvXmlField::IsEditable() const {
    const auto field = GetHostField();
    return field && field->GetEditable();
}

}  // namespace orv
