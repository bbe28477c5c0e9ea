#include "platform/com/Bstr.h"

#include <malloc.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "platform/AnsiText.h"

namespace orv::com {
namespace {

constexpr std::size_t kPrefix = sizeof(std::uint32_t);
// The prefix counts bytes in 32 bits; the terminator needs room as well.
constexpr std::uint32_t kMaxUnits = (std::numeric_limits<std::uint32_t>::max() - kPrefix - 2) / 2;

// Room for length units with the prefix and the terminator set; the units are left as
// they are for the caller to fill.
BSTR AllocUnits(std::uint32_t length) {
    if (length > kMaxUnits) return nullptr;
    auto* block = static_cast<unsigned char*>(std::malloc(kPrefix + (std::size_t{length} + 1) * 2));
    if (!block) return nullptr;
    const std::uint32_t bytes = length * 2;
    std::memcpy(block, &bytes, kPrefix);
    auto* units = reinterpret_cast<OLECHAR*>(block + kPrefix);
    units[length] = 0;
    return units;
}

}  // namespace

extern "C" BSTR SysAllocStringLen(const OLECHAR* text, std::uint32_t length) {
    BSTR units = AllocUnits(length);
    if (!units) return nullptr;
    if (text) {
        std::memcpy(units, text, std::size_t{length} * 2);
    } else {
        std::memset(units, 0, std::size_t{length} * 2);
    }
    return units;
}

extern "C" BSTR SysAllocString(const OLECHAR* text) {
    if (!text) return nullptr;
    return SysAllocStringLen(text, static_cast<std::uint32_t>(std::char_traits<char16_t>::length(text)));
}

extern "C" void SysFreeString(BSTR text) {
    if (text) std::free(reinterpret_cast<unsigned char*>(text) - kPrefix);
}

extern "C" std::uint32_t SysStringLen(const OLECHAR* text) {
    if (!text) return 0;
    std::uint32_t bytes = 0;
    std::memcpy(&bytes, reinterpret_cast<const unsigned char*>(text) - kPrefix, kPrefix);
    return bytes / 2;
}

std::u16string_view BstrView(const OLECHAR* text) {
    if (!text) return {};
    return {text, SysStringLen(text)};
}

bool AppendToBstr(BSTR& text, std::u16string_view more) {
    const std::uint32_t length = SysStringLen(text);
    if (more.size() > kMaxUnits - length) return false;
    auto* block = text ? reinterpret_cast<unsigned char*>(text) - kPrefix : nullptr;
    // A piece of the string itself is copied out before the block may move.
    const OLECHAR* begin = text;
    std::u16string own;
    if (!more.empty() && more.data() >= begin && more.data() < begin + length) {
        own.assign(more);
        more = own;
    }
    const auto total = static_cast<std::uint32_t>(length + more.size());
    const std::size_t need = kPrefix + (std::size_t{total} + 1) * 2;
    if (!block || malloc_usable_size(block) < need) {
        const std::size_t most = kPrefix + (std::size_t{kMaxUnits} + 1) * 2;
        const std::size_t room = std::min(most, std::max(need, need / 2 * 3));
        auto* grown = static_cast<unsigned char*>(std::realloc(block, room));
        if (!grown) return false;
        block = grown;
    }
    auto* units = reinterpret_cast<OLECHAR*>(block + kPrefix);
    if (!more.empty()) std::memcpy(units + length, more.data(), more.size() * 2);
    units[total] = 0;
    const std::uint32_t bytes = total * 2;
    std::memcpy(block, &bytes, kPrefix);
    text = units;
    return true;
}

BSTR AllocBstrFromAnsi(std::string_view ansi) {
    if (ansi.size() > kMaxUnits) throw std::bad_alloc();
    BSTR text = AllocUnits(static_cast<std::uint32_t>(ansi.size()));
    if (!text) throw std::bad_alloc();
    AnsiToUtf16(ansi, text);
    return text;
}

std::string AnsiFromBstr(const OLECHAR* text) { return Utf16ToAnsi(BstrView(text)); }

Bstr::Bstr(const Bstr& other) {
    if (!other.m_text) return;
    m_text = SysAllocStringLen(other.m_text, SysStringLen(other.m_text));
    if (!m_text) throw std::bad_alloc();
}

Bstr& Bstr::operator=(Bstr other) noexcept {
    std::swap(m_text, other.m_text);
    return *this;
}

Bstr Bstr::Adopt(BSTR text) {
    Bstr result;
    result.m_text = text;
    return result;
}

Bstr Bstr::FromUtf16(std::u16string_view text) {
    if (text.size() > kMaxUnits) throw std::bad_alloc();
    BSTR made = SysAllocStringLen(text.data(), static_cast<std::uint32_t>(text.size()));
    if (!made) throw std::bad_alloc();
    return Adopt(made);
}

BSTR Bstr::Detach() { return std::exchange(m_text, nullptr); }

}  // namespace orv::com
