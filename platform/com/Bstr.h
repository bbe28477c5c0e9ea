#pragma once
// Runtime text (BSTR): allocated and freed only by these calls, so that a string can pass
// between the library and any caller. The C++ owner Bstr frees what it holds.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/ComTypes.h"

namespace orv::com {

extern "C" {
// A new string of `length` units copied from `text` (zeroes when `text` is null); null
// when the length cannot be held.
BSTR SysAllocStringLen(const OLECHAR* text, std::uint32_t length);
// A copy of a zero-terminated text; null for null.
BSTR SysAllocString(const OLECHAR* text);
void SysFreeString(BSTR text);
// Units in the string, from its length prefix; 0 for null.
std::uint32_t SysStringLen(const OLECHAR* text);
}

// A new runtime string holding the 8-bit engine text: each byte becomes its Windows-1252
// character, so all 256 bytes survive the round trip through AnsiFromBstr. Throws
// std::bad_alloc when the runtime cannot allocate it.
BSTR AllocBstrFromAnsi(std::string_view ansi);
// The 8-bit engine text of a runtime string; characters the code page lacks become '?'.
std::string AnsiFromBstr(const OLECHAR* text);
std::u16string_view BstrView(const OLECHAR* text);
// Appends `more` to `text` where it is when its block has room, else moves it to a block with
// room for as much again, so that a string grown by many appends is copied O(log n) times in
// all. The room stays with this string only: a copy of it is a new string of its own length.
// False, with `text` as it was, when the result would be too long or memory runs out.
bool AppendToBstr(BSTR& text, std::u16string_view more);

class Bstr {
public:
    Bstr() = default;
    explicit Bstr(std::string_view ansi) : m_text(AllocBstrFromAnsi(ansi)) {}
    Bstr(const Bstr& other);
    Bstr(Bstr&& other) noexcept : m_text(other.Detach()) {}
    Bstr& operator=(Bstr other) noexcept;
    ~Bstr() { SysFreeString(m_text); }

    static Bstr Adopt(BSTR text);
    static Bstr FromUtf16(std::u16string_view text);

    BSTR Get() const { return m_text; }
    BSTR Detach();
    std::u16string_view View() const { return BstrView(m_text); }
    std::string ToAnsi() const { return AnsiFromBstr(m_text); }

private:
    BSTR m_text = nullptr;
};

}  // namespace orv::com
