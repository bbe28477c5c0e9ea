#pragma once
// Enumerators of collections (IEnumVARIANT), the object a `_NewEnum` member hands out for
// For Each. VariantEnumerator keeps the position and the S_FALSE rules; a collection supplies
// its items, read afresh at each step so that an enumerator follows a list that changes.
#include <cstdint>

#include "platform/com/Unknown.h"
#include "platform/com/Variant.h"

namespace orv::com {

class IEnumVARIANT : public IUnknown {
public:
    static constexpr const IID& kIid = IID_IEnumVARIANT;
    using Base = IUnknown;
    // Up to `count` items into `items` (which the caller initialised); S_FALSE when fewer came.
    virtual HRESULT Next(std::uint32_t count, VARIANT* items, std::uint32_t* fetched) = 0;
    // S_FALSE, with the position at the end, when fewer than `count` items were left.
    virtual HRESULT Skip(std::uint32_t count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumVARIANT** copy) = 0;

protected:
    ~IEnumVARIANT() = default;
};

class VariantEnumerator : public Object<IEnumVARIANT> {
public:
    HRESULT Next(std::uint32_t count, VARIANT* items, std::uint32_t* fetched) override;
    HRESULT Skip(std::uint32_t count) override;
    HRESULT Reset() override;
    // A new enumerator over the same collection, at the first item; E_UNEXPECTED when none
    // can be made.
    HRESULT Clone(IEnumVARIANT** copy) override;

protected:
    virtual std::uint32_t ItemCount() = 0;
    virtual Variant ItemAt(std::uint32_t index) = 0;
    virtual ComPtr<IEnumVARIANT> MakeClone() = 0;

private:
    std::uint32_t m_position = 0;
};

}  // namespace orv::com
