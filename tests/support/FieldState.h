#pragma once
// Every property a caller can read from a field, as one line: two fields with the same line
// cannot be told apart through the field's interface.
#include <string>
#include <vector>

#include "engine/fields/HostFields.h"
#include "engine/tn5250/Orv5250Field.h"
#include "engine/fields/OrvField.h"
#include "tests/support/HexBytes.h"

namespace orv::test {

inline std::string FieldState(const TOrvField& f) {
    std::string text = "pos " + std::to_string(f.Row()) + "," + std::to_string(f.Col()) + "," +
                       std::to_string(f.Len()) + " size " + std::to_string(f.Cols()) + "x" +
                       std::to_string(f.Rows()) + " data '" + f.GetData() + "' eabs " + Hex(f.Eabs()) + " eab " +
                       std::to_string(f.Eab()) + " attr " + std::to_string(FieldAttrToInt(f.Attr())) + " name " +
                       f.GetName() + " template " + std::to_string(f.Template()) + " tab " +
                       std::to_string(f.TabOrder()) + " version " + std::to_string(f.StreamVersion()) +
                       " links " + std::to_string(f.PreviousPart()) + "," + std::to_string(f.NextPart()) + "," +
                       std::to_string(f.Group()) + " bytes " + std::to_string(f.GetAttrByte()) + "," +
                       std::to_string(f.GetEabByte());
    if (const auto* f5250 = dynamic_cast<const TOrv5250Field*>(&f)) {
        text += " words " + std::to_string(f5250->Ffw()) + "," + std::to_string(f5250->Fcw());
    }
    return text;
}

inline std::vector<std::string> FieldStates(const THostFields& fields) {
    std::vector<std::string> states;
    for (int i = 0; i < fields.Count(); ++i) states.push_back(FieldState(*fields.Items(i)));
    return states;
}

}  // namespace orv::test
