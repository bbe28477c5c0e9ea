// orvcom over a hostile registry: what a planted or damaged registry does to a user's run.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/TestFolder.h"

namespace orv {
namespace {

constexpr auto kLimit = std::chrono::seconds(30);

class OrvcomRegistryTest : public ::testing::Test {
protected:
    TestFolder m_folder{"orv-orvcom-registry"};
    const std::string m_registry = m_folder.Path("registry");
};

TEST_F(OrvcomRegistryTest, ADeeplyNestedKeyEndsTheRunWithAClearErrorAndTheFileIsLeft) {
    std::string text = "orv-registry 1\n[K";
    for (int level = 1; level < 20000; ++level) text += "\\K";
    text += "]\n";
    WriteFileBytes(m_registry, text);
    const std::vector<std::string> kCommands[] = {{"classes"}, {"register", ORV_COUNTER_MODULE}};
    for (const auto& command : kCommands) {
        std::vector<std::string> argv = {ORV_ORVCOM, "--registry", m_registry};
        argv.insert(argv.end(), command.begin(), command.end());
        ChildProcess run(argv);
        ASSERT_TRUE(run.Wait(kLimit)) << command[0] << ": " << run.Describe();
        EXPECT_EQ(run.ExitCode(), 1) << command[0] << ": " << run.Describe() << "\n" << run.Errors();
        EXPECT_NE(run.Errors().find("is damaged and is left as it is"), std::string::npos) << run.Errors();
        EXPECT_NE(run.Errors().find("deeper than 512 levels"), std::string::npos) << run.Errors();
    }
    EXPECT_EQ(ReadFileBytes(m_registry), text);
}

TEST_F(OrvcomRegistryTest, RegisterDoesNotFollowALinkPlantedAsTheLockFile) {
    const std::string target = m_folder.Path("planted");
    std::filesystem::create_symlink(target, m_registry + ".lock");
    ChildProcess run({ORV_ORVCOM, "--registry", m_registry, "register", ORV_COUNTER_MODULE});
    ASSERT_TRUE(run.Wait(kLimit)) << run.Describe();
    EXPECT_EQ(run.ExitCode(), 1) << run.Describe() << "\n" << run.Errors();
    EXPECT_NE(run.Errors().find("Cannot open the lock file"), std::string::npos) << run.Errors();
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(target)));
    EXPECT_FALSE(std::filesystem::exists(m_registry));
}

}  // namespace
}  // namespace orv
