#include "workbench/shell/script/ActiveShell.h"

#include <gtest/gtest.h>

#include "engine/fields/OrvField.h"
#include "platform/ComponentHandles.h"
#include "platform/com/DispatchClient.h"
#include "tests/workbench/shell/ScriptTestNode.h"
#include "workbench/shell/script/ScriptClasses.h"

namespace orv::script::test {
namespace {

using com::DispatchClient;
using com::DispatchError;
using com::Variant;

class ActiveShellTest : public ::testing::Test {
protected:
    ActiveShellTest() {
        TestNodeClass();
        RegisterScriptClasses();
        root.SetName("Root");
        root.title = "title text";
        auto* shadow = new TTestNode(&root);  // owned: named like the published property "Title"
        shadow->SetName("Title");
        shadow->count = 7;
        auto* helper = new TTestNode(&root);
        helper->SetName("Helper");
    }

    // The HRESULT and description a call by name fails with.
    static std::pair<HRESULT, std::string> Failure(const std::function<void()>& call) {
        try {
            call();
        } catch (const DispatchError& error) {
            return {error.Code(), error.what()};
        }
        return {S_OK, {}};
    }

    TTestNode root;
};

TEST_F(ActiveShellTest, IdsRunConsecutivelyOverTheLevelsInOrder) {
    DispatchClient shell(ShellOf(root));
    struct Case { const char* name; com::DISPID id; };
    // Owned components, published properties (the component's Name first), the members of
    // every object, the custom members.
    const Case cases[] = {{"title", 1},  {"HELPER", 2},      {"Name", 3},   {"count", 4},
                          {"Mode", 6},   {"Partner", 9},     {"__ActiveScriptInternalGetObject", 10},
                          {"ClassName", 11}, {"classnameis", 12}, {"Shout", 13}, {"Poke", 16}};
    for (const auto& c : cases) EXPECT_EQ(shell.IdOf(c.name), c.id) << c.name;
}

TEST_F(ActiveShellTest, AnOwnedComponentShadowsThePropertyOfItsName) {
    DispatchClient shell(ShellOf(root));
    DispatchClient shadow(shell.Get("Title").Dispatch());
    EXPECT_EQ(shadow.Get("Count").ToI4(), 7);
    EXPECT_EQ(shadow.Get("ClassName").ToAnsi(), "TTestNode");
}

TEST_F(ActiveShellTest, PublishedPropertiesReadAndWriteByKind) {
    DispatchClient shell(ShellOf(root));
    shell.Put("COUNT", Variant("42"));
    shell.Put("mode", Variant("MDAUTO"));
    shell.Put("Enabled", Variant(true));
    shell.Put("Ratio", Variant(2.5));
    EXPECT_EQ(root.count, 42);
    EXPECT_EQ(root.mode, 2);
    EXPECT_TRUE(root.enabled);
    EXPECT_DOUBLE_EQ(root.ratio, 2.5);
    EXPECT_EQ(shell.Get("Mode").ToAnsi(), "mdAuto");
    const Variant enabled = shell.Get("Enabled");
    EXPECT_EQ(enabled.Type(), com::VT_BOOL);
    EXPECT_EQ(shell.Get("Count").Type(), com::VT_I4);
    EXPECT_EQ(shell.Get("Name").ToAnsi(), "Root");
}

TEST_F(ActiveShellTest, MemberFailuresReachTheCallerAsExceptionsWithTheirText) {
    TTestNode partner;
    partner.SetName("Partner");
    DispatchClient shell(ShellOf(root));
    struct Case { const char* what; std::function<void()> call; const char* text; };
    const Case cases[] = {
        {"unknown enumeration name", [&] { shell.Put("Mode", Variant("mdBad")); }, "Invalid enumeration value: mdBad"},
        {"class put", [&] { shell.Put("Partner", Variant(shell.Object().Get())); }, "Unsupported property type."},
        {"nil class", [&] { shell.Get("Partner"); }, "Can not create ActiveShell for nil"},
        {"throwing member", [&] { shell.Call("Fail"); }, "Boom"},
        {"count that is no number", [&] { shell.Put("Count", Variant("many")); }, ""},
    };
    for (const auto& c : cases) {
        const auto [code, text] = Failure(c.call);
        EXPECT_EQ(code, DISP_E_EXCEPTION) << c.what;
        EXPECT_TRUE(text.starts_with(c.text)) << c.what << ": " << text;
    }
    root.partner = &partner;
    EXPECT_EQ(DispatchClient(shell.Get("Partner").Dispatch()).Get("Name").ToAnsi(), "Partner");
}

TEST_F(ActiveShellTest, AThrowingMemberFillsTheExceptionRecord) {
    auto shell = ShellOf(root);
    DispatchClient client(shell);
    const com::DISPID id = client.IdOf("Fail");
    com::DISPPARAMS none{nullptr, nullptr, 0, 0};
    com::EXCEPINFO info{};
    Variant result;
    EXPECT_EQ(shell->Invoke(id, com::IID_NULL, 0, com::DISPATCH_METHOD, &none, result.Out(), &info, nullptr),
              DISP_E_EXCEPTION);
    EXPECT_EQ(info.wCode, 1);
    EXPECT_EQ(com::AnsiFromBstr(info.bstrDescription), "Boom");
    com::ClearExcepInfo(info);
}

TEST_F(ActiveShellTest, ClassNameIsMatchesOnlyTheExactClass) {
    DispatchClient shell(ShellOf(root));
    EXPECT_EQ(shell.Get("ClassName").ToAnsi(), "TTestNode");
    EXPECT_TRUE(shell.Call("ClassNameIs", {Variant("ttestnode")}).ToBool());
    EXPECT_FALSE(shell.Call("ClassNameIs", {Variant("TComponent")}).ToBool());
}

TEST_F(ActiveShellTest, AnUnknownNameFailsTheLookupBeforeAnyCall) {
    auto shell = ShellOf(root);
    const com::Bstr name("NoSuchMember");
    const com::OLECHAR* names[] = {name.Get()};
    com::DISPID id = 0;
    EXPECT_EQ(shell->GetIDsOfNames(com::IID_NULL, names, 1, 0, &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(id, com::DISPID_UNKNOWN);
    EXPECT_EQ(root.customCalls, 0);
}

TEST_F(ActiveShellTest, CustomMembersGetTheArgumentsLastFirst) {
    DispatchClient shell(ShellOf(root));
    EXPECT_EQ(shell.Call("join", {Variant("a"), Variant("b"), Variant("c")}).ToAnsi(), "c,b,a");
    EXPECT_EQ(shell.Get("SHOUT").ToAnsi(), "TITLE TEXT");
}

TEST_F(ActiveShellTest, ASecondRegistrationForAClassIsRefused) {
    try {
        RegisterActiveShellTypeInfo(TestNodeClass(), std::make_shared<TTestNodeMembers>());
        FAIL() << "registered twice";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "TypeInfo for class TTestNode is already registered");
    }
}

TEST_F(ActiveShellTest, TheInternalObjectIsAHandleForAComponentAndZeroOtherwise) {
    DispatchClient shell(ShellOf(root));
    const auto handle = shell.Get("__ActiveScriptInternalGetObject").ToI4();
    EXPECT_EQ(ComponentHandles::Resolve(handle), &root);

    auto field = CreateField<TOrvField>(80, 24);
    Variant value;
    CreateScriptObject(ScriptRef::OfShared(field), value);
    DispatchClient fieldShell(value.Dispatch());
    EXPECT_EQ(fieldShell.Get("__ActiveScriptInternalGetObject").ToI4(), 0);
    EXPECT_EQ(fieldShell.Get("ClassName").ToAnsi(), "TOrvField");
}

// A level with a published accessor pair.
class ColourLevel final : public TASTypeInfo {
public:
    using TASTypeInfo::TASTypeInfo;
    std::string colour = "red";

protected:
    std::vector<std::string> PublishedMethods() const override {
        auto methods = TASTypeInfo::PublishedMethods();
        methods.insert(methods.end(), {"GET_Colour", "SET_Colour"});
        return methods;
    }
    bool CallPublished(const std::string& upperName, Variant& result, std::vector<Variant>& args) override {
        if (upperName == "GET_COLOUR") {
            result = Variant(std::string_view(colour));
        } else if (upperName == "SET_COLOUR") {
            colour = args.back().ToAnsi();
        } else {
            return TASTypeInfo::CallPublished(upperName, result, args);
        }
        return true;
    }
};

TEST_F(ActiveShellTest, PublishedGetAndSetMethodsFormAnAccessor) {
    ColourLevel level(ScriptRef::Of(&root));
    // Own properties, the accessor, then the methods themselves.
    EXPECT_EQ(level.GetIDOfName("CLASSNAME"), 2);
    EXPECT_EQ(level.GetIDOfName("COLOUR"), 3);
    EXPECT_EQ(level.GetIDOfName("CLASSNAMEIS"), 4);
    EXPECT_EQ(level.GetIDOfName("SET_COLOUR"), 6);
    EXPECT_FALSE(level.IsMethod(3));
    EXPECT_TRUE(level.IsMethod(4));
    Variant result;
    std::vector<Variant> args{Variant("blue")};
    EXPECT_EQ(level.Invoke(3, InvokeKind::Put, result, args), S_OK);
    EXPECT_EQ(level.colour, "blue");
    EXPECT_EQ(level.Invoke(3, InvokeKind::Get, result, args), S_OK);
    EXPECT_EQ(result.ToAnsi(), "blue");
    EXPECT_EQ(level.Invoke(4, InvokeKind::Put, result, args), DISP_E_MEMBERNOTFOUND);
}

TEST_F(ActiveShellTest, AShellOverNothingIsRefused) {
    Variant value;
    EXPECT_THROW(CreateScriptObject(ScriptRef(), value), std::runtime_error);
}

}  // namespace
}  // namespace orv::script::test
