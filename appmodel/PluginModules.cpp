#include "appmodel/PluginModules.h"

#include "engine/log/OrvIntfLogg.h"
#include "platform/ModuleInfo.h"
#include "appmodel/PluginNote.h"

#include <dirent.h>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace orv {

namespace plugins {

#if defined(__x86_64__)
constexpr int kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr int kMachine = EM_AARCH64;
#else
constexpr int kMachine = -1;
#endif

bool EndsWithHsl(const std::string& name) {
    if (name.size() < 4) return false;
    std::string tail = name.substr(name.size() - 4);
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".hsl";
}

// Empty when the owner and permissions allow loading code from it.
std::string OwnerProblem(const struct stat& st) {
    if (st.st_uid != ::geteuid() && st.st_uid != 0) return "owned by another user";
    if (st.st_mode & (S_IWGRP | S_IWOTH)) return "writable by group or others";
    return {};
}

bool ReadAt(int fd, void* buffer, std::size_t size, off_t offset) {
    return ::pread(fd, buffer, size, offset) == static_cast<ssize_t>(size);
}

// Empty when fd holds an ELF shared object of this machine with our note of our version.
std::string ElfProblem(int fd, off_t fileSize) {
    Elf64_Ehdr header{};
    if (!ReadAt(fd, &header, sizeof header, 0) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        return "not an ELF file";
    if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != ELFDATA2LSB ||
        header.e_type != ET_DYN || header.e_machine != kMachine)
        return "not a shared object of this machine";
    if (header.e_phentsize != sizeof(Elf64_Phdr) || header.e_phnum > 512 ||
        header.e_phoff > static_cast<std::uint64_t>(fileSize))
        return "bad program headers";
    bool noteSeen = false;
    for (int i = 0; i < header.e_phnum; ++i) {
        Elf64_Phdr ph{};
        if (!ReadAt(fd, &ph, sizeof ph, static_cast<off_t>(header.e_phoff + i * sizeof ph))) return "bad program headers";
        if (ph.p_type != PT_NOTE) continue;
        if (ph.p_filesz > 65536 || ph.p_offset + ph.p_filesz > static_cast<std::uint64_t>(fileSize)) continue;
        std::vector<std::uint8_t> notes(ph.p_filesz);
        if (!ReadAt(fd, notes.data(), notes.size(), static_cast<off_t>(ph.p_offset))) continue;
        std::size_t at = 0;
        while (at + 12 <= notes.size()) {
            std::uint32_t nameSize, descSize, type;
            std::memcpy(&nameSize, &notes[at], 4);
            std::memcpy(&descSize, &notes[at + 4], 4);
            std::memcpy(&type, &notes[at + 8], 4);
            const std::size_t name = at + 12;
            const std::size_t desc = name + ((static_cast<std::size_t>(nameSize) + 3) & ~std::size_t(3));
            const std::size_t next = desc + ((static_cast<std::size_t>(descSize) + 3) & ~std::size_t(3));
            if (nameSize > notes.size() || descSize > notes.size() || next > notes.size()) break;
            if (nameSize == 7 && std::memcmp(&notes[name], "Kilnex", 7) == 0 && type == 1 && descSize == 4) {
                std::uint32_t version;
                std::memcpy(&version, &notes[desc], 4);
                if (version == ORV_PLUGIN_INTERFACE_VERSION) return {};
                noteSeen = true;
            }
            at = next;
        }
    }
    return noteSeen ? "made for another plug-in interface version" : "no plug-in note";
}

TPluginLoad LoadOne(const std::string& path) {
    TPluginLoad result{path, false, {}};
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        result.reason = std::string("cannot be opened: ") + std::strerror(errno);
        return result;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        result.reason = "not a regular file";
    else if (std::string owner = OwnerProblem(st); !owner.empty())
        result.reason = owner;
    else
        result.reason = ElfProblem(fd, st.st_size);
    if (result.reason.empty()) {
        // The file checked is the file mapped: through its descriptor, not its name again.
        const std::string self = "/proc/self/fd/" + std::to_string(fd);
        if (::dlopen(self.c_str(), RTLD_NOW | RTLD_LOCAL))
            result.loaded = true;
        else if (const char* error = ::dlerror())
            result.reason = error;
        else
            result.reason = "not loaded";
    }
    ::close(fd);
    return result;
}

}  // namespace plugins

std::vector<TPluginLoad> LoadPluginModulesFrom(const std::string& folder) {
    std::vector<TPluginLoad> results;
    struct stat st {};
    std::string folderProblem;
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        folderProblem = "no folder";
    else
        folderProblem = plugins::OwnerProblem(st);
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (plugins::EndsWithHsl(entry->d_name)) names.emplace_back(entry->d_name);
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    for (const std::string& name : names) {
        TPluginLoad result;
        if (!folderProblem.empty())
            result = {prefix + name, false, "its folder is " + folderProblem};
        else
            result = plugins::LoadOne(prefix + name);
        LogText(1, result.loaded ? "Plug-in module \"" + result.path + "\" loaded"
                                 : "Plug-in module \"" + result.path + "\" skipped: " + result.reason);
        results.push_back(std::move(result));
    }
    return results;
}

std::vector<TPluginLoad> LoadPluginModules() {
    const std::string program = ModuleInfo::ProgramPath();
    const std::size_t slash = program.rfind('/');
    if (slash == std::string::npos) return {};
    return LoadPluginModulesFrom(program.substr(0, slash));
}

}  // namespace orv
