#include "workbench/shell/script/ScriptMembers.h"

#include <atomic>
#include <mutex>
#include <stdexcept>

#include "automation/transfer/OrvIndFile.h"
#include "engine/base/AttentionKeys.h"
#include "engine/base/OrvStrConsts.h"
#include "engine/session/OrvSync.h"
#include "engine/session/OrvTelnet.h"
#include "engine/tn5250/Orv5250.h"
#include "platform/ComponentHandles.h"
#include "platform/Format.h"
#include "platform/com/DispatchClient.h"
#include "workbench/shell/script/ScriptClasses.h"

namespace orv::script {

namespace {

bool Is(const std::string& name, const char* member) { return UpperName(name) == UpperName(member); }

// args hold the last script argument first.
int TimeoutAt(const std::vector<com::Variant>& args, std::size_t index) {
    if (index >= args.size()) return -1;
    com::Variant value = args[index];
    return Succeeded(value.ChangeType(com::VT_I4)) ? value.I4() : -1;
}

const com::Variant& FirstArgument(const std::vector<com::Variant>& args, const std::string& name) {
    if (args.empty()) throw std::runtime_error("Argument missing for " + name);
    return args.back();
}

std::atomic<bool> g_namedFieldErrors{false};

void FieldResult(const std::shared_ptr<THostFields>& fields, const std::string& member, const com::Variant& index,
                 com::Variant& result) {
    const bool named = index.Type() == com::VT_BSTR;
    const std::string name = named ? index.ToAnsi() : std::string();
    const std::int32_t number = named ? 0 : index.ToI4();
    const FieldPtr field = named ? fields->Items(name) : fields->Items(number);
    if (!field && g_namedFieldErrors.load()) {
        const std::string asked = named ? "\"" + name + "\"" : std::to_string(number);
        throw std::runtime_error(std::string(kNilObject) + " (" + member + "(" + asked + "): no such field)");
    }
    CreateScriptObject(ScriptRef::OfShared(field), result);
}

KeyReader ReaderOf(const TOrvTelnet& session) {
    return dynamic_cast<const TOrv5250*>(&session) ? KeyReader::Session5250 : KeyReader::Session3270;
}

bool TakesAid(KeyReader reader, std::int32_t number) {
    if (number == 0) return true;
    return number > 0 && number <= 0xFF && !AttentionKeyName(static_cast<std::uint8_t>(number), reader).empty();
}

// A number the session has no attention key for would be sent as nothing at all.
std::uint8_t CheckedAid(const TOrvTelnet& session, const com::Variant& value) {
    const std::int32_t number = value.ToI4();
    const KeyReader reader = ReaderOf(session);
    if (!TakesAid(reader, number)) {
        const bool is5250 = reader == KeyReader::Session5250;
        throw std::runtime_error(Format("%s %d (a %s session takes %s)", GetMessageText(OrvMessage::InvalidAidKey).c_str(),
                                        number, is5250 ? "5250" : "3270", AidNumbersTaken(is5250).c_str()));
    }
    return static_cast<std::uint8_t>(number);
}

}  // namespace

// ---- sync ----

std::string TSyncASTypeInfo::PropertyNames() const { return TActiveShellTypeInfo::PropertyNames() + ",OrvCom,TelnetControl"; }

std::string TSyncASTypeInfo::MethodNames() const {
    return TActiveShellTypeInfo::MethodNames() + ",Connect,Disconnect,Wait,WaitFor,WaitForUnlock,SendKeys";
}

void TSyncASTypeInfo::GetProperty(const ScriptRef& object, const std::string& name, com::Variant& result) const {
    auto& sync = object.As<TOrvSync>();
    if (Is(name, "OrvCom")) {
        CreateScriptObject(ScriptRef::Of(sync.OrvCom()), result);
    } else if (Is(name, "TelnetControl")) {
        TOrvComApi* session = sync.OrvCom();
        result = com::Variant(session ? ComponentHandles::HandleOf(*session) : std::int32_t{0});
    } else {
        throw std::runtime_error("Unknown property " + name);
    }
}

void TSyncASTypeInfo::SetProperty(const ScriptRef& object, const std::string& name, const com::Variant& value) const {
    if (!Is(name, "TelnetControl")) return TActiveShellTypeInfo::SetProperty(object, name, value);
    auto& sync = object.As<TOrvSync>();
    com::Variant control = value;
    if (Failed(control.ChangeType(com::VT_DISPATCH)) || !control.Dispatch()) {
        throw std::runtime_error("TelnetControl takes a session object.");
    }
    com::DispatchClient client(control.Dispatch());
    const std::int32_t handle = client.Call("GetControlHandle").ToI4();
    auto* session = ComponentHandles::ResolveAs<TOrvComApi>(handle);
    if (!session) throw std::runtime_error(Format("The handle %d denotes no live session.", handle));
    sync.SetOrvCom(session);
}

void TSyncASTypeInfo::CallMethod(const ScriptRef& object, const std::string& name, com::Variant& result,
                                 std::vector<com::Variant>& args) const {
    auto& sync = object.As<TOrvSync>();
    if (Is(name, "Connect")) {
        result = com::Variant(sync.Connect(TimeoutAt(args, 0)));
    } else if (Is(name, "Disconnect")) {
        result = com::Variant(sync.Disconnect(TimeoutAt(args, 0)));
    } else if (Is(name, "Wait")) {
        result = com::Variant(sync.Wait(TimeoutAt(args, 0)));
    } else if (Is(name, "WaitForUnlock")) {
        result = com::Variant(sync.WaitForUnlock(TimeoutAt(args, 0)));
    } else if (Is(name, "WaitFor")) {
        // The text is the first argument; with it alone the time-out is the default one.
        const std::string text = FirstArgument(args, name).ToAnsi();
        result = com::Variant(sync.WaitFor(text, args.size() >= 2 ? TimeoutAt(args, 0) : -1, false, 0));
    } else if (Is(name, "SendKeys")) {
        sync.SendKeys(FirstArgument(args, name).ToAnsi());
    } else {
        TActiveShellTypeInfo::CallMethod(object, name, result, args);
    }
}

// ---- telnet ----

std::string TTelnetASTypeInfo::PropertyNames() const { return TActiveShellTypeInfo::PropertyNames() + ",AidKey"; }

std::string TTelnetASTypeInfo::MethodNames() const {
    return TActiveShellTypeInfo::MethodNames() + ",ScreenRow,HostFields,EditFields,IsConnected,SendKeys" +
           ",SendAid,ScreenId,SessionState,IsLocked,GetControlHandle";
}

void TTelnetASTypeInfo::GetProperty(const ScriptRef& object, const std::string& name, com::Variant& result) const {
    if (!Is(name, "AidKey")) throw std::runtime_error("Unknown property " + name);
    result = com::Variant(static_cast<std::int32_t>(object.As<TOrvTelnet>().GetAidKey()));
}

void TTelnetASTypeInfo::SetProperty(const ScriptRef& object, const std::string& name, const com::Variant& value) const {
    if (!Is(name, "AidKey")) return TActiveShellTypeInfo::SetProperty(object, name, value);
    auto& session = object.As<TOrvTelnet>();
    session.SetAidKey(CheckedAid(session, value));
}

void TTelnetASTypeInfo::CallMethod(const ScriptRef& object, const std::string& name, com::Variant& result,
                                   std::vector<com::Variant>& args) const {
    auto& session = object.As<TOrvTelnet>();
    if (Is(name, "ScreenRow")) {
        result = com::Variant(std::string_view(session.GetScreenRow(FirstArgument(args, name).ToI4())));
    } else if (Is(name, "HostFields")) {
        FieldResult(session.GetHostFields(), "HostFields", FirstArgument(args, name), result);
    } else if (Is(name, "EditFields")) {
        FieldResult(session.GetEditFields(), "EditFields", FirstArgument(args, name), result);
    } else if (Is(name, "IsConnected")) {
        result = com::Variant(session.IsConnected());
    } else if (Is(name, "IsLocked")) {
        result = com::Variant(session.GetIsLocked());
    } else if (Is(name, "SendKeys")) {
        session.SendKeys(FirstArgument(args, name).ToAnsi());
    } else if (Is(name, "SendAid")) {
        session.SendAidKey(CheckedAid(session, FirstArgument(args, name)));
    } else if (Is(name, "ScreenId")) {
        result = com::Variant(session.ScreenCounter());
    } else if (Is(name, "SessionState")) {
        result = com::Variant(static_cast<std::int32_t>(session.GetSessionState()));
    } else if (Is(name, "GetControlHandle")) {
        result = com::Variant(ComponentHandles::HandleOf(session));
    } else {
        TActiveShellTypeInfo::CallMethod(object, name, result, args);
    }
}

// ---- IND$FILE ----

std::string TIndFileASTypeInfo::MethodNames() const { return TActiveShellTypeInfo::MethodNames() + ",Run,Send,Receive"; }

void TIndFileASTypeInfo::GetProperty(const ScriptRef&, const std::string& name, com::Variant&) const {
    throw std::runtime_error("Unknown property " + name);
}

void TIndFileASTypeInfo::CallMethod(const ScriptRef& object, const std::string& name, com::Variant& result,
                                    std::vector<com::Variant>& args) const {
    auto& transfer = object.As<TOrvIndFile>();
    if (Is(name, "Run")) {
        transfer.Run("");
    } else if (Is(name, "Send")) {
        transfer.Send();
    } else if (Is(name, "Receive")) {
        transfer.Receive();
    } else {
        TActiveShellTypeInfo::CallMethod(object, name, result, args);
    }
}

void SetNamedFieldErrors(bool on) { g_namedFieldErrors = on; }

bool SessionTakesAid(bool is5250, int number) {
    return TakesAid(is5250 ? KeyReader::Session5250 : KeyReader::Session3270, number);
}

std::string AidNumbersTaken(bool is5250) {
    const KeyReader reader = is5250 ? KeyReader::Session5250 : KeyReader::Session3270;
    std::string ranges;
    for (int first = 0; first <= 0xFF; ++first) {
        if (!TakesAid(reader, first)) continue;
        int last = first;
        while (last < 0xFF && TakesAid(reader, last + 1)) ++last;
        if (!ranges.empty()) ranges += ", ";
        ranges += first == last ? std::to_string(first) : std::to_string(first) + "-" + std::to_string(last);
        first = last;
    }
    return ranges;
}

void RegisterScriptMembers() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterScriptClasses();
        RegisterActiveShellTypeInfo(*FindScriptClass("TOrvSync"), std::make_shared<TSyncASTypeInfo>());
        RegisterActiveShellTypeInfo(*FindScriptClass("TOrvTelnet"), std::make_shared<TTelnetASTypeInfo>());
        RegisterActiveShellTypeInfo(*FindScriptClass("TOrvIndFile"), std::make_shared<TIndFileASTypeInfo>());
    });
}

}  // namespace orv::script
