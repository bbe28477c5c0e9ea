/*
 * Implements a host field's state: its position, text, attributes, generated name and stream
 * record. Attribute changes made through SetAttr pass through AttrRules, which weighs the
 * requested set against the held one, while copies store the source's set as it is. Text goes
 * either into the field's own buffer or, once parts exist, is shared out among them and joined
 * again on reading. Len governs both directions, so it has to be set before the text. WriteData
 * and ReadData mirror each other item by item, with the stream version deciding which items are
 * present.
 */
#include "engine/fields/OrvField.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <stdexcept>

namespace orv {

namespace {

using A = TORVAttrTypes;
using Set = TORVFieldAttribute;

// Order matters: when a value brings in several new types at once, the earliest here wins.
constexpr std::array kDataTypes = {A::attAlphanumeric,    A::attNumeric,       A::attAlphabeticOnly,
                                   A::attNumericOnly,     A::attSignedNumeric, A::attDigits,
                                   A::attAlphanumericShift, A::attNumericShift};
constexpr std::array kAdjust = {A::attNoAdjust, A::attRightZero, A::attRightBlank, A::attMandatoryFill};
constexpr std::array kPlainFlags = {A::attDupEnable, A::attByPass,   A::attAutoEnter, A::attMonoCase,
                                    A::attFieldExitRequired, A::attKataShift, A::attGraphic, A::attSelectable};

// The colours of the eight extended-highlighting colour indexes, $00BBGGRR.
constexpr std::array<std::uint32_t, 8> kEabColors = {0x000000, 0xFF0000, 0x0000FF, 0xFF00FF,
                                                     0x008000, 0xFFFF00, 0x00FFFF, 0xFFFFFF};

// Works out the next attribute set from the held and the requested one. Decisions read only
// m_current and m_value, never m_result, and each rule touches its own group of members, so the
// rules don't influence one another.
class AttrRules {
public:
    AttrRules(Set current, Set value) : m_current(current), m_value(value), m_result(current) {}

    bool IsNew(A m) const { return m_value.Contains(m) && !m_current.Contains(m); }

    // An exclusive pair: a member newly asked for wins; asking for neither takes the member
    // not held (a set with neither takes the first).
    void Pair(A first, A second) {
        if (IsNew(first)) return Take(first, second);
        if (IsNew(second)) return Take(second, first);
        // Neither member is new here, so a value still naming one leaves the pair alone. Past this
        // point the value names neither, which flips the pair: held attModified with both left out
        // becomes attNonModified.
        if (m_value.Contains(first) || m_value.Contains(second)) return;
        if (m_current.Contains(first)) return Take(second, first);
        Take(first, second);
    }

    // Only a type not yet held can replace the present one. Held attAlphanumeric with a value of
    // attAlphanumeric and attNumeric gives attNumeric; a value without any type changes nothing.
    void DataType() {
        const auto winner = std::find_if(kDataTypes.begin(), kDataTypes.end(), [&](A m) { return IsNew(m); });
        if (winner == kDataTypes.end()) return;
        for (A m : kDataTypes) m_result.Exclude(m);
        m_result.Exclude(A::attMagneticStripe).Include(*winner);
    }

    void Display() {
        const Set hidden{A::attNonDisplay, A::attInvisible};
        const auto show = [&] { m_result = m_result - hidden + A::attDisplay; };
        const auto hide = [&] { m_result = m_result - A::attDisplay + hidden; };
        if (IsNew(A::attDisplay)) return show();
        if (IsNew(A::attNonDisplay) || IsNew(A::attInvisible)) return hide();
        // The hidden pair counts as kept only when both members are still asked for. If a hidden
        // field's value drops just attInvisible, control falls through to show().
        if (m_value.Contains(A::attDisplay) || (m_value * hidden) == hidden) return;
        if (m_current.Contains(A::attDisplay)) return hide();
        show();
    }

    void Mandatory() {
        if (IsNew(A::attMandatory)) m_result.Include(A::attMandatory);
    }

    // attNoAdjust is never kept: only the three fills are taken from the value.
    void Adjust() {
        for (A m : kAdjust) m_result.Exclude(m);
        // Unlike the data types, newness plays no part: the first of these found in the value
        // wins, so attMandatoryFill beats attRightZero even when attRightZero was just added.
        for (A m : {A::attMandatoryFill, A::attRightZero, A::attRightBlank}) {
            if (m_value.Contains(m)) {
                m_result.Include(m);
                return;
            }
        }
    }

    void PlainFlags() {
        for (A m : kPlainFlags) {
            if (m_value.Contains(m)) m_result.Include(m);
            else m_result.Exclude(m);
        }
    }

    Set Result() const { return m_result; }

private:
    void Take(A on, A off) { m_result.Include(on).Exclude(off); }

    Set m_current;
    Set m_value;
    Set m_result;
};

constexpr Set kNewFieldAttr{A::attUnProtected, A::attAlphanumeric, A::attDisplay, A::attNonModified};

// A negative len counts as 0, and a len beyond the text yields the whole text.
std::string_view Head(std::string_view text, std::int16_t len) {
    return text.substr(0, static_cast<std::size_t>(std::max<int>(len, 0)));
}

bool IsStringTag(FilerTag tag) {
    return tag == FilerTag::String || tag == FilerTag::LString || tag == FilerTag::WString ||
           tag == FilerTag::Utf8String;
}

}  // namespace

TOrvField::TOrvField(int cols, int rows) noexcept
    : m_attr(kNewFieldAttr),
      m_cols(static_cast<std::uint8_t>(cols)),
      m_rows(static_cast<std::uint8_t>(rows)) {}

void TOrvField::Init() { SetData({}); }

// m_nameRow and m_nameCol may stay stale, because they are read only after PinName has set them. A
// new member needs a reset here, and either a reset in RenewAsCopy or a copy in AssignAllButText.
void TOrvField::Renew(int cols, int rows) noexcept {
    m_row = m_col = m_len = 0;
    m_data.clear();
    m_eabs.clear();
    m_eab = 0;
    m_attr = kNewFieldAttr;
    m_name.clear();
    m_namePinned = false;
    m_template = 0;
    m_tabOrder = 0;
    m_streamVersion = 3;
    m_cols = static_cast<std::uint8_t>(cols);
    m_rows = static_cast<std::uint8_t>(rows);
    m_previousPart = m_nextPart = m_group = -1;
    m_parts.clear();
}

void TOrvField::RenewAsCopy(const TOrvField& source, int cols, int rows) {
    m_data.clear();
    m_tabOrder = 0;
    m_streamVersion = 3;
    m_cols = static_cast<std::uint8_t>(cols);
    m_rows = static_cast<std::uint8_t>(rows);
    m_parts.clear();
    AssignAllButText(source);
}

void TOrvField::SetPos(std::int16_t pos) {
    if (pos <= 0) {
        m_row = m_col = 0;
        return;
    }
    if (m_cols == 0) throw std::invalid_argument("SetPos needs a column count of 1 or more");
    // Positions count from 1, so an exact multiple is the last column of its row: with 80 columns,
    // 80 gives row 1, column 80, and 81 gives row 2, column 1.
    const int row = pos / m_cols;
    const int col = pos % m_cols;
    m_row = static_cast<std::int16_t>(col == 0 ? row : row + 1);
    m_col = static_cast<std::int16_t>(col == 0 ? m_cols : col);
}

std::string TOrvField::GetData() const {
    if (m_parts.empty()) return m_data;
    std::string text;
    for (std::size_t i = 0; i < m_parts.size(); ++i) {
        std::string part = m_parts[i]->GetData();
        const auto len = static_cast<std::size_t>(std::max<int>(m_parts[i]->Len(), 0));
        // Padding keeps later parts at their offsets: "AB" with Len 5 followed by "CD" gives "AB",
        // three blanks, "CD". A part longer than its Len is not cut here.
        if (i + 1 < m_parts.size() && part.size() < len) part.resize(len, ' ');
        text += part;
    }
    return text;
}

void TOrvField::SetData(std::string_view text) { DistributeData(text, &TOrvField::SetData); }

// store is SetData (dispatching to the parts' overrides) or PutData (never dispatching).
void TOrvField::DistributeData(std::string_view text, void (TOrvField::*store)(std::string_view)) {
    if (m_parts.empty()) {
        StoreOwnData(text);
        return;
    }
    // Each part is offered all the remaining text and cuts it itself; the loop then drops that
    // part's Len. With Lens 3 and 4, "ABCDEFGHI" is stored by plain parts as "ABC" and "DEFG", and
    // "HI" is lost.
    for (const auto& part : m_parts) {
        ((*part).*store)(text);
        text.remove_prefix(Head(text, part->Len()).size());
    }
}

void TOrvField::SetAttr(TORVFieldAttribute value) {
    AttrRules rules(m_attr, value);
    rules.Pair(A::attProtected, A::attUnProtected);
    rules.Pair(A::attHigh, A::attNormal);
    rules.DataType();
    rules.Display();
    rules.Pair(A::attModified, A::attNonModified);
    rules.Mandatory();
    rules.Adjust();
    rules.PlainFlags();
    m_attr = rules.Result();
}

void TOrvField::SetModified(bool value) {
    // Removing attModified leaves the value with neither member of the pair, which Pair turns into
    // attNonModified. Adding it makes it the new member, so it displaces attNonModified.
    SetAttr(value ? m_attr + A::attModified : m_attr - A::attModified);
}

namespace {

constexpr std::size_t kRowColNameMax = 24;  // "R" and "C" and two ints of 11 characters

// "R<row>C<col>" into the caller's buffer; answers its length.
std::size_t WriteRowColName(std::array<char, kRowColNameMax>& text, int row, int col) {
    constexpr std::ptrdiff_t kIntChars = 11;  // "-2147483648"
    static_assert(kRowColNameMax >= 2 + 2 * kIntChars);
    text[0] = 'R';
    // Eleven characters hold any 32-bit int, so to_chars cannot run out of room and its error code
    // is not checked.
    char* at = std::to_chars(text.data() + 1, text.data() + 1 + kIntChars, row).ptr;
    *at++ = 'C';
    at = std::to_chars(at, at + kIntChars, col).ptr;
    return static_cast<std::size_t>(at - text.data());
}

}  // namespace

std::string RowColName(int row, int col) {
    std::array<char, kRowColNameMax> text{};
    return std::string(text.data(), WriteRowColName(text, row, col));
}

std::string TOrvField::GetName() const {
    if (!m_name.empty()) return m_name;
    // Pins the position, not the text, so a field first asked at row 5, column 10 stays "R5C10"
    // after it moves.
    PinName();
    std::array<char, kRowColNameMax> text{};
    return std::string(text.data(), WriteRowColName(text, m_nameRow, m_nameCol));
}

bool TOrvField::GetNumeric() const {
    return !(m_attr * Set{A::attNumeric, A::attNumericOnly, A::attSignedNumeric}).Empty();
}

bool TOrvField::GetMandatory() const {
    return !(m_attr * Set{A::attMandatory, A::attNoAdjust, A::attRightZero, A::attRightBlank, A::attMandatoryFill})
                .Empty();
}

bool TOrvField::GetSkip() const {
    return (!GetEditable() && GetNumeric()) || m_attr.Contains(A::attByPass);
}

std::uint32_t TOrvField::GetColor() const {
    // A non-zero Eab overrides the attribute colours; bits 3 to 5 are the index. For example, 0x10
    // gives index 2, 0x0000FF, which is red in this byte order.
    if (m_eab != 0) return kEabColors[(m_eab >> 3) & 7];
    if (GetEditable()) return GetHigh() ? 0x0000FF : 0x008000;
    return GetHigh() ? 0xFFFFFF : 0xFF0000;
}

OrvFieldClass TOrvField::FieldClass() const { return FieldClassOf<TOrvField>; }

void TOrvField::Assign(const TOrvField& source) {
    AssignAllButText(source);
    // Comes after the attributes and length, since storing cuts the text to the new m_len. A
    // source with parts has an empty m_data, so its joined text is not copied.
    SetData(source.m_data);
}

void TOrvField::AssignAllButText(const TOrvField& source) {
    // Both names are mostly empty (generated): no string work then.
    if (!m_name.empty() || !source.m_name.empty()) m_name.assign(source.m_name);
    // Pinning the source first makes both fields answer the same generated name, even if either
    // moves later. This writes to the const source.
    source.PinName();
    m_namePinned = source.m_namePinned;
    m_nameRow = source.m_nameRow;
    m_nameCol = source.m_nameCol;
    m_row = source.m_row;
    m_col = source.m_col;
    m_len = source.m_len;
    m_attr = source.m_attr;
    m_eab = source.m_eab;
    m_eabs.assign(source.m_eabs);
    m_template = source.m_template;
    m_previousPart = source.m_previousPart;
    m_nextPart = source.m_nextPart;
    m_group = source.m_group;
}

void TOrvField::WriteData(FilerWriter& writer, bool mask) const {
    writer.WriteInteger(m_row);
    writer.WriteInteger(m_col);
    writer.WriteInteger(m_len);
    writer.WriteInteger(m_streamVersion);
    writer.WriteInteger(FieldAttrToInt(m_attr));
    writer.WriteString(std::string(1, static_cast<char>(m_eab)));
    // The joined text of the parts is written; the parts themselves are not part of the record.
    std::string text = GetData();
    if (mask && m_attr.Contains(A::attUnProtected) && m_attr.Contains(A::attNonDisplay)) {
        text.assign(text.size(), '*');
    }
    writer.WriteString(text);
    writer.WriteInteger(m_template);
    if (m_streamVersion > 1) {
        writer.WriteInteger(m_previousPart);
        writer.WriteInteger(m_nextPart);
        writer.WriteInteger(m_group);
    }
}

void TOrvField::ReadData(FilerReader& reader) {
    m_row = static_cast<std::int16_t>(reader.ReadInteger());
    m_col = static_cast<std::int16_t>(reader.ReadInteger());
    SetLen(static_cast<std::int16_t>(reader.ReadInteger()));
    m_streamVersion = reader.ReadInteger();
    // Runs the group rules against the attributes held before the read, so the result can differ
    // from the stored integer.
    SetAttr(IntToFieldAttr(reader.ReadInteger()));
    const std::string eab = reader.ReadString();
    m_eab = eab.empty() ? 0 : static_cast<std::uint8_t>(eab[0]);
    // Records before version 3 may lack the text; any string form means it is there, so
    // that a long text (tag 12) written by an old version reads back.
    if (m_streamVersion > 2 || IsStringTag(reader.NextTag())) {
        // Stored directly, so the text is neither cut to Len nor passed to an override of SetData.
        m_data = reader.ReadString();
        m_template = static_cast<std::uint8_t>(reader.ReadInteger());
    } else {
        reader.ReadBoolean();  // consumes exactly the one tag byte that stands in for the text
    }
    // Must match the condition in WriteData, or the next record would be read from the wrong
    // place. Without links in the record, the present ones stay.
    if (m_streamVersion > 1) {
        m_previousPart = reader.ReadInteger();
        m_nextPart = reader.ReadInteger();
        m_group = reader.ReadInteger();
    }
}

}  // namespace orv
