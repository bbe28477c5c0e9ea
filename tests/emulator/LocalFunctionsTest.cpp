// The local-function table the keyboard maps, the keyboard editor and the emulator share:
// every code a built-in keyboard stores and every code the editor names reaches one row,
// and that row either acts or is a key the host is sent.
#include "emulator/LocalFunctions.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "emulator/keyboard/KeyFunctionNames.h"
#include "emulator/keyboard/OrvKeyboardMap.h"
#include "engine/base/TextCase.h"

namespace orv {
namespace {

// What a keyboard code does: "host", "local", or "typed" when nothing knows it.
std::string LocalFnRoute(const std::string& code) {
    if (IsHostKey(code)) return "host";
    const LocalFunction* function = FindLocalFunction(code);
    return function && function->action ? "local" : "typed";
}

TEST(LocalFunctionsTest, EveryBuiltInKeyboardCodeActsOrGoesToTheHost) {
    TOrv3270KeyboardMap map3270;
    TOrv5250KeyboardMap map5250;
    int seen = 0;
    for (TOrvCustomKeyboardMap* map : {static_cast<TOrvCustomKeyboardMap*>(&map3270),
                                       static_cast<TOrvCustomKeyboardMap*>(&map5250)}) {
        const TOrvKeyboard& keyboard = map->Keyboards().Items(0);
        for (std::size_t i = 0; i < keyboard.Functions().Count(); ++i) {
            const TOrvKeybFunction& function = keyboard.Functions().Items(i);
            ++seen;
            EXPECT_NE("typed", LocalFnRoute(function.AidKey())) << function.AidKey();
            // A keyboard sends exactly the codes the attention keys know.
            EXPECT_EQ(function.SendToHost(), IsHostKey(function.AidKey())) << function.AidKey();
        }
    }
    EXPECT_GT(seen, 60);
}

TEST(LocalFunctionsTest, EveryCodeTheEditorNamesActsOrGoesToTheHostExceptTheLongTexts) {
    const KeyFunctionNames& names = KeyFunctionNames::Instance();
    for (std::size_t i = 0; i < 61; ++i) {
        const std::string& code = names.At(i).code;
        // The long texts name the functions only; keyboards store the short codes.
        if (code == "Field Mark" || code == "Erase End Of Field") {
            EXPECT_EQ("local", LocalFnRoute(names.At(i).name)) << code;
            continue;
        }
        EXPECT_NE("typed", LocalFnRoute(code)) << code;
    }
}

TEST(LocalFunctionsTest, EachCodeHasOneRowAndHostRowsHaveNoAction) {
    std::map<std::string, int> rows;
    for (const LocalFunction& function : LocalFunctions()) {
        const auto [at, fresh] = rows.emplace(UpperAscii(function.code), 1);
        EXPECT_TRUE(fresh) << function.code;
        const bool longText = function.code == "Field Mark" || function.code == "Erase End Of Field";
        EXPECT_EQ(!function.action && !longText, IsHostKey(function.code)) << function.code;
    }
    EXPECT_EQ(FindLocalFunction("fieldexit"), FindLocalFunction("FieldExit"));
    ASSERT_NE(nullptr, FindLocalFunction(""));
    EXPECT_NE(nullptr, FindLocalFunction("")->action);
    EXPECT_EQ(nullptr, FindLocalFunction("NoSuchFunction"));
}

TEST(LocalFunctionsTest, HostKeyCodesComeFromTheAttentionKeys) {
    const std::pair<const char*, bool> cases[] = {
        {"pf12", true},     {"System Request", true}, {"SysReq", true}, {"Test Request", true},
        {"PgLeft", true},   {"Print", true},          {"Reset", false}, {"PF01", false},
        {"PG-UP", false},   {"Home", false},          {"RecBackSpace", false}, {"", false},
    };
    for (const auto& [code, host] : cases) EXPECT_EQ(host, IsHostKey(code)) << code;
    EXPECT_EQ(40u, kHostKeyNames.size());
}

}  // namespace
}  // namespace orv
