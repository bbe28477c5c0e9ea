#pragma once
// A component class of every published property kind, with custom members, for the tests of
// the bridge and the host. Registered once per process; the registration holds no state a
// test could trip on.
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "workbench/shell/script/ActiveShell.h"

namespace orv::script::test {

class TTestNode final : public Component {
public:
    using Component::Component;
    std::int32_t count = 0;
    std::string title;
    std::int32_t mode = 0;
    bool enabled = false;
    double ratio = 0.0;
    Component* partner = nullptr;
    com::Variant extra;
    std::function<void()> onPoke;
    int customCalls = 0;
};

// Custom members: property "Shout" (the title upper-cased), methods "Join" (its arguments as
// it receives them, comma-joined), "Fail" (raises "Boom") and "Poke" (runs onPoke).
class TTestNodeMembers final : public TActiveShellTypeInfo {
public:
    std::string PropertyNames() const override { return TActiveShellTypeInfo::PropertyNames() + ",Shout"; }
    std::string MethodNames() const override { return TActiveShellTypeInfo::MethodNames() + ",Join,Fail,Poke"; }
    void GetProperty(const ScriptRef& object, const std::string& name, com::Variant& result) const override {
        auto& node = object.As<TTestNode>();
        ++node.customCalls;
        if (UpperName(name) != "SHOUT") throw std::runtime_error("Unknown property " + name);
        result = com::Variant(std::string_view(UpperName(node.title)));
    }
    void CallMethod(const ScriptRef& object, const std::string& name, com::Variant& result,
                    std::vector<com::Variant>& args) const override {
        auto& node = object.As<TTestNode>();
        ++node.customCalls;
        const std::string upper = UpperName(name);
        if (upper == "JOIN") {
            std::string joined;
            for (const auto& arg : args) joined += (joined.empty() ? "" : ",") + arg.ToAnsi();
            result = com::Variant(std::string_view(joined));
        } else if (upper == "FAIL") {
            throw std::runtime_error("Boom");
        } else if (upper == "POKE") {
            if (node.onPoke) node.onPoke();
        } else {
            TActiveShellTypeInfo::CallMethod(object, name, result, args);
        }
    }
};

inline const ScriptClass& TestNodeClass() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterStandardTypeInfo();
        const auto& cls =
            ScriptClassBuilder<TTestNode>("TTestNode", "TComponent")
                .Integer("Count", [](TTestNode& n) { return n.count; }, [](TTestNode& n, std::int32_t v) { n.count = v; })
                .String("Title", [](TTestNode& n) { return n.title; },
                        [](TTestNode& n, const std::string& v) { n.title = v; })
                .Enumeration("Mode", {"mdOff", "mdOn", "mdAuto"}, [](TTestNode& n) { return n.mode; },
                             [](TTestNode& n, std::int32_t v) { n.mode = v; })
                .Boolean("Enabled", [](TTestNode& n) { return n.enabled; }, [](TTestNode& n, bool v) { n.enabled = v; })
                .Float("Ratio", [](TTestNode& n) { return n.ratio; }, [](TTestNode& n, double v) { n.ratio = v; })
                .Object("Partner", [](TTestNode& n) { return ScriptRef::Of(n.partner); })
                .Register();
        RegisterActiveShellTypeInfo(cls, std::make_shared<TTestNodeMembers>());
    });
    return *FindScriptClass("TTestNode");
}

// A new shell over node, as the engine gets it.
inline com::ComPtr<com::IDispatch> ShellOf(Component& node) {
    TestNodeClass();
    com::Variant value;
    CreateScriptObject(ScriptRef::Of(&node), value);
    return value.Dispatch();
}

}  // namespace orv::script::test
