#pragma once
// Calls by DISPID as a script engine makes them once it has looked the names up.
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

}  // namespace orv::bench
