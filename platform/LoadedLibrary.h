#pragma once
// A system library loaded when first needed rather than at every program's start, with its
// functions looked up by name and typed from the library's own header:
//     decltype(&curl_easy_init) easyInit; library.Find(easyInit, "curl_easy_init");
// A library most programs never call (HTTP, the print spooler) then costs them nothing.
//
// Threads: load and look up once (a function-local static), then call from any thread.
#include <dlfcn.h>

#include <string>

namespace orv {

class LoadedLibrary {
public:
    // soname as the linker names it ("libcurl.so.4"). The library stays loaded.
    explicit LoadedLibrary(const char* soname) : m_handle(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {
        if (m_handle == nullptr) Fail(dlerror(), soname);
    }

    // Whether it loaded and every Find found its function; else why not.
    bool Complete() const { return m_error.empty(); }
    const std::string& Error() const { return m_error; }

    template <class Function>
    void Find(Function& function, const char* name) {
        function = m_handle != nullptr ? reinterpret_cast<Function>(dlsym(m_handle, name)) : nullptr;
        if (m_handle != nullptr && function == nullptr) Fail(nullptr, name);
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
