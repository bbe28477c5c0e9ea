#include "platform/ModuleInfo.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace orv {
namespace {

struct Search {
    std::uintptr_t address = 0;
    bool found = false;
    std::string name;  // empty for the program itself
};

// Finds the loaded object whose segments hold the address; the program's own entry has
// an empty name, which is how the program and a shared library are told apart.
int VisitObject(dl_phdr_info* info, std::size_t, void* data) {
    auto* search = static_cast<Search*>(data);
    for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& seg = info->dlpi_phdr[i];
        if (seg.p_type != PT_LOAD) continue;
        const std::uintptr_t start = info->dlpi_addr + seg.p_vaddr;
        if (search->address >= start && search->address < start + seg.p_memsz) {
            search->found = true;
            search->name = info->dlpi_name ? info->dlpi_name : "";
            return 1;
        }
    }
    return 0;
}

std::string AbsolutePath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : path;
}

// liborvcore.so is the Qt-free part of the component library: it answers as liborvlib.so
// beside it, so that settings, logs and code-page files are found by one name either way.
std::string LibraryPath(std::string path) {
    constexpr std::string_view kPart = "liborvcore.so";
    const auto slash = path.rfind('/');
    const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
    if (path.compare(name, kPart.size(), kPart) == 0) path.replace(name, kPart.size(), "liborvlib.so");
    return path;
}

std::string FindModulePath() {
    Search search;
    search.address = reinterpret_cast<std::uintptr_t>(&VisitObject);
    dl_iterate_phdr(&VisitObject, &search);
    if (!search.found || search.name.empty()) return ModuleInfo::ProgramPath();
    return LibraryPath(AbsolutePath(search.name));
}

}  // namespace

std::string ModuleInfo::ProgramPath() {
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buf) return {};
    return std::string(buf, static_cast<std::size_t>(n));
}

std::string ModuleInfo::ModulePath() {
    // Computed once: the module cannot move while it is loaded, and the current
    // directory that a relative load path depends on may change later.
    static const std::string path = FindModulePath();
    return path;
}

std::string ModuleInfo::ModuleFolder() {
    const std::string path = ModulePath();
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string ModuleInfo::ModuleBaseName() {
    const std::string path = ModulePath();
    const auto slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // "liborvlib.so.0.1.0" and "liborvlib.so" both give "liborvlib".
    const auto so = name.find(".so");
    if (so != std::string::npos && (so + 3 == name.size() || name[so + 3] == '.')) return name.substr(0, so);
    const auto dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

std::string ModuleInfo::FileVersionText(const std::string&) { return "Unknown"; }

}  // namespace orv
