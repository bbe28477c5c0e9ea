#include "appmodel/ModelDump.h"
#include "appmodel/NodeRegistry.h"
#include "appmodel/OvAdmin.h"

#include "platform/CompoundStorage.h"
#include "platform/StorageMode.h"
#include "tests/support/ModelFileWriter.h"
#include "tests/support/TestFolder.h"
#include "tests/appmodel/ModelFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace orv::ovadmintest {

using namespace modelfixtures;
using modelfile::CompoundBuilder;

class OvAdminTest : public ::testing::Test {
protected:
    NodeRegistryScope registry;
    TestFolder folder{"ovadmin"};

    static std::vector<std::uint8_t> Named(const std::string& desc, int version = 0x701) {
        return CommonBlock({version, 1, Guid::Create(), desc});
    }

    // Expects the load message and returns the administrator's state for more checks.
    static void ExpectLoadFails(TOVAdmin& admin, const std::string& path) {
        try {
            admin.LoadFromFile(path);
            ADD_FAILURE() << "loaded " << path;
        } catch (const EModelLoadError& e) {
            EXPECT_EQ(std::string(e.what()), "Can't load template file \"" + path + "\"");
        }
        EXPECT_FALSE(admin.Loading());
    }
};

TEST_F(OvAdminTest, EveryClassSurvivesAModelFile) {
    RegisterStyleClasses();
    TOVAdmin source;
    BuildEveryClass(*source.Model());
    const std::string path = folder.Path("every.hsv");
    modelfile::WriteModelFile(path, *source.Model());

    TOVAdmin admin;
    THostApp* model = admin.LoadFromFile(path);
    ASSERT_EQ(model, admin.Model());
    EXPECT_EQ(FullDump(*model), FullDump(*source.Model()));
    EXPECT_EQ(model->ElementName(), "THostApp.0");
    EXPECT_FALSE(model->Loading());
    EXPECT_EQ(admin.FileName(), path);
}

// The independent reader sees the storages and streams in our reader's order.
TEST_F(OvAdminTest, PeerReaderListsWhatWeRead) {
    RegisterStyleClasses();
    TOVAdmin source;
    BuildEveryClass(*source.Model());
    const std::string path = folder.Path("peer.hsv");
    modelfile::WriteModelFile(path, *source.Model());

    std::vector<std::string> ours;
    std::function<void(const CompoundStorage&, const std::string&)> walk = [&](const CompoundStorage& s,
                                                                               const std::string& at) {
        std::vector<CompoundElement> elements;
        ASSERT_EQ(s.EnumElements(elements), S_OK);
        std::string order = "order " + (at.empty() ? "/" : at) + ": ";
        for (std::size_t i = 0; i < elements.size(); ++i) order += (i ? "," : "") + elements[i].name;
        ours.push_back(order);
        for (const auto& e : elements)
            if (e.type == CompoundType::Storage) {
                std::unique_ptr<CompoundStorage> child;
                ASSERT_EQ(s.OpenStorage(e.name, STGM_READ | STGM_SHARE_EXCLUSIVE, child), S_OK);
                walk(*child, at + "/" + e.name);
            }
    };
    std::unique_ptr<CompoundStorage> root;
    ASSERT_EQ(CompoundStorage::OpenFile(path, STGM_READ | STGM_SHARE_DENY_WRITE, root), S_OK);
    walk(*root, "");

    FILE* pipe = ::popen(("/usr/bin/python3 " ORV_SOURCE_DIR "/tests/support/cfbdump.py '" + path + "' 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
    ASSERT_EQ(::pclose(pipe), 0) << "python3-olefile must be installed: " << output;
    std::vector<std::string> theirs;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("order ", 0) == 0) theirs.push_back(line);
        if (line.rfind("redblack ", 0) == 0) {
            EXPECT_EQ(line.substr(line.size() - 3), " ok") << line;
        }
    }
    EXPECT_EQ(theirs, ours);
    EXPECT_NE(std::find(theirs.begin(), theirs.end(),
                        "order /THostApp.0/THostGroup.2/THostScreen.0: NodeData,NodeData1,NodeData2,NodeData3,"
                        "THostScreenLink.0"),
              theirs.end());
}

TEST_F(OvAdminTest, ChildrenComeInTheStoragesListingOrderAndNamesWithoutADotAreSkipped) {
    const std::string path = folder.Path("order.hsv");
    {
        CompoundBuilder file(path);
        file.Stream("THostApp.x/NodeData", AppBlock(7, 0x708, 0, {}));
        file.Stream("THostApp.x/THostGroup.b/NodeData", Named("b"));
        file.Stream("THostApp.x/THostGroup.A/NodeData", Named("A"));
        file.Stream("THostApp.x/THostGroup.aa/NodeData", Named("aa"));
        file.Stream("THostApp.x/THostGroup/NodeData", Named("no dot"));
        file.Stream("THostApp.x/THostGroup/THostGroup.1/NodeData", Named("under no dot"));
        file.Stream("THostApp.x/TUnknown.1/NodeData", Named("unknown"));
        file.Stream("THostApp.x/THostGroup.aa/THostScreen.1/NodeData", ScreenBlock(7, 5, Guid::Create(), "S"));
    }
    TOVAdmin admin;
    admin.LoadFromFile(path);
    EXPECT_EQ(DumpModel(*admin.Model(), false),
              "THostApp \"App\" InitialScreen=-\n"
              "  THostGroup \"A\"\n"
              "  THostGroup \"b\"\n"
              "  THostGroup \"aa\"\n"
              "    THostScreen \"S\" CursorPos=81\n");
}

// A model root anywhere but first would free nodes still in use: it is skipped with its subtree.
TEST_F(OvAdminTest, ASecondModelRootIsSkipped) {
    const std::string path = folder.Path("two-roots.hsv");
    {
        CompoundBuilder file(path);
        file.Stream("THostApp.0/NodeData", AppBlock(7, 0x708, 0, {}));
        file.Stream("THostApp.0/THostGroup.0/NodeData", Named("First"));
        file.Stream("THostApp.0/THostGroup.1/NodeData", Named("Second"));
        file.Stream("THostApp.0/THostApp.2/NodeData", AppBlock(7, 0x708, 0, {}));
        file.Stream("THostApp.0/THostApp.2/THostGroup.0/NodeData", Named("Inner"));
        file.Stream("THostApp.1/NodeData", AppBlock(7, 0x708, 0, {}));
        file.Stream("THostApp.1/THostGroup.0/NodeData", Named("Other root"));
    }
    TOVAdmin admin;
    admin.LoadFromFile(path);
    EXPECT_EQ(admin.ChildCount(), 1);
    EXPECT_EQ(DumpModel(*admin.Model(), false),
              "THostApp \"App\" InitialScreen=-\n"
              "  THostGroup \"First\"\n"
              "  THostGroup \"Second\"\n");
}

TEST_F(OvAdminTest, AScreenWithoutBlocks2And3LoadsItsFields) {
    TOVAdmin source;
    auto* screen = AddNode<THostScreen>(source.Model(), "Menu");
    AddNode<THostScreenField>(screen, "F1")->SetData("one");
    AddNode<THostScreenField>(screen, "F2")->SetData("two");
    const std::string path = folder.Path("blocks.hsv");
    {
        CompoundBuilder file(path);
        file.Stream("THostApp.0/NodeData", modelfile::BlockBytes(*source.Model(), 0));
        file.Stream("THostApp.0/THostScreen.0/NodeData", modelfile::BlockBytes(*screen, 0));
        file.Stream("THostApp.0/THostScreen.0/NodeData1", modelfile::BlockBytes(*screen, 1));
    }
    TOVAdmin admin;
    admin.LoadFromFile(path);
    EXPECT_EQ(DumpModel(*admin.Model(), true),
              "THostApp \"App1\" InitialScreen=-\n"
              "  THostScreen \"Menu\" CursorPos=1\n"
              "    THostScreenField \"F1\" Row=1 Col=1 Len=10 Attr=37893 Data=\"one\"\n"
              "    THostScreenField \"F2\" Row=1 Col=1 Len=10 Attr=37893 Data=\"two\"\n");
}

TEST_F(OvAdminTest, ABadBlockIsSkippedAndTheNextIsRead) {
    TOVAdmin source;
    auto* screen = AddNode<THostScreen>(source.Model(), "Menu");
    AddNode<THostScreenField>(screen, "F1");
    const std::string path = folder.Path("badblock.hsv");
    {
        CompoundBuilder file(path);
        file.Stream("THostApp.0/NodeData", modelfile::BlockBytes(*source.Model(), 0));
        file.Stream("THostApp.0/THostScreen.0/NodeData", std::vector<std::uint8_t>{6, 200});
        file.Stream("THostApp.0/THostScreen.0/NodeData1", modelfile::BlockBytes(*screen, 1));
    }
    TOVAdmin admin;
    admin.LoadFromFile(path);
    ASSERT_EQ(admin.Model()->ChildCount(), 1);
    EXPECT_EQ(admin.Model()->Child(0)->ChildCount(), 1);
}

TEST_F(OvAdminTest, LoadFailuresRaiseTheMessage) {
    const std::string screenFirst = folder.Path("screen-first.hsv");
    {
        CompoundBuilder file(screenFirst);
        file.Stream("THostApp.zzzz/NodeData", AppBlock(7, 0x708, 0, {}));
        file.Stream("THostScreen.1/NodeData", ScreenBlock(7, 2, Guid::Create(), "S"));
    }
    const std::string plain = folder.Path("plain.hsv");
    std::ofstream(plain) << std::string(1000, 'x');
    const std::string empty = folder.Path("empty.hsv");
    { CompoundBuilder file(empty); }
    const std::string screenLast = folder.Path("screen-last.hsv");
    {
        CompoundBuilder file(screenLast);
        file.Stream("THostApp.1/NodeData", AppBlock(7, 0x708, 0, {}));
        file.Stream("THostScreen.zzz/NodeData", ScreenBlock(7, 2, Guid::Create(), "S"));
    }
    for (const std::string& path : {screenFirst, plain, empty, screenLast, folder.Path("missing.hsv")}) {
        SCOPED_TRACE(path);
        TOVAdmin admin;
        ExpectLoadFails(admin, path);
    }
    // The partly loaded tree stays.
    TOVAdmin admin;
    ExpectLoadFails(admin, screenLast);
    ASSERT_NE(admin.Model(), nullptr);
    EXPECT_EQ(admin.ChildCount(), 2);
}

TEST_F(OvAdminTest, PrivateModeLoadsScreenFieldsOnDemandFromTheFile) {
    TOVAdmin source;
    auto* screen = AddNode<THostScreen>(source.Model(), "Menu");
    auto* field = AddNode<THostScreenField>(screen, "F1");
    field->SetData("before");
    const std::string path = folder.Path("private.hsv");
    // A screen field at the root level: skipped in private mode, the wrong last element in design mode.
    auto write = [&] {
        CompoundBuilder file(path);
        modelfile::WriteNodeTree(file, *source.Model(), "THostApp.0");
        file.Stream("THostScreenField.9/NodeData", FieldBlock(6));
    };
    write();
    TOVAdmin design;
    ExpectLoadFails(design, path);

    TOVAdmin admin(nullptr, 2);
    EXPECT_EQ(admin.LoadMode(), 2);
    THostApp* model = admin.LoadFromFile(path);
    ASSERT_EQ(model->ChildCount(), 1);
    auto* loaded = dynamic_cast<THostScreen*>(model->Child(0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->ChildCount(), 0);
    EXPECT_EQ(loaded->Owner(), model);

    // The fields come from the file as it is when they are first asked for.
    field->SetData("after");
    write();
    auto fields = loaded->GetFields();
    ASSERT_EQ(fields->Count(), 1);
    EXPECT_EQ(loaded->ChildCount(), 1);
    EXPECT_EQ(static_cast<THostScreenField*>(loaded->Child(0))->Data(), "after");
    EXPECT_TRUE(loaded->FieldsLoaded());

    // A file gone by then raises the storage error to the caller.
    TOVAdmin gone(nullptr, 2);
    gone.LoadFromFile(path);
    std::remove(path.c_str());
    auto* goneScreen = static_cast<THostScreen*>(gone.Model()->Child(0));
    EXPECT_THROW(goneScreen->GetFields(), ECDStorageError);
    // A dump shows the screen without its fields and goes on.
    const std::string dump = DumpModel(*gone.Model(), true);
    EXPECT_NE(dump.find("    fields not loaded: "), std::string::npos) << dump;
}

class ChangeSink : public Component, public IModelChangeSink {
public:
    using Component::Component;
    std::vector<std::pair<std::string, int>> changes;
    void ModelChanged(THostNode& node, int kind) override { changes.emplace_back(node.Desc(), kind); }
};

TEST_F(OvAdminTest, ChangesReachTheOwningSinkOnlyInDesignModeAndNotWhileLoading) {
    ChangeSink form;
    Component holder(&form);
    auto* admin = new TOVAdmin(&holder);
    auto* group = AddNode<THostGroup>(admin->Model(), "G");
    EXPECT_EQ(form.changes, (std::vector<std::pair<std::string, int>>{{"Group1", 0}, {"G", 2}}));
    admin->SetLoading(true);
    group->SetDesc("quiet");
    admin->SetLoading(false);
    EXPECT_EQ(form.changes.size(), 2u);

    Component lone;
    auto* alone = new TOVAdmin(&lone);
    AddNode<THostGroup>(alone->Model(), "nobody hears");
    // Nothing to hear it: no failure either.
    EXPECT_EQ(form.changes.size(), 2u);
}

TEST_F(OvAdminTest, NewModelLoadedAndRelease) {
    TOVAdmin admin;
    THostApp* first = admin.Model();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(admin.ChildCount(), 1);
    admin.NewModel();
    EXPECT_NE(admin.Model(), nullptr);
    EXPECT_EQ(admin.ChildCount(), 1);
    THostApp* model = admin.Model();
    model->SetShared(true);
    admin.ReleaseModel(model);
    EXPECT_EQ(admin.Model(), nullptr);
    EXPECT_EQ(admin.ChildCount(), 1);  // a shared model is left alone
    admin.Loaded();
    EXPECT_EQ(admin.Model(), model);
    model->SetShared(false);
}

}  // namespace orv::ovadmintest
