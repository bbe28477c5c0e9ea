// The script runtime's classes as any client reaches them: made by ProgID, called by name
// through IDispatch, their errors in EXCEPINFO, their collections through IEnumVARIANT; the
// translation of patterns onto PCRE2 and the bounds on what one call may read or find.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <thread>

#include "platform/Dispatcher.h"
#include "platform/com/Activation.h"
#include "platform/com/DispatchClient.h"
#include "platform/com/EnumVariant.h"
#include "tests/support/TestFolder.h"
#include "workbench/shell/script/runtime/RegExp.h"
#include "workbench/shell/script/runtime/ScriptRuntime.h"
#include "workbench/shell/script/runtime/TextStream.h"

namespace orv::script::runtime {
namespace {

class ScriptRuntimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Succeeded(com::CoInitialize(nullptr)));
        RegisterScriptRuntime();
    }
    void TearDown() override {
        while (com::IsApartmentThread()) com::CoUninitialize();
        Dispatcher::Reset();
    }

    static com::DispatchClient Make(const char* progId) {
        com::ComPtr<com::IDispatch> object;
        EXPECT_EQ(com::CreateObjectByProgID(progId, com::IID_IDispatch, reinterpret_cast<void**>(object.Out())), S_OK)
            << progId;
        return com::DispatchClient(object);
    }

    // The failure of a call: its code and text.
    template <class Body>
    static std::string Failure(Body&& body) {
        try {
            body();
        } catch (const com::DispatchError& error) {
            return std::to_string(error.Code()) + " " + error.what();
        }
        return "none";
    }
};

std::string TypeNameOf(com::IDispatch& object) {
    com::ComPtr<com::ITypeInfo> info;
    if (Failed(object.GetTypeInfo(0, com::LOCALE_USER_DEFAULT, info.Out()))) return "?";
    com::BSTR name = nullptr;
    info->GetDocumentation(com::DISPID_UNKNOWN, &name, nullptr);
    std::string text = com::AnsiFromBstr(name);
    com::SysFreeString(name);
    return text;
}

std::string Texts(com::IEnumVARIANT& items) {
    std::string all;
    com::Variant item;
    while (items.Next(1, item.Out(), nullptr) == S_OK) all += item.ToAnsi() + ";";
    return all;
}

com::ComPtr<com::IEnumVARIANT> EnumeratorOf(com::DispatchClient& collection) {
    const com::Variant made = collection.Get("_NewEnum");
    return made.Unknown().As<com::IEnumVARIANT>();
}

TEST_F(ScriptRuntimeTest, EachProgIdMakesItsClassWhichNamesItself) {
    const std::pair<const char*, const char*> kClasses[] = {
        {"VBScript.RegExp", "IRegExp2"},
        {"scripting.dictionary", "Dictionary"},
        {"Scripting.FileSystemObject", "FileSystemObject"},
    };
    for (const auto& [progId, name] : kClasses) {
        com::DispatchClient object = Make(progId);
        ASSERT_TRUE(object.Object()) << progId;
        EXPECT_EQ(TypeNameOf(*object.Object()), name);
    }
    com::ComPtr<com::IDispatch> shell;
    EXPECT_EQ(com::CreateObjectByProgID("WScript.Shell", com::IID_IDispatch, reinterpret_cast<void**>(shell.Out())),
              CO_E_CLASSSTRING)
        << "running programs is left out";
}

TEST_F(ScriptRuntimeTest, NamesInAnyCaseAndTheCallsChecks) {
    com::DispatchClient dictionary = Make("Scripting.Dictionary");
    const com::Bstr add("aDd");
    const com::Bstr key("Key");
    const com::OLECHAR* names[] = {add.Get(), key.Get()};
    com::DISPID ids[2] = {0, 0};
    EXPECT_EQ(dictionary.Object()->GetIDsOfNames(com::IID_NULL, names, 1, 0, ids), S_OK);
    EXPECT_GT(ids[0], 0);
    EXPECT_EQ(dictionary.Object()->GetIDsOfNames(com::IID_NULL, names, 2, 0, ids), DISP_E_UNKNOWNNAME)
        << "no member takes named arguments";
    const com::Bstr shuffle("Shuffle");
    const com::OLECHAR* unknown[] = {shuffle.Get()};
    EXPECT_EQ(dictionary.Object()->GetIDsOfNames(com::IID_NULL, unknown, 1, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], com::DISPID_UNKNOWN);

    EXPECT_EQ(Failure([&] { dictionary.Call("Add", {com::Variant("a")}); }),
              std::to_string(DISP_E_BADPARAMCOUNT) + " " + HResultText(DISP_E_BADPARAMCOUNT));
    EXPECT_EQ(Failure([&] { dictionary.Put("Count", com::Variant(1)); }),
              std::to_string(DISP_E_MEMBERNOTFOUND) + " " + HResultText(DISP_E_MEMBERNOTFOUND));
    dictionary.Call("Add", {com::Variant("a"), com::Variant(1)});
    // The language's errors arrive as DISP_E_EXCEPTION with their number and text.
    com::Variant existing("a");
    const com::DISPID adding = dictionary.IdOf("Add");
    com::VARIANT args[] = {com::Variant(2).Detach(), existing.Raw()};
    com::DISPPARAMS params{args, nullptr, 2, 0};
    com::EXCEPINFO info{};
    EXPECT_EQ(dictionary.Object()->Invoke(adding, com::IID_NULL, 0, com::DISPATCH_METHOD, &params, nullptr, &info, nullptr),
              DISP_E_EXCEPTION);
    EXPECT_EQ(info.scode, 457);
    EXPECT_EQ(com::AnsiFromBstr(info.bstrDescription), "This key is already associated with an element of this collection");
    com::ClearExcepInfo(info);

    std::string fromOtherThread;
    std::thread other([&] { fromOtherThread = Failure([&] { dictionary.Get("Count"); }); });
    other.join();
    EXPECT_EQ(fromOtherThread.substr(0, fromOtherThread.find(' ')), std::to_string(RPC_E_WRONG_THREAD));
}

TEST_F(ScriptRuntimeTest, CollectionsEnumerateASnapshot) {
    com::DispatchClient dictionary = Make("Scripting.Dictionary");
    dictionary.Call("Add", {com::Variant("one"), com::Variant(1)});
    dictionary.Call("Add", {com::Variant("two"), com::Variant(2)});
    auto keys = EnumeratorOf(dictionary);
    ASSERT_TRUE(keys);
    dictionary.Call("Add", {com::Variant("three"), com::Variant(3)});
    EXPECT_EQ(Texts(*keys), "one;two;") << "keys added during the loop are not in it";
    keys->Reset();
    EXPECT_EQ(keys->Skip(1), S_OK);
    com::ComPtr<com::IEnumVARIANT> copy;
    ASSERT_EQ(keys->Clone(copy.Out()), S_OK);
    EXPECT_EQ(Texts(*keys), "two;");
    EXPECT_EQ(Texts(*copy), "one;two;") << "a clone starts at the first";

    com::DispatchClient regex = Make("VBScript.RegExp");
    regex.Put("Pattern", com::Variant("(\\d)(x)?"));
    regex.Put("Global", com::Variant(true));
    com::DispatchClient matches(regex.Call("Execute", {com::Variant("1 2x")}).Dispatch());
    EXPECT_EQ(matches.Get("Count").ToI4(), 2);
    auto each = EnumeratorOf(matches);
    ASSERT_TRUE(each);
    com::Variant match;
    ASSERT_EQ(each->Next(1, match.Out(), nullptr), S_OK);
    com::DispatchClient first(match.Dispatch());
    com::DispatchClient groups(first.Get("SubMatches").Dispatch());
    auto parts = EnumeratorOf(groups);
    ASSERT_TRUE(parts);
    EXPECT_EQ(Texts(*parts), "1;;") << "a group that took no part is Empty";
    EXPECT_EQ(TypeNameOf(*groups.Object()), "ISubMatches");
}

TEST(ScriptRegexTest, PatternsTranslateOntoPcre2) {
    const std::pair<std::u16string_view, std::u16string_view> kCases[] = {
        {u"\\d+\\s\\w\\b", u"\\d+\\s\\w\\b"},
        {u"\\v", u"\\x0b"},
        {u"\\i\\q\\Z", u"iqZ"},
        {u"\\u0041\\x4a", u"\\u0041\\x4a"},
        {u"\\u00\\xz", u"u00xz"},
        {u"\\cA\\c1", u"\\cA\\\\c1"},
        {u"\\.\\$\\\\", u"\\.\\$\\\\"},
        {u"trailing\\", u"trailing\\"},
        {u"[\\b\\v]", u"[\\b\\x0b]"},
    };
    for (const auto& [pattern, translated] : kCases) {
        EXPECT_TRUE(TranslatePattern(pattern) == translated) << com::Bstr::FromUtf16(pattern).ToAnsi();
    }
}

TEST(ScriptRegexTest, ReplacementTokens) {
    const std::u16string subject = u"say hello world";
    ScriptRegex regex(u"(h\\w+) (w\\w+)(x)?", {});
    const auto found = regex.Search(subject, 0);
    ASSERT_TRUE(found);
    const std::pair<std::u16string_view, std::u16string_view> kCases[] = {
        {u"$2 $1", u"world hello"},
        {u"[$&]", u"[hello world]"},
        {u"$`|$'", u"say |"},
        {u"$$1", u"$1"},
        {u"$3.", u"."},
        {u"$4 $0 $", u"$4 $0 $"},
        {u"$10", u"hello0"},
        {u"$02", u"world"},
    };
    for (const auto& [replacement, expanded] : kCases) {
        EXPECT_TRUE(ExpandReplacement(replacement, subject, *found) == expanded)
            << com::Bstr::FromUtf16(replacement).ToAnsi() << " gave "
            << com::Bstr::FromUtf16(ExpandReplacement(replacement, subject, *found)).ToAnsi();
    }
}

TEST(ScriptRegexTest, ASearchPastItsBoundFailsInsteadOfRunningOn) {
    ScriptRegex regex(u"^(\\w+\\s?)*$", {});
    const std::u16string subject(40, u'a');
    EXPECT_TRUE(regex.Search(subject, 0).has_value());
    try {
        regex.Search(subject + u"!", 0);
        FAIL() << "the search should have reached its bound";
    } catch (const RuntimeError& error) {
        EXPECT_EQ(error.number, rterr::kOutOfStack);
    }
}

TEST_F(ScriptRuntimeTest, OneExecuteFindsAtMostItsCountOfMatches) {
    com::DispatchClient regex = Make("VBScript.RegExp");
    regex.Put("Pattern", com::Variant("a"));
    regex.Put("Global", com::Variant(true));
    const std::string many(kMaxMatches + 1, 'a');
    EXPECT_EQ(Failure([&] { regex.Call("Replace", {com::Variant(std::string_view(many)), com::Variant("b")}); }),
              std::to_string(DISP_E_EXCEPTION) + " Out of memory");
    const std::string enough(kMaxMatches, 'a');
    EXPECT_EQ(regex.Call("Replace", {com::Variant(std::string_view(enough)), com::Variant("")}).ToAnsi(), "");
}

TEST_F(ScriptRuntimeTest, WhatOneReadTakesIsBoundedWhateverTheFilesSize) {
    TestFolder folder("script-runtime");
    const std::string path = folder.Path("long.txt");
    {
        std::ofstream out(path, std::ios::binary);
        out << "short\n" << std::string(kMaxTextLength + 1, 'x') << "\nafter\n";
    }
    com::DispatchClient files = Make("Scripting.FileSystemObject");
    com::DispatchClient stream(files.Call("OpenTextFile", {com::Variant(std::string_view(path))}).Dispatch());
    EXPECT_EQ(stream.Call("ReadLine").ToAnsi(), "short");
    EXPECT_EQ(Failure([&] { stream.Call("ReadLine"); }), std::to_string(DISP_E_EXCEPTION) + " Out of memory");
    com::DispatchClient again(files.Call("OpenTextFile", {com::Variant(std::string_view(path))}).Dispatch());
    EXPECT_EQ(Failure([&] { again.Call("ReadAll"); }), std::to_string(DISP_E_EXCEPTION) + " Out of memory");
    EXPECT_EQ(again.Call("Read", {com::Variant(std::int32_t{3})}).ToAnsi(), "sho") << "a bounded read still reads";
    // A long line is skipped without holding it.
    com::DispatchClient skipping(files.Call("OpenTextFile", {com::Variant(std::string_view(path))}).Dispatch());
    skipping.Call("SkipLine");
    skipping.Call("SkipLine");
    EXPECT_EQ(skipping.Call("ReadLine").ToAnsi(), "after");
    EXPECT_EQ(skipping.Get("Line").ToI4(), 4);
}

}  // namespace
}  // namespace orv::script::runtime
