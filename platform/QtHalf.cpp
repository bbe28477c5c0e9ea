#include "platform/QtHalf.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>

namespace orv {

namespace {

constexpr const char* kCoreName = "liborvcore.so";
constexpr const char* kQtHalfName = "liborvlib.so.0";

struct Loaded {
    void* handle = nullptr;
    std::string error;
};

Loaded Load() {
    Dl_info self{};
    if (dladdr(reinterpret_cast<void*>(&QtHalfEntry), &self) == 0 || self.dli_fname == nullptr)
        return {nullptr, "cannot tell which file holds the library"};
    const std::filesystem::path core(self.dli_fname);
    if (core.filename().string().rfind(kCoreName, 0) != 0)
        return {nullptr, "the Qt half loads only beside " + std::string(kCoreName) + ", and this code is linked into " +
                             core.filename().string()};
    // A program that links liborvlib.so has it loaded already, wherever it came from.
    if (void* handle = dlopen(kQtHalfName, RTLD_NOW | RTLD_NOLOAD)) return {handle, {}};
    const std::string path = (core.parent_path() / kQtHalfName).string();
    if (void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) return {handle, {}};
    const char* reason = dlerror();
    return {nullptr, reason != nullptr ? reason : "cannot load " + path};
}

}  // namespace

void* QtHalfEntry(const char* name, std::string& error) {
    static const Loaded loaded = Load();
    if (loaded.handle == nullptr) {
        error = loaded.error;
        return nullptr;
    }
    void* entry = dlsym(loaded.handle, name);
    if (entry == nullptr) error = std::string("the Qt half has no ") + name;
    return entry;
}

bool StartQtWindows(std::string& error) {
    const auto entry = reinterpret_cast<QtWindowsEntry>(QtHalfEntry(kQtWindowsEntry, error));
    if (entry == nullptr) return false;
    if (entry()) return true;
    error = "the program's Qt application has no widgets";
    return false;
}

}  // namespace orv
