#include "appmodel/NodeRegistry.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

namespace orv::noderegistrytest {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(NodeRegistryTest, BuiltOnceAndFreed) {
    EXPECT_EQ(NodeRegistry(), nullptr);
    {
        NodeRegistryScope scope;
        const TNodeRegistry* built = NodeRegistry();
        ASSERT_NE(built, nullptr);
        BuildNodeRegistry();
        EXPECT_EQ(NodeRegistry(), built);
        EXPECT_EQ(THostNode::ClassIndex(TWebEvent::Class()), 13);
        EXPECT_EQ(THostNode::ClassIndex(THostStyle::Class()), 0);
    }
    EXPECT_EQ(NodeRegistry(), nullptr);
    EXPECT_EQ(THostNode::ClassIndex(TWebEvent::Class()), 0);
}

TEST(NodeRegistryTest, DescribesTheTableWithItsMenus) {
    NodeRegistryScope scope;
    EXPECT_EQ(NodeRegistry()->Describe(), ReadFile(ORV_TEST_DATA_DIR "/appmodel/classes.txt"));
}

TEST(NodeRegistryTest, CreatesOnlyRegisteredClassesByName) {
    NodeRegistryScope scope;
    const TNodeRegistry& registry = *NodeRegistry();
    for (const TNodeInfo& entry : registry.Entries()) {
        std::unique_ptr<THostNode> node(registry.CreateNode(entry.cls->name, nullptr));
        ASSERT_NE(node, nullptr) << entry.cls->name;
        EXPECT_EQ(&node->ClassInfo(), entry.cls);
    }
    for (const char* name : {"THostStyle", "THostStyleClass", "THostDictData", "THostPart", "THostScreenBase",
                             "THostNode", "thostscreen", ""})
        EXPECT_EQ(registry.CreateNode(name, nullptr), nullptr) << name;
}

TEST(NodeRegistryTest, EnumChildClassesGivesTheMenuOfEachClass) {
    NodeRegistryScope scope;
    std::string lines;
    THostNode::EnumChildClasses(THostGroup::Class(), [&](const std::string& text, const NodeClass& cls, int index) {
        lines += text + "|" + cls.name + "|" + std::to_string(index) + "\n";
    });
    EXPECT_EQ(lines,
              "Add Rule|THostRule|1\nAdd Group|THostGroup|2\nAdd Screen|THostScreen|3\n"
              "Add HTML Model|THostHTMLModel|6\nAdd HTML Part|THostHTMLPart|7\nAdd Script|THostScript|8\n"
              "Add Screen Action|THostScreenLink|9\nAdd HotSpot|THostHotSpot|10\nAdd Navigator|THostNavigator|11\n"
              "Add Web Method|TWebMethod|12\nAdd Web Event|TWebEvent|13\n");
    int calls = 0;
    THostNode::EnumChildClasses(THostHotSpot::Class(), [&](const std::string&, const NodeClass&, int) { ++calls; });
    THostNode::EnumChildClasses(THostStyle::Class(), [&](const std::string&, const NodeClass&, int) { ++calls; });
    EXPECT_EQ(calls, 0);
}

// Every pair of registered classes: the parents a child may have.
TEST(NodeRegistryTest, CanHaveChildForEveryPair) {
    NodeRegistryScope scope;
    const TNodeRegistry& registry = *NodeRegistry();
    const std::string four = "THostApp THostGroup THostScreen THostRule";
    const std::map<std::string, std::string> allowed{
        {"THostApp", ""},
        {"THostRule", four},
        {"THostGroup", "THostApp THostGroup"},
        {"THostScreen", "THostGroup THostScreen THostRule"},
        {"THostScreenId", "THostRule"},
        {"THostScreenField", "THostScreen"},
        {"THostHTMLModel", four},
        {"THostHTMLPart", four},
        {"THostScript", four},
        {"THostScreenLink", four},
        {"THostHotSpot", four},
        {"THostNavigator", four},
        {"TWebMethod", four},
        {"TWebEvent", four},
    };
    for (const TNodeInfo& parentEntry : registry.Entries()) {
        std::unique_ptr<THostNode> parent(parentEntry.cls->create(nullptr));
        for (const TNodeInfo& childEntry : registry.Entries()) {
            std::istringstream names(allowed.at(childEntry.cls->name));
            bool want = false;
            for (std::string name; names >> name;) want = want || name == parentEntry.cls->name;
            EXPECT_EQ(parent->CanHaveChild(*childEntry.cls), want)
                << parentEntry.cls->name << " over " << childEntry.cls->name;
        }
    }
    THostStyle style;
    EXPECT_FALSE(style.CanHaveChild(THostGroup::Class()));
}

// Every class and every case of the inspector lines.
TEST(NodeRegistryTest, PropertyDisplayOfEveryClass) {
    NodeRegistryScope scope;
    std::string text;
    auto show = [&](const std::string& title, THostNode& node) { text += "[" + title + "]\r\n" + node.GetPropertyDisplay(); };
    THostApp app;
    show("THostApp", app);
    for (const NodeClass* cls :
         {&THostNode::Class(), &THostGroup::Class(), &THostScreenBase::Class(), &THostScreen::Class(),
          &THostRule::Class(), &THostDictData::Class(), &THostScreenId::Class(), &THostHTMLModel::Class(),
          &THostPart::Class(), &THostHTMLPart::Class(), &TWebMethod::Class(), &TWebEvent::Class(),
          &THostScript::Class(), &THostHotSpot::Class(), &THostStyleClass::Class()}) {
        std::unique_ptr<THostNode> node(cls->create(&app));
        show(cls->name, *node);
    }
    THostScreenField field(&app);
    show("THostScreenField", field);
    field.SetData("D");
    field.SetTestFieldType(THostTestFieldType::tfRequired);
    show("THostScreenField matching data", field);
    EXPECT_EQ(field.MatchValue(), "D");

    auto* rule = new THostRule(&app);
    rule->SetParentComponent(&app);
    auto* group = new THostGroup(&app);
    group->SetParentComponent(&app);
    auto* link = new THostScreenLink(group);
    link->SetParentComponent(group);
    show("THostScreenLink", *link);
    link->SetAidKey(TAidKey::NONE);
    show("THostScreenLink timed", *link);
    link->SetParentComponent(rule);
    link->SetAidKey(TAidKey::PF03);
    show("THostScreenLink under a rule", *link);
    auto* style = new THostStyle(link);
    style->SetParentComponent(link);
    show("THostScreenLink with a style", *link);
    show("THostStyle under a link", *style);
    auto* loose = new THostStyle(group);
    loose->SetParentComponent(group);
    show("THostStyle", *loose);
    loose->SetPart("p");
    show("THostStyle with a part", *loose);

    auto* navigator = new THostNavigator(group);
    navigator->SetParentComponent(group);
    show("THostNavigator", *navigator);
    auto* screen = new THostScreen(group);
    screen->SetParentComponent(group);
    navigator->SetEndScreen(screen);
    show("THostNavigator with an end screen", *navigator);

    EXPECT_EQ(text, ReadFile(ORV_TEST_DATA_DIR "/appmodel/property-display.txt"));
}

}  // namespace orv::noderegistrytest
