// One QApplication on the offscreen platform for every window test. The live terminal's trace
// writes its files into the temporary folder: here one of the test program's own, removed at
// the end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>

#include <cstdlib>
#include <filesystem>
#include <string>

// Under the leak checker: fontconfig keeps what it allocated while reading its configuration
// for the life of the process, and every widget that draws text makes Qt load it.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

int main(int argc, char** argv) {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() / ("kilnex-tests-" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch);
    ::setenv("TMPDIR", scratch.c_str(), 1);
    int result = 0;
    {
        QApplication app(argc, argv);
        testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    std::error_code ignored;
    std::filesystem::remove_all(scratch, ignored);
    return result;
}
