#pragma once
// A process-wide object made at its first use and never destroyed. The stores that pieces
// install into (forms, hooks, session kinds, the dispatcher's waker) are written again when
// a piece is taken out, and that may happen in the destructor of an object that lives until
// exit: an application made on demand, and the plug that is its child. A function-local
// static made after that object would be destroyed before it, and the taking out would
// write into a destroyed store. Kept as a function-local static, the object is made once
// under the language's own lock; what it holds stays reachable, so leak checkers pass it.
//
// Threads: the first use from any thread; after that the object's own rules.
#include <new>
#include <utility>

namespace orv {

template <class T>
class NeverDestroyed final {
public:
    template <class... Args>
    explicit NeverDestroyed(Args&&... args) {
        ::new (static_cast<void*>(m_storage)) T(std::forward<Args>(args)...);
    }
    NeverDestroyed(const NeverDestroyed&) = delete;
    NeverDestroyed& operator=(const NeverDestroyed&) = delete;

    T& Get() { return *std::launder(reinterpret_cast<T*>(m_storage)); }

private:
    alignas(T) unsigned char m_storage[sizeof(T)];
};

}  // namespace orv
