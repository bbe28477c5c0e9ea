#pragma once
// A field with a field number and two flag bytes that travel with it; also the header field
// of every field list (a 5250 session keeps its message line there).
#include "engine/fields/OrvField.h"

namespace orv {

class THostBasicField final : public TOrvField {
public:
    using TOrvField::TOrvField;

    std::int32_t FieldNo() const { return m_fieldNo; }

    // Copied with the field, never interpreted by the engine.
    std::uint8_t Flag1() const { return m_flag1; }
    void SetFlag1(std::uint8_t value) { m_flag1 = value; }
    std::uint8_t Flag2() const { return m_flag2; }
    void SetFlag2(std::uint8_t value) { m_flag2 = value; }

    OrvFieldClass FieldClass() const override;

    // The base copy, plus the two flag bytes when the source is a THostBasicField.
    void Assign(const TOrvField& source) override;
    // Nothing when other is null; else position, length, Eab, attributes (through SetAttr),
    // text (through GetData and SetData), Template, name and the flag bytes.
    void CopyField(const TOrvField* other);
    // Same start and both protected, or both unprotected.
    bool Matches(const TOrvField& other) const;

    // Every member as a new field of cols × rows has it (for lists and pools that make
    // fields again in place).
    void Renew(int cols, int rows) noexcept {
        TOrvField::Renew(cols, rows);
        m_fieldNo = 0;
        m_flag1 = m_flag2 = 0;
    }

private:
    void CopyFlags(const TOrvField& source);

    std::int32_t m_fieldNo = 0;
    std::uint8_t m_flag1 = 0;
    std::uint8_t m_flag2 = 0;
};

}  // namespace orv
