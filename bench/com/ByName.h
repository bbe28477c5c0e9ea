#pragma once
// Calls by DISPID as a script engine makes them once it has looked the names up.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <span>

#include "platform/com/DispatchClient.h"

namespace orv::bench {

inline com::DISPID IdOf(com::IDispatch& object, const char* name) {
    return com::DispatchClient(com::ComPtr<com::IDispatch>(&object)).IdOf(name);
}

inline com::Variant GetById(com::IDispatch& object, com::DISPID id, std::span<com::VARIANT> args = {}) {
    com::DISPPARAMS params{args.data(), nullptr, static_cast<std::uint32_t>(args.size()), 0};
    com::Variant result;
    object.Invoke(id, com::IID_NULL, 0, com::DISPATCH_PROPERTYGET, &params, result.Out(), nullptr, nullptr);
    return result;
}

// Reads the given members of each item of a collection through its Count and its indexed item
// getter, as a script walks a field list; answers the number of items read.
inline std::int32_t ReadEachItem(com::IDispatch& list, com::DISPID count, com::DISPID item,
                                 std::span<const com::DISPID> members) {
    const std::int32_t n = GetById(list, count).Raw().lVal;
    for (std::int32_t i = 0; i < n; ++i) {
        com::VARIANT index{};
        index.vt = com::VT_I4;
        index.lVal = i;
        const com::Variant one = GetById(list, item, std::span(&index, 1));
        for (const com::DISPID member : members) benchmark::DoNotOptimize(GetById(*one.Dispatch(), member));
    }
    return n;
}

}  // namespace orv::bench
