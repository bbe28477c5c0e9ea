#pragma once
// What a container asks of a control for its property pages, and the task memory the answer
// travels in: the container frees the list with CoTaskMemFree, whichever module filled it.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/com/Unknown.h"

namespace orv::com {

inline constexpr IID IID_ISpecifyPropertyPages =
    MakeGuid(0xB196B28B, 0xBAB4, 0x101A, 0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07);

// Memory one module hands to another (one heap for the whole process).
void* CoTaskMemAlloc(std::size_t size);
void CoTaskMemFree(void* block);

struct CAUUID {
    std::uint32_t cElems;
    Guid* pElems;  // task memory, null when there are none
};

class ISpecifyPropertyPages : public IUnknown {
public:
    static constexpr const IID& kIid = IID_ISpecifyPropertyPages;
    using Base = IUnknown;
    virtual HRESULT GetPages(CAUUID* pages) = 0;

protected:
    ~ISpecifyPropertyPages() = default;
};

// The list as GetPages answers it: E_POINTER for a null `out`, E_OUTOFMEMORY (with `out`
// empty) when the copy cannot be made.
HRESULT FillPages(std::span<const CLSID> pages, CAUUID* out);

}  // namespace orv::com
