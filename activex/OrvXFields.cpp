/*
 * Gives automation clients a view of a screen's fields. A client asks the list object for a field
 * by index, key or cursor position, and gets a small wrapper that shares ownership of the list and
 * the field. Each call on that wrapper goes through Locked, which takes the session's screen lock,
 * if the session still lives, before it touches the engine field. Values cross as plain integers,
 * strings and flags, so nothing handed to the client points into engine memory.
 */
#include "activex/OrvXFields.h"

#include <stdexcept>

#include "engine/fields/ORVFieldAttribute.h"
#include "engine/tn5250/Orv5250Field.h"
#include "platform/com/DispatchClient.h"

namespace orv::activex {
namespace {

// Null for a field that is not a 5250 one, so each caller has to choose its own answer for that
// case.
const TOrv5250Field* As5250(const TOrvField& field) { return dynamic_cast<const TOrv5250Field*>(&field); }

}  // namespace

// ---- TORVXField ---------------------------------------------------------------------------

std::string TORVXField::GetData() {
    // Locked returns by value, so this is a copy: the trimming below runs after the lock is
    // released and leaves the field's own data as it was.
    std::string text = Locked([](TOrvField& f) { return f.GetData(); });
    while (!text.empty() && static_cast<unsigned char>(text.back()) <= ' ') text.pop_back();
    return text;
}

void TORVXField::SetData(const std::string& value) {
    Locked([&](TOrvField& f) { f.SetData(value); });
}

bool TORVXField::GetAutoEnter() {
    // AutoEnter exists on 5250 fields only; any other field answers false.
    return Locked([](TOrvField& f) { const auto* field = As5250(f); return field && field->AutoEnter(); });
}

std::int32_t TORVXField::GetRow() { return Locked([](TOrvField& f) { return std::int32_t{f.Row()}; }); }
void TORVXField::SetRow(std::int32_t value) {
    Locked([&](TOrvField& f) { f.SetRow(static_cast<std::int16_t>(value)); });
}
std::int32_t TORVXField::GetCol() { return Locked([](TOrvField& f) { return std::int32_t{f.Col()}; }); }
void TORVXField::SetCol(std::int32_t value) {
    Locked([&](TOrvField& f) { f.SetCol(static_cast<std::int16_t>(value)); });
}
std::int32_t TORVXField::GetLen() { return Locked([](TOrvField& f) { return std::int32_t{f.Len()}; }); }
void TORVXField::SetLen(std::int32_t value) {
    Locked([&](TOrvField& f) { f.SetLen(static_cast<std::int16_t>(value)); });
}
std::int32_t TORVXField::GetPos() { return Locked([](TOrvField& f) { return std::int32_t{f.GetPos()}; }); }
void TORVXField::SetPos(std::int32_t value) {
    Locked([&](TOrvField& f) { f.SetPos(static_cast<std::int16_t>(value)); });
}
std::string TORVXField::GetName() { return Locked([](TOrvField& f) { return f.GetName(); }); }
void TORVXField::SetName(const std::string& value) {
    Locked([&](TOrvField& f) { f.SetName(value); });
}
// The attribute crosses as an integer, and SetAttr turns it back with the opposite conversion.
std::int32_t TORVXField::GetAttr() { return Locked([](TOrvField& f) { return FieldAttrToInt(f.Attr()); }); }
void TORVXField::SetAttr(std::int32_t value) {
    Locked([&](TOrvField& f) { f.SetAttr(IntToFieldAttr(value)); });
}
std::uint8_t TORVXField::GetEab() { return Locked([](TOrvField& f) { return f.Eab(); }); }
void TORVXField::SetEab(std::uint8_t value) {
    Locked([&](TOrvField& f) { f.SetEab(value); });
}
bool TORVXField::GetVisible() { return Locked([](TOrvField& f) { return f.GetVisible(); }); }
bool TORVXField::GetHigh() { return Locked([](TOrvField& f) { return f.GetHigh(); }); }
bool TORVXField::GetReverse() { return Locked([](TOrvField& f) { return f.GetReverse(); }); }
bool TORVXField::GetBlinking() { return Locked([](TOrvField& f) { return f.GetBlinking(); }); }
bool TORVXField::GetUnderline() { return Locked([](TOrvField& f) { return f.GetUnderline(); }); }
std::int32_t TORVXField::GetColor() {
    return Locked([](TOrvField& f) { return static_cast<std::int32_t>(f.GetColor()); });
}
bool TORVXField::GetEditable() { return Locked([](TOrvField& f) { return f.GetEditable(); }); }
bool TORVXField::GetNumeric() { return Locked([](TOrvField& f) { return f.GetNumeric(); }); }
bool TORVXField::GetMandatory() { return Locked([](TOrvField& f) { return f.GetMandatory(); }); }
bool TORVXField::GetModified() { return Locked([](TOrvField& f) { return f.GetModified(); }); }
void TORVXField::SetModified(bool value) {
    Locked([&](TOrvField& f) { f.SetModified(value); });
}
bool TORVXField::GetSkip() { return Locked([](TOrvField& f) { return f.GetSkip(); }); }
bool TORVXField::GetByPass() {
    // The type test and the read run under one hold of the lock.
    return Locked([](TOrvField& f) { const auto* field = As5250(f); return field ? field->Bypass() : f.GetSkip(); });
}
bool TORVXField::GetMonocase() {
    return Locked([](TOrvField& f) { const auto* field = As5250(f); return field && field->MonoCase(); });
}
std::uint8_t TORVXField::GetHllApiAttr() { return Locked([](TOrvField& f) { return f.GetAttrByte(); }); }
std::uint8_t TORVXField::GetHllApiEab() { return Locked([](TOrvField& f) { return f.GetEabByte(); }); }

// ---- TORVXFields --------------------------------------------------------------------------

com::ComPtr<com::IDispatch> TORVXFields::Wrap(FieldPtr field) const {
    // No match stays a null object, which is how GetItems and GetCursorField report it to the
    // client.
    if (!field) return {};
    // The wrapper gets its own share of the list, so it may outlive this object. Each call makes a
    // new wrapper, so two requests for one field give two objects over it.
    return com::New<TORVXField>(m_list, std::move(field), m_access.Session());
}

com::ComPtr<com::IDispatch> TORVXFields::GetItems(const com::Variant& index) {
    // A text match asks fields their names, which a field without one stores on first asking.
    ScreenAccess::Hold hold(m_access);
    // Only a plain string variant is taken as a key; any other type goes through ToI4 as an index.
    // The text "2" is therefore looked up as a key, not as index 2.
    if (index.Type() == com::VT_BSTR) return Wrap(m_list->Items(index.Ansi()));
    return Wrap(m_list->Items(index.ToI4()));
}

std::int32_t TORVXFields::GetCursorPos() { return m_list->CursorPos(); }

void TORVXFields::SetCursorPos(std::int32_t value) { m_list->SetCursorPos(static_cast<std::int16_t>(value)); }

com::ComPtr<com::IDispatch> TORVXFields::GetCursorField() {
    // Read once, so every field is tested against the same cursor even if it moves during the
    // search.
    const std::int32_t cursor = m_list->CursorPos();
    ScreenAccess::Hold hold(m_access);
    FieldPtr found = m_list->WithFields([cursor](std::span<const FieldPtr> fields) -> FieldPtr {
        for (const FieldPtr& field : fields) {
            const std::int32_t pos = field->GetPos();
            // The end is exclusive: a field with Pos 10 and Len 5 matches cursors 10 to 14, and 15
            // belongs to whatever follows. A field of Len 0 never matches. The sum is done in 32
            // bits, so it cannot wrap at the 16-bit limit.
            if (pos <= cursor && cursor < pos + field->Len()) return field;
        }
        return nullptr;
    });
    return Wrap(std::move(found));
}

void TORVXFields::SetCursorField(const com::ComPtr<com::IDispatch>& value) {
    if (!value) throw std::invalid_argument("No field given");
    // Pos is fetched through IDispatch, so the object need not be a field of this list, nor a
    // TORVXField at all; having a Pos is enough.
    SetCursorPos(com::DispatchClient(value).Get("Pos").ToI4());
}

std::int32_t TORVXFields::GetCount() { return m_list->Count(); }

// Only sets the flag; this class has no member that clears it again.
void TORVXFields::Lock() { m_list->SetLocked(true); }

}  // namespace orv::activex
