#pragma once
// An instance of a script's class: an object called by name like any other (IDispatch), so it
// passes to host members, into arrays and collections, and through Is. Its public variables
// and procedures are its members (DISPID: the member's index + 1); its default member answers
// DISPID_VALUE. Its type information names the class: TypeName reads GetTypeInfo(0) and
// GetDocumentation(DISPID_UNKNOWN) of any object, and gets the class's name from it.
//
// The instance runs nothing itself. Its engine (ObjectHost) runs its members and decides what
// its last release does: Class_Terminate at most once, then freeing it without recursing
// through what its variables hold. When the engine goes first, the engine empties its
// variables and the instance answers every call with E_UNEXPECTED until its last release.
//
// Threads: the engine's.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/com/Dispatch.h"
#include "workbench/shell/script/vbs/VbsSyntax.h"

namespace orv::script::vbs {

class VbsInstance;

class ObjectHost {
public:
    // Runs member (an index into the class's members) as flags ask; the calling convention of
    // IDispatch::Invoke.
    virtual HRESULT InvokeMember(VbsInstance& self, int member, std::uint16_t flags, com::DISPPARAMS* params,
                                 com::VARIANT* result, com::EXCEPINFO* exception) = 0;
    // The count went to 0: the host ends the instance (Class_Terminate, then Free).
    virtual void LastRelease(VbsInstance& self) = 0;

protected:
    ~ObjectHost() = default;
};

// The engine the objects of a script reach; its host is null once the engine has gone.
struct HostLink {
    ObjectHost* host = nullptr;
};

class VbsInstance final : public com::Object<com::IDispatch> {
public:
    VbsInstance(std::shared_ptr<const ClassDef> cls, std::shared_ptr<HostLink> link);

    std::uint32_t AddRef() override { return m_count.fetch_add(1, std::memory_order_relaxed) + 1; }
    std::uint32_t Release() override;

    HRESULT GetTypeInfoCount(std::uint32_t* count) override;
    HRESULT GetTypeInfo(std::uint32_t index, com::LCID locale, com::ITypeInfo** info) override;
    HRESULT GetIDsOfNames(const com::IID& iid, const com::OLECHAR* const* names, std::uint32_t count,
                          com::LCID locale, com::DISPID* ids) override;
    HRESULT Invoke(com::DISPID member, const com::IID& iid, com::LCID locale, std::uint16_t flags,
                   com::DISPPARAMS* params, com::VARIANT* result, com::EXCEPINFO* exception,
                   std::uint32_t* argumentError) override;

    const ClassDef& Class() const { return *m_class; }
    com::VARIANT& Field(int index) { return m_fields[static_cast<std::size_t>(index)].Raw(); }

    // For the host's end of the instance: a count taken back while Class_Terminate runs, and
    // given up again without a second LastRelease (the count left).
    void Revive() { AddRef(); }
    std::uint32_t Drop() { return m_count.fetch_sub(1, std::memory_order_acq_rel) - 1; }
    // True the first time only: Class_Terminate runs at most once.
    bool StartTerminate() { return !std::exchange(m_terminated, true); }
    // Its variables, taken out so that what they hold is released after the instance is freed.
    std::vector<com::Variant> TakeFields() { return std::move(m_fields); }
    // Frees an instance whose count is 0.
    void Free() { delete this; }

    // The host's list of live instances.
    VbsInstance* prev = nullptr;
    VbsInstance* next = nullptr;

private:
    ~VbsInstance() override = default;

    std::shared_ptr<const ClassDef> m_class;
    std::shared_ptr<HostLink> m_link;
    std::vector<com::Variant> m_fields;
    std::atomic<std::uint32_t> m_count{0};
    bool m_terminated = false;
};

}  // namespace orv::script::vbs
