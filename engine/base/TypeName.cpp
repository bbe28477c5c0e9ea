/*
 * Turns run-time type information into a short class name and remembers each result for the life
 * of the process.
 */
#include "engine/base/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <mutex>
#include <typeindex>
#include <unordered_map>

namespace orv {

namespace {

std::string Demangled(const std::type_info& type) {
    int status = 0;
    // The demangler allocates its result with malloc, so it must be released with free, not
    // delete.
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                                     std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    const auto colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

}  // namespace

// One lock covers both lookup and insertion, and the caller gets its own copy.
std::string UnqualifiedTypeName(const std::type_info& type) {
    // Each session asks when it is made; demangling costs more than the rest of its settings.
    static std::mutex lock;
    static std::unordered_map<std::type_index, std::string> known;
    std::scoped_lock held(lock);
    auto it = known.find(type);
    if (it == known.end()) it = known.emplace(type, Demangled(type)).first;
    return it->second;
}

}  // namespace orv
