#pragma once
// A site that holds items by name and keeps the last error, and a host object that records
// every call it gets, for the VBScript engine's tests.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/com/Dispatch.h"
#include "workbench/shell/script/ActiveShell.h"
#include "workbench/shell/script/ScriptEngine.h"
#include "workbench/shell/script/vbs/VbsEngine.h"

namespace orv::script::vbs::test {

class FakeSite final : public ScriptEngineSite {
public:
    com::ComPtr<com::IUnknown> GetItemInfo(std::string_view name) override {
        const auto found = items.find(UpperName(name));
        return found == items.end() ? nullptr : found->second;
    }
    void OnScriptError(const ScriptErrorInfo& error) override { last = error; }

    std::map<std::string, com::ComPtr<com::IUnknown>> items;  // upper-cased names
    ScriptErrorInfo last;
};

// Members: SendKeys (method), WaitFor(text, ms) (True for "READY"), TelnetControl (object
// property, put by reference only), Data (property), HostFields(name) (a new host whose Data
// is the name's text), Fail (raises "Host said no"), Poke (runs onPoke), and a default
// member reading Data.
class FakeHost final : public com::Object<com::IDispatch> {
public:
    HRESULT GetTypeInfoCount(std::uint32_t* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(std::uint32_t, com::LCID, com::ITypeInfo**) override { return DISP_E_BADINDEX; }
    HRESULT GetIDsOfNames(const com::IID&, const com::OLECHAR* const* names, std::uint32_t count, com::LCID,
                          com::DISPID* ids) override {
        static const char* const kMembers[] = {"SENDKEYS", "WAITFOR", "TELNETCONTROL", "DATA", "HOSTFIELDS", "FAIL",
                                               "POKE"};
        for (std::uint32_t n = 0; n < count; ++n) {
            const std::string name = UpperName(com::AnsiFromBstr(names[n]));
            ids[n] = com::DISPID_UNKNOWN;
            for (int i = 0; i < 7; ++i) {
                if (name == kMembers[i]) ids[n] = i + 1;
            }
            if (ids[n] == com::DISPID_UNKNOWN) return DISP_E_UNKNOWNNAME;
        }
        return S_OK;
    }
    HRESULT Invoke(com::DISPID id, const com::IID&, com::LCID, std::uint16_t flags, com::DISPPARAMS* params,
                   com::VARIANT* result, com::EXCEPINFO* exception, std::uint32_t*) override {
        std::vector<com::Variant> args;  // in source order
        const std::uint32_t named = params->cNamedArgs;
        for (std::uint32_t i = params->cArgs; i > named; --i) args.push_back(com::Variant::CopyOf(params->rgvarg[i - 1]));
        std::string line = std::to_string(id) + ":" + std::to_string(flags);
        for (const auto& arg : args) line += " " + Show(arg);
        if (named) line += " =" + Show(com::Variant::CopyOf(params->rgvarg[0]));
        calls.push_back(line);
        const bool put = flags & (com::DISPATCH_PROPERTYPUT | com::DISPATCH_PROPERTYPUTREF);
        com::Variant answer;
        switch (id) {
        case 0:
        case 4:
            if (put) {
                if (!(flags & com::DISPATCH_PROPERTYPUT)) return DISP_E_MEMBERNOTFOUND;
                data = com::Variant::CopyOf(params->rgvarg[0]);
            } else {
                answer = data;
            }
            break;
        case 1: break;
        case 2: answer = com::Variant(args.size() == 2 && args[0].Ansi() == "READY"); break;
        case 3:
            if (flags & com::DISPATCH_PROPERTYPUTREF) {
                control = com::Variant::CopyOf(params->rgvarg[0]);
            } else if (put) {
                return DISP_E_MEMBERNOTFOUND;
            } else {
                answer = control;
            }
            break;
        case 5: {
            auto field = com::New<FakeHost>();
            com::Variant name = args.empty() ? com::Variant("") : args[0];
            if (Failed(name.ChangeType(com::VT_BSTR))) return DISP_E_TYPEMISMATCH;
            field->data = com::Variant(std::string_view(fields[name.Ansi()]));
            answer = com::Variant(static_cast<com::IDispatch*>(field.Get()));
            break;
        }
        case 6:
            if (exception) {
                *exception = {};
                exception->wCode = 1;
                exception->bstrDescription = com::AllocBstrFromAnsi("Host said no");
            }
            return DISP_E_EXCEPTION;
        case 7:
            if (onPoke) onPoke();
            break;
        default: return DISP_E_MEMBERNOTFOUND;
        }
        if (result) *result = answer.Detach();
        return S_OK;
    }

    static std::string Show(const com::Variant& value) {
        switch (value.Type()) {
        case com::VT_BSTR: return "\"" + value.Ansi() + "\"";
        case com::VT_DISPATCH: return value.Raw().pdispVal ? "<object>" : "<Nothing>";
        case com::VT_EMPTY: return "<Empty>";
        default: {
            if (value.Type() & com::VT_ARRAY) return "<array>";
            com::Variant text = value;
            return Succeeded(text.ChangeType(com::VT_BSTR)) ? text.Ansi() : "<?>";
        }
        }
    }

    std::vector<std::string> calls;
    com::Variant data;
    com::Variant control;
    std::map<std::string, std::string> fields;
    std::function<void()> onPoke;
};

}  // namespace orv::script::vbs::test
