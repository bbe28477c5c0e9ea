#include "workbench/shell/script/vbs/VbsValues.h"

#include "workbench/shell/script/runtime/RuntimeObject.h"
#include "workbench/shell/script/vbs/VbsEngine.h"

namespace orv::script::vbs {

std::u16string Text(const com::VARIANT& v) {
    switch (v.vt) {
    case com::VT_EMPTY: return {};
    case com::VT_NULL: Fail(err::kInvalidNull);
    case com::VT_BSTR: return std::u16string(com::BstrView(v.bstrVal));
    default: {
        com::Variant text;
        const HRESULT converted = com::VariantChangeType(text.Out(), &v, com::VARIANT_ALPHABOOL, com::VT_BSTR);
        if (converted == DISP_E_OVERFLOW) Fail(err::kOverflow);
        if (Failed(converted)) Fail(err::kTypeMismatch);
        return std::u16string(com::BstrView(text.Raw().bstrVal));
    }
    }
}

static_assert(err::kOutOfMemory == runtime::rterr::kOutOfMemory);

com::Variant MakeText(std::u16string_view text) {
    // The runtime's Out of memory, raised as the language's error.
    try {
        return runtime::MakeText(text);
    } catch (const runtime::RuntimeError& failure) {
        Fail(failure.number);
    }
}

com::Variant Converted(const com::VARIANT& v, com::VARTYPE type) {
    if (IsNullValue(v)) Fail(err::kInvalidNull);
    com::Variant out;
    const HRESULT answer = com::VariantChangeType(out.Out(), &v, 0, type);
    if (answer == DISP_E_OVERFLOW) Fail(err::kOverflow);
    if (Failed(answer)) Fail(err::kTypeMismatch);
    return out;
}

double NumberArg(const com::VARIANT& v) {
    if (IsNullValue(v)) Fail(err::kInvalidNull);
    return ToDouble(v);
}

std::int32_t Long(const com::VARIANT& v) { return Converted(v, com::VT_I4).I4(); }

std::int32_t Count(const com::VARIANT& v, std::int32_t least) {
    const std::int32_t n = Long(v);
    if (n < least) Fail(err::kInvalidCall);
    return n;
}

std::int32_t LongOr(const std::vector<com::Variant>& args, std::size_t at, std::int32_t otherwise) {
    return IsMissing(args, at) ? otherwise : Long(args[at].Raw());
}

}  // namespace orv::script::vbs
