#include "appmodel/HostNode.h"
#include "appmodel/NodeRegistry.h"
#include "appmodel/OvAdmin.h"

#include "tests/appmodel/ModelFixtures.h"

#include <gtest/gtest.h>

namespace orv::nodedatatest {

using namespace modelfixtures;

class NodeDataTest : public ::testing::Test {
protected:
    NodeRegistryScope registry;
    TOVAdmin admin;
    THostApp* app = nullptr;

    void SetUp() override {
        app = admin.Model();
        app->SetLoading(true);
    }

    template <class T>
    T* Read(THostNode* parent, const std::vector<std::uint8_t>& bytes, bool wholeBlock = true) {
        auto* node = new T(parent);
        node->SetParentComponent(parent);
        FilerReader reader(bytes);
        node->ReadData(reader);
        if (wholeBlock) {
            EXPECT_TRUE(reader.AtEnd()) << T::Class().name;
        }
        return node;
    }
};

TEST_F(NodeDataTest, EveryClassSurvivesANodeStream) {
    RegisterStyleClasses();
    BuildEveryClass(*app);
    MemoryStream stream;
    admin.SaveToStream(stream);
    const std::string before = FullDump(*app);
    stream.SetPosition(0);

    TOVAdmin other;
    other.LoadFromStream(stream);
    EXPECT_EQ(stream.Position(), stream.Size());
    EXPECT_EQ(FullDump(*other.Model()), before);
}

TEST_F(NodeDataTest, ANodeWithoutStyleWritesIdZeroAndNoGuid) {
    auto* group = new THostGroup(app);
    group->SetParentComponent(app);
    group->SetId(5);
    const Guid guid = Guid::Create();
    group->SetGuid(guid);
    FilerWriter w(FilerStringMode::Bytes);
    group->WriteData(w);
    FilerWriter expected(FilerStringMode::Bytes);
    WriteCommon(expected, {0x701, 5, guid, group->Desc()});
    EXPECT_EQ(w.Bytes(), expected.Bytes());
    EXPECT_EQ(group->Version(), 0x701);
}

TEST_F(NodeDataTest, LongCodeTextKeepsTheShortStringForm) {
    app->SetCode(std::string(200, 'c'));
    FilerWriter w(FilerStringMode::Bytes);
    app->WriteData(w);
    const auto& bytes = w.Bytes();
    ASSERT_GE(bytes.size(), 202u);
    EXPECT_EQ(bytes[bytes.size() - 202], 6);
    EXPECT_EQ(bytes[bytes.size() - 201], 200);
    TOVAdmin other;
    FilerReader r(bytes);
    other.Model()->ReadData(r);
    EXPECT_EQ(other.Model()->Code(), std::string(200, 'c'));
}

// Generation 4 carries GUIDs but binds by id; generation 5 binds by GUID.
TEST_F(NodeDataTest, ReferencesBindByIdBeforeGeneration5AndByGuidFrom5) {
    for (int generation : {3, 4, 5, 6}) {
        SCOPED_TRACE(generation);
        TOVAdmin local;
        THostApp* root = local.Model();
        root->SetLoading(true);
        const Guid screenGuid = Guid::Create();
        auto* screen = Read<THostScreen>(root, ScreenBlock(generation, 40, screenGuid, "Menu"));
        // A decoy with the target's id but of the wrong kind never binds.
        Read<THostGroup>(root, CommonBlock({generation << 8 | 1, 40, Guid::Create(), "Decoy"}));
        auto* link = Read<THostScreenLink>(root, LinkBlock(generation, 4, 42, "Go", 40, screenGuid, 0));
        EXPECT_EQ(link->TargetScreen(), nullptr);
        root->SetLoading(false);
        EXPECT_EQ(link->TargetScreen(), screen);
        EXPECT_EQ(screen->Referrers(), std::vector<THostNode*>{link});
        EXPECT_EQ(link->Id(), 42u);
        if (generation >= 4) {
            EXPECT_EQ(screen->GetGuid(), screenGuid);
        }
        EXPECT_FALSE(screen->GetGuid().IsNull());
    }
}

TEST_F(NodeDataTest, AGuidOnAWrongIdStillBindsFromGeneration5) {
    const Guid screenGuid = Guid::Create();
    auto* screen = Read<THostScreen>(app, ScreenBlock(5, 40, screenGuid, "Menu"));
    auto* link = Read<THostScreenLink>(app, LinkBlock(5, 4, 42, "Go", 999, screenGuid, 0));
    app->SetLoading(false);
    EXPECT_EQ(link->TargetScreen(), screen);
}

TEST_F(NodeDataTest, TwoNodesWithOneGuidBindEveryReferenceToTheSecond) {
    const Guid shared = Guid::Create();
    auto* linkBefore = Read<THostScreenLink>(app, LinkBlock(7, 4, 1, "Before", 2, shared, 0));
    auto* first = Read<THostScreen>(app, ScreenBlock(7, 2, shared, "First"));
    auto* second = Read<THostScreen>(app, ScreenBlock(7, 3, shared, "Second"));
    auto* linkAfter = Read<THostScreenLink>(app, LinkBlock(7, 4, 4, "After", 3, shared, 0));
    EXPECT_EQ(first->GetGuid(), shared);
    EXPECT_NE(second->GetGuid(), shared);
    app->SetLoading(false);
    EXPECT_EQ(linkBefore->TargetScreen(), second);
    EXPECT_EQ(linkAfter->TargetScreen(), second);
    EXPECT_TRUE(app->RemapList().empty());
    EXPECT_TRUE(app->PendingFixups().empty());
}

TEST_F(NodeDataTest, Generation4LeavesTheInitialScreenUnbound) {
    const Guid screenGuid = Guid::Create();
    for (int generation : {4, 5}) {
        SCOPED_TRACE(generation);
        TOVAdmin other;
        THostApp* root = other.Model();
        root->SetLoading(true);
        auto* screen = Read<THostScreen>(root, ScreenBlock(generation, 7, screenGuid, "Start"));
        const auto block = AppBlock(generation, generation << 8 | 8, 7, screenGuid);
        FilerReader r(block);
        root->ReadData(r);
        EXPECT_TRUE(r.AtEnd());
        root->SetLoading(false);
        EXPECT_EQ(root->InitialScreen(), generation == 4 ? nullptr : screen);
        EXPECT_EQ(screen->Referrers().size(), generation == 4 ? 0u : 1u);
    }
}

TEST_F(NodeDataTest, TheRootReadsTwoMoreStringsBelowGeneration7) {
    for (int generation : {1, 2, 3, 6, 7}) {
        SCOPED_TRACE(generation);
        TOVAdmin other;
        const auto block = AppBlock(generation, generation << 8 | 8, 0, {});
        FilerReader r(block);
        other.Model()->ReadData(r);
        EXPECT_TRUE(r.AtEnd());
        EXPECT_EQ(other.Model()->Text1(), "first");
        EXPECT_EQ(other.Model()->DefaultReference(), "default");
        EXPECT_EQ(other.Model()->Text2(), generation >= 2 ? "second" : "");
        EXPECT_EQ(other.Model()->Code(), "code");
    }
}

TEST_F(NodeDataTest, OldLinksRaiseKeysAfterPF13) {
    struct Case {
        int version;
        int stored;
        TAidKey expected;
    };
    for (const Case& c : {Case{2, 13, TAidKey::PF14}, Case{2, 14, TAidKey::PF16}, Case{2, 24, TAidKey::CLEAR},
                          Case{3, 14, TAidKey::PF15}, Case{4, 24, TAidKey::ENTER}}) {
        SCOPED_TRACE(c.version * 100 + c.stored);
        auto* link = Read<THostScreenLink>(app, LinkBlock(7, c.version, 9, "L", 0, {}, c.stored));
        EXPECT_EQ(link->AidKey(), c.expected);
    }
}

TEST_F(NodeDataTest, ScreenFieldVersions) {
    for (const FieldCase& c : FieldCases()) {
        SCOPED_TRACE(c.version);
        auto* screen = new THostScreen(app);
        screen->SetParentComponent(app);
        auto* field = Read<THostScreenField>(screen, FieldBlock(c.version));
        EXPECT_EQ(field->Row(), 3);
        EXPECT_EQ(field->Col(), 12);
        EXPECT_EQ(field->Len(), 8);
        EXPECT_EQ(field->Eab(), 'e');
        EXPECT_EQ(field->Data(), "Data");
        EXPECT_EQ(field->HTMLType(), c.html);
        EXPECT_EQ(field->MatchValue(), c.match);
        EXPECT_EQ(field->TestFieldType(), THostTestFieldType::tfRequired);
        EXPECT_EQ(TestFlagsToInt(field->TestFlags()), 9);
    }
}

TEST_F(NodeDataTest, StyleVersions) {
    const Guid classGuid = Guid::Create();
    auto* styleClass = Read<THostStyleClass>(app, CommonBlock({0x701, 3, classGuid, "Grid"}));
    for (int version : {2, 3, 5}) {
        SCOPED_TRACE(version);
        auto* style = Read<THostStyle>(app, StyleBlock(version, 3, classGuid));
        app->SetLoading(false);
        EXPECT_EQ(style->StyleClass(), styleClass);
        EXPECT_EQ(style->OnTakeAction(), "Take");
        EXPECT_EQ(style->Part(), version == 5 ? "part" : "");
        app->SetLoading(true);
    }
}

TEST_F(NodeDataTest, AFieldListStopsAtItsFirstBadEntry) {
    auto* screen = new THostScreen(app);
    screen->SetParentComponent(app);
    FilerWriter w(FilerStringMode::Bytes);
    w.WriteListBegin();
    const auto good = FieldBlock(6);
    w.WriteRaw(good);
    auto bad = FieldBlock(6);
    bad[FieldRowOffset(bad)] = 30;  // row 30 is out of range
    w.WriteRaw(bad);
    w.WriteRaw(good);
    w.WriteListEnd();
    screen->SetCurrentBlock(1);
    FilerReader r(w.Bytes());
    screen->ReadData(r);
    EXPECT_EQ(screen->ChildCount(), 1);
}

// A model root below a node ends the stream as an unknown class does: placed, it would free a
// sibling still in use.
class NodeStreamEndTest : public NodeDataTest, public ::testing::WithParamInterface<const char*> {};
INSTANTIATE_TEST_SUITE_P(Classes, NodeStreamEndTest, ::testing::Values("TNoSuchNode", "THostApp"));

TEST_P(NodeStreamEndTest, AnUnregisteredClassEndsTheStream) {
    FilerWriter w(FilerStringMode::Bytes);
    w.WriteInteger(1);
    w.WriteRaw(AppBlock(7, 0x708, 0, {}));
    w.WriteInteger(3);
    w.WriteString("THostGroup");
    w.WriteInteger(1);
    w.WriteRaw(CommonBlock({0x701, 2, Guid::Create(), "Kept"}));
    w.WriteInteger(0);
    w.WriteBoolean(false);
    w.WriteString(GetParam());
    w.WriteInteger(1);
    w.WriteString("THostGroup");  // never reached
    MemoryStream stream(w.Take());
    TOVAdmin other;
    other.LoadFromStream(stream);
    ASSERT_EQ(other.Model()->ChildCount(), 1);
    EXPECT_EQ(other.Model()->Child(0)->Desc(), "Kept");
}

TEST_F(NodeDataTest, NestingPastTheLimitFailsCleanly) {
    for (int depth : {THostNode::kMaxNodeDepth, THostNode::kMaxNodeDepth + 1}) {
        SCOPED_TRACE(depth);
        MemoryStream stream(NestedGroups(depth));
        TOVAdmin other;
        if (depth <= THostNode::kMaxNodeDepth) {
            other.LoadFromStream(stream);
            int levels = 0;
            for (THostNode* n = other.Model(); n->ChildCount(); n = n->Child(0)) ++levels;
            EXPECT_EQ(levels, depth);
        } else {
            EXPECT_THROW(other.LoadFromStream(stream), EReadError);
            EXPECT_FALSE(other.Loading());
            EXPECT_FALSE(other.Model()->Loading());
        }
    }
}

TEST_F(NodeDataTest, GuidsOfAComponentStreamBindWhenLoadingEnds) {
    auto* screen = new THostScreen(app);
    screen->SetParentComponent(app);
    screen->SetGuid(Guid::Create());
    auto* style = new THostStyle(app);
    style->SetParentComponent(app);
    style->SetGuid(Guid::Create());
    auto* link = new THostScreenLink(app);
    link->SetParentComponent(app);
    link->SetTargetScreen(screen);
    link->SetStyle(style);
    link->SetGuid(Guid::Create());
    const auto bytes = link->WriteGuids();
    ASSERT_EQ(bytes.size(), 64u);

    auto* copy = new THostScreenLink(app);
    copy->SetParentComponent(app);
    copy->ReadGuids(bytes);
    EXPECT_NE(copy->GetGuid(), link->GetGuid());  // the original holds it: a fresh one
    app->SetLoading(false);
    EXPECT_EQ(copy->TargetScreen(), screen);
    EXPECT_EQ(copy->Style(), style);
    EXPECT_EQ(copy->ActionField(), nullptr);
}

}  // namespace orv::nodedatatest

namespace orv::nodedatatest {

class HandlerOwner : public Component, public INodeHandlers {
public:
    using Component::Component;
    std::vector<std::string> calls;
    std::function<void(THostNode&)> FindHandler(std::string_view name) override {
        if (name != "ScreenPicked") return {};
        return [this](THostNode& node) { calls.push_back(node.Desc()); };
    }
};

TEST_F(NodeDataTest, OnSelectIsBoundByNameToTheHandlersOfTheAdministratorsOwner) {
    auto* known = new THostScreen(app);
    known->SetParentComponent(app);
    known->SetDesc("Known");
    known->OnSelect = [](THostNode&) {};
    known->OnSelectName = "ScreenPicked";
    auto* unknown = new THostScreen(app);
    unknown->SetParentComponent(app);
    unknown->SetDesc("Unknown");
    unknown->OnSelect = [](THostNode&) {};
    unknown->OnSelectName = "NoSuchHandler";
    MemoryStream stream;
    admin.SaveToStream(stream);
    stream.SetPosition(0);

    HandlerOwner owner;
    auto* other = new TOVAdmin(&owner);
    other->LoadFromStream(stream);
    ASSERT_EQ(other->Model()->ChildCount(), 2);
    THostNode* first = other->Model()->Child(0);
    ASSERT_TRUE(first->OnSelect);
    EXPECT_EQ(first->OnSelectName, "ScreenPicked");
    first->OnSelect(*first);
    EXPECT_EQ(owner.calls, std::vector<std::string>{"Known"});
    EXPECT_FALSE(other->Model()->Child(1)->OnSelect);
}

}  // namespace orv::nodedatatest
