#pragma once
// A system library loaded when first needed rather than at every program's start, with its
// functions looked up from a table of names and the pointers they go into, each pointer
// typed from the library's own header:
//     decltype(&curl_easy_init) easyInit;
//     library.Find({{"curl_easy_init", easyInit}, {"curl_easy_cleanup", easyCleanup}});
// A library most programs never call (HTTP, the print spooler) then costs them nothing.
//
// Threads: load and look up once (a function-local static), then call from any thread.
#include <dlfcn.h>

#include <initializer_list>
#include <string>
#include <type_traits>

namespace orv {

class LoadedLibrary {
public:
    // One row of a lookup table: a function's name and the pointer it is stored in. The
    // pointer must outlive the Find that fills it.
    class Slot {
    public:
        template <class Function>
            requires std::is_function_v<std::remove_pointer_t<Function>>
        Slot(const char* name, Function& target)
            : m_name(name), m_target(&target), m_store([](void* into, void* found) {
                  *static_cast<Function*>(into) = reinterpret_cast<Function>(found);
              }) {}

        const char* Name() const { return m_name; }
        void Store(void* found) const { m_store(m_target, found); }

    private:
        const char* m_name;
        void* m_target;
        void (*m_store)(void* target, void* found);
    };

    // soname as the linker names it ("libcurl.so.4"). The library stays loaded.
    explicit LoadedLibrary(const char* soname) : m_handle(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {
        if (m_handle == nullptr) Fail(dlerror(), soname);
    }

    // Whether it loaded and every Find found its functions; else why not (the first failure).
    bool Complete() const { return m_error.empty(); }
    const std::string& Error() const { return m_error; }

    // Fills every slot of the table, in its order; a function that is not there (or every
    // one, when the library did not load) leaves its slot null.
    void Find(std::initializer_list<Slot> table) {
        for (const Slot& slot : table) {
            void* found = m_handle != nullptr ? dlsym(m_handle, slot.Name()) : nullptr;
            slot.Store(found);
            if (m_handle != nullptr && found == nullptr) Fail(nullptr, slot.Name());
        }
    }

private:
    void Fail(const char* reason, const char* name) {
        if (!m_error.empty()) return;
        m_error = reason != nullptr ? reason : std::string("cannot find ") + name;
    }

    void* m_handle;
    std::string m_error;
};

}  // namespace orv
