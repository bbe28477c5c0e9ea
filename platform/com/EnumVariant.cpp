#include "platform/com/EnumVariant.h"

namespace orv::com {

HRESULT VariantEnumerator::Next(std::uint32_t count, VARIANT* items, std::uint32_t* fetched) {
    if (fetched) *fetched = 0;
    if (count > 0 && !items) return E_POINTER;
    std::uint32_t given = 0;
    try {
        while (given < count && m_position < ItemCount()) {
            items[given] = ItemAt(m_position).Detach();
            ++given;
            ++m_position;
        }
    } catch (...) {
        for (std::uint32_t i = 0; i < given; ++i) VariantClear(&items[i]);
        return E_UNEXPECTED;
    }
    if (fetched) *fetched = given;
    return given == count ? S_OK : S_FALSE;
}

HRESULT VariantEnumerator::Skip(std::uint32_t count) {
    const std::uint64_t total = ItemCount();
    if (std::uint64_t{m_position} + count <= total) {
        m_position += count;
        return S_OK;
    }
    m_position = static_cast<std::uint32_t>(total);
    return S_FALSE;
}

HRESULT VariantEnumerator::Reset() {
    m_position = 0;
    return S_OK;
}

HRESULT VariantEnumerator::Clone(IEnumVARIANT** copy) {
    if (!copy) return E_POINTER;
    *copy = nullptr;
    try {
        *copy = MakeClone().Detach();
    } catch (...) {
        return E_UNEXPECTED;
    }
    return *copy ? S_OK : E_UNEXPECTED;
}

}  // namespace orv::com
