#include "appmodel/HostNode.h"
#include "appmodel/NodeRegistry.h"

#include "engine/session/OrvEvMgr.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

namespace orv::hostnodetest {

class HostNodeTest : public ::testing::Test {
protected:
    NodeRegistryScope registry;
    // Owns the model; made last so it goes first.
    std::unique_ptr<THostNode> admin = std::make_unique<THostNode>();
    THostApp* app = nullptr;

    void SetUp() override {
        app = new THostApp(admin.get());
        app->SetParentComponent(admin.get());
    }

    template <class T>
    T* Add(THostNode* parent) {
        auto* node = new T(parent);
        node->SetParentComponent(parent);
        return node;
    }
};

TEST_F(HostNodeTest, PlacementNamesNodesAfterTheirPlaceAmongSiblings) {
    auto* group = Add<THostGroup>(app);
    Add<THostScreen>(group);
    Add<THostRule>(group);
    auto* screen = Add<THostScreen>(group);
    EXPECT_EQ(screen->Desc(), "Screen3");
    auto* hotspot = Add<THostHotSpot>(screen);
    EXPECT_EQ(hotspot->Desc(), "HotSpot1");

    auto* other = Add<THostGroup>(app);
    Add<THostGroup>(other);
    screen->SetParentComponent(other);
    EXPECT_EQ(screen->Desc(), "Screen2");
    EXPECT_EQ(group->ChildCount(), 2);
    EXPECT_EQ(other->Child(1), screen);
    EXPECT_EQ(hotspot->ModelRoot(), app);

    // Base names set by the classes themselves.
    EXPECT_EQ(Add<THostScreenLink>(group)->Desc(), "Action3");
    EXPECT_EQ(Add<TWebMethod>(group)->Desc(), "WebMethod4");
    EXPECT_EQ(Add<THostStyle>(group)->Desc(), "Plugin5");
    EXPECT_EQ(Add<THostStyleClass>(group)->Desc(), "RPlugin6");
    EXPECT_EQ(group->Admin(), admin.get());
    group->SetName("Named");
    EXPECT_EQ(group->Desc(), "Named");
    EXPECT_EQ(group->Name(), "");
    EXPECT_THROW(group->Child(6), EHostNodeError);
}

TEST_F(HostNodeTest, PlacingUnderItsOwnSubtreeOrANonNodeLeavesTheNodeWhereItWas) {
    auto* group = Add<THostGroup>(app);
    auto* inner = Add<THostGroup>(group);
    auto* leaf = Add<THostScreen>(inner);
    Component plain;
    for (Component* target : {static_cast<Component*>(inner), static_cast<Component*>(leaf),
                              static_cast<Component*>(group), &plain}) {
        group->SetParentComponent(target);
        EXPECT_EQ(group->Parent(), app);
        EXPECT_EQ(app->ChildCount(), 1);
        EXPECT_EQ(group->Desc(), "Group1");
    }
    EXPECT_EQ(app->FindNode("/group1/group1/screen1", THostScreen::Class()), leaf);
}

TEST_F(HostNodeTest, AModelRootPlacedBesideAnotherReleasesTheOldModel) {
    auto* screen = Add<THostScreen>(Add<THostGroup>(app));
    auto* link = Add<THostScreenLink>(Add<THostGroup>(app));
    link->SetTargetScreen(screen);
    auto* second = new THostApp(admin.get());
    second->SetParentComponent(admin.get());
    ASSERT_EQ(admin->ChildCount(), 1);
    EXPECT_EQ(admin->Child(0), second);
    EXPECT_EQ(THostApp::DefaultRoot(), second);

    // A shared model is left alone.
    second->SetShared(true);
    auto* third = new THostApp(admin.get());
    third->SetParentComponent(admin.get());
    EXPECT_EQ(admin->Children(), (std::vector<THostNode*>{second, third}));
}

TEST_F(HostNodeTest, DestroyingATargetClearsEveryReferenceToIt) {
    auto* group = Add<THostGroup>(app);
    auto* screen = Add<THostScreen>(group);
    auto* field = Add<THostScreenField>(screen);
    auto* link1 = Add<THostScreenLink>(group);
    auto* link2 = Add<THostHotSpot>(group);
    auto* navigator = Add<THostNavigator>(group);
    auto* style = Add<THostStyle>(group);
    auto* styleClass = Add<THostStyleClass>(group);
    link1->SetTargetScreen(screen);
    link1->SetActionField(field);
    link2->SetTargetScreen(screen);
    navigator->SetEndScreen(screen);
    navigator->SetScreenLink(link1);
    style->SetStyleClass(styleClass);
    screen->SetStyle(style);
    app->SetInitialScreen(screen);
    EXPECT_EQ(screen->Referrers().size(), 4u);

    delete screen;  // and its field with it
    EXPECT_EQ(link1->TargetScreen(), nullptr);
    EXPECT_EQ(link1->ActionField(), nullptr);
    EXPECT_EQ(link2->TargetScreen(), nullptr);
    EXPECT_EQ(navigator->EndScreen(), nullptr);
    EXPECT_EQ(app->InitialScreen(), nullptr);
    EXPECT_TRUE(style->Referrers().empty());

    // A referrer that goes leaves its targets' lists.
    delete navigator;
    EXPECT_TRUE(link1->Referrers().empty());
    delete styleClass;
    EXPECT_EQ(style->StyleClass(), nullptr);

    // Moving a reference moves the referrer entry.
    auto* s1 = Add<THostScreen>(group);
    auto* s2 = Add<THostScreen>(group);
    link1->SetTargetScreen(s1);
    link1->SetTargetScreen(s2);
    EXPECT_TRUE(s1->Referrers().empty());
    ASSERT_EQ(s2->Referrers().size(), 1u);
    EXPECT_EQ(s2->Referrers()[0], link1);
}

TEST_F(HostNodeTest, ANodeThatJoinedADefaultRootOutlivesIt) {
    THostGroup holder;
    auto* loose = new THostGroup(&holder);
    {
        THostApp other;
        loose->SetParentComponent(&holder);
        EXPECT_EQ(loose->ModelRoot(), &other);
    }
    EXPECT_EQ(loose->ModelRoot(), nullptr);
    EXPECT_EQ(THostApp::DefaultRoot(), nullptr);
    loose->SetDesc("still usable");
}

TEST_F(HostNodeTest, PendingReferencesAreBoundWhenLoadingEnds) {
    app->SetLoading(true);
    Add<THostScreen>(app);
    auto* link = Add<THostScreenLink>(app);
    link->SetGuid(Guid::Create());
    auto* navigator = Add<THostNavigator>(app);
    THostNode* targetSlot = nullptr;
    app->PendingFixups().push_back({navigator, link->GetGuid(), navigator->ScreenLinkSlot()});
    app->PendingFixups().push_back({link, Guid::Create(), &targetSlot});  // names no node: left alone
    app->SetLoading(false);
    EXPECT_EQ(navigator->ScreenLink(), link);
    EXPECT_EQ(navigator->ScreenLinks(), "Action2");
    EXPECT_EQ(link->Referrers(), std::vector<THostNode*>{navigator});
    EXPECT_EQ(targetSlot, nullptr);
    EXPECT_TRUE(app->PendingFixups().empty());
}

TEST_F(HostNodeTest, ANeverReadNavigatorTakesTheNamesOfItsLink) {
    auto* link = Add<THostScreenLink>(app);
    auto* navigator = Add<THostNavigator>(app);
    link->AddReferrer(*navigator, navigator->ScreenLinkSlot());
    EXPECT_EQ(navigator->ScreenLink(), link);
    EXPECT_EQ(navigator->ScreenLinks(), "Action1");

    auto* readNavigator = Add<THostNavigator>(app);
    readNavigator->SetVersion(0x0501);
    link->AddReferrer(*readNavigator, readNavigator->ScreenLinkSlot());
    EXPECT_EQ(readNavigator->ScreenLinks(), "");
}

TEST_F(HostNodeTest, AGuidHeldByAnotherNodeGetsAFreshOneAndARemapEntry) {
    auto* a = Add<THostScreen>(app);
    auto* b = Add<THostScreen>(app);
    const Guid given = Guid::Create();
    a->SetGuid(given);
    b->SetGuid(given);
    EXPECT_EQ(a->GetGuid(), given);
    EXPECT_NE(b->GetGuid(), given);
    EXPECT_FALSE(b->GetGuid().IsNull());
    EXPECT_EQ(app->RemapList().at(given.ToString()), b);
    EXPECT_EQ(app->GuidIndex().at(b->GetGuid().ToString()), b);
    EXPECT_EQ(app->GuidIndex().at(given.ToString()), a);

    // A new GUID replaces the old entry; a node that goes takes its entry with it.
    const Guid old = a->GetGuid();
    a->SetGuid(Guid::Create());
    EXPECT_EQ(app->GuidIndex().count(old.ToString()), 0u);
    EXPECT_EQ(app->GuidIndex().size(), 2u);
    delete a;
    EXPECT_EQ(app->GuidIndex().size(), 1u);
}

TEST_F(HostNodeTest, RangeChecksOfScreensAndFields) {
    auto* screen = Add<THostScreen>(app);
    auto* field = Add<THostScreenField>(screen);
    struct Case {
        const char* what;
        std::function<void()> set;
        bool raises;
    };
    const Case cases[] = {
        {"Row 0", [&] { field->SetRow(0); }, true},
        {"Row 25", [&] { field->SetRow(25); }, true},
        {"Row 24", [&] { field->SetRow(24); }, false},
        {"Col 81", [&] { field->SetCol(81); }, true},
        {"Col 80", [&] { field->SetCol(80); }, false},
        {"Len 0", [&] { field->SetLen(0); }, true},
        {"Len 81", [&] { field->SetLen(81); }, true},
        {"CursorPos 1921", [&] { screen->SetCursorPos(1921); }, true},
        {"CursorPos 0", [&] { screen->SetCursorPos(0); }, true},
        {"CursorPos 1920", [&] { screen->SetCursorPos(1920); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.raises) {
            try {
                c.set();
                ADD_FAILURE() << "no exception";
            } catch (const EHostNodeError& e) {
                EXPECT_STREQ(e.what(), "Value out of range");
            }
        } else {
            EXPECT_NO_THROW(c.set());
        }
    }
    EXPECT_EQ(field->Row(), 24);
    EXPECT_EQ(field->Col(), 80);
    EXPECT_EQ(field->Len(), 10);
    EXPECT_EQ(screen->CursorPos(), 1920);
}

TEST_F(HostNodeTest, TestFlagsAndTestFieldTypeFollowEachOther) {
    using F = HostTestFlag;
    using T = THostTestFieldType;
    {
        THostScreenField field;
        field.SetTestFieldType(T::tfRequired);
        EXPECT_EQ(field.TestFlags(), (THostTestFlags{F::tfRow, F::tfCol, F::tfData}));
        field.SetTestFieldType(T::tfNotRequired);  // flags already set: kept
        EXPECT_EQ(field.TestFlags(), (THostTestFlags{F::tfRow, F::tfCol, F::tfData}));
        field.SetTestFieldType(T::tfNone);
        EXPECT_TRUE(field.TestFlags().Empty());
        EXPECT_EQ(field.TestFieldType(), T::tfNone);
    }
    {
        THostScreenField field;
        field.SetTestFlags(THostTestFlags{F::tfLen});
        EXPECT_EQ(field.TestFieldType(), T::tfRequired);
        field.SetTestFieldType(T::tfNotRequired);
        field.SetTestFlags(THostTestFlags{F::tfType});
        EXPECT_EQ(field.TestFieldType(), T::tfNotRequired);
        field.SetTestFlags({});
        EXPECT_EQ(field.TestFieldType(), T::tfNone);
    }
    {
        THostScreenField field;
        EXPECT_EQ(field.Attr(), THostScreenField::kDefaultAttr);
        field.SetAttr(TORVFieldAttribute{TORVAttrTypes::attUnProtected});
        EXPECT_TRUE(field.Variable());
        field.SetAttr(THostScreenField::kDefaultAttr);
        EXPECT_TRUE(field.Variable());
    }
}

TEST_F(HostNodeTest, FindNodeByPathOrDepthFirstWithClassPruning) {
    auto* group = Add<THostGroup>(app);
    group->SetDesc("Menus");
    auto* screen = Add<THostScreen>(group);
    screen->SetDesc("Main");
    auto* field = Add<THostScreenField>(screen);
    field->SetDesc("Main");
    auto* rule = Add<THostRule>(app);
    auto* ruled = Add<THostScreen>(rule);
    ruled->SetDesc("Deep");
    auto* below = Add<THostScreen>(ruled);  // under a screen: pruned for screen searches
    below->SetDesc("Hidden");

    struct Case {
        const char* text;
        const NodeClass* cls;
        THostNode* want;
    };
    const Case cases[] = {
        {"/MENUS/main", &THostScreen::Class(), screen},
        {"/menus/Main", &THostRule::Class(), screen},  // a path ignores the class
        {"/menus/nothing", &THostScreen::Class(), nullptr},
        {"", &THostScreen::Class(), nullptr},
        {"main", &THostScreen::Class(), screen},
        {"main", &THostScreenBase::Class(), nullptr},  // unregistered: index 0, nothing is searched below
        {"MAIN", &THostScreenField::Class(), field},
        {"deep", &THostScreen::Class(), ruled},
        {"hidden", &THostScreen::Class(), nullptr},
        {"menus", &THostGroup::Class(), group},
        {"main", &THostGroup::Class(), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(field->FindNode(c.text, *c.cls), c.want);
    }
    EXPECT_EQ(THostNode::FindChildOfClass(*app, THostScreenBase::Class()), rule);
    EXPECT_EQ(THostNode::FindChildByGuid(*app, THostGroup::Class()), group);
    EXPECT_EQ(THostNode::FindChildOfClass(*screen, THostRule::Class()), nullptr);
}

TEST_F(HostNodeTest, StyleClassNamesAreCheckedAgainstTheRulesAndSiblings) {
    auto* a = Add<THostStyleClass>(app);
    auto* b = Add<THostStyleClass>(app);
    auto* group = Add<THostGroup>(app);
    group->SetDesc("Used");
    struct Case {
        const char* text;
        const char* error;  // null: accepted
    };
    const Case cases[] = {
        {"9lives", "''9lives'' is not a valid component name"},
        {"a-b", "''a-b'' is not a valid component name"},
        {"", nullptr},
        {"_x.{y}9", nullptr},
        {"Taken", nullptr},
        {"Used", nullptr},  // only style classes count
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        try {
            b->SetDesc(c.text);
            EXPECT_EQ(c.error, nullptr);
            EXPECT_EQ(b->Desc(), c.text);
        } catch (const EComponentError& e) {
            ASSERT_NE(c.error, nullptr);
            EXPECT_STREQ(e.what(), c.error);
        }
    }
    try {
        a->SetDesc("other");
        a->SetDesc("OTHER");  // its own name in another case
        a->SetDesc("uSED");
        ADD_FAILURE() << "a sibling's name was accepted";
    } catch (const EComponentError& e) {
        EXPECT_STREQ(e.what(), "A component named uSED already exists");
    }
    EXPECT_EQ(a->Desc(), "OTHER");
}

TEST_F(HostNodeTest, CloneCopiesWhatAssignNames) {
    auto* script = Add<THostScript>(app);
    script->SetDesc("Build");
    script->SetPathInfo("/p");
    script->SetLanguage(TScriptType::alBasic);
    script->SetEvent(TScriptEvent::seHandleRequest);
    script->SetScript("x := 1");
    script->SetStyle(Add<THostStyle>(app));
    auto copy = script->Clone();
    auto* s = dynamic_cast<THostScript*>(copy.get());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->Owner(), nullptr);
    EXPECT_EQ(s->Desc(), "Build");
    EXPECT_EQ(s->BaseName(), "Script");
    EXPECT_EQ(s->PathInfo(), "/p");
    EXPECT_EQ(s->Language(), TScriptType::alBasic);
    EXPECT_EQ(s->Event(), TScriptEvent::seHandleRequest);
    EXPECT_EQ(s->Script(), "x := 1");
    EXPECT_EQ(s->Style(), nullptr);  // references are not copied

    auto* method = Add<TWebMethod>(app);
    method->SetReference("r");
    method->SetTargetPathInfo("t");
    auto m = method->Clone();
    EXPECT_EQ(static_cast<TWebMethod&>(*m).Reference(), "r");
    EXPECT_EQ(static_cast<TWebMethod&>(*m).TargetPathInfo(), "t");
    EXPECT_EQ(m->BaseName(), "WebMethod");
    auto* part = Add<THostHTMLPart>(app);
    part->SetHtmlFile("f.htm");
    auto p = part->Clone();
    EXPECT_EQ(static_cast<THostHTMLPart&>(*p).HtmlFile(), "f.htm");
    auto* ev = Add<TWebEvent>(app);
    ev->SetReference("e");
    EXPECT_EQ(static_cast<TWebEvent&>(*ev->Clone()).Reference(), "e");
}

TEST_F(HostNodeTest, ChangeHandlerHearsDesignChangesOnlyAndNothingWhileLoading) {
    std::vector<std::pair<THostNode*, int>> heard;
    app->ChangeHandler = [&](THostNode& node, int kind) { heard.emplace_back(&node, kind); };
    auto* group = Add<THostGroup>(app);
    group->SetDesc("G");
    auto* screen = Add<THostScreen>(group);
    screen->SetParentComponent(app);
    delete group;  // its owner: the screen goes with it
    const std::vector<std::pair<THostNode*, int>> want{{group, 0},  {group, 2}, {screen, 0}, {screen, 1},
                                                       {screen, 0}, {group, 1}, {screen, 1}};
    EXPECT_EQ(heard, want);

    heard.clear();
    app->SetLoading(true);
    auto* loaded = Add<THostGroup>(app);
    loaded->SetDesc("L");
    app->SetLoading(false);
    EXPECT_TRUE(heard.empty());

    auto runtime = std::make_unique<THostApp>();
    runtime->SetLoadMode(2);
    runtime->ChangeHandler = [&](THostNode& node, int kind) { heard.emplace_back(&node, kind); };
    auto* player = new THostGroup(runtime.get());
    player->SetParentComponent(runtime.get());
    player->SetDesc("P");
    EXPECT_EQ(player->LoadMode(), 2);
    EXPECT_TRUE(player->RunTime());
    EXPECT_FALSE(player->Shared());
    EXPECT_TRUE(heard.empty());
}

TEST_F(HostNodeTest, LoadModesSetTheRunTimeAndSharedFlags) {
    THostGroup node;
    const struct {
        int mode;
        bool runTime, shared;
    } cases[] = {{1, true, true}, {2, true, false}, {0, false, false}};
    for (const auto& c : cases) {
        node.SetLoadMode(c.mode);
        EXPECT_EQ(node.RunTime(), c.runTime) << c.mode;
        EXPECT_EQ(node.Shared(), c.shared) << c.mode;
    }
}

TEST_F(HostNodeTest, ScriptChangesAreAnnouncedInDesignMode) {
    struct Listener {
        std::vector<const THostScript*> seen;
        void On(const OrvEvSender& sender) { seen.push_back(std::any_cast<THostScript*>(sender)); }
    } listener;
    OrvEvHandler handler(listener, &Listener::On);
    GlobalEvMgr().AddEvent(nullptr, THostScript::kScriptChanged, 0, false, handler);
    auto* script = Add<THostScript>(app);
    script->SetDesc("S");
    script->SetEvent(TScriptEvent::seHandleRequest);
    app->SetLoading(true);
    script->SetDesc("T");
    app->SetLoading(false);
    GlobalEvMgr().RemoveEvent(THostScript::kScriptChanged, handler);
    EXPECT_EQ(listener.seen, (std::vector<const THostScript*>{script, script}));
}

TEST_F(HostNodeTest, RuleTakesAreaAndPatternFromTheSelection) {
    struct FakeSelection final : IScreenSelection {
        Rect Selection() const override { return {2, 4, 5, 9}; }
        std::string RowText(int row) const override { return row == 2 ? "0123456789ABCDEF" : "wrong row"; }
    } selection;
    auto* rule = Add<THostRule>(app);
    EXPECT_EQ(rule->Pattern(), ".");
    EXPECT_EQ(rule->RuleType(), THostRuleType::hrInclude);
    rule->AssignFromScreen(selection, 2);
    EXPECT_EQ(rule->Pattern(), "456789");
    EXPECT_EQ(rule->Area(), THostArea{});
    rule->AssignFromScreen(selection, 1);
    EXPECT_EQ(rule->Area(), (THostArea{3, 5, 6, 10}));
}

TEST_F(HostNodeTest, FieldsOfAScreenPerLoadMode) {
    auto* screen = Add<THostScreen>(app);
    screen->SetCursorPos(85);
    screen->SetHeaderByte(0, 7);
    screen->SetHeaderByte(2, 24);
    screen->SetHeaderByte(3, 80);
    auto* plain = Add<THostScreenField>(screen);
    plain->SetRow(2);
    plain->SetCol(5);
    plain->SetLen(6);
    plain->SetData("DATA");
    plain->SetEab('\x20');
    plain->SetHTMLType(THTMLType::htVariable);
    auto* matched = Add<THostScreenField>(screen);
    matched->SetData("SHOWN");
    matched->SetMatchValue("MATCH");
    matched->SetTestFieldType(THostTestFieldType::tfRequired);
    matched->SetHTMLType(THTMLType::htOutput);
    Add<THostScreenLink>(screen);  // not a field

    // Design mode: rebuilt each time.
    auto first = screen->GetFields();
    ASSERT_EQ(first->Count(), 2);
    EXPECT_NE(screen->GetFields(), first);
    EXPECT_EQ(first->CursorPos(), 85);
    EXPECT_EQ(first->HeaderFlag1(), 7);
    EXPECT_EQ(first->HeaderRows(), 24);
    auto f0 = std::static_pointer_cast<THostBasicField>(first->Items(0));
    EXPECT_EQ(f0->Row(), 2);
    EXPECT_EQ(f0->Col(), 5);
    EXPECT_EQ(f0->Len(), 6);
    EXPECT_EQ(f0->GetPos(), 85);
    EXPECT_EQ(f0->GetData(), "DATA");
    EXPECT_EQ(f0->Eab(), 0x20);
    EXPECT_EQ(f0->Attr(), THostScreenField::kDefaultAttr);
    EXPECT_EQ(f0->Template(), 16);
    EXPECT_EQ(f0->GetName(), "ScreenField1");
    EXPECT_EQ(f0->Flag1(), 0);
    EXPECT_EQ(f0->Flag2(), 0);
    auto f1 = std::static_pointer_cast<THostBasicField>(first->Items(1));
    EXPECT_EQ(f1->GetData(), "SHOWN");  // the match value only in shared mode
    EXPECT_EQ(f1->Template(), 32);
    EXPECT_EQ(f1->Flag1(), TestFlagsToInt({HostTestFlag::tfRow, HostTestFlag::tfCol, HostTestFlag::tfData}));
    EXPECT_EQ(f1->Flag2(), 1);

    screen->SetLoadMode(1);
    auto shared = screen->GetFields();
    EXPECT_EQ(std::static_pointer_cast<THostBasicField>(shared->Items(1))->GetData(), "MATCH");
    screen->SetCursorPos(3);
    EXPECT_EQ(screen->GetFields(), shared);  // kept, cursor refreshed
    EXPECT_EQ(shared->CursorPos(), 3);
}

TEST_F(HostNodeTest, PrivateModeLoadsFieldsOnceThroughTheRoot) {
    auto runtime = std::make_unique<THostApp>();
    runtime->SetLoadMode(2);
    int loads = 0;
    runtime->FieldLoader = [&](THostScreen& screen) {
        ++loads;
        auto* field = new THostScreenField(&screen);
        field->SetParentComponent(&screen);
    };
    auto* screen = new THostScreen(runtime.get());
    screen->SetParentComponent(runtime.get());
    EXPECT_EQ(screen->GetFields()->Count(), 1);
    EXPECT_EQ(screen->GetFields()->Count(), 1);
    EXPECT_EQ(loads, 1);
    EXPECT_TRUE(screen->FieldsLoaded());
}

TEST_F(HostNodeTest, DefaultsOfTheClasses) {
    EXPECT_EQ(app->Code(), std::string(THostApp::kDefaultCode));
    EXPECT_EQ(app->Code().substr(0, 30), "//Application Generated Code\r\n");
    EXPECT_EQ(app->RefCount(), 1);
    THostScreen screen;
    EXPECT_EQ(screen.CursorPos(), 1);
    EXPECT_EQ(screen.BlockCount(), 4);
    THostScreenLink link;
    EXPECT_EQ(link.AidKey(), TAidKey::ENTER);
    EXPECT_EQ(link.BlockCount(), 1);
    EXPECT_EQ(link.Version(), 1);
    THostStyle style;
    EXPECT_EQ(style.OnTakeAction(), "TakeAction");
    EXPECT_EQ(style.OnGenResponse(), "GenResponse");
    EXPECT_EQ(style.OnProcessRequest(), "ProcessRequest");
    EXPECT_EQ(static_cast<int>(TAidKey::NONE), 33);
    const std::uint32_t before = ThreadNodeCount();
    THostGroup g;
    EXPECT_EQ(g.Id(), before + 1);
}

// Each thread builds its own model: roots and node numbers never cross.
TEST(HostNodeThreads, ModelsOnTwoThreadsKeepTheirOwnRootAndNumbers) {
    NodeRegistryScope registry;
    auto build = [](std::vector<std::uint32_t>& ids, bool& ownRoot) {
        RestartThreadNodeCount();
        THostApp app;
        for (int i = 0; i < 200; ++i) {
            auto* g = new THostGroup(&app);
            g->SetParentComponent(&app);
            THostGroup holder;  // no root above: what it holds takes the thread's default root
            auto* loose = new THostGroup(&holder);
            loose->SetParentComponent(&holder);
            ownRoot = ownRoot && THostApp::DefaultRoot() == &app && loose->ModelRoot() == &app;
            ids.push_back(g->Id());
        }
    };
    std::vector<std::uint32_t> ids1, ids2;
    bool own1 = true, own2 = true;
    std::thread t1(build, std::ref(ids1), std::ref(own1));
    std::thread t2(build, std::ref(ids2), std::ref(own2));
    t1.join();
    t2.join();
    EXPECT_TRUE(own1);
    EXPECT_TRUE(own2);
    EXPECT_EQ(ids1, ids2);
    EXPECT_EQ(ids1.front(), 2u);
    EXPECT_EQ(ids1.back(), 2u + 3u * 199u);
}

}  // namespace orv::hostnodetest
