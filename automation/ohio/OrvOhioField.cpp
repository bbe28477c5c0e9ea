/*
 * Presents one session field as an object. The constructor fixes the start and end positions once,
 * while the other getters ask the held field again at each call, through Read, which takes the
 * screen lock as long as there is a session. The planes come from the same field: the text as its
 * characters, the others as one byte computed from attributes or colour.
 */
#include "automation/ohio/OrvOhioField.h"

#include "automation/ohio/OrvOhioConsts.h"

namespace orv {
namespace {

using A = TORVAttrTypes;

// The 3270 field-attribute byte the model reports, built from the attribute set.
std::uint8_t FieldAttributeByte(const TORVFieldAttribute& attr) {
    // The top two bits are set in every result; a protected, numeric, displayed field with nothing
    // else set gives 0xC0 | 0x20 | 0x10 = 0xF0.
    std::uint8_t byte = 0xC0;
    if (!attr.Contains(A::attUnProtected)) byte |= 0x20;
    if (attr.Contains(A::attNumeric)) byte |= 0x10;
    if (attr.Contains(A::attHigh)) byte |= 0x04;
    if (!attr.Contains(A::attDisplay)) byte |= 0x0C;  // ORed: with high intensity still 0x0C
    if (attr.Contains(A::attModified)) byte |= 0x01;
    return byte;
}

std::uint8_t ExtendedAttributeByte(const TOrvField& field) {
    std::uint8_t byte = 0;
    if (field.GetBlinking()) byte |= 0x40;
    if (field.GetReverse()) byte |= 0x80;
    if (field.GetUnderline()) byte |= 0xC0;
    // The colour codes of the table run from 8 to 56 and so use only the bits 0x38, which no other
    // attribute here touches: reverse red gives 0x80 | 0x10 = 0x90.
    byte |= static_cast<std::uint8_t>(ohio::ColorToOhioExtendedColor(field.GetColor()));
    if (field.GetColumnSeparator()) byte |= 0x02;
    return byte;
}

}  // namespace

TOrvOhioField::TOrvOhioField(FieldPtr field, std::int32_t columns, std::shared_ptr<const OhioSessionLink> session)
    : m_field(std::move(field)), m_session(std::move(session)) {
    // The maker holds the screen lock or reads a list's snapshot; taking the lock here could
    // wait for a rebuild that waits for this thread.
    const std::int32_t pos = m_field->GetPos();
    const std::int32_t len = m_field->Len();
    // Computed once, so both positions stay as they were even if the field's length changes later.
    // A field at position 81 with length 5 ends at 86.
    m_start = TOrvOhioPosition::FromPos(pos, columns);
    m_end = TOrvOhioPosition::FromPos(pos + len, columns);
}

std::int32_t TOrvOhioField::Length() const { return Read([&] { return std::int32_t{m_field->Len()}; }); }
std::int32_t TOrvOhioField::Attribute() const { return Read([&] { return FieldAttrToInt(m_field->Attr()); }); }
bool TOrvOhioField::Modified() const { return Read([&] { return m_field->GetModified(); }); }
bool TOrvOhioField::Protected() const { return Read([&] { return !m_field->GetEditable(); }); }
bool TOrvOhioField::Numeric() const { return Read([&] { return m_field->GetNumeric(); }); }
bool TOrvOhioField::HighIntensity() const { return Read([&] { return m_field->GetHigh(); }); }
bool TOrvOhioField::Hidden() const { return Read([&] { return !m_field->GetVisible(); }); }
// The lambda returns by value, so the text is copied before the lock is released.
std::string TOrvOhioField::String() const { return Read([&] { return m_field->GetData(); }); }

void TOrvOhioField::SetString(std::string_view text) {
    Read([&] { m_field->SetData(text); });
}

std::uint8_t TOrvOhioField::PlaneByte(std::int32_t plane) const {
    // The return type is spelled out because the branches differ: the plain 0 is an int, and
    // deduction would fail.
    auto byte = [&]() -> std::uint8_t {
        switch (static_cast<ohio::OhioPlane>(plane)) {
        case ohio::OhioPlane::Color:
            return static_cast<std::uint8_t>(ohio::ColorToOhioForeground(m_field->GetColor()));
        case ohio::OhioPlane::FieldAttribute:
            return FieldAttributeByte(m_field->Attr());
        case ohio::OhioPlane::ExtendedAttribute:
            return ExtendedAttributeByte(*m_field);
        // The text plane ends here too, so GetData has to handle it before it asks for a plane
        // byte.
        default:
            return 0;
        }
    };
    return Read(byte);
}

std::vector<std::uint8_t> TOrvOhioField::GetData(std::int32_t plane) const {
    switch (static_cast<ohio::OhioPlane>(plane)) {
    case ohio::OhioPlane::Text: {
        const std::string text = String();
        return {text.begin(), text.end()};
    }
    case ohio::OhioPlane::Color:
    case ohio::OhioPlane::FieldAttribute:
    case ohio::OhioPlane::ExtendedAttribute:
        // The braces make a list of one element, not a vector of that many bytes.
        return {PlaneByte(plane)};
    }
    return {};
}

}  // namespace orv
