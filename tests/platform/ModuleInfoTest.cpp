#include "platform/ModuleInfo.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace orv {
namespace {

// The test program links the platform code statically, so the module is the program.
TEST(ModuleInfo, StaticallyLinkedModuleIsTheProgram) {
    const std::string program = ModuleInfo::ProgramPath();
    ASSERT_FALSE(program.empty());
    EXPECT_TRUE(std::filesystem::equivalent(program, "/proc/self/exe"));
    EXPECT_EQ(program, ModuleInfo::ModulePath());
    EXPECT_EQ("test_platform", ModuleInfo::ModuleBaseName());
    const std::string folder = ModuleInfo::ModuleFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ('/', folder.back());
    EXPECT_EQ(folder + "test_platform", program);
}

// Inside the shared library the module is the library, whatever program loaded it; inside
// liborvcore.so, the library's Qt-free part, it is liborvlib.so beside it.
TEST(ModuleInfo, SharedLibraryReportsItself) {
    const auto folder = std::filesystem::path(ModuleInfo::ModuleFolder()) / "../../activex";
    const auto lib = folder / "liborvlib.so";
    ASSERT_TRUE(std::filesystem::exists(lib)) << lib;
    for (const char* loaded : {"liborvlib.so", "liborvcore.so"}) {
        SCOPED_TRACE(loaded);
        const auto file = folder / loaded;
        // Kept loaded: a runtime the library pulls in (libgomp) allocates once at load and frees
        // nothing when unloaded, which the leak checker reports once nothing pins the library.
        std::unique_ptr<void, int (*)(void*)> handle(dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE),
                                                     &dlclose);
        ASSERT_TRUE(handle) << dlerror();
        using Query = std::string (*)();
        const auto modulePath = reinterpret_cast<Query>(dlsym(handle.get(), "_ZN3orv10ModuleInfo10ModulePathB5cxx11Ev"));
        const auto baseName = reinterpret_cast<Query>(dlsym(handle.get(), "_ZN3orv10ModuleInfo14ModuleBaseNameB5cxx11Ev"));
        const auto moduleFolder = reinterpret_cast<Query>(dlsym(handle.get(), "_ZN3orv10ModuleInfo12ModuleFolderB5cxx11Ev"));
        ASSERT_TRUE(modulePath && baseName && moduleFolder);
        EXPECT_TRUE(std::filesystem::equivalent(lib, modulePath())) << modulePath();
        EXPECT_EQ("liborvlib", baseName());
        EXPECT_TRUE(std::filesystem::equivalent(folder, moduleFolder()));
    }
}

TEST(ModuleInfo, FilesWithoutVersionReadUnknown) {
    EXPECT_EQ("Unknown", ModuleInfo::FileVersionText(ModuleInfo::ProgramPath()));
}

}  // namespace
}  // namespace orv
