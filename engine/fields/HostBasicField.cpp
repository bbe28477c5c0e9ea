/*
 * Copies and compares fields together with their two flag bytes. Assign and CopyField both end in
 * CopyFlags, whose cast leaves the flags as they were when the source is another field class.
 */
#include "engine/fields/HostBasicField.h"

namespace orv {

OrvFieldClass THostBasicField::FieldClass() const { return FieldClassOf<THostBasicField>; }

void THostBasicField::Assign(const TOrvField& source) {
    TOrvField::Assign(source);
    CopyFlags(source);
}

void THostBasicField::CopyField(const TOrvField* other) {
    if (!other) return;
    SetRow(other->Row());
    SetCol(other->Col());
    SetLen(other->Len());
    SetEab(other->Eab());
    SetAttr(other->Attr());
    SetData(other->GetData());
    SetTemplate(other->Template());
    SetName(other->GetName());
    CopyFlags(*other);
}

bool THostBasicField::Matches(const TOrvField& other) const {
    if (Row() != other.Row() || Col() != other.Col()) return false;
    const auto both = [&](TORVAttrTypes m) { return Attr().Contains(m) && other.Attr().Contains(m); };
    // A field with neither attribute matches nothing, not even itself, because each side must hold
    // the same one.
    return both(TORVAttrTypes::attProtected) || both(TORVAttrTypes::attUnProtected);
}

void THostBasicField::CopyFlags(const TOrvField& source) {
    const auto* basic = dynamic_cast<const THostBasicField*>(&source);
    if (!basic) return;
    m_flag1 = basic->m_flag1;
    m_flag2 = basic->m_flag2;
}

}  // namespace orv
