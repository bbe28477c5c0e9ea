#pragma once
// Arrays in the C layout callers share: one-dimensional byte arrays (VT_ARRAY | VT_UI1) and
// arrays of VARIANTs of up to kMaxArrayDims dimensions (VT_ARRAY | VT_VARIANT), each with any
// lower bounds. The runtime allocates and frees them; arrays from callers are checked with
// CheckByteArray or CheckArray before their data is touched.
//
// The header keeps the bounds right to left (rgsabound[0] is the last dimension), and the
// first index varies fastest in the data, so a change of the last dimension keeps every
// element where it was.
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

// Marks an array whose size is fixed (a script's "Dim a(3)": no ReDim).
inline constexpr std::uint16_t FADF_FIXEDSIZE = 0x0010;
// Marks an array whose elements are VARIANTs.
inline constexpr std::uint16_t FADF_VARIANT = 0x0800;
inline constexpr std::uint32_t kMaxArrayDims = 60;

extern "C" {
// A new zeroed array; VT_UI1 and VT_VARIANT elements are served (null for any other type, and
// for a range whose upper bound would not fit in 32 bits).
SAFEARRAY* SafeArrayCreateVector(VARTYPE type, std::int32_t lowerBound, std::uint32_t count);
// A new array of Empty VARIANTs (or zero bytes, one dimension only) with `dims` bounds given
// first dimension first; null for another type, no or too many dimensions, a bound past 32
// bits, or more memory than there is.
SAFEARRAY* SafeArrayCreate(VARTYPE type, std::uint32_t dims, const SAFEARRAYBOUND* bounds);
// E_INVALIDARG for an array the runtime did not make or cannot read; DISP_E_ARRAYISLOCKED
// while its data is accessed. A VARIANT array's elements are cleared.
HRESULT SafeArrayDestroy(SAFEARRAY* array);
// Gives the last dimension a new range: elements past it are cleared, new ones are Empty.
// DISP_E_ARRAYISLOCKED while the data is accessed; E_OUTOFMEMORY leaves the array as it was.
HRESULT SafeArrayRedim(SAFEARRAY* array, const SAFEARRAYBOUND* last);
// The address of one element, indices first dimension first; DISP_E_BADINDEX out of bounds.
HRESULT SafeArrayPtrOfIndex(SAFEARRAY* array, const std::int32_t* indices, void** element);
// Dimensions of a readable array, 0 for another.
std::uint32_t SafeArrayGetDim(const SAFEARRAY* array);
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

// S_OK for a readable array of either kind, with the same answers as CheckByteArray.
HRESULT CheckArray(const SAFEARRAY* array);
// The number of elements of a checked array.
std::uint64_t ElementCount(const SAFEARRAY& array);

// All elements of a checked array, whatever its lower bound.
std::vector<std::uint8_t> BytesOfArray(const SAFEARRAY& array);
// A new array of the bytes; throws std::bad_alloc when it cannot be made.
SAFEARRAY* MakeByteArray(std::span<const std::uint8_t> bytes, std::int32_t lowerBound);

}  // namespace orv::com
