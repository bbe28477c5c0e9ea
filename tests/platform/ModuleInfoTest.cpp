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

// Inside the shared library the module is the library, whatever program loaded it.
TEST(ModuleInfo, SharedLibraryReportsItself) {
    const auto lib = std::filesystem::path(ModuleInfo::ModuleFolder()) / "../../activex/liborvlib.so";
    ASSERT_TRUE(std::filesystem::exists(lib)) << lib;
    std::unique_ptr<void, int (*)(void*)> handle(dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL), &dlclose);
    ASSERT_TRUE(handle) << dlerror();
    using Query = std::string (*)();
    const auto modulePath = reinterpret_cast<Query>(dlsym(handle.get(), "_ZN3orv10ModuleInfo10ModulePathB5cxx11Ev"));
    const auto baseName = reinterpret_cast<Query>(dlsym(handle.get(), "_ZN3orv10ModuleInfo14ModuleBaseNameB5cxx11Ev"));
    const auto folder = reinterpret_cast<Query>(dlsym(handle.get(), "_ZN3orv10ModuleInfo12ModuleFolderB5cxx11Ev"));
    ASSERT_TRUE(modulePath && baseName && folder);
    EXPECT_TRUE(std::filesystem::equivalent(lib, modulePath()));
    EXPECT_EQ("liborvlib", baseName());
    EXPECT_TRUE(std::filesystem::equivalent(lib.parent_path(), folder()));
}

TEST(ModuleInfo, FilesWithoutVersionReadUnknown) {
    EXPECT_EQ("Unknown", ModuleInfo::FileVersionText(ModuleInfo::ProgramPath()));
}

}  // namespace
}  // namespace orv
