#include "platform/com/SafeArray.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

namespace orv::com {
namespace {

// Marks arrays this runtime made, so that Destroy never frees a caller's memory.
constexpr std::uint16_t kMadeHere = 0x0010;
constexpr std::int64_t kMaxBound = std::numeric_limits<std::int32_t>::max();

bool BoundsFit(std::int32_t lowerBound, std::uint32_t count) {
    return count == 0 || std::int64_t{lowerBound} + count - 1 <= kMaxBound;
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

extern "C" SAFEARRAY* SafeArrayCreateVector(VARTYPE type, std::int32_t lowerBound, std::uint32_t count) {
    if (type != VT_UI1 || !BoundsFit(lowerBound, count)) return nullptr;
    auto* array = static_cast<SAFEARRAY*>(std::calloc(1, sizeof(SAFEARRAY)));
    if (!array) return nullptr;
    array->pvData = std::calloc(count == 0 ? 1 : count, 1);
    if (!array->pvData) {
        std::free(array);
        return nullptr;
    }
    array->cDims = 1;
    array->fFeatures = kMadeHere;
    array->cbElements = 1;
    array->rgsabound[0] = {count, lowerBound};
    return array;
}

extern "C" HRESULT SafeArrayDestroy(SAFEARRAY* array) {
    if (!array) return S_OK;
    if (CheckByteArray(array) != S_OK || !(array->fFeatures & kMadeHere)) return E_INVALIDARG;
    if (array->cLocks > 0) return DISP_E_ARRAYISLOCKED;
    std::free(array->pvData);
    std::free(array);
    return S_OK;
}

extern "C" HRESULT SafeArrayCopy(const SAFEARRAY* array, SAFEARRAY** copy) {
    if (!copy) return E_POINTER;
    *copy = nullptr;
    if (const HRESULT check = CheckByteArray(array); check != S_OK) return check;
    const auto& bound = array->rgsabound[0];
    SAFEARRAY* made = SafeArrayCreateVector(VT_UI1, bound.lLbound, bound.cElements);
    if (!made) return E_OUTOFMEMORY;
    if (bound.cElements > 0) std::memcpy(made->pvData, array->pvData, bound.cElements);
    *copy = made;
    return S_OK;
}

extern "C" HRESULT SafeArrayGetLBound(const SAFEARRAY* array, std::uint32_t dimension, std::int32_t* bound) {
    if (!bound) return E_POINTER;
    if (const HRESULT check = CheckByteArray(array); check != S_OK) return check;
    if (dimension != 1) return DISP_E_BADINDEX;
    *bound = array->rgsabound[0].lLbound;
    return S_OK;
}

extern "C" HRESULT SafeArrayGetUBound(const SAFEARRAY* array, std::uint32_t dimension, std::int32_t* bound) {
    if (!bound) return E_POINTER;
    if (const HRESULT check = CheckByteArray(array); check != S_OK) return check;
    if (dimension != 1) return DISP_E_BADINDEX;
    const auto& range = array->rgsabound[0];
    *bound = static_cast<std::int32_t>(std::int64_t{range.lLbound} + range.cElements - 1);
    return S_OK;
}

extern "C" HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
    if (!data) return E_POINTER;
    if (const HRESULT check = CheckByteArray(array); check != S_OK) return check;
    ++array->cLocks;
    *data = array->pvData;
    return S_OK;
}

extern "C" HRESULT SafeArrayUnaccessData(SAFEARRAY* array) {
    if (const HRESULT check = CheckByteArray(array); check != S_OK) return check;
    if (array->cLocks == 0) return E_UNEXPECTED;
    --array->cLocks;
    return S_OK;
}

std::vector<std::uint8_t> BytesOfArray(const SAFEARRAY& array) {
    const auto* data = static_cast<const std::uint8_t*>(array.pvData);
    return {data, data + array.rgsabound[0].cElements};
}

SAFEARRAY* MakeByteArray(std::span<const std::uint8_t> bytes, std::int32_t lowerBound) {
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) throw std::bad_alloc();
    SAFEARRAY* array = SafeArrayCreateVector(VT_UI1, lowerBound, static_cast<std::uint32_t>(bytes.size()));
    if (!array) throw std::bad_alloc();
    if (!bytes.empty()) std::memcpy(array->pvData, bytes.data(), bytes.size());
    return array;
}

}  // namespace orv::com
