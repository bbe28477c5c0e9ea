#include "platform/com/PropertyPages.h"

#include <memory>
#include <cstdlib>

namespace orv::com {

void* CoTaskMemAlloc(std::size_t size) { return std::malloc(size == 0 ? 1 : size); }

void CoTaskMemFree(void* block) { std::free(block); }

HRESULT FillPages(std::span<const CLSID> pages, CAUUID* out) {
    if (!out) return E_POINTER;
    out->cElems = 0;
    out->pElems = nullptr;
    if (pages.empty()) return S_OK;
    auto* copy = static_cast<Guid*>(CoTaskMemAlloc(pages.size() * sizeof(Guid)));
    if (!copy) return E_OUTOFMEMORY;
    std::uninitialized_copy(pages.begin(), pages.end(), copy);
    out->cElems = static_cast<std::uint32_t>(pages.size());
    out->pElems = copy;
    return S_OK;
}

}  // namespace orv::com
