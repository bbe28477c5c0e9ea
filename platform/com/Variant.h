#pragma once
// Tagged values (VARIANT) in the C layout callers share, the runtime calls that copy, clear
// and convert them, and the C++ owner Variant. Conversions follow the Automation rules:
// text gives numbers when it reads as one ("273" is 273, "037/2" a type mismatch), numbers
// round half to even into integers, Booleans are -1 and 0, and an object converts through
// its default member.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/Bstr.h"
#include "platform/com/SafeArray.h"
#include "platform/com/Unknown.h"

namespace orv::com {

class IDispatch;

// Keeps a value the size of the platform's layout (its largest member is two pointers).
struct VariantRecord {
    void* pvRecord;
    void* pRecInfo;
};

struct VARIANT {
    VARTYPE vt;
    std::uint16_t wReserved1;
    std::uint16_t wReserved2;
    std::uint16_t wReserved3;
    union {
        std::int16_t iVal;
        std::int32_t lVal;
        float fltVal;
        double dblVal;
        CY cyVal;
        double date;
        BSTR bstrVal;
        IDispatch* pdispVal;
        IUnknown* punkVal;
        SCODE scode;
        VARIANT_BOOL boolVal;
        std::uint8_t bVal;
        SAFEARRAY* parray;
        VARIANT* pvarVal;
        std::int16_t* piVal;
        std::int32_t* plVal;
        float* pfltVal;
        double* pdblVal;
        CY* pcyVal;
        double* pdate;
        BSTR* pbstrVal;
        IDispatch** ppdispVal;
        IUnknown** ppunkVal;
        SCODE* pscode;
        VARIANT_BOOL* pboolVal;
        std::uint8_t* pbVal;
        SAFEARRAY** pparray;
        void* byref;
        VariantRecord record;
    };
};
static_assert(sizeof(VARIANT) == 8 + 2 * sizeof(void*));
using VARIANTARG = VARIANT;

// Conversion flag: a Boolean becomes "True" or "False" rather than "-1" or "0".
inline constexpr std::uint16_t VARIANT_ALPHABOOL = 0x02;
// Conversion flag: an object is not asked for its default member.
inline constexpr std::uint16_t VARIANT_NOVALUEPROP = 0x01;

extern "C" {
void VariantInit(VARIANT* value);
// Frees what the value owns and leaves it empty. DISP_E_BADVARTYPE for a tag the runtime
// does not know (the value is then left alone).
HRESULT VariantClear(VARIANT* value);
HRESULT VariantCopy(VARIANT* target, const VARIANT* source);
// A copy with one level of reference taken away.
HRESULT VariantCopyInd(VARIANT* target, const VARIANT* source);
// `target` may be `source`. On failure `target` is left as it was.
HRESULT VariantChangeType(VARIANT* target, const VARIANT* source, std::uint16_t flags, VARTYPE type);
}

// True when the tag is one the runtime knows, by value or by reference.
bool IsKnownType(VARTYPE type);

// Owns one VARIANT and clears it when it goes.
class Variant {
public:
    Variant() : m_value{} {}
    Variant(const Variant& other);
    Variant(Variant&& other) noexcept;
    Variant& operator=(const Variant& other);
    Variant& operator=(Variant&& other) noexcept;
    ~Variant() {
        if (OwnsResources(m_value.vt)) VariantClear(&m_value);
    }

    explicit Variant(std::int16_t value);
    explicit Variant(std::int32_t value);
    explicit Variant(double value);
    explicit Variant(bool value);
    explicit Variant(std::uint8_t value);
    explicit Variant(std::string_view ansi);
    explicit Variant(const char* ansi) : Variant(std::string_view(ansi)) {}
    explicit Variant(const Bstr& text);
    explicit Variant(IDispatch* object);  // takes its own reference
    explicit Variant(IUnknown* object);   // takes its own reference
    // A byte array with the given lower bound.
    Variant(std::span<const std::uint8_t> bytes, std::int32_t lowerBound);

    static Variant Null();
    static Variant FromSingle(float value);
    // A Currency of `scaled` ten-thousandths.
    static Variant FromCurrency(std::int64_t scaled);
    static Variant FromDate(double days);
    // The marker of an argument left out: VT_ERROR with DISP_E_PARAMNOTFOUND.
    static Variant Missing();
    // A copy of a caller's value (references kept as references).
    static Variant CopyOf(const VARIANT& value);
    static Variant Adopt(VARIANT value);

    VARTYPE Type() const { return m_value.vt; }
    bool IsMissing() const { return m_value.vt == VT_ERROR && m_value.scode == DISP_E_PARAMNOTFOUND; }
    const VARIANT& Raw() const { return m_value; }
    VARIANT& Raw() { return m_value; }
    // Clears the value and gives it to an out-parameter.
    VARIANT* Out();
    VARIANT Detach();

    // Converts in place; on failure the value stays as it was.
    HRESULT ChangeType(VARTYPE type, std::uint16_t flags = 0);

    // Typed reads of a value already converted to that type (ChangeType); they do not
    // convert, and read as the type's zero when the tag differs.
    std::int16_t I2() const { return m_value.vt == VT_I2 ? m_value.iVal : 0; }
    std::int32_t I4() const { return m_value.vt == VT_I4 ? m_value.lVal : 0; }
    double R8() const { return m_value.vt == VT_R8 ? m_value.dblVal : 0.0; }
    double Date() const { return m_value.vt == VT_DATE ? m_value.date : 0.0; }
    bool Bool() const { return m_value.vt == VT_BOOL && m_value.boolVal != VARIANT_FALSE; }
    std::uint8_t UI1() const { return m_value.vt == VT_UI1 ? m_value.bVal : 0; }
    std::string Ansi() const { return m_value.vt == VT_BSTR ? AnsiFromBstr(m_value.bstrVal) : std::string(); }
    ComPtr<IDispatch> Dispatch() const;
    ComPtr<IUnknown> Unknown() const;
    std::vector<std::uint8_t> Bytes() const;

    // Converted copies; throw OleError with the conversion's code when it fails.
    std::int32_t ToI4() const;
    double ToR8() const;
    bool ToBool() const;
    std::string ToAnsi() const;

private:
    // Plain numbers and references own nothing; skipping the call keeps frames cheap.
    static bool OwnsResources(VARTYPE type) {
        return type == VT_BSTR || type == VT_DISPATCH || type == VT_UNKNOWN || (type & VT_ARRAY) ||
               (type & VT_TYPEMASK) > VT_UI1;
    }

    VARIANT m_value;
};

}  // namespace orv::com
