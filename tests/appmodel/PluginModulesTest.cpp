#include "appmodel/PluginModules.h"

#include "appmodel/NodeRegistry.h"
#include "appmodel/OvAdmin.h"

#include "tests/support/ModelFileWriter.h"
#include "tests/support/TestFolder.h"
#include "tests/appmodel/ModelFixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace orv::pluginmodulestest {

namespace fs = std::filesystem;

class PluginModulesTest : public ::testing::Test {
protected:
    NodeRegistryScope registry;
    TestFolder folder{"plugins"};

    void SetUp() override { fs::permissions(folder.Path(), fs::perms(0755)); }

    std::string Install(const std::string& variant, const std::string& name, fs::perms perms = fs::perms(0644)) {
        const fs::path target = folder.Path() / name;
        fs::copy_file(fs::path(TEST_PLUGIN_DIR) / ("libtestplugin_" + variant + ".so"), target);
        fs::permissions(target, perms);
        return target.string();
    }

    static bool Registered() { return NodeRegistry()->FindClass("TTestPluginNode") != nullptr; }
};

TEST_F(PluginModulesTest, AModuleWithTheNoteRegistersAClassThatLoadsFromAModelFile) {
    Install("good", "Good.HSL");
    const auto results = LoadPluginModulesFrom(folder.Path().string());
    ASSERT_EQ(results.size(), 1u);
    EXPECT_TRUE(results[0].loaded) << results[0].reason;
    ASSERT_TRUE(Registered());

    const std::string path = folder.Path("plugin.hsv");
    {
        modelfile::CompoundBuilder file(path);
        file.Stream("THostApp.0/NodeData", modelfixtures::AppBlock(7, 0x708, 0, {}));
        FilerWriter w(FilerStringMode::Bytes);
        modelfixtures::WriteCommon(w, {0x701, 2, Guid::Create(), "Node"});
        w.WriteString("own text");
        file.Stream("THostApp.0/TTestPluginNode.1/NodeData", w.Bytes());
    }
    TOVAdmin admin;
    admin.LoadFromFile(path);
    ASSERT_EQ(admin.Model()->ChildCount(), 1);
    EXPECT_STREQ(admin.Model()->Child(0)->ClassInfo().name, "TTestPluginNode");
    EXPECT_EQ(admin.Model()->Child(0)->Desc(), "Node+own text");
}

TEST_F(PluginModulesTest, ModulesThatFailACheckAreNeverMapped) {
    Install("none", "a-none.hsl");
    Install("other", "b-other.Hsl");
    Install("good", "c-writable.hsl", fs::perms(0664));
    std::ofstream(folder.Path("junk.HSL")) << "not a library";
    fs::permissions(folder.Path("junk.HSL"), fs::perms(0644));
    fs::create_directory(folder.Path("x.hsl"));
    Install("good", "ignored.so");

    const auto results = LoadPluginModulesFrom(folder.Path().string());
    std::vector<std::string> reasons;
    for (const auto& r : results) {
        EXPECT_FALSE(r.loaded) << r.path;
        reasons.push_back(fs::path(r.path).filename().string() + ": " + r.reason);
    }
    EXPECT_EQ(reasons, (std::vector<std::string>{"a-none.hsl: no plug-in note",
                                                 "b-other.Hsl: made for another plug-in interface version",
                                                 "c-writable.hsl: writable by group or others",
                                                 "junk.HSL: not an ELF file", "x.hsl: not a regular file"}));
    EXPECT_FALSE(Registered());
}

TEST_F(PluginModulesTest, AFolderOthersMayWriteLoadsNothing) {
    Install("good", "Good.hsl");
    fs::permissions(folder.Path(), fs::perms(0775));
    const auto results = LoadPluginModulesFrom(folder.Path().string());
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0].loaded);
    EXPECT_EQ(results[0].reason, "its folder is writable by group or others");
    EXPECT_FALSE(Registered());
}

}  // namespace orv::pluginmodulestest
