#pragma once

// What a call threw, for comparing exception class and message in one expectation:
// "Class: message" with the class's name without the orv:: namespace
// ("ECDStorageError: stream open failed: ..."), or "none". Header-only.

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

namespace orv {

inline std::string Raised(const std::function<void()>& call) {
    try {
        call();
    } catch (const std::exception& e) {
        int status = 0;
        const std::unique_ptr<char, void (*)(void*)> name(
            abi::__cxa_demangle(typeid(e).name(), nullptr, nullptr, &status), std::free);
        std::string type = status == 0 && name ? name.get() : typeid(e).name();
        if (type.starts_with("orv::")) type.erase(0, 5);
        return type + ": " + e.what();
    }
    return "none";
}

}  // namespace orv
