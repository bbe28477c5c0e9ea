#pragma once
// One-dimensional byte arrays with any lower bound (VT_ARRAY | VT_UI1), in the C layout
// callers share. The runtime allocates and frees them; arrays from callers are checked with
// CheckByteArray before their data is touched.
#include <cstdint>
#include <span>
#include <vector>

#include "platform/com/ComTypes.h"

namespace orv::com {

struct SAFEARRAYBOUND {
    std::uint32_t cElements;
    std::int32_t lLbound;
};

struct SAFEARRAY {
    std::uint16_t cDims;
    std::uint16_t fFeatures;
    std::uint32_t cbElements;
    std::uint32_t cLocks;
    void* pvData;
    SAFEARRAYBOUND rgsabound[1];
};

extern "C" {
// A new zeroed array; only VT_UI1 elements are served (null for any other type, and for a
// range whose upper bound would not fit in 32 bits).
SAFEARRAY* SafeArrayCreateVector(VARTYPE type, std::int32_t lowerBound, std::uint32_t count);
// E_INVALIDARG for an array the runtime did not make or cannot read; DISP_E_ARRAYISLOCKED
// while its data is accessed.
HRESULT SafeArrayDestroy(SAFEARRAY* array);
HRESULT SafeArrayCopy(const SAFEARRAY* array, SAFEARRAY** copy);
HRESULT SafeArrayGetLBound(const SAFEARRAY* array, std::uint32_t dimension, std::int32_t* bound);
HRESULT SafeArrayGetUBound(const SAFEARRAY* array, std::uint32_t dimension, std::int32_t* bound);
HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* array);
}

// S_OK for a readable one-dimensional byte array; E_POINTER for null, E_INVALIDARG for a
// malformed header (dimensions, data missing, bounds past 32 bits), DISP_E_TYPEMISMATCH
// for elements that are not bytes.
HRESULT CheckByteArray(const SAFEARRAY* array);

// All elements of a checked array, whatever its lower bound.
std::vector<std::uint8_t> BytesOfArray(const SAFEARRAY& array);
// A new array of the bytes; throws std::bad_alloc when it cannot be made.
SAFEARRAY* MakeByteArray(std::span<const std::uint8_t> bytes, std::int32_t lowerBound);

}  // namespace orv::com
