/*
 * Creates, copies, resizes and frees arrays, and checks an array handed in before its data is
 * used. Callers give bounds first dimension first and the header stores them reversed, hence the
 * dims - 1 - d and cDims - dimension indexing. After CheckArray, the kMadeHere flag and cLocks
 * decide whether SafeArrayDestroy and SafeArrayRedim may go on. ElementCount and BytesOfArray do
 * no check themselves and rely on the caller having made it.
 */
#include "platform/com/SafeArray.h"

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "platform/com/Variant.h"

namespace orv::com {
namespace {

// Marks arrays this runtime made, so that Destroy never frees a caller's memory.
constexpr std::uint16_t kMadeHere = 0x1000;
constexpr std::int64_t kMaxBound = std::numeric_limits<std::int32_t>::max();
// Bytes of data one array may take; past it creation fails rather than overflow a size.
constexpr std::uint64_t kMaxDataBytes = std::uint64_t{1} << 40;

// Works in 64 bits because the last index may not fit in 32. A lower bound of 2147483647 allows
// one element but not two; an empty dimension has no last index, so any lower bound fits.
bool BoundsFit(std::int32_t lowerBound, std::uint32_t count) {
    return count == 0 || std::int64_t{lowerBound} + count - 1 <= kMaxBound;
}

bool IsVariantArray(const SAFEARRAY& array) { return (array.fFeatures & FADF_VARIANT) != 0; }

// SAFEARRAY already declares one bound, so the size starts at the offset of rgsabound, not at
// sizeof. With 8-byte pointers, two dimensions take 24 + 2 * 8 = 40 bytes.
std::size_t HeaderSize(std::uint32_t dims) {
    return offsetof(SAFEARRAY, rgsabound) + std::size_t{dims} * sizeof(SAFEARRAYBOUND);
}

// Elements of these bounds, 0 with `fits` false past kMaxDataBytes.
std::uint64_t CountOf(const SAFEARRAYBOUND* bounds, std::uint32_t dims, std::uint32_t elementSize, bool& fits) {
    std::uint64_t count = 1;
    fits = true;
    for (std::uint32_t d = 0; d < dims; ++d) {
        if (!BoundsFit(bounds[d].lLbound, bounds[d].cElements)) fits = false;
        count *= bounds[d].cElements;
        if (count * elementSize > kMaxDataBytes) fits = false;
        if (!fits) return 0;
    }
    return count;
}

void ClearElements(VARIANT* elements, std::uint64_t count) {
    for (std::uint64_t i = 0; i < count; ++i) VariantClear(&elements[i]);
}

}  // namespace

HRESULT CheckByteArray(const SAFEARRAY* array) {
    if (!array) return E_POINTER;
    if (array->cDims != 1) return E_INVALIDARG;
    if (array->cbElements != 1) return DISP_E_TYPEMISMATCH;
    const auto& bound = array->rgsabound[0];
    if (!BoundsFit(bound.lLbound, bound.cElements)) return E_INVALIDARG;
    if (bound.cElements > 0 && !array->pvData) return E_INVALIDARG;
    return S_OK;
}

HRESULT CheckArray(const SAFEARRAY* array) {
    if (!array) return E_POINTER;
    // The flag alone picks the rules: without FADF_VARIANT the array must pass as one-dimensional
    // bytes. Below, the dimension count is tested before CountOf reads that many bounds.
    if (!IsVariantArray(*array)) return CheckByteArray(array);
    if (array->cDims == 0 || array->cDims > kMaxArrayDims) return E_INVALIDARG;
    if (array->cbElements != sizeof(VARIANT)) return DISP_E_TYPEMISMATCH;
    bool fits = true;
    const std::uint64_t count = CountOf(array->rgsabound, array->cDims, sizeof(VARIANT), fits);
    if (!fits) return E_INVALIDARG;
    if (count > 0 && !array->pvData) return E_INVALIDARG;
    return S_OK;
}

std::uint64_t ElementCount(const SAFEARRAY& array) {
    bool fits = true;
    return CountOf(array.rgsabound, array.cDims, array.cbElements, fits);
}

extern "C" SAFEARRAY* SafeArrayCreate(VARTYPE type, std::uint32_t dims, const SAFEARRAYBOUND* bounds) {
    if (!bounds || dims == 0 || dims > kMaxArrayDims) return nullptr;
    if (type != VT_VARIANT && !(type == VT_UI1 && dims == 1)) return nullptr;
    const std::uint32_t size = type == VT_VARIANT ? sizeof(VARIANT) : 1;
    bool fits = true;
    const std::uint64_t count = CountOf(bounds, dims, size, fits);
    if (!fits) return nullptr;
    auto* array = static_cast<SAFEARRAY*>(std::calloc(1, HeaderSize(dims)));
    if (!array) return nullptr;
    // Empty VARIANTs are all zero bytes.
    array->pvData = std::calloc(count == 0 ? 1 : count, size);
    // At least one element was requested, since a request for zero may return null and look like a
    // failure.
    if (!array->pvData) {
        std::free(array);
        return nullptr;
    }
    array->cDims = static_cast<std::uint16_t>(dims);
    array->fFeatures = static_cast<std::uint16_t>(kMadeHere | (type == VT_VARIANT ? FADF_VARIANT : 0));
    array->cbElements = size;
    // Bounds given as A, B, C are stored as C, B, A.
    for (std::uint32_t d = 0; d < dims; ++d) array->rgsabound[dims - 1 - d] = bounds[d];
    return array;
}

extern "C" SAFEARRAY* SafeArrayCreateVector(VARTYPE type, std::int32_t lowerBound, std::uint32_t count) {
    const SAFEARRAYBOUND bound{count, lowerBound};
    return SafeArrayCreate(type, 1, &bound);
}

// The checks come before anything is freed, so a refused array stays whole. VARIANT elements are
// cleared while their block still exists; freeing the block alone would leak what they own.
extern "C" HRESULT SafeArrayDestroy(SAFEARRAY* array) {
    if (!array) return S_OK;
    if (CheckArray(array) != S_OK || !(array->fFeatures & kMadeHere)) return E_INVALIDARG;
    if (array->cLocks > 0) return DISP_E_ARRAYISLOCKED;
    if (IsVariantArray(*array)) ClearElements(static_cast<VARIANT*>(array->pvData), ElementCount(*array));
    std::free(array->pvData);
    std::free(array);
    return S_OK;
}

// Also accepts arrays that callers built themselves. The copy gets its flags and lock count from
// SafeArrayCreate, so neither FADF_FIXEDSIZE nor a lock carries over.
extern "C" HRESULT SafeArrayCopy(const SAFEARRAY* array, SAFEARRAY** copy) {
    if (!copy) return E_POINTER;
    *copy = nullptr;
    if (const HRESULT check = CheckArray(array); check != S_OK) return check;
    const std::uint32_t dims = array->cDims;
    std::vector<SAFEARRAYBOUND> bounds(dims);
    for (std::uint32_t d = 0; d < dims; ++d) bounds[d] = array->rgsabound[dims - 1 - d];
    const bool variants = IsVariantArray(*array);
    SAFEARRAY* made = SafeArrayCreate(variants ? VT_VARIANT : VT_UI1, dims, bounds.data());
    if (!made) return E_OUTOFMEMORY;
    const std::uint64_t count = ElementCount(*array);
    if (!variants) {
        if (count > 0) std::memcpy(made->pvData, array->pvData, count);
    } else {
        const auto* from = static_cast<const VARIANT*>(array->pvData);
        auto* to = static_cast<VARIANT*>(made->pvData);
        for (std::uint64_t i = 0; i < count; ++i) {
            if (const HRESULT copied = VariantCopy(&to[i], &from[i]); Failed(copied)) {
                // Elements not reached yet are still Empty, so the half-filled array can be
                // destroyed as a whole; the caller's pointer stays null.
                SafeArrayDestroy(made);
                return copied;
            }
        }
    }
    *copy = made;
    return S_OK;
}

// The last dimension varies slowest, so a resize touches only the tail of the data. From 2 by 3
// elements, a last count of 2 clears elements 4 and 5, and a last count of 4 zeroes the new
// elements 6 and 7.
extern "C" HRESULT SafeArrayRedim(SAFEARRAY* array, const SAFEARRAYBOUND* last) {
    if (!last) return E_POINTER;
    if (const HRESULT check = CheckArray(array); check != S_OK) return check;
    if (!(array->fFeatures & kMadeHere)) return E_INVALIDARG;
    if (array->cLocks > 0) return DISP_E_ARRAYISLOCKED;
    SAFEARRAYBOUND saved = array->rgsabound[0];
    const std::uint64_t before = ElementCount(*array);
    array->rgsabound[0] = *last;
    bool fits = true;
    const std::uint64_t after = CountOf(array->rgsabound, array->cDims, array->cbElements, fits);
    // A range whose upper bound is too large also ends in E_OUTOFMEMORY. The old bound goes back
    // so that the header matches the data again.
    if (!fits) {
        array->rgsabound[0] = saved;
        return E_OUTOFMEMORY;
    }
    const bool variants = IsVariantArray(*array);
    if (variants && after < before) ClearElements(static_cast<VARIANT*>(array->pvData) + after, before - after);
    // Clearing comes first because the tail is gone after realloc. Room for one element is kept,
    // as a size of zero could free the block and return null.
    void* data = std::realloc(array->pvData, (after == 0 ? 1 : after) * array->cbElements);
    if (!data) {
        // Only a shrink can have cleared elements, and a shrink does not fail to reallocate.
        array->rgsabound[0] = saved;
        return E_OUTOFMEMORY;
    }
    if (after > before) {
        std::memset(static_cast<std::uint8_t*>(data) + before * array->cbElements, 0,
                    (after - before) * array->cbElements);
    }
    array->pvData = data;
    return S_OK;
}

// With 2 by 3 elements and lower bounds of 0, indices 1 and 2 give 1 * 1 + 2 * 2, element 5. No
// lock is taken, so a later resize or destroy can leave the address dangling.
extern "C" HRESULT SafeArrayPtrOfIndex(SAFEARRAY* array, const std::int32_t* indices, void** element) {
    if (!indices || !element) return E_POINTER;
    if (const HRESULT check = CheckArray(array); check != S_OK) return check;
    const std::uint32_t dims = array->cDims;
    std::uint64_t offset = 0;
    std::uint64_t stride = 1;
    for (std::uint32_t d = 0; d < dims; ++d) {
        const SAFEARRAYBOUND& bound = array->rgsabound[dims - 1 - d];
        const std::int64_t at = std::int64_t{indices[d]} - bound.lLbound;
        if (at < 0 || at >= std::int64_t{bound.cElements}) return DISP_E_BADINDEX;
        offset += static_cast<std::uint64_t>(at) * stride;
        stride *= bound.cElements;
    }
    *element = static_cast<std::uint8_t*>(array->pvData) + offset * array->cbElements;
    return S_OK;
}

extern "C" std::uint32_t SafeArrayGetDim(const SAFEARRAY* array) {
    return CheckArray(array) == S_OK ? array->cDims : 0;
}

extern "C" HRESULT SafeArrayGetLBound(const SAFEARRAY* array, std::uint32_t dimension, std::int32_t* bound) {
    if (!bound) return E_POINTER;
    if (const HRESULT check = CheckArray(array); check != S_OK) return check;
    if (dimension < 1 || dimension > array->cDims) return DISP_E_BADINDEX;
    *bound = array->rgsabound[array->cDims - dimension].lLbound;
    return S_OK;
}

extern "C" HRESULT SafeArrayGetUBound(const SAFEARRAY* array, std::uint32_t dimension, std::int32_t* bound) {
    if (!bound) return E_POINTER;
    if (const HRESULT check = CheckArray(array); check != S_OK) return check;
    if (dimension < 1 || dimension > array->cDims) return DISP_E_BADINDEX;
    // Dimensions count from 1, so dimension 1 is the last stored bound. An empty dimension with
    // lower bound 0 reports -1.
    const auto& range = array->rgsabound[array->cDims - dimension];
    *bound = static_cast<std::int32_t>(std::int64_t{range.lLbound} + range.cElements - 1);
    return S_OK;
}

// Accesses nest: each successful call needs its own SafeArrayUnaccessData before the array can be
// resized or destroyed.
extern "C" HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
    if (!data) return E_POINTER;
    if (const HRESULT check = CheckArray(array); check != S_OK) return check;
    ++array->cLocks;
    *data = array->pvData;
    return S_OK;
}

extern "C" HRESULT SafeArrayUnaccessData(SAFEARRAY* array) {
    if (const HRESULT check = CheckArray(array); check != S_OK) return check;
    // An unmatched call is refused, which keeps the unsigned count from wrapping.
    if (array->cLocks == 0) return E_UNEXPECTED;
    --array->cLocks;
    return S_OK;
}

// Needs an array that passed CheckByteArray, because it takes the count in rgsabound[0] as a
// number of bytes.
std::vector<std::uint8_t> BytesOfArray(const SAFEARRAY& array) {
    const auto* data = static_cast<const std::uint8_t*>(array.pvData);
    return {data, data + array.rgsabound[0].cElements};
}

// The caller owns the result and releases it with SafeArrayDestroy. The size test keeps the 32-bit
// cast from cutting the length; a lower bound that pushes the last index past 32 bits also ends in
// std::bad_alloc.
SAFEARRAY* MakeByteArray(std::span<const std::uint8_t> bytes, std::int32_t lowerBound) {
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, lowerBound, static_cast<std::uint32_t>(bytes.size()));
    if (!array) throw std::bad_alloc();
    if (!bytes.empty()) std::memcpy(array->pvData, bytes.data(), bytes.size());
    return array;
}

}  // namespace orv::com
