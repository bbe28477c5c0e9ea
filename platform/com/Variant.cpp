#include "platform/com/Variant.h"

#include <cstring>
#include <new>
#include <utility>

#include "platform/com/Dispatch.h"
#include "platform/com/OleError.h"
#include "platform/com/VariantConvert.h"

namespace orv::com {
namespace {

bool IsKnownBase(VARTYPE base) {
    switch (base) {
    case VT_EMPTY: case VT_NULL: case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_CY: case VT_DATE: case VT_BSTR:
    case VT_DISPATCH: case VT_ERROR: case VT_BOOL: case VT_VARIANT: case VT_UNKNOWN: case VT_UI1:
        return true;
    default:
        return false;
    }
}

}  // namespace

bool IsKnownType(VARTYPE type) {
    const VARTYPE base = type & VT_TYPEMASK;
    const VARTYPE modifiers = type & ~VT_TYPEMASK;
    if (modifiers == 0) return base != VT_VARIANT && IsKnownBase(base);
    if (modifiers == VT_BYREF) return IsKnownBase(base) && base != VT_EMPTY && base != VT_NULL;
    if (modifiers == VT_ARRAY || modifiers == (VT_ARRAY | VT_BYREF)) return base == VT_UI1 || base == VT_VARIANT;
    return false;
}

extern "C" void VariantInit(VARIANT* value) {
    if (!value) return;
    std::memset(value, 0, sizeof(VARIANT));
}

extern "C" HRESULT VariantClear(VARIANT* value) {
    if (!value) return E_INVALIDARG;
    if (!IsKnownType(value->vt)) return DISP_E_BADVARTYPE;
    switch (value->vt) {
    case VT_BSTR: SysFreeString(value->bstrVal); break;
    case VT_DISPATCH: if (value->pdispVal) value->pdispVal->Release(); break;
    case VT_UNKNOWN: if (value->punkVal) value->punkVal->Release(); break;
    case VT_ARRAY | VT_UI1:
    case VT_ARRAY | VT_VARIANT: SafeArrayDestroy(value->parray); break;
    default: break;
    }
    VariantInit(value);
    return S_OK;
}

extern "C" HRESULT VariantCopy(VARIANT* target, const VARIANT* source) {
    if (!target || !source) return E_INVALIDARG;
    if (!IsKnownType(source->vt)) return DISP_E_BADVARTYPE;
    VARIANT made = *source;
    switch (source->vt) {
    case VT_BSTR:
        if (source->bstrVal) {
            made.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
            if (!made.bstrVal) return E_OUTOFMEMORY;
        }
        break;
    case VT_DISPATCH: if (made.pdispVal) made.pdispVal->AddRef(); break;
    case VT_UNKNOWN: if (made.punkVal) made.punkVal->AddRef(); break;
    case VT_ARRAY | VT_UI1:
    case VT_ARRAY | VT_VARIANT:
        if (source->parray) {
            if (const HRESULT copied = SafeArrayCopy(source->parray, &made.parray); Failed(copied)) return copied;
        }
        break;
    default: break;
    }
    if (target != source) VariantClear(target);
    *target = made;
    return S_OK;
}

extern "C" HRESULT VariantCopyInd(VARIANT* target, const VARIANT* source) {
    if (!target || !source) return E_INVALIDARG;
    VARIANT plain;
    if (const HRESULT read = ReadThroughReference(*source, plain); Failed(read)) return read;
    return VariantCopy(target, &plain);
}

extern "C" HRESULT VariantChangeType(VARIANT* target, const VARIANT* source, std::uint16_t flags, VARTYPE type) {
    if (!target || !source) return E_INVALIDARG;
    VARIANT made;
    VariantInit(&made);
    if (const HRESULT converted = ConvertValue(*source, flags, type, made); Failed(converted)) return converted;
    VariantClear(target);
    *target = made;
    return S_OK;
}

Variant::Variant(const Variant& other) : Variant() {
    if (Failed(VariantCopy(&m_value, &other.m_value))) throw std::bad_alloc();
}

Variant::Variant(Variant&& other) noexcept : m_value(other.m_value) { VariantInit(&other.m_value); }

Variant& Variant::operator=(const Variant& other) {
    if (this != &other) *this = Variant(other);
    return *this;
}

Variant& Variant::operator=(Variant&& other) noexcept {
    if (this == &other) return *this;
    VariantClear(&m_value);
    m_value = other.m_value;
    VariantInit(&other.m_value);
    return *this;
}

Variant::Variant(std::int16_t value) : Variant() { m_value.vt = VT_I2; m_value.iVal = value; }
Variant::Variant(std::int32_t value) : Variant() { m_value.vt = VT_I4; m_value.lVal = value; }
Variant::Variant(double value) : Variant() { m_value.vt = VT_R8; m_value.dblVal = value; }
Variant::Variant(bool value) : Variant() { m_value.vt = VT_BOOL; m_value.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE; }
Variant::Variant(std::uint8_t value) : Variant() { m_value.vt = VT_UI1; m_value.bVal = value; }

Variant::Variant(std::string_view ansi) : Variant() {
    m_value.bstrVal = AllocBstrFromAnsi(ansi);
    m_value.vt = VT_BSTR;
}

Variant::Variant(const Bstr& text) : Variant() {
    m_value.bstrVal = Bstr(text).Detach();
    m_value.vt = VT_BSTR;
}

Variant::Variant(IDispatch* object) : Variant() {
    if (object) object->AddRef();
    m_value.vt = VT_DISPATCH;
    m_value.pdispVal = object;
}

Variant::Variant(IUnknown* object) : Variant() {
    if (object) object->AddRef();
    m_value.vt = VT_UNKNOWN;
    m_value.punkVal = object;
}

Variant::Variant(std::span<const std::uint8_t> bytes, std::int32_t lowerBound) : Variant() {
    m_value.parray = MakeByteArray(bytes, lowerBound);
    m_value.vt = VT_ARRAY | VT_UI1;
}

Variant Variant::Null() {
    Variant made;
    made.m_value.vt = VT_NULL;
    return made;
}

Variant Variant::FromSingle(float value) {
    Variant made;
    made.m_value.vt = VT_R4;
    made.m_value.fltVal = value;
    return made;
}

Variant Variant::FromCurrency(std::int64_t scaled) {
    Variant made;
    made.m_value.vt = VT_CY;
    made.m_value.cyVal.int64 = scaled;
    return made;
}

Variant Variant::FromDate(double days) {
    Variant made;
    made.m_value.vt = VT_DATE;
    made.m_value.date = days;
    return made;
}

Variant Variant::Missing() {
    Variant made;
    made.m_value.vt = VT_ERROR;
    made.m_value.scode = DISP_E_PARAMNOTFOUND;
    return made;
}

Variant Variant::CopyOf(const VARIANT& value) {
    Variant made;
    if (const HRESULT copied = VariantCopy(&made.m_value, &value); Failed(copied)) throw OleError(copied);
    return made;
}

Variant Variant::Adopt(VARIANT value) {
    Variant made;
    made.m_value = value;
    return made;
}

VARIANT* Variant::Out() {
    VariantClear(&m_value);
    return &m_value;
}

VARIANT Variant::Detach() {
    const VARIANT value = m_value;
    VariantInit(&m_value);
    return value;
}

HRESULT Variant::ChangeType(VARTYPE type, std::uint16_t flags) {
    return VariantChangeType(&m_value, &m_value, flags, type);
}

ComPtr<IDispatch> Variant::Dispatch() const {
    return m_value.vt == VT_DISPATCH ? ComPtr<IDispatch>(m_value.pdispVal) : ComPtr<IDispatch>();
}

ComPtr<IUnknown> Variant::Unknown() const {
    if (m_value.vt == VT_UNKNOWN) return ComPtr<IUnknown>(m_value.punkVal);
    if (m_value.vt == VT_DISPATCH) return ComPtr<IUnknown>(m_value.pdispVal);
    return {};
}

std::vector<std::uint8_t> Variant::Bytes() const {
    if (m_value.vt != (VT_ARRAY | VT_UI1) || CheckByteArray(m_value.parray) != S_OK) return {};
    return BytesOfArray(*m_value.parray);
}

namespace {

Variant Converted(const Variant& value, VARTYPE type) {
    Variant copy;
    if (const HRESULT converted = VariantChangeType(copy.Out(), &value.Raw(), 0, type); Failed(converted)) {
        throw OleError(converted);
    }
    return copy;
}

}  // namespace

std::int32_t Variant::ToI4() const { return Converted(*this, VT_I4).I4(); }
double Variant::ToR8() const { return Converted(*this, VT_R8).R8(); }
bool Variant::ToBool() const { return Converted(*this, VT_BOOL).Bool(); }
std::string Variant::ToAnsi() const { return Converted(*this, VT_BSTR).Ansi(); }

}  // namespace orv::com
