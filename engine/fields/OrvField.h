#pragma once
// One field of a host screen, independent of 3270 or 5250. The 3270 and 5250 field classes
// derive from it; field lists (THostFields) hold fields through shared pointers, so a field
// handed to a reader stays valid after its list is cleared.
//
// Threads: a field is not locked. Its list's lock guards the list, not the field; one thread
// at a time may change a field. GetName counts as a change the first time it is asked
// (it stores the generated name).
#include "engine/fields/ORVFieldAttribute.h"
#include "platform/Filer.h"

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace orv {

class TOrvField;
using FieldPtr = std::shared_ptr<TOrvField>;

// A field class as a value (the virtual constructor): makes a ready field of that class for a
// screen of cols × rows. Get one with FieldClassOf<T>.
using OrvFieldClass = FieldPtr (*)(int cols, int rows);

class TOrvField {
public:
    // Construction is two-phase: use CreateField<T>, which constructs and then calls Init,
    // so that Init reaches the overrides of the class made.
    TOrvField(int cols, int rows) noexcept;
    virtual ~TOrvField() = default;
    TOrvField(const TOrvField&) = delete;
    TOrvField& operator=(const TOrvField&) = delete;

    // Second phase of construction: SetData with an empty text.
    void Init();

    std::int16_t Row() const { return m_row; }
    void SetRow(std::int16_t value) { m_row = value; }
    std::int16_t Col() const { return m_col; }
    void SetCol(std::int16_t value) { m_col = value; }
    std::int16_t Len() const { return m_len; }
    // Plain store; the text is not cut.
    void SetLen(std::int16_t value) { m_len = value; }

    // 0 when Row and Col are both 0 or less, else (Row - 1) * Cols + Col as a 16-bit value.
    std::int16_t GetPos() const {
        if (m_row <= 0 && m_col <= 0) return 0;
        return static_cast<std::int16_t>((m_row - 1) * m_cols + m_col);
    }
    // P <= 0 clears Row and Col. Needs Cols >= 1 (raises std::invalid_argument otherwise).
    void SetPos(std::int16_t pos);

    std::uint8_t Cols() const { return m_cols; }
    void SetCols(std::uint8_t value) { m_cols = value; }
    std::uint8_t Rows() const { return m_rows; }
    void SetRows(std::uint8_t value) { m_rows = value; }

    // Without parts the stored text; with parts their texts joined, each but the last
    // padded with blanks to its Len.
    std::string GetData() const;
    // Without parts stores the text cut to Len; with parts hands each part its share.
    virtual void SetData(std::string_view text);
    // As SetData, but never calls an override of SetData (for this field or its parts), so
    // a session field is not marked modified.
    // Inline for a field without parts: the screen builders store every field's text.
    void PutData(std::string_view text) {
        if (m_parts.empty()) {
            StoreOwnData(text);
            return;
        }
        DistributeData(text, &TOrvField::PutData);
    }
    // For screen builders, on a field without parts: PutData, then the stored text to be
    // finished in place; the span is valid until the text next changes.
    std::span<char> PutDataInPlace(std::string_view text) {
        PutData(text);
        return {m_data.data(), m_data.size()};
    }

    // Clears this field's own text and appends the part. The part stays shared with its list.
    // Inline: the joined lists add a part for every field of every screen.
    void AddPart(FieldPtr part) {
        if (!part) throw std::invalid_argument("AddPart needs a field");
        m_data.clear();
        m_parts.push_back(std::move(part));
    }

    const std::string& Eabs() const { return m_eabs; }
    void SetEabs(std::string value) { m_eabs = std::move(value); }
    // As SetEabs, copied into the storage the field already has.
    void AssignEabs(std::string_view value) { m_eabs.assign(value); }
    // For screen builders: size bytes of fill, to be written in place; the span is valid
    // until the highlight bytes next change.
    std::span<char> ResetEabs(std::size_t size, std::uint8_t fill) {
        m_eabs.assign(size, static_cast<char>(fill));
        return {m_eabs.data(), size};
    }
    std::uint8_t Eab() const { return m_eab; }
    void SetEab(std::uint8_t value) { m_eab = value; }

    TORVFieldAttribute Attr() const { return m_attr; }
    // Applies the set group by group, keeping exclusive attributes consistent.
    virtual void SetAttr(TORVFieldAttribute value);
    // Stores the set as it is, without the group rules (for Assign and the session classes).
    void StoreAttr(TORVFieldAttribute value) { m_attr = value; }

    // The stored name; when empty, "R%dC%d" of Row and Col, which is then stored and stays.
    virtual std::string GetName() const;
    void SetName(std::string value) {
        m_name = std::move(value);
        m_namePinned = false;
    }

    std::uint8_t Template() const { return m_template; }
    void SetTemplate(std::uint8_t value) { m_template = value; }
    std::int32_t TabOrder() const { return m_tabOrder; }
    void SetTabOrder(std::int32_t value) { m_tabOrder = value; }
    // 3 for a new field; replaced by the version of a record read.
    std::int32_t StreamVersion() const { return m_streamVersion; }

    // Links of a field split over rows to its neighbours in an edit list; -1 for none.
    std::int32_t PreviousPart() const { return m_previousPart; }
    void SetPreviousPart(std::int32_t value) { m_previousPart = value; }
    std::int32_t NextPart() const { return m_nextPart; }
    void SetNextPart(std::int32_t value) { m_nextPart = value; }
    std::int32_t Group() const { return m_group; }
    void SetGroup(std::int32_t value) { m_group = value; }

    bool GetModified() const { return m_attr.Contains(TORVAttrTypes::attModified); }
    void SetModified(bool value);
    bool GetEditable() const { return m_attr.Contains(TORVAttrTypes::attUnProtected); }
    bool GetVisible() const { return m_attr.Contains(TORVAttrTypes::attDisplay); }
    bool GetHigh() const { return m_attr.Contains(TORVAttrTypes::attHigh); }
    bool GetNumeric() const;
    bool GetMandatory() const;
    bool GetSkip() const;
    bool GetReverse() const { return (m_eab & 0x80) != 0; }
    bool GetBlinking() const { return (m_eab & 0x40) != 0; }
    bool GetUnderline() const { return (m_eab & 0x04) != 0; }
    bool GetColumnSeparator() const { return (m_eab & 0x02) != 0; }
    // A Windows colour value $00BBGGRR.
    virtual std::uint32_t GetColor() const;

    // Host attribute conversions; the 3270 and 5250 fields implement them.
    virtual std::uint8_t GetAttrByte() const { return 0; }
    virtual std::uint8_t GetEabByte() const { return 0; }
    virtual void SetAttrByte(std::uint8_t) {}
    virtual void SetEabByte(std::uint8_t) {}

    // The field's own class as a value, for copies that keep it (the parts a field is split
    // into). Every field class that can stand on a screen answers its own.
    virtual OrvFieldClass FieldClass() const;

    // Copies name (generated one included), position, length, attributes as they are,
    // Eab, Eabs, the source's own text (through SetData), Template and the link indexes.
    // Cols, Rows, stream version, TabOrder and parts stay.
    virtual void Assign(const TOrvField& source);
    // The base Assign without the text, copied into the storage this field has: for a field
    // whose parts replace its text at once (the joined lists make one per field on every
    // screen).
    void AssignAllButText(const TOrvField& source);

    // The field's record of the field-list stream. With mask, the text of an unprotected
    // non-display field is written as as many "*".
    virtual void WriteData(FilerWriter& writer, bool mask) const;
    // Raises EReadError on a record cut short or malformed; the field may then be half read.
    virtual void ReadData(FilerReader& reader);

protected:
    // Every member as the constructor sets it, the text and highlight buffers keeping their
    // capacity (for FieldPool; a class with members of its own renews them in its own Renew).
    void Renew(int cols, int rows) noexcept;
    // Renew followed by AssignAllButText, each member set once (for FieldPool).
    void RenewAsCopy(const TOrvField& source, int cols, int rows);
    // Lets go of the parts (for FieldPool, so that a free field holds no other field).
    void DropParts() noexcept { m_parts.clear(); }

private:
    // Fixes the generated name to the position it has now, when it has no name yet; the
    // text is made only when asked (a screen rebuild copies every field's name).
    void PinName() const {
        if (!m_name.empty() || m_namePinned) return;
        m_nameRow = m_row;
        m_nameCol = m_col;
        m_namePinned = true;
    }

    // Renews fields in place and keeps their text storage.
    template <class T>
    friend class FieldPool;

    void DistributeData(std::string_view text, void (TOrvField::*store)(std::string_view));
    // A field without parts keeps the text up to its length.
    void StoreOwnData(std::string_view text) {
        m_data.assign(text.substr(0, static_cast<std::size_t>(m_len > 0 ? m_len : 0)));
    }

    std::int16_t m_row = 0;
    std::int16_t m_col = 0;
    std::int16_t m_len = 0;
    std::string m_data;
    std::string m_eabs;
    std::uint8_t m_eab = 0;
    TORVFieldAttribute m_attr;
    mutable std::string m_name;
    // With m_name empty and m_namePinned, the name is "R<m_nameRow>C<m_nameCol>".
    mutable bool m_namePinned = false;
    mutable std::int16_t m_nameRow = 0;
    mutable std::int16_t m_nameCol = 0;
    std::uint8_t m_template = 0;
    std::int32_t m_tabOrder = 0;
    std::int32_t m_streamVersion = 3;
    std::uint8_t m_cols;
    std::uint8_t m_rows;
    std::int32_t m_previousPart = -1;
    std::int32_t m_nextPart = -1;
    std::int32_t m_group = -1;
    std::vector<FieldPtr> m_parts;
};

// "R<row>C<col>", the name a field without one of its own answers.
std::string RowColName(int row, int col);

template <class T>
std::shared_ptr<T> CreateField(int cols, int rows) {
    static_assert(std::is_base_of_v<TOrvField, T>);
    auto field = std::make_shared<T>(cols, rows);
    field->Init();
    return field;
}

// For screen builders that store every attribute and the text of a new field right after
// making it: Init's empty text through SetData would be undone at once, so it is left out.
// Everything else uses CreateField.
template <class T>
std::shared_ptr<T> CreateBareField(int cols, int rows) {
    static_assert(std::is_base_of_v<TOrvField, T>);
    return std::make_shared<T>(cols, rows);
}

template <class T>
inline constexpr OrvFieldClass FieldClassOf = [](int cols, int rows) -> FieldPtr { return CreateField<T>(cols, rows); };

}  // namespace orv
