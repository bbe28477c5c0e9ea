// libFuzzer target for calls by name: Invoke on the toy object with a member, flags, named
// and positional arguments, type tags, array headers, texts and by-reference variables all
// taken from the input. Pointers the caller owns are real (the runtime cannot check them);
// everything else may lie. No input may crash, leak or leave an object alive.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ToyObject.h"
#include "platform/com/ErrorInfo.h"

namespace {

using namespace orv::com;

class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    std::uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    std::int32_t Int() {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i) value = (value << 8) | Byte();
        return static_cast<std::int32_t>(value);
    }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

constexpr DISPID kMembers[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 20, DISPID_NEWENUM, 99};
constexpr VARTYPE kTags[] = {VT_EMPTY, VT_NULL, VT_I2, VT_I4, VT_R8, VT_BSTR, VT_DISPATCH, VT_ERROR, VT_BOOL,
                             VT_UNKNOWN, VT_UI1, VT_ARRAY | VT_UI1, VT_VARIANT};
constexpr std::size_t kMaxArgs = 6;

// What one argument owns, freed after the call whatever the callee did with it.
struct Slot {
    VARIANT inner;      // the variable behind a reference
    SAFEARRAY array{};  // a caller's array, not the runtime's
    std::vector<std::uint8_t> arrayData;
    BSTR text = nullptr;
    bool byRef = false;  // the argument refers to `inner` (a random tag may carry the flag too)
};

void MakeArray(Input& in, Slot& slot) {
    const std::uint32_t count = in.Byte() % 16;
    slot.arrayData.assign(count == 0 ? 1 : count, in.Byte());
    slot.array.cDims = static_cast<std::uint16_t>(in.Byte() % 3);
    slot.array.cbElements = in.Byte() % 3;
    slot.array.pvData = (in.Byte() & 1) ? slot.arrayData.data() : nullptr;
    slot.array.rgsabound[0] = {count, in.Int()};
}

// A plain value of `tag` into `value`, from the input. An owned value (the variable behind a
// reference) holds its own text and object references, as a caller's variable does.
void MakeValue(Input& in, VARTYPE tag, Slot& slot, IDispatch* object, VARIANT& value, bool owned) {
    VariantInit(&value);
    value.vt = tag;
    switch (tag) {
    case VT_I2: value.iVal = static_cast<std::int16_t>(in.Int()); break;
    case VT_I4: value.lVal = in.Int(); break;
    case VT_R8: value.dblVal = static_cast<double>(in.Int()) / 8.0; break;
    case VT_BOOL: value.boolVal = (in.Byte() & 1) ? VARIANT_TRUE : VARIANT_FALSE; break;
    case VT_UI1: value.bVal = in.Byte(); break;
    case VT_ERROR: value.scode = (in.Byte() & 1) ? orv::DISP_E_PARAMNOTFOUND : in.Int(); break;
    case VT_DISPATCH:
    case VT_UNKNOWN:
        value.pdispVal = (in.Byte() & 1) ? object : nullptr;
        if (owned && value.pdispVal) object->AddRef();
        break;
    case VT_BSTR: {
        const std::size_t length = in.Byte() % 24;
        std::vector<OLECHAR> units(length);
        for (auto& unit : units) unit = static_cast<OLECHAR>((in.Byte() << 8) | in.Byte());
        value.bstrVal = SysAllocStringLen(units.data(), static_cast<std::uint32_t>(length));
        if (!owned) slot.text = value.bstrVal;
        break;
    }
    case VT_ARRAY | VT_UI1:
        MakeArray(in, slot);
        value.parray = (in.Byte() & 1) ? &slot.array : nullptr;
        break;
    default: value.vt = static_cast<VARTYPE>(in.Int() & 0xFFFF); break;  // any tag at all
    }
}

void MakeArgument(Input& in, Slot& slot, IDispatch* object, VARIANT& argument) {
    const std::uint8_t how = in.Byte();
    const VARTYPE tag = kTags[how % std::size(kTags)];
    if (!(how & 0x80) || tag == VT_EMPTY || tag == VT_NULL) {
        MakeValue(in, tag, slot, object, argument, false);  // VT_VARIANT stands for any tag
        return;
    }
    // By reference: to a variable of the tag's type, or (VT_VARIANT) to a whole VARIANT.
    VariantInit(&argument);
    argument.vt = tag | VT_BYREF;
    slot.byRef = true;
    if (tag == VT_VARIANT) {
        MakeValue(in, kTags[in.Byte() % (std::size(kTags) - 1)], slot, object, slot.inner, true);
        argument.pvarVal = &slot.inner;
    } else {
        MakeValue(in, tag, slot, object, slot.inner, true);
        argument.byref = (how & 0x40) ? nullptr : &slot.inner.iVal;  // every member shares the address
    }
}

// Frees what a by-reference variable holds after the call, whatever the callee put there.
// The caller's own array is not the runtime's, so clearing leaves it alone.
void FreeInner(Slot& slot, const VARIANT& argument) {
    if (!slot.byRef) return;
    VARIANT held = slot.inner;
    if (argument.vt != (VT_VARIANT | VT_BYREF)) held.vt = static_cast<VARTYPE>(argument.vt & ~VT_BYREF);
    VariantClear(&held);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    {
        auto object = New<toy::Toy>();
        IDispatch* dispatch = object.Get();
        const DISPID member = kMembers[in.Byte() % std::size(kMembers)];
        const auto flags = static_cast<std::uint16_t>(in.Byte() % 16);
        const std::size_t count = in.Byte() % (kMaxArgs + 1);
        const std::size_t named = in.Byte() % (count + 1);
        std::array<Slot, kMaxArgs> slots;
        std::array<VARIANT, kMaxArgs> arguments{};
        std::array<DISPID, kMaxArgs> names{};
        for (std::size_t i = 0; i < count; ++i) MakeArgument(in, slots[i], dispatch, arguments[i]);
        for (std::size_t i = 0; i < named; ++i) names[i] = static_cast<std::int8_t>(in.Byte());
        DISPPARAMS params{arguments.data(), names.data(), static_cast<std::uint32_t>(count),
                          static_cast<std::uint32_t>(named)};
        Variant result;
        EXCEPINFO exception{};
        std::uint32_t argumentError = 0;
        dispatch->Invoke(member, IID_NULL, 0, flags, &params, result.Out(), &exception, &argumentError);
        ClearExcepInfo(exception);
        object->SetRefBuddy(nullptr);  // the toy may now hold itself: a cycle the caller made
        for (std::size_t i = 0; i < count; ++i) {
            FreeInner(slots[i], arguments[i]);
            SysFreeString(slots[i].text);
        }
    }
    SetErrorInfo(0, nullptr);
    if (OrvLiveObjectCount() != 0) std::abort();
    return 0;
}
