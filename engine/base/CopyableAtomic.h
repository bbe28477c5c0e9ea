#pragma once
// An atomic value that copies like a plain one, for members of a settings value that one
// thread may change while another reads them. A copy loads the source once; it is no
// snapshot of a whole struct.
#include <atomic>

namespace orv {

template <class T>
class CopyableAtomic {
    static_assert(std::atomic<T>::is_always_lock_free, "a settings member never takes a lock");

public:
    constexpr CopyableAtomic(T value = T{}) noexcept : m_value(value) {}
    CopyableAtomic(const CopyableAtomic& other) noexcept : m_value(other.Load()) {}
    CopyableAtomic& operator=(const CopyableAtomic& other) noexcept {
        m_value.store(other.Load());
        return *this;
    }
    CopyableAtomic& operator=(T value) noexcept {
        m_value.store(value);
        return *this;
    }

    T Load() const noexcept { return m_value.load(); }
    operator T() const noexcept { return Load(); }

private:
    std::atomic<T> m_value;
};

}  // namespace orv
