#include <gtest/gtest.h>

#include <initializer_list>
#include <memory>
#include <optional>
#include <string>

#include "emulator/keyboard/KeyFunctionNames.h"
#include "emulator/keyboard/OrvKeyboardMap.h"
#include "tests/support/FakeKeyboardLayout.h"
#include "tests/support/ScriptedPrompter.h"

namespace orv {
namespace {

KeyStateArray Keys(std::initializer_list<int> down, bool numLock = false) {
    KeyStateArray keys{};
    for (const int vk : down) keys[static_cast<std::size_t>(vk)] = 0x80;
    if (numLock) keys[0x90] = 0x01;
    return keys;
}

// Virtual keys as the key-state array numbers them.
constexpr int kShift = 0x10, kCtrl = 0x11, kAlt = 0x12;
constexpr int kLShift = 0xA0, kRShift = 0xA1, kLCtrl = 0xA2, kRCtrl = 0xA3, kLAlt = 0xA4;

struct LookUpCase {
    const char* name;
    bool is5250;
    bool legacy;
    int scanCode;
    std::initializer_list<int> down;
    bool numLock;
    ShiftState shift;
    const char* expected;  // the matching function's code; "" for none
};

const LookUpCase kLookUps[] = {
    {"left Ctrl with R", false, false, 0x13, {kLCtrl, kCtrl}, false, {false, true, false}, "Reset"},
    {"left Ctrl alone", false, false, 0x1D, {kLCtrl, kCtrl}, false, {false, true, false}, "Reset"},
    {"right Ctrl alone", false, false, 0x11D, {kRCtrl, kCtrl}, false, {false, true, false}, "NextLine"},
    {"right Ctrl with R is no left Ctrl", false, false, 0x13, {kRCtrl, kCtrl}, false, {false, true, false}, ""},
    {"Ctrl down without the Ctrl bit", false, false, 0x13, {kLCtrl, kCtrl}, false, {}, ""},
    {"keypad 8 without Num Lock", false, false, 0x48, {}, false, {}, "Up"},
    {"keypad 8 with Num Lock", false, false, 0x48, {}, true, {}, ""},
    {"cursor Up with Num Lock", false, false, 0x148, {}, true, {}, "Up"},
    {"cursor Up without Num Lock", false, false, 0x148, {}, false, {}, "Up"},
    {"left Shift F1", false, false, 0x3B, {kLShift, kShift}, false, {true, false, false}, "PF13"},
    {"right Shift F12", false, false, 0x58, {kRShift, kShift}, false, {true, false, false}, "PF24"},
    {"both Shifts F1 match neither map", false, false, 0x3B, {kLShift, kRShift, kShift}, false, {true, false, false}, ""},
    {"left Alt with scan code 0", false, false, 0x00, {kLAlt, kAlt}, false, {false, false, true}, "SysReq"},
    {"scan code 0 alone", false, false, 0x00, {}, false, {}, ""},
    {"keypad Enter 3270", false, false, 0x11C, {}, false, {}, "Enter"},
    {"5250 keypad +", true, false, 0x4E, {}, false, {}, "FieldExit"},
    {"5250 keypad Enter", true, false, 0x11C, {}, false, {}, "Enter"},
    {"5250 Alt F11", true, false, 0x57, {kLAlt, kAlt}, false, {false, false, true}, "SysReq"},
    {"5250 Print Screen", true, false, 0x137, {}, false, {}, "Print"},
    {"5250 left Shift Enter", true, false, 0x1C, {kLShift, kShift}, false, {true, false, false}, "NextLine"},
    // The legacy rule sees only the generic modifier keys, so sides do not count...
    {"legacy: right Ctrl with R", false, true, 0x13, {kCtrl}, false, {false, true, false}, "Reset"},
    {"legacy: left Shift F1 as generic Shift", false, true, 0x3B, {kShift}, false, {true, false, false}, "PF13"},
    // ...and a side key without its generic key is not down.
    {"legacy: left Ctrl key without generic Ctrl", false, true, 0x13, {kLCtrl}, false, {false, true, false}, ""},
    {"normal: generic Ctrl alone is no left Ctrl", false, false, 0x13, {kCtrl}, false, {false, true, false}, ""},
};

class LookUpTest : public ::testing::TestWithParam<LookUpCase> {};

TEST_P(LookUpTest, FindsTheFunctionOfTheFirstMatchingMap) {
    const LookUpCase& c = GetParam();
    SetLegacyModifierMode(c.legacy);
    std::unique_ptr<TOrvCustomKeyboardMap> map;
    if (c.is5250) {
        map = std::make_unique<TOrv5250KeyboardMap>();
    } else {
        map = std::make_unique<TOrv3270KeyboardMap>();
    }
    const KeyStateArray keys = Keys(c.down, c.numLock);
    const TOrvKeybMap* found = map->CurrentKeyboard()->FindKeyMap(c.scanCode, &keys, c.shift);
    SetLegacyModifierMode(false);
    const std::string code = found ? found->Collection()->Owner()->AidKey() : "";
    EXPECT_EQ(c.expected, code);
}

INSTANTIATE_TEST_SUITE_P(Keyboards, LookUpTest, ::testing::ValuesIn(kLookUps),
                         [](const auto& info) {
                             std::string name;
                             for (const char ch : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

TEST(KeyboardLookUp, KeypadPlusOf5250GivesTheFirstOfTwoFieldExits) {
    TOrv5250KeyboardMap map;
    const TOrvKeyboard& keyboard = *map.CurrentKeyboard();
    const TOrvKeybMap* found = keyboard.FindKeyMap(0x4E, nullptr, {});
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(&keyboard.Functions().Items(4), found->Collection()->Owner());
    EXPECT_EQ("FieldExit", keyboard.Functions().Items(6).AidKey());
}

TEST(KeyboardLookUp, WithoutKeyStateOnlyTheScanCodeCounts) {
    TOrv3270KeyboardMap map;
    const TOrvKeybMap* found = map.CurrentKeyboard()->FindKeyMap(0x13, nullptr, {});
    ASSERT_NE(nullptr, found);
    EXPECT_EQ("Reset", found->Collection()->Owner()->AidKey());
}

TEST(KeyboardLookUp, NumLockMapMatchesKeypadOnlyWithNumLockOn) {
    TOrvKeyboards keyboards;
    TOrvKeyboard& keyboard = keyboards.Add();
    TOrvKeybFunction& function = keyboard.Functions().Add();
    function.SetAidKey("PF8");
    AddKeyMap(function, false, false, false, false, false, false, 0, 0x48, true);
    const KeyStateArray on = Keys({}, true);
    const KeyStateArray off = Keys({}, false);
    EXPECT_NE(nullptr, keyboard.FindKeyMap(0x48, &on, {}));
    EXPECT_EQ(nullptr, keyboard.FindKeyMap(0x48, &off, {}));
}

TEST(KeyboardLookUp, ScanCodeZeroMatchesOnlyZeroAndEarlierFunctionWins) {
    TOrvKeyboards keyboards;
    TOrvKeyboard& keyboard = keyboards.Add();
    TOrvKeybFunction& first = keyboard.Functions().Add();
    first.SetAidKey("PF1");
    AddKeyMap(first, false, false, false, false, false, false, 0, 0, false);
    AddKeyMap(first, false, false, false, false, false, false, 0, 0x3B, false);
    TOrvKeybFunction& second = keyboard.Functions().Add();
    second.SetAidKey("PF2");
    AddKeyMap(second, false, false, false, false, false, false, 0, 0x3B, false);
    const KeyStateArray none = Keys({});
    const TOrvKeybMap* zero = keyboard.FindKeyMap(0, &none, {});
    ASSERT_NE(nullptr, zero);
    EXPECT_EQ(0, zero->ScanCode);
    const TOrvKeybMap* f1 = keyboard.FindKeyMap(0x3B, &none, {});
    ASSERT_NE(nullptr, f1);
    EXPECT_EQ(&first, f1->Collection()->Owner());
    EXPECT_EQ(nullptr, keyboard.FindKeyMap(0x3C, &none, {}));
}

TEST(BuiltInKeyboards, AreReadOnlyLoadedStandardKeyboardsInTableOrder) {
    TOrv3270KeyboardMap map3270;
    TOrv5250KeyboardMap map5250;
    for (TOrvCustomKeyboardMap* map : {static_cast<TOrvCustomKeyboardMap*>(&map3270), static_cast<TOrvCustomKeyboardMap*>(&map5250)}) {
        ASSERT_EQ(1u, map->Keyboards().Count());
        EXPECT_EQ(1u, map->BuiltInCount());
        const TOrvKeyboard& keyboard = map->Keyboards().Items(0);
        EXPECT_EQ("[Standard]", keyboard.KeyboardName());
        EXPECT_TRUE(keyboard.ReadOnly);
        EXPECT_TRUE(keyboard.Loaded);
        EXPECT_EQ(map->ProfileType(), keyboard.ProfileType);
        EXPECT_EQ("[Standard]", map->CurrentKeyboardName());
    }
    auto codes = [](const TOrvKeyboard& keyboard) {
        std::string all;
        for (std::size_t i = 0; i < keyboard.Functions().Count(); ++i) {
            const TOrvKeybFunction& f = keyboard.Functions().Items(i);
            all += f.AidKey() + (f.SendToHost() ? "*" : "") + "/" + std::to_string(f.KeyMaps().Count()) + " ";
        }
        return all;
    };
    std::string pf;
    for (int n = 1; n <= 24; ++n) pf += "PF" + std::to_string(n) + "*/" + (n <= 12 ? "1 " : "2 ");
    const std::string common =
        "Up/2 Down/2 Left/2 Right/2 UpSelect/4 DownSelect/4 LeftSelect/4 RightSelect/4 ViewRuler/1 Insert/1 "
        "Delete/1 BackSpace/1 NextLine/1 PriorField/2 NextField/1 Home/2 End/2 EraseInput/1 ";
    EXPECT_EQ("Clear*/1 " + pf + "PA1*/1 PA2*/1 PA3*/1 Dup/1 FieldMark/1 EraseEof/1 Reset/2 SysReq*/3 Enter*/2 " +
                  common + "ATTN*/1 ",
              codes(map3270.Keyboards().Items(0)));
    EXPECT_EQ("Help*/1 Home/2 PgDown*/2 PgUp*/2 FieldExit/1 FieldMinus/1 FieldExit/1 SysReq*/4 TestReq*/1 " + pf +
                  "PA1*/1 PA2*/1 PA3*/1 NextLine/1 Enter*/2 " + common +
                  "EraseEof/2 ATTN*/1 Print*/1 Reset/2 Dup/1 FieldMark/1 ",
              codes(map5250.Keyboards().Items(0)));
}

TEST(KeyFunctionNames, StartWithSixtyOneEntriesAndGrowByCode) {
    // Entries added by other tests in this process come after the first 61.
    auto& names = KeyFunctionNames::Instance();
    ASSERT_GE(names.Count(), 61u);
    EXPECT_EQ("Clear", names.At(0).code);
    EXPECT_EQ("PF24", names.At(24).code);
    EXPECT_EQ("PA3", names.At(27).code);
    EXPECT_EQ("Field Mark", names.At(28).code);
    EXPECT_EQ("TestReq", names.At(60).code);
    EXPECT_EQ("Test Request", names.At(60).name);
    EXPECT_EQ("Roll Up", names.DisplayName("pgdown"));

    const bool hadPrint = names.IndexOfCode("Print") >= 0;
    const std::size_t before = names.Count();
    TOrvKeyboards keyboards;
    TOrvKeybFunction& print = keyboards.Add().Functions().Add();
    print.SetAidKey("Print");
    EXPECT_EQ("Print", print.FunctionName());
    const auto& entry = names.At(static_cast<std::size_t>(names.IndexOfCode("Print")));
    EXPECT_EQ("Print", entry.code);
    EXPECT_EQ("Print", entry.name);
    EXPECT_EQ(hadPrint ? before : before + 1, names.Count());

    TOrvKeybFunction& mark = keyboards.Items(0).Functions().Add();
    mark.SetAidKey("FieldMark");
    EXPECT_EQ("FieldMark", mark.FunctionName());
    mark.SetFunctionName("Another");  // the code has a name already
    EXPECT_EQ("FieldMark", mark.FunctionName());

    // Named before it has a code: the name is added under the empty code.
    ASSERT_TRUE(names.DisplayName("").empty());
    TOrvKeybFunction& unnamed = keyboards.Items(0).Functions().Add();
    unnamed.SetFunctionName("Before Code");
    EXPECT_EQ("", names.At(names.Count() - 1).code);
    EXPECT_EQ("Before Code", names.At(names.Count() - 1).name);
}

TEST(KeyFunctionNames, HostKeysIgnoreCase) {
    EXPECT_EQ(40u, kHostKeyNames.size());
    EXPECT_TRUE(IsHostKey("pf12"));
    EXPECT_TRUE(IsHostKey("System Request"));
    EXPECT_FALSE(IsHostKey("Home"));
    EXPECT_FALSE(IsHostKey("FieldExit"));
}

// A function hands on its attention key as a number, found once from the code as the map
// spells it; a copy keeps it, and a code that is no attention key has none.
TEST(KeyboardFunctions, NumberTheirAttentionKeyFromTheCode) {
    struct Case {
        const char* code;
        std::optional<std::uint8_t> number;
    };
    TOrvKeyboards keyboards;
    TOrvKeybFunction& function = keyboards.Add().Functions().Add();
    for (const Case& c : {Case{"Enter", 1}, Case{"pgdown", 34}, Case{"System Request", 4}, Case{"TestReq", 41},
                          Case{"PF24", 28}, Case{"PF01", std::nullopt}, Case{"Home", std::nullopt}}) {
        function.SetAidKey(c.code);
        EXPECT_EQ(function.AttentionKey(), c.number) << c.code;
        EXPECT_EQ(function.Press().name, c.code);
    }
    function.SetAidKey("PgUp");
    TOrvKeybFunction& copy = keyboards.Items(0).Functions().Add();
    copy.Assign(function);
    EXPECT_EQ(copy.AttentionKey(), 33);
}

TEST(Keyboards, CopyOfDisabledKeyboardIsEnabledAndKeepsTheRest) {
    TOrvKeyboards keyboards;
    TOrvKeyboard& source = keyboards.Add();
    source.SetKeyboardName("Mine");
    source.Enabled = false;
    source.ReadOnly = true;
    source.StoreReadOnly = true;
    source.Location = 2;
    source.ID = "{00000000-0000-0000-0000-000000000001}";
    TOrvKeybFunction& enter = source.Functions().Add();
    enter.SetAidKey("Enter");
    enter.SetSendToHost(true);
    AddKeyMap(enter, false, false, true, false, false, false, 0, 0x1C, false);

    TOrvKeyboards other;
    TOrvKeyboard& copy = other.Add();
    copy.Assign(source);
    EXPECT_TRUE(copy.Enabled);
    EXPECT_TRUE(copy.ReadOnly);
    EXPECT_TRUE(copy.StoreReadOnly);
    EXPECT_EQ(2, copy.Location);
    EXPECT_EQ("Mine", copy.KeyboardName());
    EXPECT_EQ(source.ID, copy.ID);
    ASSERT_EQ(1u, copy.Functions().Count());
    EXPECT_TRUE(copy.Functions().Items(0).SendToHost());
    EXPECT_TRUE(copy.Functions().Items(0).KeyMaps().Items(0).LControl);
    EXPECT_TRUE(copy.Functions().Items(0).KeyMaps().Items(0).ProccessOnKeyUp);

    TOrvKeyboard named(nullptr);
    named.SetKeyboardName("Kept");
    named.Assign(source);
    EXPECT_EQ("Kept", named.KeyboardName());
}

TEST(Keyboards, StandardAssignedIntoAMapBecomesReadOnlyButNotInAWorkingList) {
    TOrvKeyboards sources;
    TOrvKeyboard& source = sources.Add();
    source.SetKeyboardName("[Standard]");
    EXPECT_FALSE(source.ReadOnly);
    TOrvKeyboards working;

    TOrv3270KeyboardMap map;
    map.Keyboards().Clear();
    TOrvKeyboard& inMap = map.Keyboards().Add();
    inMap.Assign(source);
    EXPECT_TRUE(inMap.ReadOnly);

    TOrvKeyboard& inWorking = working.Add();
    inWorking.Assign(source);
    EXPECT_FALSE(inWorking.ReadOnly);
}

TEST(Keyboards, LoadedKeyboardTakingATakenNameRemovesTheOther) {
    TOrvKeyboards keyboards;
    keyboards.Add().SetKeyboardName("Office");
    TOrvKeyboard& loaded = keyboards.Add();
    loaded.Loaded = true;
    loaded.SetKeyboardName("OFFICE");
    ASSERT_EQ(1u, keyboards.Count());
    EXPECT_EQ("OFFICE", keyboards.Items(0).KeyboardName());
}

TEST(Keyboards, NameConflictAsksUntilTheNameIsFree) {
    TOrvKeyboards keyboards;
    keyboards.Add().SetKeyboardName("Office");
    keyboards.Add().SetKeyboardName("Home");
    TOrvKeyboard& added = keyboards.Add();
    ScriptedPrompter prompter({std::string("home"), std::string("Travel")});
    added.SetKeyboardName("office");
    EXPECT_EQ("Travel", added.KeyboardName());
    EXPECT_EQ(3u, keyboards.Count());
    ASSERT_EQ(2u, prompter.Asked().size());
    EXPECT_EQ("Profile name already exist|New profile name|office", prompter.Asked()[0]);
    EXPECT_EQ("Profile name already exist|New profile name|home", prompter.Asked()[1]);
}

TEST(Keyboards, CancelledNameConflictLeavesTheNameAndAbortsSilently) {
    TOrvKeyboards keyboards;
    keyboards.Add().SetKeyboardName("Office");
    TOrvKeyboard& added = keyboards.Add();
    added.SetKeyboardName("Before");
    ScriptedPrompter prompter({std::nullopt});
    EXPECT_THROW(added.SetKeyboardName("Office"), EAbort);
    EXPECT_EQ("Before", added.KeyboardName());
    EXPECT_EQ(2u, keyboards.Count());
}

TEST(Keyboards, SelectionByIndexAndName) {
    TOrvKeyboards keyboards;
    EXPECT_EQ(nullptr, keyboards.Current());
    keyboards.Add().SetKeyboardName("A");
    keyboards.Add().SetKeyboardName("B");
    EXPECT_EQ(1, keyboards.IndexOfName("B"));
    EXPECT_EQ(-1, keyboards.IndexOfName("b"));
    keyboards.Select(1);
    EXPECT_EQ("B", keyboards.SelName);
    keyboards.Select(2);
    EXPECT_EQ(1, keyboards.SelIndex);
    keyboards.SelName = "A";
    EXPECT_EQ("A", keyboards.Current()->KeyboardName());
    EXPECT_EQ(0, keyboards.SelIndex);
    keyboards.SelName = "gone";
    keyboards.SelIndex = 7;
    EXPECT_EQ("A", keyboards.Current()->KeyboardName());
    EXPECT_EQ(0, keyboards.SelIndex);
}

TEST(KeyboardMaps, KbNameIndexBringsBackTheBuiltInAlone) {
    TOrv3270KeyboardMap map;
    map.Keyboards().Add().SetKeyboardName("Extra");
    map.SetKbNameIndex("Whatever");
    ASSERT_EQ(1u, map.Keyboards().Count());
    EXPECT_EQ("[Standard]", map.KbNameIndex());
    EXPECT_EQ("Whatever", map.Keyboards().SelName);
    EXPECT_EQ("TOrv3270KeyboardMap", map.SectionName());
}

std::unique_ptr<FakeKeyboardLayout> Layout() {
    auto layout = std::make_unique<FakeKeyboardLayout>();
    layout->Set(0x13, false, false, {U"r", false});
    layout->Set(0x13, true, false, {U"R", false});
    layout->Set(0x29, false, false, {U"^", true});
    layout->Set(0x10, false, true, {U"@", false});
    layout->Set(0x1A, false, false, {U"\u00FC", false});
    return layout;
}

TEST(KeyMapText, NamesModifiersAndKey) {
    CurrentLayoutGuard guard(Layout());
    struct Case {
        std::initializer_list<int> flags;  // indices into the seven flags
        int scanCode;
        const char* text;
    };
    const Case cases[] = {
        {{}, 0, "New map"},
        {{2}, 0x13, "Left Control + R"},
        {{1}, 0x3B, "Right Shift + F1"},
        {{0, 1, 2, 3, 4, 5, 6}, 0x48,
         "Left Shift + Right Shift + Left Control + Right Control + Left Alt + Right Alt + Num Lock + Num 8"},
        {{}, 0x11D, "Right Ctrl"},
        {{}, 0x148, "Up"},
        {{}, 0x1A, "\xDC"},   // the layout's character, upper-cased, in the display set
        {{}, 0x29, "^"},       // a dead key gives its own character
        {{5}, 0x10, "Right Alt + @"},  // no name: the character under AltGr
    };
    for (const Case& c : cases) {
        TOrvKeybMap map(nullptr);
        bool* flags[] = {&map.LShift, &map.RShift, &map.LControl, &map.RControl, &map.LMenu, &map.RMenu, &map.NumLock};
        for (const int i : c.flags) *flags[i] = true;
        map.ScanCode = c.scanCode;
        EXPECT_EQ(c.text, map.GetDisplayName()) << c.scanCode;
    }
}

TEST(KeyMapText, FunctionAndListTexts) {
    CurrentLayoutGuard guard(Layout());
    TOrv3270KeyboardMap map;
    const TOrvKeyboard& keyboard = *map.CurrentKeyboard();
    const TOrvKeybFunction& enter = keyboard.Functions().Items(33);
    ASSERT_EQ("Enter", enter.AidKey());
    EXPECT_EQ("Enter or Num Enter", enter.KeyMaps().DisplayName());
    EXPECT_EQ("Enter", enter.GetDisplayName());
    EXPECT_EQ("", keyboard.Functions().DisplayName());
    EXPECT_EQ("[Standard]", keyboard.GetDisplayName());
}

}  // namespace
}  // namespace orv
