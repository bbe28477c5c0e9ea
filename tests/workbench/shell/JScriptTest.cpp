// JScript on QJSEngine as its users write it: host errors in catch, the language's own objects
// (Enumerator, VBArray, ActiveXObject, GetObject, ScriptEngine), member ids found once per
// object, and the objects a script held let go when the engine goes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/com/EnumVariant.h"
#include "platform/com/SafeArray.h"
#include "tests/support/TestFolder.h"
#include "tests/workbench/shell/ScriptApartment.h"
#include "tests/workbench/shell/ScriptQtApp.h"
#include "tests/workbench/shell/ScriptRun.h"
#include "tests/workbench/shell/ScriptTestNode.h"
#include "workbench/shell/script/ActiveScript.h"
#include "workbench/shell/script/ActiveShell.h"
#include "workbench/shell/script/qt/JScriptEngine.h"

namespace orv::script::test {
namespace {

class ItemEnumerator final : public com::VariantEnumerator {
public:
    explicit ItemEnumerator(std::vector<std::string> items) : m_items(std::move(items)) {}

protected:
    std::uint32_t ItemCount() override { return static_cast<std::uint32_t>(m_items.size()); }
    com::Variant ItemAt(std::uint32_t index) override { return com::Variant(std::string_view(m_items[index])); }
    com::ComPtr<com::IEnumVARIANT> MakeClone() override { return com::New<ItemEnumerator>(m_items); }

private:
    std::vector<std::string> m_items;
};

// A collection of three texts (_NewEnum, Count) with a property Grid, a 2-by-3 array of
// numbers with dimension 1 from 1 and dimension 2 from 0 (element (i, j) is 10 * i + j),
// and a method Describe that tells what its first argument is. Counts its name lookups.
class FakeCollection final : public com::Object<com::IDispatch, IScriptMembers> {
public:
    enum Member : com::DISPID { kCount = 1, kGrid = 2, kDescribe = 3 };
    int lookups = 0;

    HRESULT GetTypeInfoCount(std::uint32_t* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(std::uint32_t, com::LCID, com::ITypeInfo**) override { return DISP_E_BADINDEX; }
    HRESULT GetIDsOfNames(const com::IID&, const com::OLECHAR* const* names, std::uint32_t, com::LCID,
                          com::DISPID* ids) override {
        ++lookups;
        const std::string name = UpperName(com::AnsiFromBstr(names[0]));
        *ids = name == "COUNT" ? kCount : name == "GRID" ? kGrid : name == "DESCRIBE" ? kDescribe : com::DISPID_UNKNOWN;
        return *ids == com::DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK;
    }
    HRESULT Invoke(com::DISPID id, const com::IID&, com::LCID, std::uint16_t, com::DISPPARAMS* params,
                   com::VARIANT* result, com::EXCEPINFO*, std::uint32_t*) override {
        com::Variant value;
        switch (id) {
        case com::DISPID_NEWENUM:
            value = com::Variant(static_cast<com::IUnknown*>(com::New<ItemEnumerator>(kItems).Get()));
            break;
        case kCount: value = com::Variant(std::int32_t{3}); break;
        case kGrid: value = Grid(); break;
        case kDescribe: {
            if (params->cArgs == 0) {
                value = com::Variant("none");
                break;
            }
            const com::VARIANT& arg = params->rgvarg[params->cArgs - 1];
            std::string text = std::to_string(arg.vt);
            if (arg.vt & com::VT_ARRAY) text += " dims " + std::to_string(com::SafeArrayGetDim(arg.parray));
            if (arg.vt == com::VT_DISPATCH) text += arg.pdispVal == this ? " self" : " other";
            value = com::Variant(std::string_view(text));
            break;
        }
        default: return DISP_E_MEMBERNOTFOUND;
        }
        *result = value.Detach();
        return S_OK;
    }
    HRESULT IsMethod(com::DISPID id, bool* method) override {
        *method = id == kDescribe;
        return S_OK;
    }

private:
    static com::Variant Grid() {
        const com::SAFEARRAYBOUND bounds[] = {{2, 1}, {3, 0}};  // first dimension first
        com::SAFEARRAY* array = com::SafeArrayCreate(com::VT_VARIANT, 2, bounds);
        for (std::int32_t i = 1; i <= 2; ++i) {
            for (std::int32_t j = 0; j <= 2; ++j) {
                const std::int32_t at[] = {i, j};
                void* element = nullptr;
                com::SafeArrayPtrOfIndex(array, at, &element);
                *static_cast<com::VARIANT*>(element) = com::Variant(10 * i + j).Detach();
            }
        }
        com::VARIANT value{};
        value.vt = com::VT_ARRAY | com::VT_VARIANT;
        value.parray = array;
        return com::Variant::Adopt(value);
    }

    inline static const std::vector<std::string> kItems = {"alpha", "beta", "gamma"};
};

class JScriptTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        EnsureQtApplication();
        RegisterJScriptEngine();
    }

    JScriptTest() {
        TestNodeClass();
        host.SetScriptType(stJavaScript);
        host.AddObject("Node", ScriptRef::Of(&node), false);
        host.AddNamedItem("Items", com::ComPtr<com::IUnknown>(static_cast<com::IDispatch*>(items.Get())), false);
    }

    // The script's `result` as text, after the script ran.
    std::string Result(const std::string& script) {
        node.title.clear();
        host.Execute(script + "\nNode.Title = String(result);");
        return node.title;
    }

    TTestNode node;
    com::ComPtr<FakeCollection> items = com::New<FakeCollection>();
    TActiveScript host;
};

TEST_F(JScriptTest, AFailingHostMemberReachesCatchWithNumberAndDescription) {
    struct Case {
        const char* call;
        const char* expected;  // number|description|message
    };
    const Case cases[] = {
        // DISP_E_EXCEPTION: the member's own failure.
        {"Node.Fail()", "-2147352567|Boom|Boom"},
        {"Node.SendKeyz('x')",
         "-2146827850|Object doesn't support this property or method: 'SendKeyz'|"
         "Object doesn't support this property or method: 'SendKeyz'"},
        {"Node.Mode = 'nothing'", "-2147352567|Invalid enumeration value: nothing|Invalid enumeration value: nothing"},
        // What the bridge answers for a put to a method.
        {"Node.Join = 1", "-2147352567|Unknown property Join|Unknown property Join"},
        // An unknown name used as a value, or handed to a member.
        {"var x = 1 + Node.Titel",
         "-2146827850|Object doesn't support this property or method: 'Titel'|"
         "Object doesn't support this property or method: 'Titel'"},
        {"Node.Join(Node.Titel)",
         "-2146827850|Object doesn't support this property or method: 'Titel'|"
         "Object doesn't support this property or method: 'Titel'"},
        {"Node.Join(1, 2, 3, 4, 5, 6, 7, 8, 9)",
         "-2146828283|A host member takes at most 8 arguments|A host member takes at most 8 arguments"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Result(std::string("var result; try { ") + c.call +
                         "; result = 'no error'; } catch (e) { result = e.number + '|' + e.description + '|' + e.message; }"),
                  c.expected)
            << c.call;
    }
}

TEST_F(JScriptTest, AnUncaughtFailureNamesTheMemberAndItsLine) {
    const std::string text = RunFailure(host, "var a = 1;\nNode.SendKeyz('x');\n");
    EXPECT_NE(text.find("Object doesn't support this property or method: 'SendKeyz'"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("Line: 2, position: 1")) << text;
}

TEST_F(JScriptTest, AMemberIsLookedUpOncePerObject) {
    EXPECT_EQ(Result("var result = 0; for (var i = 0; i < 100; ++i) result += Items.Count + Items.count;"), "600");
    // "Count" and "count" are two spellings, each found once.
    EXPECT_EQ(items->lookups, 2);
}

TEST_F(JScriptTest, ArgumentsAndResultsCrossAsTheHostHasThem) {
    node.title = "abc";
    // The bridge hands a custom member its arguments last first.
    const char joined[] = "x\0y,-1,2.5,1";
    EXPECT_EQ(Result("var result = Node.Join(1, 2.5, true, 'x\\u0000y')"), std::string(joined, sizeof joined - 1));
    // The VARIANT types the host gets; the engine leaves out undefined arguments at the end.
    EXPECT_EQ(Result("var result = [undefined, null, 7, 2.5, true, 'x', Items, Node, Items.Grid].map(\n"
                     "    function (v) { return Items.Describe(v); }).join('/')"),
              "none/1/3/5/11/8/9 self/9 other/8204 dims 2");
    EXPECT_EQ(Result("var result = Items.Describe(undefined, 1)"), "0");
    EXPECT_EQ(Result("var result = typeof Node.Join + '/' + typeof Node.Count + '/' + ('' + Items.Count)"),
              "function/number/3");
}

TEST_F(JScriptTest, AnEnumeratorWalksACollection) {
    EXPECT_EQ(Result("var e = new Enumerator(Items), result = [];\n"
                     "for (; !e.atEnd(); e.moveNext()) result.push(e.item());\n"
                     "result.push(String(e.item()));\n"
                     "e.moveFirst(); result.push(e.item());\n"
                     "result.push(new Enumerator().atEnd());\n"),
              "alpha,beta,gamma,undefined,alpha,true");
    const std::string text = RunFailure(host, "var e = new Enumerator(Node);");
    EXPECT_NE(text.find("Object doesn't support this property or method"), std::string::npos) << text;
}

TEST_F(JScriptTest, AVBArrayReadsASafeArray) {
    EXPECT_EQ(Result("var a = new VBArray(Items.Grid);\n"
                     "var result = [a.dimensions(), a.lbound(), a.ubound(), a.lbound(2), a.ubound(2),\n"
                     "              a.getItem(2, 1), a.toArray().join(' ')];\n"),
              "2,1,2,0,2,21,10 20 11 21 12 22");
    struct Case {
        const char* script;
        const char* expected;
    };
    const Case failures[] = {
        {"new VBArray(Items.Grid).ubound(3)", "-2146828279 Subscript out of range"},
        {"new VBArray(Items.Grid).getItem(3, 0)", "-2146828279 Subscript out of range"},
        {"new VBArray(Items.Grid).getItem(1)", "-2146828279 Subscript out of range"},
        {"new VBArray([1, 2])", "-2146823259 VBArray expected"},
    };
    for (const auto& c : failures) {
        EXPECT_EQ(Result(std::string("var result; try { ") + c.script +
                         "; result = 'no error'; } catch (e) { result = e.number + ' ' + e.description; }"),
                  c.expected)
            << c.script;
    }
}

TEST_F(JScriptTest, ActiveXObjectMakesTheScriptRuntimesClasses) {
    ScriptApartment apartment;
    ASSERT_TRUE(apartment.Made());
    // A member of the runtime's classes that is called reads as a function, a property as its value.
    EXPECT_EQ(Result("var d = new ActiveXObject('Scripting.Dictionary');\n"
                     "d.Add('b', 2); d.add('a', 1);\n"
                     "var keys = new VBArray(d.Keys()).toArray();\n"
                     "var result = [d.Count, d.Item('a'), d('b'), d.Exists('c'), keys.join('+'), typeof d.Add].join(' ');\n"),
              "2 1 2 false b+a function");
    EXPECT_EQ(Result("var re = new ActiveXObject('VBScript.RegExp');\n"
                     "re.Pattern = 'R(\\\\d+)C(\\\\d+)'; re.Global = true;\n"
                     "var found = [], e = new Enumerator(re.Execute('R7C41 R9C2'));\n"
                     "for (; !e.atEnd(); e.moveNext()) found.push(e.item().SubMatches(1));\n"
                     "var result = found.join(',') + ' ' + re.Test('none');\n"),
              "41,2 false");
    // The class's own error, as the platform's number.
    EXPECT_EQ(Result("var d = new ActiveXObject('Scripting.Dictionary'), result;\n"
                     "try { d.Add('k', 1); d.Add('k', 2); } catch (e) { result = e.number + ' ' + e.description; }"),
              "-2146827831 This key is already associated with an element of this collection");
    host.Reset();
}

TEST_F(JScriptTest, TheEngineTellsItsNameAndVersion) {
    EXPECT_EQ(Result("var result = [ScriptEngine(), ScriptEngineMajorVersion(), ScriptEngineMinorVersion(),\n"
                     "              ScriptEngineBuildVersion()].join(' ');"),
              "JScript " + std::to_string(kJScriptVersion.major) + " " + std::to_string(kJScriptVersion.minor) + " " +
                  std::to_string(kJScriptVersion.build));
}

TEST_F(JScriptTest, GetObjectFailsAsThePlatformDoes) {
    EXPECT_EQ(Result("var result; try { GetObject('', 'X.Y'); } catch (e) { result = e.number + ' ' + e.message; }"),
              "-2146827859 Automation server can't create object");
}

TEST_F(JScriptTest, TheObjectsAScriptHeldAreLetGoWithTheEngine) {
    host.Execute("var keep = [Items, new VBArray(Items.Grid), new Enumerator(Items)];");
    host.Reset();
    items->AddRef();
    EXPECT_EQ(items->Release(), 1u);
}

#ifdef ORV_ORVCOM
TEST_F(JScriptTest, ActiveXObjectMakesARegisteredClass) {
    TestFolder folder("jscript-create");
    ScriptApartment apartment;
    ASSERT_TRUE(apartment.RegisterLibrary(folder));
    ASSERT_TRUE(apartment.Made());
    EXPECT_EQ(Result("var c = new ActiveXObject('OrvLib.ORV3270X');\n"
                     "c.Host = 'host.example';\n"
                     "var result = c.Host;\n"),
              "host.example");
    EXPECT_EQ(Result("var result; try { new ActiveXObject('OrvLib.NoSuchClass'); }\n"
                     "catch (e) { result = e.number + ' ' + e.description; }"),
              "-2146827859 Automation server can't create object");
    host.Reset();
}
#endif

}  // namespace
}  // namespace orv::script::test
