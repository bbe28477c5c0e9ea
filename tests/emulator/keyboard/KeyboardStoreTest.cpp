/*
 * Checks that keyboard lists edited through a keyboard map survive in a profile store, in both its
 * XML and its compound-file form. A round trip copies the map's list, changes the copy, hands it
 * to EndEdit and then looks at what a reload, GetItems or a second store on the same file gives
 * back. The built-in "[Standard]" keyboard holds index 0 of a list, so user keyboards start at 1.
 * Further tests cover the recorded name of the last used keyboard, deletion, an entry that cannot
 * be read and a save that fails halfway.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <string>
#include <vector>

#include "emulator/keyboard/OrvKeyboardMap.h"
#include "engine/base/OrvExceptions.h"
#include "engine/profiles/OrvProfiles.h"
#include "tests/support/TestFolder.h"

namespace orv {
namespace {

// A user keyboard whose only function is PF1 on the given key.
void AddUserKeyboard(TOrvKeyboards& keyboards, const std::string& name, int scanCode) {
    TOrvKeyboard& keyboard = keyboards.Add();
    keyboard.Loaded = true;
    keyboard.SetKeyboardName(name);
    TOrvKeybFunction& function = keyboard.Functions().Add();
    function.SetAidKey("PF1");
    function.SetSendToHost(true);
    AddKeyMap(function, false, false, false, false, false, false, 0, scanCode, false);
}

// Gives -1, which no test uses as a scan code, for a null keyboard or one without functions, so a
// failed load shows up as a mismatch. The first function must hold at least one combination.
int FirstScanCode(TOrvKeyboard* keyboard) {
    if (keyboard == nullptr || keyboard->Functions().Count() == 0) return -1;
    return keyboard->Functions().Items(0).KeyMaps().Items(0).ScanCode;
}

std::vector<std::string> Names(const TOrvKeyboards& keyboards) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < keyboards.Count(); ++i) names.push_back(keyboards.Items(i).KeyboardName());
    return names;
}

class KeyboardStores : public ::testing::TestWithParam<TStreamingType> {
protected:
    // Builds the same path on every call within one test, so a second store opened here reads what
    // the first one wrote.
    void Open(TOrvProfiles& store) {
        store.SetStreamingType(GetParam());
        store.SetFileName(m_folder.Path(GetParam() == TStreamingType::stXML ? "Keyboards.xml" : "Keyboards.ocf"));
    }

    // Saves keyboards A (F5) and B (F6) through the editor's ends, B active.
    void SaveTwo() {
        TOrvProfiles store;
        Open(store);
        TOrv3270KeyboardMap map;
        map.SetProfiles(&store);
        map.BeginEdit();
        TOrvKeyboards edited;
        edited.Assign(map.Keyboards());
        AddUserKeyboard(edited, "A", 0x3F);
        AddUserKeyboard(edited, "B", 0x40);
        // Index 2 is B: "[Standard]" is 0, A is 1.
        edited.Select(2);
        EXPECT_EQ(1, map.EndEdit(edited));
        EXPECT_EQ((std::vector<std::string>{"[Standard]", "A", "B"}), Names(map.Keyboards()));
    }

    TestFolder m_folder{"orv-keystore"};
};

TEST_P(KeyboardStores, SavedKeyboardsLoadAndTheLastUsedIsSelected) {
    SaveTwo();
    // SaveTwo's store and map are gone by now, so what this fresh pair shows can only come from
    // the file.
    TOrvProfiles store;
    Open(store);
    TOrv3270KeyboardMap map;
    map.SetProfiles(&store);
    EXPECT_EQ("B", map.CurrentKeyboardName());
    EXPECT_EQ(0x40, FirstScanCode(map.CurrentKeyboard()));
    EXPECT_EQ("B", store.GetCurrent(map.SectionName()));

    // Selecting by name must also record the name in the store, not just switch the map.
    map.SelectKeyboard("A");
    EXPECT_EQ("A", map.CurrentKeyboardName());
    EXPECT_EQ(0x3F, FirstScanCode(map.CurrentKeyboard()));
    EXPECT_EQ("A", store.GetCurrent(map.SectionName()));

    map.LoadDefaults();
    EXPECT_EQ((std::vector<std::string>{"[Standard]", "A", "B"}), Names(map.Keyboards()));
    // Starts at 1 because only the user keyboards are checked for the type; index 0 is the
    // built-in one.
    for (std::size_t i = 1; i < 3; ++i) EXPECT_EQ("3270", map.Keyboards().Items(i).ProfileType);
}

TEST_P(KeyboardStores, EditedListReplacesTheStoredOne) {
    SaveTwo();
    TOrvProfiles store;
    Open(store);
    TOrv3270KeyboardMap map;
    map.SetProfiles(&store);
    map.BeginEdit();
    TOrvKeyboards edited;
    edited.Assign(map.Keyboards());
    // Deleting index 1 moves B from 2 to 1, so the next line changes B's scan code from 0x40 to
    // 0x41.
    edited.Delete(1);  // A goes
    edited.Items(1).Functions().Items(0).KeyMaps().Items(0).ScanCode = 0x41;
    edited.Select(0);
    EXPECT_EQ(1, map.EndEdit(edited));
    // The built-in keyboard is active: its name is not recorded.
    EXPECT_EQ("", store.GetCurrent(map.SectionName()));

    TOrvProfiles again;
    Open(again);
    TOrv3270KeyboardMap reread;
    reread.SetProfiles(&again);
    EXPECT_EQ("[Standard]", reread.CurrentKeyboardName());
    // The full list is read before names are compared; the check above needed only the current
    // keyboard.
    reread.LoadFromProfiles();
    EXPECT_EQ((std::vector<std::string>{"[Standard]", "B"}), Names(reread.Keyboards()));
    EXPECT_EQ(0x41, FirstScanCode(&reread.Keyboards().Items(1)));
}

// A map without a store throws from loading and saving, while EndEdit returns 0 instead of the 1
// it gives after a save.
TEST_P(KeyboardStores, WithoutStoreTheStoreOperationsRaise) {
    TOrv3270KeyboardMap map;
    TOrvKeyboards edited;
    EXPECT_THROW(map.LoadFromProfiles(), EOrvException);
    EXPECT_THROW(map.SaveToProfiles(edited), EOrvException);
    EXPECT_EQ(0, map.EndEdit(edited));
}

INSTANTIATE_TEST_SUITE_P(BothForms, KeyboardStores, ::testing::Values(TStreamingType::stXML, TStreamingType::stOLEDOC),
                         [](const auto& info) { return info.param == TStreamingType::stXML ? "Xml" : "CompoundFile"; });

class XmlKeyboardStore : public ::testing::Test {
protected:
    TestFolder m_folder{"orv-keyxml"};
};

// In the XML form both kinds of map use one section with one current name, so a 3270 map can find
// a 5250 keyboard recorded there. It must then stay on its built-in keyboard.
TEST_F(XmlKeyboardStore, LastUsed5250KeyboardLeavesA3270MapWithItsBuiltIn) {
    const std::string path = m_folder.Path("Keyboards.xml");
    {
        // The inner scope ends this store and its map before the file is opened again below.
        TOrvProfiles store;
        store.SetFileName(path);
        TOrv5250KeyboardMap map5250;
        map5250.SetProfiles(&store);
        TOrvKeyboards edited;
        edited.Assign(map5250.Keyboards());
        AddUserKeyboard(edited, "Green", 0x3B);
        edited.Select(1);
        map5250.EndEdit(edited);
    }
    TOrvProfiles store;
    store.SetFileName(path);
    EXPECT_EQ("Green", store.GetCurrent(kKeyboardMapsSection));
    TOrv3270KeyboardMap map;
    map.SetProfiles(&store);
    ASSERT_EQ(1u, map.Keyboards().Count());
    EXPECT_EQ("[Standard]", map.CurrentKeyboardName());
    EXPECT_TRUE(map.CurrentKeyboard()->ReadOnly);

    TOrv5250KeyboardMap map5250;
    // Finding "Green" here also shows that attaching the 3270 map did not overwrite the recorded
    // name.
    map5250.SetProfiles(&store);
    EXPECT_EQ("Green", map5250.CurrentKeyboardName());
}

TEST_F(XmlKeyboardStore, DeletedKeyboardGoesByIdAndAnUnreadableOneIsSkipped) {
    const std::string path = m_folder.Path("Keyboards.xml");
    TOrvProfiles store;
    store.SetFileName(path);
    TOrv3270KeyboardMap map;
    map.SetProfiles(&store);
    map.BeginEdit();
    TOrvKeyboards edited;
    edited.Assign(map.Keyboards());
    AddUserKeyboard(edited, "Same", 0x3B);
    AddUserKeyboard(edited, "Other", 0x3C);
    map.EndEdit(edited);
    // Taken from the map after the save, so that the deletion below can be checked by id and not
    // only by name.
    const std::string otherId = map.Keyboards().Items(2).ID;

    // A stored keyboard without Name cannot be read.
    store.WriteProfile(kKeyboardMapsSection, "<KeyboardMap Id=\"{11111111-2222-3333-4444-555555555555}\" Type=\"3270\"/>");
    // The nameless entry must neither appear in the list nor keep the three readable keyboards
    // from loading.
    map.BeginEdit();
    EXPECT_EQ((std::vector<std::string>{"[Standard]", "Same", "Other"}), Names(map.Keyboards()));

    TOrvKeyboards fewer;
    fewer.Assign(map.Keyboards());
    fewer.Delete(2);
    map.EndEdit(fewer);
    const auto items = store.GetItems(kKeyboardMapsSection, "3270", true);
    EXPECT_EQ(items.end(), std::find_if(items.begin(), items.end(),
                                        [&](const std::string& item) { return item.find(otherId) != std::string::npos; }));
    // rfind with position 0 matches only at the start of the item, so this asks for an item that
    // begins with "Same=".
    EXPECT_NE(items.end(), std::find_if(items.begin(), items.end(),
                                        [](const std::string& item) { return item.rfind("Same=", 0) == 0; }));
}

class CompoundKeyboardStore : public ::testing::Test {
protected:
    CompoundKeyboardStore() {
        m_store.SetStreamingType(TStreamingType::stOLEDOC);
        m_store.SetFileName(m_folder.Path("Keyboards.ocf"));
    }

    // Attaches the store and saves the named keyboards through the editor's ends.
    void SaveThrough(TOrvCustomKeyboardMap& map, std::initializer_list<std::pair<const char*, int>> keyboards) {
        map.SetProfiles(&m_store);
        TOrvKeyboards edited;
        // Copying the map's list first keeps the built-in keyboard at index 0; the added ones
        // follow in the order given.
        edited.Assign(map.Keyboards());
        for (const auto& [name, scanCode] : keyboards) AddUserKeyboard(edited, name, scanCode);
        map.EndEdit(edited);
    }

    // Declared before m_store, so the folder exists when the constructor asks for a path and is
    // destroyed only after the store.
    TestFolder m_folder{"orv-keycfb"};
    TOrvProfiles m_store;
};

// The list to save is "[Standard]", Old2, Bad!Name, New. The bad name makes the save throw, yet
// New, which comes after it, is written, and Old1, which the list no longer has, is still stored.
TEST_F(CompoundKeyboardStore, FailureInTheMiddleOfASaveKeepsTheOldKeyboards) {
    TOrv3270KeyboardMap map;
    SaveThrough(map, {{"Old1", 0x3B}, {"Old2", 0x3C}});

    TOrvKeyboards next;
    next.Assign(map.Keyboards());
    next.Delete(1);
    AddUserKeyboard(next, "Bad!Name", 0x3D);  // no storage can be named so
    AddUserKeyboard(next, "New", 0x3E);
    EXPECT_ANY_THROW(map.SaveToProfiles(next));

    auto names = m_store.GetItems(map.SectionName(), "3270");
    // Sorted because the test does not depend on the order in which the store lists its items.
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"New", "Old1", "Old2"}), names);
    map.LoadFromProfiles();
    EXPECT_EQ(0x3B, FirstScanCode(&map.Keyboards().Items(static_cast<std::size_t>(map.Keyboards().IndexOfName("Old1")))));
}

TEST_F(CompoundKeyboardStore, Map5250LoadsItsKeyboardAsThe3270MapDoes) {
    TOrv5250KeyboardMap map;
    SaveThrough(map, {{"Five", 0x42}});
    EXPECT_EQ("TOrv5250KeyboardMap", map.SectionName());

    map.LoadKeyboard("Five");
    EXPECT_EQ("Five", map.CurrentKeyboardName());
    EXPECT_EQ(0x42, FirstScanCode(map.CurrentKeyboard()));
    // An unknown name does not leave "Five" selected: the map falls back to its built-in keyboard.
    map.LoadKeyboard("Missing");
    EXPECT_EQ("[Standard]", map.CurrentKeyboardName());
}

}  // namespace
}  // namespace orv
