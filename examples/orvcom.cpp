// orvcom: registers modules of the object runtime, lists their classes and members, and
// drives an object by name from the command line, as a script client would.
//
//   orvcom [--registry FILE] register|unregister MODULE
//   orvcom [--registry FILE] classes
//   orvcom [--registry FILE] members PROGID
//   orvcom [--registry FILE] [--events] PROGID STEP...
//
// A step is Name (get or call, printing the result), Name=VALUE (put), Name(ARG,...) (call
// or indexed get), chained with "." through returned objects, or wait(MS) (pump events).
// Values are integers, true, false or "text". PROGID may also be a CLSID in braces.
// It uses the object runtime only, never a class of the engine.
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/Activation.h"
#include "platform/com/ComModule.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/DispatchClient.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/EventSink.h"
#include "platform/com/RegistryFile.h"

namespace {

using namespace orv;
using namespace orv::com;

// A failure with what the user needs to see: the code, who reported it and why.
struct Failure {
    HRESULT code;
    std::string source;
    std::string description;
};

// The thread's error information after a failed runtime call, or the code's own text.
Failure FailureOf(HRESULT code) {
    Failure failure{code, "", HResultText(code)};
    ComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, info.Out()) == S_OK && info) {
        BSTR text = nullptr;
        if (info->GetSource(&text) == S_OK) failure.source = Bstr::Adopt(text).ToAnsi();
        text = nullptr;
        if (info->GetDescription(&text) == S_OK) {
            if (std::string description = Bstr::Adopt(text).ToAnsi(); !description.empty()) failure.description = description;
        }
    }
    return failure;
}

void Check(HRESULT code) {
    if (Failed(code)) throw FailureOf(code);
}

[[noreturn]] void Refuse(const std::string& what) { throw Failure{E_INVALIDARG, "orvcom", what}; }

// ---- steps --------------------------------------------------------------------------------

struct Call {
    std::string name;
    std::vector<Variant> args;
};

struct Step {
    std::vector<Call> chain;
    std::optional<Variant> assigned;
};

class StepParser {
public:
    explicit StepParser(std::string_view text) : m_text(text) {}

    Step Parse() {
        Step step;
        while (true) {
            Call call{Name(), {}};
            if (Take('(')) call.args = Arguments();
            step.chain.push_back(std::move(call));
            if (Take('.')) continue;
            if (Take('=')) step.assigned = Value();
            if (m_pos != m_text.size()) Refuse(Where("unexpected text"));
            return step;
        }
    }

private:
    std::string Where(const std::string& what) const {
        return what + " at position " + std::to_string(m_pos + 1) + " of step " + std::string(m_text);
    }
    bool Take(char c) {
        if (m_pos < m_text.size() && m_text[m_pos] == c) {
            ++m_pos;
            return true;
        }
        return false;
    }
    static bool IsNameChar(char c, bool first) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || (!first && c >= '0' && c <= '9');
    }
    std::string Name() {
        const std::size_t start = m_pos;
        while (m_pos < m_text.size() && IsNameChar(m_text[m_pos], m_pos == start)) ++m_pos;
        if (m_pos == start) Refuse(Where("a member name is expected"));
        return std::string(m_text.substr(start, m_pos - start));
    }
    std::vector<Variant> Arguments() {
        std::vector<Variant> args;
        if (Take(')')) return args;
        do {
            args.push_back(Value());
        } while (Take(','));
        if (!Take(')')) Refuse(Where("\")\" is expected"));
        return args;
    }
    Variant Value() {
        if (Take('"')) return Text();
        for (const auto& [word, value] : {std::pair{"true", true}, std::pair{"false", false}}) {
            if (m_text.substr(m_pos, std::string_view(word).size()) == word) {
                m_pos += std::string_view(word).size();
                return Variant(value);
            }
        }
        return Integer();
    }
    Variant Text() {
        std::string text;
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos++];
            if (c == '"') return Variant(std::string_view(text));
            if (c == '\\' && m_pos < m_text.size()) {
                text += m_text[m_pos++];
                continue;
            }
            text += c;
        }
        Refuse(Where("a text is not closed"));
    }
    Variant Integer() {
        const std::size_t start = m_pos;
        if (m_pos < m_text.size() && m_text[m_pos] == '-') ++m_pos;
        long long value = 0;
        const std::size_t digits = m_pos;
        while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9') {
            value = value * 10 + (m_text[m_pos++] - '0');
            if (value > 2147483648LL) Refuse(Where("an integer out of range"));
        }
        if (m_pos == digits) Refuse(Where("a value (integer, true, false or \"text\") is expected"));
        if (m_text[start] == '-') value = -value;
        if (value > 2147483647LL) Refuse(Where("an integer out of range"));
        return Variant(static_cast<std::int32_t>(value));
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
};

std::string Show(const Variant& value) {
    Variant plain;
    VariantCopyInd(plain.Out(), &value.Raw());
    switch (plain.Type()) {
        case VT_EMPTY: return "";
        case VT_BOOL: return plain.Bool() ? "true" : "false";
        case VT_DISPATCH:
        case VT_UNKNOWN: return "(object)";
        case VT_BSTR: return plain.Ansi();
        default: break;
    }
    try {
        return plain.ToAnsi();
    } catch (const OleError&) {
        return "(value of type " + std::to_string(plain.Type()) + ")";
    }
}

void RunStep(const ComPtr<IDispatch>& object, std::string_view text) {
    const Step step = StepParser(text).Parse();
    const Call& first = step.chain.front();
    if (step.chain.size() == 1 && !step.assigned && (first.name == "wait" || first.name == "WAIT")) {
        if (first.args.size() != 1 || first.args[0].Type() != VT_I4) Refuse("wait needs one integer, the milliseconds");
        if (first.args[0].I4() < 0) Refuse("wait needs 0 or more milliseconds, not " + std::to_string(first.args[0].I4()));
        Check(PumpApartment(first.args[0].I4()));
        return;
    }
    ComPtr<IDispatch> current = object;
    for (std::size_t i = 0; i + 1 < step.chain.size(); ++i) {
        const Call& link = step.chain[i];
        current = DispatchClient(current).CallArgs(link.name, link.args).Dispatch();
        if (!current) Refuse(link.name + " did not return an object");
    }
    const Call& last = step.chain.back();
    DispatchClient client(current);
    if (step.assigned) {
        client.PutArgs(last.name, *step.assigned, last.args);
        return;
    }
    if (const std::string shown = Show(client.CallArgs(last.name, last.args)); !shown.empty()) {
        std::printf("%s\n", shown.c_str());
        std::fflush(stdout);
    }
}

// ---- events -------------------------------------------------------------------------------

ComPtr<ITypeLib> LibraryOf(const ComPtr<IDispatch>& object) {
    ComPtr<ITypeInfo> info;
    ComPtr<ITypeLib> library;
    if (object->GetTypeInfo(0, LOCALE_USER_DEFAULT, info.Out()) != S_OK || !info) return library;
    info->GetContainingTypeLib(library.Out(), nullptr);
    return library;
}

std::string MemberName(const ComPtr<ITypeInfo>& type, DISPID id) {
    BSTR name = nullptr;
    if (type && type->GetDocumentation(id, &name, nullptr) == S_OK) return Bstr::Adopt(name).ToAnsi();
    return "event " + std::to_string(id);
}

HRESULT PrintEvent(const ComPtr<ITypeInfo>& type, DISPID id, const DISPPARAMS& params) {
    std::string line = MemberName(type, id) + "(";
    for (std::uint32_t i = params.cArgs; i > 0; --i) {
        const Variant value = Variant::CopyOf(params.rgvarg[i - 1]);
        const bool quoted = (value.Type() & VT_TYPEMASK) == VT_BSTR;
        line += (i == params.cArgs ? "" : ", ") + std::string(quoted ? "\"" : "") + Show(value) + (quoted ? "\"" : "");
    }
    std::printf("%s)\n", line.c_str());
    std::fflush(stdout);
    return S_OK;
}

// Connects a printing sink to every event interface of the object; the connections go with
// the returned holders.
struct Connection {
    ComPtr<IConnectionPoint> point;
    std::uint32_t cookie;
};

std::vector<Connection> ConnectEvents(const ComPtr<IDispatch>& object) {
    std::vector<Connection> connections;
    const auto container = object.As<IConnectionPointContainer>();
    if (!container) return connections;
    const auto library = LibraryOf(object);
    ComPtr<IEnumConnectionPoints> points;
    Check(container->EnumConnectionPoints(points.Out()));
    IConnectionPoint* raw = nullptr;
    while (points->Next(1, &raw, nullptr) == S_OK) {
        auto point = ComPtr<IConnectionPoint>::Adopt(raw);
        IID iid;
        Check(point->GetConnectionInterface(&iid));
        ComPtr<ITypeInfo> type;
        if (library) library->GetTypeInfoOfGuid(iid, type.Out());
        auto sink = New<EventSink>(std::vector<IID>{iid},
                                   [type](DISPID id, DISPPARAMS& params) { return PrintEvent(type, id, params); });
        std::uint32_t cookie = 0;
        Check(point->Advise(sink.Get(), &cookie));
        connections.push_back({point, cookie});
    }
    return connections;
}

// ---- commands -----------------------------------------------------------------------------

CLSID ClassOf(const std::string& name) {
    if (!name.empty() && name.front() == '{') {
        if (const auto clsid = Guid::Parse(name)) return *clsid;
        Refuse("not a CLSID: " + name);
    }
    CLSID clsid;
    Check(CLSIDFromProgID(name, clsid));
    return clsid;
}

int Drive(const std::string& name, bool events, const std::vector<std::string>& steps) {
    ComPtr<IDispatch> object;
    Check(CoCreateInstance(ClassOf(name), nullptr, IID_IDispatch, reinterpret_cast<void**>(object.Out())));
    std::vector<Connection> connections;
    if (events) connections = ConnectEvents(object);
    for (const auto& step : steps) RunStep(object, step);
    for (const auto& connection : connections) connection.point->Unadvise(connection.cookie);
    return 0;
}

int Register(const char* exportName, std::string module) {
    if (module.find('/') == std::string::npos) module = "./" + module;  // a file, never a search of the library path
    void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw Failure{CO_E_DLLNOTFOUND, module, ::dlerror()};
    const auto call = reinterpret_cast<HRESULT (*)()>(::dlsym(handle, exportName));
    if (!call) {
        ::dlclose(handle);
        throw Failure{E_FAIL, module, std::string("the module has no ") + exportName};
    }
    const HRESULT result = call();
    const Failure failure = FailureOf(result);
    ::dlclose(handle);
    if (Failed(result)) throw failure;
    return 0;
}

int Classes() {
    const RegistryTree tree = RegistryFile::Default().Read();
    for (const auto& key : tree.SubKeyNames("CLSID")) {
        const std::string path = "CLSID\\" + key;
        std::printf("%s %s %s\n", tree.GetValue(path + "\\ProgID").value_or("-").c_str(), key.c_str(),
                    tree.GetValue(path).value_or("").c_str());
    }
    return 0;
}

std::string Signature(const MemberDesc& member) {
    static constexpr const char* kKinds[] = {"", "method", "get", "", "put", "", "", "", "putref"};
    const auto kind = static_cast<std::size_t>(member.kind);
    std::string line = std::string(kind < std::size(kKinds) ? kKinds[kind] : "member") + " " + member.name + "(";
    for (std::uint16_t i = 0; i < member.paramCount; ++i) {
        const ParamDesc& param = member.params[i];
        line += std::string(i ? ", " : "") + ((param.flags & kParamByRef) ? "ref " : "") +
                ((param.flags & kParamOptional) ? "opt " : "") + param.name;
    }
    return line + ")";
}

void PrintMembers(ComPtr<ITypeInfo> type, const char* prefix) {
    while (type) {
        TypeAttr attr{};
        Check(type->GetTypeAttr(&attr));
        for (std::uint32_t i = 0; i < attr.funcCount; ++i) {
            const MemberDesc* member = nullptr;
            if (type->GetFuncDesc(i, &member) == S_OK && !(member->flags & kMemberRestricted)) {
                std::printf("%s%s\n", prefix, Signature(*member).c_str());
            }
        }
        ComPtr<ITypeInfo> base;
        std::int32_t flags = 0;
        if (type->GetImplType(0, base.Out(), &flags) != S_OK) break;
        type = base;
    }
}

int Members(const std::string& name) {
    const CLSID clsid = ClassOf(name);
    const RegistryTree tree = RegistryFile::Default().Read();
    const std::string key = ClassKey(clsid);
    const auto libid = Guid::Parse(tree.GetValue(key + "\\TypeLib").value_or(""));
    const std::string version = tree.GetValue(key + "\\Version").value_or("");
    unsigned major = 0;
    unsigned minor = 0;
    if (!libid || std::sscanf(version.c_str(), "%u.%u", &major, &minor) != 2) Check(TYPE_E_LIBNOTREGISTERED);
    ComPtr<ITypeLib> library;
    Check(LoadRegTypeLib(*libid, static_cast<std::uint16_t>(major), static_cast<std::uint16_t>(minor), library.Out()));
    ComPtr<ITypeInfo> coclass;
    Check(library->GetTypeInfoOfGuid(clsid, coclass.Out()));
    for (std::uint32_t i = 0; i < 2; ++i) {
        ComPtr<ITypeInfo> implemented;
        std::int32_t flags = 0;
        if (coclass->GetImplType(i, implemented.Out(), &flags) != S_OK) break;
        PrintMembers(implemented, (flags & IMPLTYPEFLAG_FSOURCE) ? "event " : "");
    }
    return 0;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: orvcom [--registry FILE] register|unregister MODULE\n"
                 "       orvcom [--registry FILE] classes\n"
                 "       orvcom [--registry FILE] members PROGID\n"
                 "       orvcom [--registry FILE] [--events] PROGID STEP...\n");
    return 2;
}

int Run(std::vector<std::string> args) {
    bool events = false;
    while (!args.empty() && args.front().starts_with("--")) {
        if (args.front() == "--events") {
            events = true;
        } else if (args.front() == "--registry" && args.size() > 1) {
            ::setenv("ORV_REGISTRY", args[1].c_str(), 1);
            args.erase(args.begin());
        } else {
            return Usage();
        }
        args.erase(args.begin());
    }
    if (args.empty()) return Usage();
    const std::string command = args.front();
    if ((command == "register" || command == "unregister") && args.size() == 2) {
        return Register(command == "register" ? "DllRegisterServer" : "DllUnregisterServer", args[1]);
    }
    if (command == "classes" && args.size() == 1) return Classes();
    Check(CoInitialize(nullptr));
    if (command == "members" && args.size() == 2) return Members(args[1]);
    if (command == "members" || command == "classes") return Usage();
    return Drive(command, events, {args.begin() + 1, args.end()});
}

void Print(const Failure& failure) {
    std::fprintf(stderr, "orvcom: error 0x%08X\n  source: %s\n  description: %s\n",
                 static_cast<unsigned>(failure.code), failure.source.c_str(), failure.description.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    int status = 1;
    try {
        status = Run({argv + 1, argv + argc});
    } catch (const Failure& failure) {
        Print(failure);
    } catch (const DispatchError& error) {
        Print({error.Code(), error.Source(), error.what()});
    } catch (const OleError& error) {
        Print({error.Code(), "orvcom", error.what()});
    } catch (const std::exception& error) {
        Print({E_FAIL, "orvcom", error.what()});
    }
    SetErrorInfo(0, nullptr);
    if (IsApartmentThread()) CoUninitialize();
    return status;
}
