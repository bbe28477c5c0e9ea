#pragma once
// Class factories: the object a module hands out for each class it serves, which makes new
// objects of that class and can keep the module loaded.
#include <cstdint>

#include "platform/com/Unknown.h"

namespace orv::com {

inline constexpr IID IID_IClassFactory = MakeGuid(0x00000001, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46);

class IClassFactory : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IClassFactory;
    using Base = IUnknown;
    // A new object, asked for `iid`. With an outer object the new one is aggregated in it and
    // `iid` must be IID_IUnknown (the inner's own IUnknown, which the outer keeps); any other
    // answers CLASS_E_NOAGGREGATION.
    virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) = 0;
    // A nonzero `lock` keeps the module loaded until a matching call with zero.
    virtual HRESULT LockServer(std::int32_t lock) = 0;

protected:
    ~IClassFactory() = default;
};

}  // namespace orv::com
