#pragma once
// Reference-counted objects: the root interface, a smart pointer, and the object base that
// every object of the library derives from.
//
// Interfaces are abstract classes whose virtual table starts with QueryInterface, AddRef and
// Release and holds nothing else the caller did not declare (no virtual destructor), so a C
// caller can walk it. Each names its identifier as `kIid` and its base interface as `Base`.
// Counts are atomic: an object may be released on any thread.
#include <atomic>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/com/ComTypes.h"

namespace orv::com {

class IUnknown {
public:
    static constexpr const IID& kIid = IID_IUnknown;
    virtual HRESULT QueryInterface(const IID& iid, void** object) = 0;
    virtual std::uint32_t AddRef() = 0;
    virtual std::uint32_t Release() = 0;

protected:
    ~IUnknown() = default;
};

// Objects of the library alive now. The unload check reads it; tests end with it at 0.
extern "C" std::int32_t OrvLiveObjectCount();

// Holds one reference. Copying adds one, destruction releases it.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    // Takes a new reference to `object`.
    explicit ComPtr(T* object) : m_object(object) {
        if (m_object) m_object->AddRef();
    }
    ComPtr(const ComPtr& other) : ComPtr(other.m_object) {}
    ComPtr(ComPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    // From a pointer to a derived interface or class.
    template <class U>
        requires std::is_convertible_v<U*, T*>
    ComPtr(ComPtr<U> other) : m_object(other.Detach()) {}
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(m_object, other.m_object);
        return *this;
    }
    ~ComPtr() { Reset(); }

    // Takes over a reference the caller already owns.
    static ComPtr Adopt(T* object) {
        ComPtr result;
        result.m_object = object;
        return result;
    }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }

    void Reset() {
        if (auto* object = std::exchange(m_object, nullptr)) object->Release();
    }
    // Hands the reference to the caller.
    T* Detach() { return std::exchange(m_object, nullptr); }
    // Releases the held object and gives the slot for an out-parameter to fill.
    T** Out() {
        Reset();
        return &m_object;
    }

    // The object's interface U, or null when it has none.
    template <class U>
    ComPtr<U> As() const {
        ComPtr<U> result;
        if (m_object) m_object->QueryInterface(U::kIid, reinterpret_cast<void**>(result.Out()));
        return result;
    }

    friend bool operator==(const ComPtr& a, const ComPtr& b) { return a.m_object == b.m_object; }

private:
    T* m_object = nullptr;
};

namespace detail {

template <class I>
constexpr bool Implements(const IID& iid) {
    if (iid == I::kIid) return true;
    if constexpr (requires { typename I::Base; }) {
        return Implements<typename I::Base>(iid);
    } else {
        return false;
    }
}

// Counts the module's live objects from construction to destruction.
class LiveObject {
protected:
    LiveObject();
    LiveObject(const LiveObject&) = delete;
    LiveObject& operator=(const LiveObject&) = delete;
    ~LiveObject();
};

}  // namespace detail

// The object base: answers the listed interfaces and their bases, keeps the count, and
// frees the object at its last release. The IUnknown of an object is always the first
// interface's, whatever interface it was asked through (identity). Make objects with New,
// or with Aggregate inside an outer object.
//
// An aggregated object belongs to its outer object: every interface it hands out answers
// QueryInterface, AddRef and Release through the outer's IUnknown, so the pair has one
// identity and one count as seen by clients. Only the outer holds the inner's own IUnknown,
// which alone finds the inner's interfaces and keeps it alive.
template <class First, class... Rest>
class Object : public First, public Rest..., private detail::LiveObject {
public:
    HRESULT QueryInterface(const IID& iid, void** object) override {
        if (m_inner) return m_inner->Outer()->QueryInterface(iid, object);
        return QueryOwn(iid, object);
    }
    std::uint32_t AddRef() override {
        if (m_inner) return m_inner->Outer()->AddRef();
        return AddRefOwn();
    }
    std::uint32_t Release() override {
        if (m_inner) return m_inner->Outer()->Release();
        return ReleaseOwn();
    }

    // Makes this new object part of `outer` and gives the outer its one reference to the
    // inner IUnknown. Called once, by Aggregate, before anyone else has the object.
    ComPtr<IUnknown> AttachOuter(IUnknown* outer) {
        m_inner = std::make_unique<InnerUnknown>(*this, outer);
        return ComPtr<IUnknown>(m_inner.get());
    }

protected:
    Object() = default;
    virtual ~Object() = default;

private:
    // The aggregated object's non-delegating IUnknown.
    class InnerUnknown final : public IUnknown {
    public:
        InnerUnknown(Object& self, IUnknown* outer) : m_self(self), m_outer(outer) {}
        HRESULT QueryInterface(const IID& iid, void** object) override {
            if (!object) return E_POINTER;
            if (iid != IID_IUnknown) return m_self.QueryOwn(iid, object);
            *object = static_cast<IUnknown*>(this);
            AddRef();
            return S_OK;
        }
        std::uint32_t AddRef() override { return m_self.AddRefOwn(); }
        // The last release frees the object and this with it: nothing of this is read after.
        std::uint32_t Release() override { return m_self.ReleaseOwn(); }
        // Not counted: the outer owns the inner, never the other way round.
        IUnknown* Outer() const { return m_outer; }

    private:
        Object& m_self;
        IUnknown* m_outer;
    };

    HRESULT QueryOwn(const IID& iid, void** object) {
        if (!object) return E_POINTER;
        *object = Find<First, Rest...>(iid);
        if (!*object) return E_NOINTERFACE;
        // Through the found interface, so that an aggregated object's count goes to the outer.
        static_cast<IUnknown*>(*object)->AddRef();
        return S_OK;
    }
    std::uint32_t AddRefOwn() { return m_references.fetch_add(1, std::memory_order_relaxed) + 1; }
    std::uint32_t ReleaseOwn() {
        const auto left = m_references.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (left == 0) delete this;
        return left;
    }

    template <class I, class... More>
    void* Find(const IID& iid) {
        if (iid == IID_IUnknown) return static_cast<IUnknown*>(static_cast<First*>(this));
        if (detail::Implements<I>(iid)) return static_cast<I*>(this);
        if constexpr (sizeof...(More) > 0) {
            return Find<More...>(iid);
        } else {
            return nullptr;
        }
    }

    std::atomic<std::uint32_t> m_references{0};
    std::unique_ptr<InnerUnknown> m_inner;  // set only while aggregated
};

// A new object of class T holding the one reference.
template <class T, class... Args>
ComPtr<T> New(Args&&... args) {
    return ComPtr<T>(new T(std::forward<Args>(args)...));
}

// A new object of class T inside `outer`: the result is the inner IUnknown, the one
// reference the outer keeps for as long as it lives.
template <class T, class... Args>
ComPtr<IUnknown> Aggregate(IUnknown* outer, Args&&... args) {
    return (new T(std::forward<Args>(args)...))->AttachOuter(outer);
}

}  // namespace orv::com
