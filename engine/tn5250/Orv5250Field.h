#pragma once
// A field of a 5250 screen. It begins at its first data cell (the cell after its attribute
// cell), and its Len counts data cells only. Typing into it (SetData) marks it modified and,
// in an input field with the monocase attribute, upper-cases the text.
#include <cstdint>
#include <string_view>

#include "engine/fields/OrvField.h"

namespace orv {

class TOrv5250Field final : public TOrvField {
public:
    using TOrvField::TOrvField;

    bool Bypass() const { return Attr().Contains(TORVAttrTypes::attByPass); }
    bool MonoCase() const { return Attr().Contains(TORVAttrTypes::attMonoCase); }
    bool AutoEnter() const { return Attr().Contains(TORVAttrTypes::attAutoEnter); }

    // The field format word and field control word; 0 in every field the rebuild makes.
    std::uint16_t Ffw() const { return m_ffw; }
    void SetFfw(std::uint16_t value) { m_ffw = value; }
    std::uint16_t Fcw() const { return m_fcw; }
    void SetFcw(std::uint16_t value) { m_fcw = value; }

    // The base copy, then both format words from a 5250 source (0 from any other).
    void Assign(const TOrvField& source) override;
    // Marks the field modified; an unprotected monocase field stores the text upper-cased
    // (ASCII letters only: the display set of the session decides the rest).
    void SetData(std::string_view text) override;

    // 0 while both format words are 0; else the packed attribute byte with 0x80.
    std::uint8_t GetAttrByte() const override;
    std::uint8_t GetEabByte() const override;
    void SetAttrByte(std::uint8_t value) override;
    void SetEabByte(std::uint8_t value) override;

private:
    template <class T>
    friend class FieldPool;

    // The base's renewal and the format words of a new field.
    void Renew(int cols, int rows) noexcept {
        TOrvField::Renew(cols, rows);
        m_ffw = 0;
        m_fcw = 0;
    }

    std::uint16_t m_ffw = 0;
    std::uint16_t m_fcw = 0;
};

}  // namespace orv
