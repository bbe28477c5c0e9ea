#pragma once
// An outer object, written by hand as a client of the runtime would: it keeps the inner
// object's own IUnknown and passes on what it does not answer itself.
#include <cstdint>

#include "platform/com/Unknown.h"

class OuterObject final : public orv::com::IUnknown {
public:
    orv::HRESULT QueryInterface(const orv::com::IID& iid, void** object) override {
        if (!object) return orv::E_POINTER;
        *object = nullptr;
        if (iid == orv::com::IID_IUnknown) {
            *object = static_cast<IUnknown*>(this);
            AddRef();
            return orv::S_OK;
        }
        return m_inner ? m_inner->QueryInterface(iid, object) : orv::E_NOINTERFACE;
    }
    std::uint32_t AddRef() override { return ++m_references; }
    std::uint32_t Release() override {
        const auto left = --m_references;
        if (left == 0) delete this;
        return left;
    }

    // Where the factory puts the inner's IUnknown.
    void** InnerSlot() { return reinterpret_cast<void**>(m_inner.Out()); }
    void SetInner(orv::com::ComPtr<IUnknown> inner) { m_inner = std::move(inner); }
    std::uint32_t References() const { return m_references; }

private:
    std::uint32_t m_references = 1;
    orv::com::ComPtr<IUnknown> m_inner;
};
