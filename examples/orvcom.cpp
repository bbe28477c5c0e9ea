// orvcom: registers modules of the object runtime, lists their classes and members, and
// drives an object by name from the command line, as a script client would.
//
//   orvcom [--registry FILE] register|unregister MODULE
//   orvcom [--registry FILE] classes
//   orvcom [--registry FILE] members PROGID
//   orvcom [--registry FILE] [--events] [PROGID] STEP...
//
// The steps (examples/ComSteps.h) get, put and call members by name, make and name objects
// (NAME:=PROGID, NAME:=CHAIN) and address them (NAME.Member). The first argument is the
// PROGID (or a CLSID in braces) of the object unnamed steps address unless it makes a name.
// --events prints the events of that object and of every object a step names.
// It uses the object runtime only, never a class of the engine.
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <optional>
#include <string>
#include <vector>

#include "examples/ComSteps.h"
#include "examples/NamedFile.h"
#include "examples/ProgramOptions.h"
#include "platform/com/Activation.h"
#include "platform/com/ComModule.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/RegistryFile.h"

namespace {

using namespace orv;
using namespace orv::com;
using examples::Check;
using examples::ClassNamed;
using examples::Failure;
using examples::FailureOf;

// ---- commands -----------------------------------------------------------------------------

// The steps run on the command line's object (when the first argument is a PROGID) and on
// the objects they name.
int Drive(const std::vector<std::string>& args, bool events) {
    const bool hasProgId = examples::IsProgIdArgument(args.front());
    const std::vector<std::string> texts(args.begin() + (hasProgId ? 1 : 0), args.end());
    const std::vector<examples::Step> steps = examples::ParseSteps(texts, hasProgId);
    examples::StepHost host;
    examples::StepRunner runner(host, events);
    if (hasProgId) runner.MakeUnnamed(args.front());
    for (const auto& step : steps) runner.Run(step);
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
    const CLSID clsid = ClassNamed(name);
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

const examples::ProgramOptions kOptions{
    .name = "orvcom",
    .operands = "(register|unregister MODULE | classes | members PROGID | [PROGID] STEP...)",
    .about = "Registers modules of the object runtime, lists their classes and members, and drives an object\n"
             "by name with STEPs, as a script client would.",
    .options = {
        {"--registry", "FILE", "the registry file to use instead of the default one"},
        {"--events", "", "prints the events of the command line's object and of every object a step names"},
    },
    .notes = "steps:  Member  Member(ARG,...)  A.B(ARG).C  Member=VALUE  wait(MS)\n"
             "        NAME:=PROGID  NAME:={CLSID}  NAME:=CHAIN  NAME.Member...\n"
             "  A NAME is made by an earlier step. Right of :=, a chain starts at a NAME; else\n"
             "  words joined by points with no parenthesis are a ProgID, other text a chain on\n"
             "  PROGID's object. VALUE: integer, true, false, \"text\", NAME, NAME.CHAIN.\n"
             "  Byte arrays print as: bytes L..U HEX (bytes 1..2 0AFF); zero bytes in text as \\0.\n"
             "  Without PROGID every step but wait addresses a NAME.",
};

struct Options {
    bool events = false;
    std::vector<std::string> args;  // the command and its words, or [PROGID] STEP...
};

// The options of line; the reason, when they do not go together.
std::optional<std::string> ReadOptions(const examples::CommandLine& line, Options& options) {
    if (const std::string* registry = line.Last("--registry")) ::setenv("ORV_REGISTRY", registry->c_str(), 1);
    options.events = line.Has("--events");
    options.args = line.operands;
    if (options.args.empty()) return std::string("name a command, or the steps to run");
    const std::string& command = options.args.front();
    if ((command == "register" || command == "unregister") && options.args.size() != 2)
        return command + " takes one MODULE";
    if (command == "classes" && options.args.size() != 1) return std::string("classes takes nothing more");
    if (command == "members" && options.args.size() != 2) return std::string("members takes one PROGID");
    return std::nullopt;
}

int Run(const Options& options) {
    const std::vector<std::string>& args = options.args;
    // A registry not there yet is an empty one; one that is there must read.
    if (!examples::CheckNamedFile("orvcom", RegistryFile::DefaultPath(), examples::WhenMissing::Accept)) return 1;
    const std::string& command = args.front();
    if (command == "register" || command == "unregister") {
        return Register(command == "register" ? "DllRegisterServer" : "DllUnregisterServer", args[1]);
    }
    if (command == "classes") return Classes();
    Check(CoInitialize(nullptr));
    if (command == "members") return Members(args[1]);
    return Drive(args, options.events);
}

}  // namespace

int main(int argc, char** argv) {
    int status = 0;
    const auto options = kOptions.Read(argc, argv, status, ReadOptions);
    if (!options) return status;
    status = examples::RunPrintingFailures("orvcom", [&] { return Run(*options); });
    SetErrorInfo(0, nullptr);
    if (IsApartmentThread()) CoUninitialize();
    return status;
}
