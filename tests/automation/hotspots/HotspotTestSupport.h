#pragma once
// Screens for hotspot tests: field lists written as rows of text, and a dump of a list that
// shows what matching made of it.
#include <memory>
#include <string>
#include <vector>

#include "engine/fields/HostFields.h"
#include "engine/fields/OrvHotSpotField.h"

namespace orv::test {

// One field: protected and shown unless said otherwise.
struct ScreenField {
    int row;
    int col;
    std::string text;
    bool editable = false;
    bool visible = true;
};

inline std::shared_ptr<THostFields> MakeScreen(const std::vector<ScreenField>& fields, int cols = 80, int rows = 24) {
    auto list = THostFields::Create();
    list->SetCursorAndSize(1, cols, rows);
    for (const auto& wanted : fields) {
        auto field = CreateField<TOrvField>(cols, rows);
        field->SetRow(static_cast<std::int16_t>(wanted.row));
        field->SetCol(static_cast<std::int16_t>(wanted.col));
        field->SetLen(static_cast<std::int16_t>(wanted.text.size()));
        field->PutData(wanted.text);
        TORVFieldAttribute attr{wanted.editable ? TORVAttrTypes::attUnProtected : TORVAttrTypes::attProtected,
                                wanted.visible ? TORVAttrTypes::attDisplay : TORVAttrTypes::attNonDisplay};
        field->StoreAttr(attr);
        list->Add(field);
    }
    return list;
}

// "row,col 'data'" per field; a hotspot field adds " -> action" and its type when not 0.
inline std::string Dump(const THostFields& fields) {
    std::string out;
    for (int i = 0; i < fields.Count(); ++i) {
        const auto field = fields.Items(i);
        if (!out.empty()) out += " | ";
        out += std::to_string(field->Row()) + "," + std::to_string(field->Col()) + " '" + field->GetData() + "'";
        if (const auto* hotspot = dynamic_cast<const TOrvHotSpotField*>(field.get())) {
            out += " -> " + hotspot->ActionText();
            if (hotspot->ActionType() != 0) out += " type " + std::to_string(hotspot->ActionType());
        }
    }
    return out;
}

}  // namespace orv::test
