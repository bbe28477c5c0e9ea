#include "workbench/shell/script/vbs/VbsEngine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iterator>
#include <mutex>
#include <optional>
#include <sstream>
#include <utility>

#include "platform/HResult.h"
#include "platform/com/Activation.h"
#include "platform/com/EnumVariant.h"
#include "platform/com/ErrorInfo.h"
#include "workbench/shell/script/ActiveScript.h"
#include "workbench/shell/script/ActiveShell.h"
#include "workbench/shell/script/runtime/ScriptRuntime.h"
#include "workbench/shell/script/vbs/VbsBuiltins.h"
#include "workbench/shell/script/vbs/VbsOperators.h"

namespace orv::script::vbs {

namespace {

using com::VARIANT;
using com::Variant;

// Ends a run that was aborted; not an error of the script, and never caught by On Error.
struct Aborted {};

std::function<void()>& RunPump() {
    static std::function<void()> pump;
    return pump;
}
// Ends a run past its step limit; On Error does not catch it either.
struct StepLimit {
    int line;
    int column;
};

VbsError StepLimitError(const StepLimit& limit) {
    return VbsError(err::kOutOfStack, "Step limit reached", limit.line, limit.column);
}

// Stack one run's procedure calls may take; deeper calls are "Out of stack space".
constexpr std::ptrdiff_t kMaxStackBytes = std::ptrdiff_t{2} << 20;
constexpr const char* kRuntimeSource = "VBScript runtime error";

enum class Flow { Normal, ExitDo, ExitFor, ExitProc };

bool IsObject(const VARIANT& v) { return v.vt == com::VT_DISPATCH || v.vt == com::VT_UNKNOWN; }

com::ComPtr<com::IDispatch> DispatchOf(const VARIANT& v) {
    if (v.vt == com::VT_DISPATCH) return com::ComPtr<com::IDispatch>(v.pdispVal);
    if (v.vt == com::VT_UNKNOWN && v.punkVal) return com::ComPtr<com::IUnknown>(v.punkVal).As<com::IDispatch>();
    return nullptr;
}

// A host's answer as one of the language's types: references read through, objects as
// IDispatch where they have it, other numbers as Doubles and anything else as text.
Variant Normalize(Variant value) {
    if (value.Type() & com::VT_BYREF) {
        Variant plain;
        if (Failed(com::VariantCopyInd(plain.Out(), &value.Raw()))) return Variant();
        value = std::move(plain);
    }
    switch (value.Type()) {
    case com::VT_EMPTY:
    case com::VT_NULL:
    case com::VT_BOOL:
    case com::VT_I2:
    case com::VT_I4:
    case com::VT_R4:
    case com::VT_R8:
    case com::VT_CY:
    case com::VT_DATE:
    case com::VT_BSTR:
    case com::VT_ARRAY | com::VT_VARIANT:
    case com::VT_ARRAY | com::VT_UI1:
    case com::VT_DISPATCH: return value;
    case com::VT_UI1: return Variant(static_cast<std::int16_t>(value.Raw().bVal));
    case com::VT_UNKNOWN: {
        if (auto object = DispatchOf(value.Raw())) return Variant(object.Get());
        // An object without names (a collection's enumerator) stays as it is, for For Each.
        return value.Raw().punkVal ? std::move(value) : Variant(static_cast<com::IDispatch*>(nullptr));
    }
    default:
        if (Succeeded(value.ChangeType(com::VT_R8))) return value;
        if (Succeeded(value.ChangeType(com::VT_BSTR))) return value;
        return Variant();
    }
}

bool IsLocked(const VARIANT& v) {
    return (v.vt & com::VT_ARRAY) && !(v.vt & com::VT_BYREF) && v.parray && v.parray->cLocks > 0;
}

// A value that holds something to free: text, an object, an array; plain numbers hold nothing.
bool HoldsResources(const VARIANT& v) {
    return v.vt == com::VT_BSTR || v.vt == com::VT_DISPATCH || v.vt == com::VT_UNKNOWN || (v.vt & com::VT_ARRAY) ||
           (v.vt & com::VT_TYPEMASK) > com::VT_UI1;
}

}  // namespace

struct VbsEngine::ErrState {
    std::int32_t number = 0;
    std::string description;
    std::string source;
};

// The Err object: Number (the default), Description, Source, Raise and Clear.
class VbsEngine::ErrObject final : public com::Object<com::IDispatch> {
public:
    explicit ErrObject(std::shared_ptr<ErrState> state) : m_state(std::move(state)) {}

    HRESULT GetTypeInfoCount(std::uint32_t* count) override {
        *count = 1;
        return S_OK;
    }
    // Only the type's name, for TypeName.
    HRESULT GetTypeInfo(std::uint32_t index, com::LCID, com::ITypeInfo** info) override {
        if (index != 0) return DISP_E_BADINDEX;
        *info = com::MakeNamedTypeInfo("ErrObject").Detach();
        return S_OK;
    }
    HRESULT GetIDsOfNames(const com::IID&, const com::OLECHAR* const* names, std::uint32_t count, com::LCID,
                          com::DISPID* ids) override {
        static const char* const kMembers[] = {"NUMBER", "DESCRIPTION", "SOURCE", "RAISE", "CLEAR"};
        HRESULT answer = S_OK;
        for (std::uint32_t n = 0; n < count; ++n) {
            const std::string name = UpperName(com::AnsiFromBstr(names[n]));
            ids[n] = com::DISPID_UNKNOWN;
            for (int i = 0; i < 5; ++i) {
                if (name == kMembers[i]) ids[n] = i == 0 ? com::DISPID_VALUE : i;
            }
            if (ids[n] == com::DISPID_UNKNOWN) answer = DISP_E_UNKNOWNNAME;
        }
        return answer;
    }
    HRESULT Invoke(com::DISPID id, const com::IID&, com::LCID, std::uint16_t flags, com::DISPPARAMS* params,
                   VARIANT* result, com::EXCEPINFO* exception, std::uint32_t*) override {
        std::vector<Variant> args;  // in source order
        for (std::uint32_t i = params->cArgs; i > params->cNamedArgs; --i) {
            args.push_back(Variant::CopyOf(params->rgvarg[i - 1]));
        }
        const bool put = flags & com::DISPATCH_PROPERTYPUT;
        Variant answer;
        ErrState& state = *m_state;
        switch (id) {
        case com::DISPID_VALUE:
            if (put) {
                Variant value = Variant::CopyOf(params->rgvarg[0]);
                if (Failed(value.ChangeType(com::VT_I4))) return DISP_E_TYPEMISMATCH;
                state.number = value.I4();
            } else {
                answer = Variant(state.number);
            }
            break;
        case 1:
        case 2: {
            std::string& text = id == 1 ? state.description : state.source;
            if (put) {
                Variant value = Variant::CopyOf(params->rgvarg[0]);
                if (Failed(value.ChangeType(com::VT_BSTR))) return DISP_E_TYPEMISMATCH;
                text = value.Ansi();
            } else {
                answer = Variant(std::string_view(text));
            }
            break;
        }
        case 3: return Raise(args, exception);
        case 4: state = {}; break;
        default: return DISP_E_MEMBERNOTFOUND;
        }
        if (result) *result = answer.Detach();
        return S_OK;
    }

private:
    // Raise(number[, source[, description]]): fails the call with that error.
    HRESULT Raise(std::vector<Variant>& args, com::EXCEPINFO* exception) {
        if (args.empty() || args.size() > 5) return DISP_E_BADPARAMCOUNT;
        if (Failed(args[0].ChangeType(com::VT_I4))) return DISP_E_TYPEMISMATCH;
        std::int32_t number = args[0].I4();
        for (std::size_t i = 1; i < args.size() && i < 3; ++i) {
            if (Failed(args[i].ChangeType(com::VT_BSTR))) return DISP_E_TYPEMISMATCH;
        }
        std::string source = args.size() > 1 ? args[1].Ansi() : std::string();
        std::string description = args.size() > 2 ? args[2].Ansi() : std::string();
        if (number == 0) {
            number = err::kInvalidCall;
            description.clear();
        }
        if (description.empty()) {
            const char* known = number > 0 && number < 65536 ? err::Text(number) : "";
            description = known[0] ? known : "Unknown runtime error";
        }
        if (exception) {
            *exception = {};
            exception->scode = number;
            exception->bstrDescription = com::AllocBstrFromAnsi(description);
            exception->bstrSource = com::AllocBstrFromAnsi(source);
        }
        return DISP_E_EXCEPTION;
    }

    std::shared_ptr<ErrState> m_state;
};

// A function's reference (GetRef): calling its default member calls the script's procedure
// of that name, as it is defined at the call.
class VbsEngine::ProcedureRef final : public com::Object<com::IDispatch> {
public:
    ProcedureRef(std::shared_ptr<HostLink> link, int slot) : m_link(std::move(link)), m_slot(slot) {}

    HRESULT GetTypeInfoCount(std::uint32_t* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(std::uint32_t, com::LCID, com::ITypeInfo**) override { return DISP_E_BADINDEX; }
    HRESULT GetIDsOfNames(const com::IID&, const com::OLECHAR* const*, std::uint32_t count, com::LCID,
                          com::DISPID* ids) override {
        for (std::uint32_t n = 0; n < count; ++n) ids[n] = com::DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    HRESULT Invoke(com::DISPID id, const com::IID&, com::LCID, std::uint16_t, com::DISPPARAMS* params,
                   VARIANT* result, com::EXCEPINFO* exception, std::uint32_t*) override {
        if (!m_link->host) return E_UNEXPECTED;
        if (id != com::DISPID_VALUE) return DISP_E_MEMBERNOTFOUND;
        if (!params) return E_INVALIDARG;
        com::ComPtr<ProcedureRef> keep(this);
        return static_cast<VbsEngine*>(m_link->host)->InvokeProcedure(m_slot, params, result, exception);
    }

private:
    std::shared_ptr<HostLink> m_link;
    int m_slot;
};

// One run: the script's text, or a call that came from outside while no run was under way.
struct VbsEngine::Run {
    struct Frame {
        const Procedure* procedure = nullptr;
        std::vector<Variant> values;
        std::vector<VARIANT*> refs;  // each local's storage: its own value, or the caller's (ByRef)
        com::ComPtr<VbsInstance> me;  // the instance a class's procedure runs for
        std::vector<Variant> withs;   // the objects of the With blocks under way, outermost first
        bool resumeNext = false;
        bool optionExplicit = false;
    };

    // Arrays whose elements a call holds by reference, locked until it returns.
    struct Locks {
        std::vector<com::SAFEARRAY*> arrays;
        ~Locks() {
            for (com::SAFEARRAY* array : arrays) --array->cLocks;
        }
    };

    // Makes a frame the running one for as long as it lives.
    struct Switch {
        Switch(Run& owner, Frame& callee) : run(owner), caller(owner.frame) { run.frame = &callee; }
        ~Switch() { run.frame = caller; }
        Switch(const Switch&) = delete;
        Switch& operator=(const Switch&) = delete;
        Run& run;
        Frame* caller;
    };

    // Where a name's value lives, and whether the script may assign it.
    struct Place {
        VARIANT* at = nullptr;
        bool assignable = false;
    };

    VbsEngine& engine;
    Run* outer;
    std::uint64_t steps = 0;
    std::uint32_t pumpTicks = 0;
    std::chrono::steady_clock::time_point nextPump = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRunPumpMs);
    std::uint64_t elements = 0;  // array elements made or copied, under an element limit
    Frame top;
    Frame* frame = &top;
    const char* stackBase = static_cast<const char*>(__builtin_frame_address(0));

    Run(VbsEngine& owner, bool optionExplicit) : engine(owner), outer(owner.m_run) {
        top.optionExplicit = optionExplicit;
        engine.m_run = this;
    }
    ~Run() { engine.m_run = outer; }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    [[noreturn]] static void Throw(std::int32_t number, const Expr& at) { Raise(number, at.line, at.column); }

    [[noreturn]] static void Throw(const OperatorError& failure, const Expr& at) {
        if (failure.text) throw VbsError(failure.number, failure.text, at.line, at.column);
        Throw(failure.number, at);
    }

    // The language's text of the error with the name it is about: "Variable is undefined: 'x'".
    [[noreturn]] static void ThrowNamed(std::int32_t number, const std::string& subject, const Expr& at) {
        std::string text = err::Text(number);
        if (!subject.empty()) text += ": '" + subject + "'";
        throw VbsError(number, text, at.line, at.column);
    }

    // What "Object required" names: a name, a member, a called name, or a literal's value.
    static std::string Subject(const Expr& at) {
        switch (at.kind) {
        case ExprKind::Name:
        case ExprKind::Member: return at.name;
        case ExprKind::Call: return at.left->kind == ExprKind::Name || at.left->kind == ExprKind::Member ? at.left->name : "";
        case ExprKind::Literal:
            if (at.value.Type() == com::VT_BSTR) return "[string: \"" + at.value.Ansi() + "\"]";
            return "[number: " + ToText(at.value.Raw()) + "]";
        default: return {};
        }
    }

    [[noreturn]] static void ThrowObjectRequired(const Expr& at) { ThrowNamed(err::kObjectRequired, Subject(at), at); }

    void Check() {
        if (engine.m_aborted.load(std::memory_order_relaxed)) throw Aborted{};
    }

    void Step(const Stmt& stmt) {
        Check();
        // The clock is read every 256 statements only: a statement costs far less than a read.
        if ((++pumpTicks & 255U) == 0 && RunPump()) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= nextPump) {
                const std::function<void()> pump = RunPump();
                pump();
                nextPump = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRunPumpMs);
                Check();
            }
        }
        if (engine.m_stepLimit != 0 && ++steps > engine.m_stepLimit) throw StepLimit{stmt.line, stmt.column};
    }

    void CountElements(std::uint64_t count, const Expr& at) {
        elements += count;
        if (elements > engine.m_elementLimit) Throw(err::kOutOfMemory, at);
    }

    // Counts the elements of an array value (nested ones too, and 32 characters of their text
    // as one more) against the element limit.
    void Count(const VARIANT& value, const Expr& at) {
        if (engine.m_elementLimit == 0) return;
        if (value.vt == com::VT_BSTR) return CountElements(com::SysStringLen(value.bstrVal) / 32, at);
        if (!IsArray(value) || !value.parray) return;
        const std::uint64_t count = com::ElementCount(*value.parray);
        CountElements(count, at);
        if (!(value.parray->fFeatures & com::FADF_VARIANT)) return;
        const auto* items = static_cast<const VARIANT*>(value.parray->pvData);
        for (std::uint64_t i = 0; i < count; ++i) Count(items[i], at);
    }

    // A copy of a stored value; an array's copy is counted first.
    Variant Copy(const VARIANT& value, const Expr& at) {
        Count(value, at);
        return Variant::CopyOf(value);
    }

    void SetErr(const VbsError& failure) {
        ErrState& state = *engine.m_err;
        state.number = failure.Number;
        state.description = failure.what();
        state.source = failure.Source.empty() ? kRuntimeSource : failure.Source;
    }

    // ---- names ----

    SlotState& StateOf(int slot) { return engine.m_states[static_cast<std::size_t>(slot)]; }

    // Asks the site once for an item of the slot's name.
    SlotState LookUp(int slot) {
        const SlotState state = StateOf(slot);
        return state == SlotState::Unknown ? AskSite(slot) : state;
    }

    SlotState AskSite(int slot) {
        const auto item = engine.m_site.GetItemInfo(engine.m_names.Name(slot));
        auto object = item ? item.As<com::IDispatch>() : nullptr;
        SlotState& state = StateOf(slot);
        if (object) {
            engine.m_values[static_cast<std::size_t>(slot)] = Variant(object.Get());
            state = SlotState::Item;
        } else {
            state = SlotState::NoItem;
        }
        return state;
    }

    // The local a name stands for in this call, or null for the global of its slot.
    VARIANT* LocalOf(const Expr& name) {
        if (name.local < 0 || !frame->procedure) return nullptr;
        if (name.implicitLocal) {
            if (LookUp(name.slot) != SlotState::NoItem) return nullptr;
            if (frame->optionExplicit && !name.declares) ThrowNamed(err::kUndefined, name.name, name);
        }
        return frame->refs[static_cast<std::size_t>(name.local)];
    }

    // The class member a name of a class's procedure stands for, or null.
    const ClassMember* MemberOf(const Expr& name) const {
        if (name.member < 0 || !frame->me) return nullptr;
        return &frame->me->Class().members[static_cast<std::size_t>(name.member)];
    }

    // The storage of a name that holds a value: a local, a member variable, a script-level
    // variable, a constant or an item; none for a procedure, a built-in function, a class or a
    // member procedure.
    Place Locate(const Expr& name) {
        if (VARIANT* local = LocalOf(name)) return {local, true};
        if (const ClassMember* member = MemberOf(name)) {
            if (member->field < 0) return {};
            return {&frame->me->Field(member->field), true};
        }
        SlotState& state = StateOf(name.slot);
        if (LookUp(name.slot) == SlotState::NoItem) {
            if (frame->optionExplicit) ThrowNamed(err::kUndefined, name.name, name);
            state = SlotState::Variable;
        }
        if (state == SlotState::Procedure || state == SlotState::Builtin || state == SlotState::Class) return {};
        return {&engine.m_values[static_cast<std::size_t>(name.slot)].Raw(), state == SlotState::Variable};
    }

    VARIANT* Storage(const Expr& name) { return Locate(name).at; }

    VARIANT& Assignable(const Expr& name) {
        const Place place = Locate(name);
        if (!place.assignable) Throw(err::kIllegalAssignment, name);
        return *place.at;
    }

    // Stores first and frees the old value after, which may run a Class_Terminate that
    // looks at the target.
    void Put(VARIANT& target, Variant value, const Expr& at) {
        if (IsLocked(target)) Throw(err::kArrayLocked, at);
        VARIANT old = target;
        target = value.Detach();
        if (HoldsResources(old)) com::VariantClear(&old);
    }

    // ---- host calls ----

    Variant Invoke(com::IDispatch& object, const Expr& at, const std::string& name, std::uint16_t flags,
                   std::vector<Variant>& args, const Variant* value, com::DISPID id = com::DISPID_VALUE) {
        if (!name.empty()) {
            const com::Bstr wide(name);
            const com::OLECHAR* names[] = {wide.Get()};
            const HRESULT found = object.GetIDsOfNames(com::IID_NULL, names, 1, com::LOCALE_USER_DEFAULT, &id);
            Check();
            if (Failed(found)) Throw(err::kNoSuchMember, at);
        }
        // The standard order: the last argument first, a put's value in front of all.
        std::vector<VARIANT> raw;
        raw.reserve(args.size() + 1);
        if (value) raw.push_back(value->Raw());
        for (auto arg = args.rbegin(); arg != args.rend(); ++arg) raw.push_back(arg->Raw());
        com::DISPID named = com::DISPID_PROPERTYPUT;
        com::DISPPARAMS params{raw.data(), value ? &named : nullptr, static_cast<std::uint32_t>(raw.size()),
                               value ? 1u : 0u};
        Variant result;
        com::EXCEPINFO exception{};
        std::uint32_t argumentError = 0;
        if (engine.m_pending) engine.m_pending = nullptr;
        const HRESULT answer = object.Invoke(id, com::IID_NULL, com::LOCALE_USER_DEFAULT, flags, &params, result.Out(),
                                             &exception, &argumentError);
        std::string description = exception.bstrDescription ? com::AnsiFromBstr(exception.bstrDescription) : "";
        std::string source = exception.bstrSource ? com::AnsiFromBstr(exception.bstrSource) : "";
        const std::int32_t scode = exception.scode;
        com::ClearExcepInfo(exception);
        // A member of the script's own that failed: its error as it was, where it was.
        if (std::exception_ptr inner = std::exchange(engine.m_pending, nullptr); inner && Failed(answer)) {
            std::rethrow_exception(inner);
        }
        Check();
        if (Failed(answer)) {
            if (answer == DISP_E_EXCEPTION) {
                if (description.empty()) description = HResultText(answer);
                throw VbsError(scode != 0 ? scode : answer, description, at.line, at.column, source);
            }
            if (answer == DISP_E_MEMBERNOTFOUND || answer == DISP_E_UNKNOWNNAME) Throw(err::kNoSuchMember, at);
            if (answer == DISP_E_TYPEMISMATCH) Throw(err::kTypeMismatch, at);
            if (answer == DISP_E_OVERFLOW) Throw(err::kOverflow, at);
            if (answer == DISP_E_BADPARAMCOUNT || answer == DISP_E_PARAMNOTOPTIONAL) Throw(err::kWrongArguments, at);
            if (answer == DISP_E_BADINDEX) Throw(err::kSubscript, at);
            std::string text = HResultText(answer);
            if (text.empty()) text = err::Text(err::kNoSuchMember);
            throw VbsError(answer, text, at.line, at.column);
        }
        return Normalize(std::move(result));
    }

    com::ComPtr<com::IDispatch> ObjectOf(const Variant& value, const Expr& at) {
        if (!IsObject(value.Raw())) ThrowObjectRequired(at);
        auto object = DispatchOf(value.Raw());
        if (!object) Throw(err::kObjectNotSet, at);
        return object;
    }

    // An object's default member, for an object where a plain value is wanted.
    Variant Plain(Variant value, const Expr& at) {
        if (!IsObject(value.Raw())) return value;
        auto object = ObjectOf(value, at);
        std::vector<Variant> none;
        Variant plain = Invoke(*object, at, {}, com::DISPATCH_PROPERTYGET, none, nullptr);
        if (IsObject(plain.Raw())) Throw(err::kNoSuchMember, at);
        return plain;
    }

    std::vector<Variant> Arguments(const Expr& call) {
        std::vector<Variant> args;
        args.reserve(call.args.size());
        for (const auto& arg : call.args) args.push_back(Eval(*arg));
        return args;
    }

    // Arguments of a call by name. An instance of the script's classes gets variables and
    // array elements by reference, as the script's own procedures do; a host gets values.
    std::vector<Variant> MemberArguments(const Expr& call, com::IDispatch& object, Locks& locks) {
        const auto byReference = [](const ExprPtr& arg) {
            return !arg->paren && (arg->kind == ExprKind::Name ||
                                   (arg->kind == ExprKind::Call && arg->left->kind == ExprKind::Name));
        };
        if (std::none_of(call.args.begin(), call.args.end(), byReference) || !dynamic_cast<VbsInstance*>(&object)) {
            return Arguments(call);
        }
        std::vector<Variant> args;
        args.reserve(call.args.size());
        for (const auto& arg : call.args) {
            if (VARIANT* ref = Reference(*arg, locks)) {
                VARIANT raw{};
                raw.vt = com::VT_BYREF | com::VT_VARIANT;
                raw.pvarVal = ref;
                args.push_back(Variant::Adopt(raw));
            } else {
                args.push_back(Eval(*arg));
            }
        }
        return args;
    }

    std::vector<std::int32_t> Indices(const Expr& call) {
        std::vector<std::int32_t> indices;
        indices.reserve(call.args.size());
        for (const auto& arg : call.args) {
            Variant index = Plain(Eval(*arg), *arg);
            const HRESULT converted = index.ChangeType(com::VT_I4);
            if (converted == DISP_E_OVERFLOW) Throw(err::kSubscript, *arg);
            if (Failed(converted)) Throw(err::kTypeMismatch, *arg);
            indices.push_back(index.I4());
        }
        return indices;
    }

    VARIANT& Element(VARIANT& array, const Expr& call) {
        const std::vector<std::int32_t> indices = Indices(call);
        try {
            return ElementAt(array.parray, indices);
        } catch (const OperatorError& failure) {
            Throw(failure, call);
        }
    }

    // ---- procedures and built-in functions ----

    Variant CallBuiltin(const BuiltinInfo& builtin, const Expr& at, const Expr* call) {
        std::size_t count = call ? call->args.size() : 0;
        // Arguments left out at the end are as if not given.
        while (count > 0 && call->args[count - 1]->kind == ExprKind::Missing) --count;
        if (count < builtin.minArgs || count > builtin.maxArgs) Throw(err::kWrongArguments, at);
        std::vector<Variant> args;
        args.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            const Expr& arg = *call->args[i];
            args.push_back(builtin.takesObjects ? Eval(arg) : Plain(Eval(arg), arg));
        }
        try {
            Variant result = vbs::CallBuiltin(builtin, args, engine.m_builtinState);
            Count(result.Raw(), at);
            return result;
        } catch (const OperatorError& failure) {
            Throw(failure, at);
        }
    }

    // The storage an argument passed by reference stands for, or null to pass a copy: a
    // variable, or an array element (its array locked for the call).
    VARIANT* Reference(const Expr& arg, Locks& locks) {
        if (arg.paren) return nullptr;
        if (arg.kind == ExprKind::Name) {
            const Place place = Locate(arg);
            return place.assignable ? place.at : nullptr;
        }
        if (arg.kind == ExprKind::Call && arg.left->kind == ExprKind::Name) {
            VARIANT* storage = Storage(*arg.left);
            if (!storage || !IsArray(*storage)) return nullptr;
            VARIANT& element = Element(*storage, arg);
            ++storage->parray->cLocks;
            locks.arrays.push_back(storage->parray);
            return &element;
        }
        return nullptr;
    }

    // A frame for a call of procedure (for an instance, with me).
    static void Prepare(Frame& callee, const Procedure& procedure, VbsInstance* me) {
        callee.procedure = &procedure;
        callee.optionExplicit = procedure.optionExplicit;
        if (me) callee.me = com::ComPtr<VbsInstance>(me);
        callee.values.resize(static_cast<std::size_t>(procedure.locals));
        callee.refs.resize(callee.values.size());
        for (std::size_t i = 0; i < callee.values.size(); ++i) callee.refs[i] = &callee.values[i].Raw();
    }

    // Runs a prepared call; a Function's or Property Get's result.
    Variant Enter(const Procedure& procedure, Frame& callee, int line, int column) {
        const auto* here = static_cast<const char*>(__builtin_frame_address(0));
        if (stackBase - here > kMaxStackBytes) Raise(err::kOutOfStack, line, column);
        const Switch running(*this, callee);
        Block(procedure.body);
        if (!procedure.IsFunction()) return {};
        return std::move(callee.values[0]);
    }

    // A call with the arguments of `call` (none without), and for a Property Let or Set the
    // value after them.
    Variant CallProcedure(const Procedure& procedure, const Expr& at, const Expr* call, VbsInstance* me = nullptr,
                          Variant* value = nullptr) {
        const std::size_t count = call ? call->args.size() : 0;
        if (count + (value ? 1 : 0) != procedure.params.size()) Throw(err::kWrongArguments, at);
        Frame callee;
        Prepare(callee, procedure, me);
        Locks locks;
        for (std::size_t i = 0; i < count; ++i) {
            const Param& param = procedure.params[i];
            const Expr& arg = *call->args[i];
            const auto local = static_cast<std::size_t>(param.local);
            if (param.byRef) {
                if (VARIANT* ref = Reference(arg, locks)) {
                    callee.refs[local] = ref;
                    continue;
                }
            }
            callee.values[local] = Eval(arg);
        }
        if (value) callee.values[static_cast<std::size_t>(procedure.params.back().local)] = std::move(*value);
        return Enter(procedure, callee, at.line, at.column);
    }

    // The value at a storage: with arguments an array's element or an object's default
    // member; alone, a copy (or, as a call statement, the object's default method).
    Variant ValueAt(VARIANT& storage, const Expr& name, const Expr* call, bool callStatement) {
        if (!call) {
            if (!callStatement) return Copy(storage, name);
            std::vector<Variant> none;
            auto object = ObjectOf(Variant::CopyOf(storage), name);
            return Invoke(*object, name, {}, com::DISPATCH_METHOD, none, nullptr);
        }
        if (IsArray(storage)) return Copy(Element(storage, *call), *call);
        if (!IsObject(storage)) Throw(err::kTypeMismatch, name);
        auto object = ObjectOf(Variant::CopyOf(storage), name);
        Locks locks;
        std::vector<Variant> args = MemberArguments(*call, *object, locks);
        const std::uint16_t flags =
            callStatement ? com::DISPATCH_METHOD : com::DISPATCH_METHOD | com::DISPATCH_PROPERTYGET;
        return Invoke(*object, name, {}, flags, args, nullptr);
    }

    // A member of the running instance read or called from inside: a variable, or its
    // Property Get, Function or Sub, whichever the use asks for first.
    Variant MemberValue(VbsInstance& self, const ClassMember& member, const Expr& at, const Expr* call,
                        bool callStatement) {
        if (member.field >= 0) return ValueAt(self.Field(member.field), at, call, callStatement);
        const Procedure* procedure = callStatement ? (member.call ? member.call : member.get)
                                                   : (member.get ? member.get : member.call);
        if (!procedure) Throw(err::kNoSuchMember, at);
        return CallProcedure(*procedure, at, call, &self);
    }

    // A member of the running instance assigned from inside: a variable (or its element), or
    // its Property Let (Set for Set) with the arguments of `call`.
    void StoreMember(VbsInstance& self, const ClassMember& member, const Expr& at, const Expr* call, Variant value,
                     bool byReference) {
        if (member.field >= 0) {
            VARIANT& field = self.Field(member.field);
            if (!call) return Put(field, std::move(value), at);
            return StoreAt(field, at, *call, std::move(value), byReference);
        }
        const Procedure* procedure = byReference ? member.set : member.let;
        if (!procedure) Throw(err::kNoSuchMember, at);
        CallProcedure(*procedure, at, call, &self, &value);
    }

    // The member a "Me.name" names, or -1 to ask the instance by name like any object.
    int OwnMember(const Expr& object, const std::string& name) const {
        if (object.kind != ExprKind::Me || !frame->me) return -1;
        return frame->me->Class().Find(UpperName(name));
    }

    const ClassMember& OwnMemberAt(int index) const {
        return frame->me->Class().members[static_cast<std::size_t>(index)];
    }

    // A name with its arguments (call: null without): a procedure's or function's call, an
    // array's element, or an object's default member.
    Variant CallName(const Expr& name, const Expr* call, bool callStatement) {
        if (VARIANT* storage = Storage(name)) return ValueAt(*storage, name, call, callStatement);
        if (const ClassMember* member = MemberOf(name)) return MemberValue(*frame->me, *member, name, call, callStatement);
        const void* callable = engine.m_callables[static_cast<std::size_t>(name.slot)];
        switch (StateOf(name.slot)) {
        case SlotState::Builtin: return CallBuiltin(*static_cast<const BuiltinInfo*>(callable), name, call);
        case SlotState::Procedure: return CallProcedure(*static_cast<const Procedure*>(callable), name, call);
        default: Throw(err::kTypeMismatch, name);
        }
    }

    // A call or member read as an expression (callStatement: the result is not wanted).
    Variant Access(const Expr& expr, bool callStatement) {
        const std::uint16_t flags =
            callStatement ? com::DISPATCH_METHOD : com::DISPATCH_METHOD | com::DISPATCH_PROPERTYGET;
        if (expr.kind == ExprKind::Member) {
            if (const int own = OwnMember(*expr.left, expr.name); own >= 0) {
                return MemberValue(*frame->me, OwnMemberAt(own), expr, nullptr, callStatement);
            }
            auto object = ObjectOf(Eval(*expr.left), *expr.left);
            std::vector<Variant> none;
            return Invoke(*object, expr, expr.name, flags, none, nullptr);
        }
        if (expr.kind == ExprKind::Name) return CallName(expr, nullptr, callStatement);
        if (expr.kind != ExprKind::Call) {
            Variant value = Eval(expr);
            if (!callStatement) return value;
            return ValueAt(value.Raw(), expr, nullptr, true);
        }
        // A call: callee(args).
        const Expr& callee = *expr.left;
        if (callee.kind == ExprKind::Name) return CallName(callee, &expr, callStatement);
        if (callee.kind == ExprKind::Member) {
            if (const int own = OwnMember(*callee.left, callee.name); own >= 0) {
                return MemberValue(*frame->me, OwnMemberAt(own), callee, &expr, callStatement);
            }
            auto object = ObjectOf(Eval(*callee.left), *callee.left);
            Locks locks;
            std::vector<Variant> args = MemberArguments(expr, *object, locks);
            return Invoke(*object, callee, callee.name, flags, args, nullptr);
        }
        Variant target = Eval(callee);
        if (IsArray(target.Raw())) return Copy(Element(target.Raw(), expr), expr);
        if (!IsObject(target.Raw())) Throw(err::kTypeMismatch, callee);
        auto object = ObjectOf(target, callee);
        Locks locks;
        std::vector<Variant> args = MemberArguments(expr, *object, locks);
        return Invoke(*object, callee, {}, flags, args, nullptr);
    }

    // ---- expressions ----

    Variant Eval(const Expr& expr) {
        switch (expr.kind) {
        case ExprKind::Literal: return expr.value;
        case ExprKind::Nothing: return Variant(static_cast<com::IDispatch*>(nullptr));
        case ExprKind::Name: {
            if (const VARIANT* local = LocalOf(expr)) return Copy(*local, expr);
            return CallName(expr, nullptr, false);
        }
        case ExprKind::Member:
        case ExprKind::Call: return Access(expr, false);
        case ExprKind::Unary: {
            const Variant operand = Plain(Eval(*expr.left), *expr.left);
            try {
                return Unary(expr.op, operand.Raw());
            } catch (const OperatorError& failure) {
                Throw(failure, expr);
            }
        }
        case ExprKind::Binary: {
            if (expr.op == Op::Is) {
                const Variant left = Eval(*expr.left);
                const Variant right = Eval(*expr.right);
                if (!IsObject(left.Raw())) ThrowObjectRequired(*expr.left);
                if (!IsObject(right.Raw())) ThrowObjectRequired(*expr.right);
                return Variant(Identity(left) == Identity(right));
            }
            const Variant left = Plain(Eval(*expr.left), *expr.left);
            const Variant right = Plain(Eval(*expr.right), *expr.right);
            try {
                return Binary(expr.op, left.Raw(), right.Raw());
            } catch (const OperatorError& failure) {
                Throw(failure, expr);
            }
        }
        case ExprKind::Missing: return Variant::Missing();
        case ExprKind::Me:
            if (!frame->me) Throw(err::kInvalidMe, expr);
            return Variant(static_cast<com::IDispatch*>(frame->me.Get()));
        case ExprKind::With:
            if (static_cast<std::size_t>(expr.slot) >= frame->withs.size()) Throw(err::kUnqualified, expr);
            return frame->withs[static_cast<std::size_t>(expr.slot)];
        case ExprKind::New: return NewObject(expr);
        case ExprKind::Eval: return EvalText(expr);
        case ExprKind::GetRef: return FunctionRef(expr);
        }
        return Variant();
    }

    static com::IUnknown* Identity(const Variant& value) {
        com::IUnknown* raw = value.Type() == com::VT_DISPATCH ? value.Raw().pdispVal : value.Raw().punkVal;
        if (!raw) return nullptr;
        auto unknown = com::ComPtr<com::IUnknown>(raw).As<com::IUnknown>();
        return unknown.Get();
    }

    bool Condition(const Expr& expr) {
        const Variant value = Plain(Eval(expr), expr);
        try {
            return Truth(value.Raw());
        } catch (const OperatorError& failure) {
            Throw(failure, expr);
        }
    }

    // ---- objects the script makes ----

    // New name: an instance of the script's class, or the runtime's RegExp.
    Variant NewObject(const Expr& expr) {
        if (StateOf(expr.slot) == SlotState::Class) {
            const auto found = engine.m_classes.find(expr.slot);
            if (found != engine.m_classes.end()) return NewInstance(found->second, expr);
        }
        if (UpperName(expr.name) == "REGEXP") return CreateByProgId("VBScript.RegExp", expr);
        ThrowNamed(err::kClassNotDefined, expr.name, expr);
    }

    // An object of a class the runtime serves by its ProgID (the runtime's activation).
    Variant CreateByProgId(const char* progId, const Expr& at) {
        com::ComPtr<com::IDispatch> object;
        if (Failed(com::CreateObjectByProgID(progId, com::IID_IDispatch, reinterpret_cast<void**>(object.Out()))) ||
            !object) {
            Throw(err::kCannotCreate, at);
        }
        return Variant(object.Get());
    }

    Variant NewInstance(const std::shared_ptr<const ClassDef>& cls, const Expr& at) {
        if (engine.m_instanceCount >= kMaxInstances) Throw(err::kOutOfMemory, at);
        if (engine.m_elementLimit != 0) CountElements(static_cast<std::uint64_t>(cls->fields) + 1, at);
        auto made = com::New<VbsInstance>(cls, engine.m_link);
        engine.Enlist(*made);
        for (const ClassMember& member : cls->members) {
            if (member.field < 0 || !member.array) continue;
            Variant array = MakeArray(member.bounds, at);
            if (!member.bounds.empty() && array.Raw().parray) array.Raw().parray->fFeatures |= com::FADF_FIXEDSIZE;
            made->Field(member.field) = array.Detach();
        }
        if (cls->initialize) {
            try {
                CallProcedure(*cls->initialize, at, nullptr, made.Get());
            } catch (...) {
                // An instance whose Class_Initialize failed never began: no Class_Terminate.
                made->StartTerminate();
                throw;
            }
        }
        return Variant(static_cast<com::IDispatch*>(made.Get()));
    }

    // GetRef(name): a reference to the script's procedure of that name.
    Variant FunctionRef(const Expr& expr) {
        const std::string name = TextOf(*expr.left);
        const int slot = engine.m_names.Find(name);
        if (slot < 0 || StateOf(slot) != SlotState::Procedure) Throw(err::kInvalidCall, expr);
        auto made = com::New<ProcedureRef>(engine.m_link, slot);
        return Variant(static_cast<com::IDispatch*>(made.Get()));
    }

    std::string TextOf(const Expr& expr) {
        const Variant value = Plain(Eval(expr), expr);
        if (value.Type() == com::VT_NULL) Throw(err::kInvalidNull, expr);
        try {
            return ToText(value.Raw());
        } catch (const OperatorError& failure) {
            Throw(failure, expr);
        }
    }

    // ---- texts run by Execute, ExecuteGlobal and Eval ----

    // Counts one text inside another for the time it runs.
    struct Deeper {
        Deeper(Run& run, int line, int column) : depth(run.engine.m_executeDepth) {
            if (depth >= kMaxExecuteDepth) Raise(err::kOutOfStack, line, column);
            ++depth;
        }
        ~Deeper() { --depth; }
        int& depth;
    };

    // Any failure inside the text, at the statement or call that ran it.
    [[noreturn]] static void Rethrow(const VbsError& failure, int line, int column) {
        throw VbsError(failure.Number, failure.what(), line, column, failure.Source);
    }

    Variant EvalText(const Expr& expr) {
        const std::string text = TextOf(*expr.left);
        Deeper deeper(*this, expr.line, expr.column);
        try {
            Program program = ParseExpressionText(text, engine.m_names, frame->procedure);
            engine.Grow();
            return Eval(*program.expression);
        } catch (const VbsError& failure) {
            Rethrow(failure, expr.line, expr.column);
        }
    }

    void Execute(const Stmt& stmt) {
        const std::string text = TextOf(*stmt.value);
        Deeper deeper(*this, stmt.line, stmt.column);
        try {
            const Procedure* inside = stmt.global ? nullptr : frame->procedure;
            auto program = std::make_shared<Program>(Parse(text, engine.m_names, inside));
            engine.Install(program);
            Frame here;
            here.optionExplicit = program->optionExplicit || (!stmt.global && frame->optionExplicit);
            if (inside) {
                here.procedure = inside;
                here.refs = frame->refs;
                here.me = frame->me;
            }
            const Switch running(*this, here);
            Block(program->body);
        } catch (const VbsError& failure) {
            Rethrow(failure, stmt.line, stmt.column);
        }
    }

    // ---- statements ----

    // An array element, or an object's default member with arguments, assigned.
    void StoreAt(VARIANT& storage, const Expr& at, const Expr& call, Variant value, bool byReference) {
        if (IsArray(storage)) {
            Count(value.Raw(), call);
            try {
                CheckNesting(value.Raw());
            } catch (const OperatorError& failure) {
                Throw(failure, call);
            }
            Put(Element(storage, call), std::move(value), call);
            return;
        }
        const Variant holder = Variant::CopyOf(storage);
        if (!IsObject(holder.Raw())) Throw(err::kTypeMismatch, at);
        std::vector<Variant> args = Arguments(call);
        auto object = ObjectOf(holder, at);
        const std::uint16_t flags = byReference ? com::DISPATCH_PROPERTYPUTREF : com::DISPATCH_PROPERTYPUT;
        Invoke(*object, at, {}, flags, args, &value);
    }

    // target = value, or Set target = value (byReference).
    void Store(const Expr& target, Variant value, bool byReference) {
        const std::uint16_t flags = byReference ? com::DISPATCH_PROPERTYPUTREF : com::DISPATCH_PROPERTYPUT;
        switch (target.kind) {
        case ExprKind::Name: {
            const Place place = Locate(target);
            if (!place.at) {
                if (const ClassMember* member = MemberOf(target)) {
                    return StoreMember(*frame->me, *member, target, nullptr, std::move(value), byReference);
                }
            }
            if (!place.assignable) Throw(err::kIllegalAssignment, target);
            Put(*place.at, std::move(value), target);
            return;
        }
        case ExprKind::Member: {
            if (const int own = OwnMember(*target.left, target.name); own >= 0) {
                return StoreMember(*frame->me, OwnMemberAt(own), target, nullptr, std::move(value), byReference);
            }
            auto object = ObjectOf(Eval(*target.left), *target.left);
            std::vector<Variant> none;
            Invoke(*object, target, target.name, flags, none, &value);
            return;
        }
        case ExprKind::Call: {
            const Expr& callee = *target.left;
            if (callee.kind == ExprKind::Member) {
                if (const int own = OwnMember(*callee.left, callee.name); own >= 0) {
                    return StoreMember(*frame->me, OwnMemberAt(own), callee, &target, std::move(value), byReference);
                }
                std::vector<Variant> args = Arguments(target);
                auto object = ObjectOf(Eval(*callee.left), *callee.left);
                Invoke(*object, callee, callee.name, flags, args, &value);
                return;
            }
            if (callee.kind == ExprKind::Name) {
                if (VARIANT* storage = Storage(callee)) return StoreAt(*storage, callee, target, std::move(value), byReference);
                if (const ClassMember* member = MemberOf(callee)) {
                    return StoreMember(*frame->me, *member, callee, &target, std::move(value), byReference);
                }
                Throw(err::kIllegalAssignment, callee);
            }
            Variant holder = Eval(callee);
            return StoreAt(holder.Raw(), callee, target, std::move(value), byReference);
        }
        default: Throw(err::kIllegalAssignment, target);
        }
    }

    // Whether evaluating expr runs nothing of the script's and no host's member: literals,
    // variables holding no object, operators and built-in functions over them.
    bool Pure(const Expr& expr) {
        switch (expr.kind) {
        case ExprKind::Literal:
        case ExprKind::Missing: return true;
        case ExprKind::Name: {
            const Place place = Locate(expr);
            return place.at && !IsObject(*place.at);
        }
        case ExprKind::Unary: return Pure(*expr.left);
        case ExprKind::Binary: return expr.op != Op::Is && Pure(*expr.left) && Pure(*expr.right);
        case ExprKind::Call: {
            const Expr& callee = *expr.left;
            if (callee.kind != ExprKind::Name || callee.local >= 0 || callee.member >= 0 ||
                StateOf(callee.slot) != SlotState::Builtin) {
                return false;
            }
            return std::all_of(expr.args.begin(), expr.args.end(), [&](const ExprPtr& arg) { return Pure(*arg); });
        }
        default: return false;
        }
    }

    // "s = s & x" where s holds text and x runs nothing: x is appended where s is, so that a
    // string grown one piece at a time is not copied whole at every piece. False to take the
    // general way.
    bool Append(const Stmt& stmt) {
        const Expr& text = *stmt.value->left;
        const Expr& piece = *stmt.value->right;
        const Place place = Locate(text);
        if (!place.assignable || place.at->vt != com::VT_BSTR || !Pure(piece)) return false;
        Variant evaluated;
        if (piece.kind != ExprKind::Literal) evaluated = Plain(Eval(piece), piece);
        const VARIANT& more = piece.kind == ExprKind::Literal ? piece.value.Raw() : evaluated.Raw();
        // Storage never moves (script-level values are reserved, frames and instances stay
        // while they run); what a built-in function let run may only have changed its value.
        VARIANT* target = place.at;
        const std::uint32_t before = com::SysStringLen(target->vt == com::VT_BSTR ? target->bstrVal : nullptr);
        try {
            if (target->vt == com::VT_BSTR) {
                AppendText(*target, more);
            } else {
                Put(*target, Binary(Op::Concat, Plain(Variant::CopyOf(*target), text).Raw(), more), text);
            }
        } catch (const OperatorError& failure) {
            Throw(failure, *stmt.value);
        }
        if (engine.m_elementLimit != 0 && target->vt == com::VT_BSTR) {
            CountElements(com::SysStringLen(target->bstrVal) / 32 - before / 32, *stmt.value);
        }
        return true;
    }

    Flow Block(const vbs::Block& block) {
        for (const auto& stmt : block) {
            Flow flow = Flow::Normal;
            if (!frame->resumeNext) {
                flow = Exec(*stmt);
            } else {
                try {
                    flow = Exec(*stmt);
                } catch (const VbsError& failure) {
                    if (!frame->resumeNext) throw;
                    SetErr(failure);
                    continue;
                }
            }
            if (flow != Flow::Normal) return flow;
        }
        return Flow::Normal;
    }

    std::vector<std::int32_t> UpperBounds(const std::vector<ExprPtr>& bounds) {
        std::vector<std::int32_t> uppers;
        for (const auto& bound : bounds) {
            if (!bound) return {};
            Variant value = Plain(Eval(*bound), *bound);
            const HRESULT converted = value.ChangeType(com::VT_I4);
            if (converted == DISP_E_OVERFLOW) Throw(err::kOverflow, *bound);
            if (Failed(converted)) Throw(err::kTypeMismatch, *bound);
            uppers.push_back(value.I4());
        }
        return uppers;
    }

    Variant MakeArray(const std::vector<std::int32_t>& uppers, const Expr& at) {
        if (uppers.empty()) {
            VARIANT raw{};
            raw.vt = com::VT_ARRAY | com::VT_VARIANT;
            return Variant::Adopt(raw);
        }
        try {
            Variant made = NewArray(uppers);
            Count(made.Raw(), at);
            return made;
        } catch (const OperatorError& failure) {
            Throw(failure, at);
        }
    }

    void Dim(const Stmt& stmt) {
        for (std::size_t i = 0; i < stmt.names.size(); ++i) {
            if (stmt.bounds[i].empty()) continue;
            const Expr& name = *stmt.names[i];
            Variant array = MakeArray(UpperBounds(stmt.bounds[i]), name);
            if (array.Raw().parray) array.Raw().parray->fFeatures |= com::FADF_FIXEDSIZE;
            Put(Assignable(name), std::move(array), name);
        }
    }

    void ReDim(const Stmt& stmt) {
        for (std::size_t i = 0; i < stmt.names.size(); ++i) {
            const Expr& name = *stmt.names[i];
            VARIANT& target = Assignable(name);
            const std::vector<std::int32_t> uppers = UpperBounds(stmt.bounds[i]);
            if (IsArray(target) && target.parray && (target.parray->fFeatures & com::FADF_FIXEDSIZE)) {
                Throw(err::kArrayLocked, name);
            }
            if (IsLocked(target)) Throw(err::kArrayLocked, name);
            if (stmt.preserve && IsArray(target) && target.parray) {
                Preserve(target, uppers, name);
                continue;
            }
            Put(target, MakeArray(uppers, name), name);
        }
    }

    // ReDim Preserve: only the last dimension may change; the others keep their bounds.
    void Preserve(VARIANT& target, const std::vector<std::int32_t>& uppers, const Expr& name) {
        com::SAFEARRAY* array = target.parray;
        if (uppers.size() != array->cDims) Throw(err::kSubscript, name);
        for (std::size_t d = 0; d + 1 < uppers.size(); ++d) {
            std::int32_t upper = 0;
            com::SafeArrayGetUBound(array, static_cast<std::uint32_t>(d + 1), &upper);
            if (upper != uppers[d]) Throw(err::kSubscript, name);
        }
        if (uppers.back() < -1) Throw(err::kSubscript, name);
        std::uint64_t count = static_cast<std::uint64_t>(std::int64_t{uppers.back()} + 1);
        for (std::size_t d = 0; d + 1 < uppers.size(); ++d) count *= static_cast<std::uint64_t>(uppers[d] + 1);
        if (count > kMaxArrayElements) Throw(err::kOutOfMemory, name);
        // Elements cut off are freed after the array has its new size: freeing one may run a
        // Class_Terminate that looks at the array.
        std::vector<Variant> cut;
        auto* data = static_cast<VARIANT*>(array->pvData);
        for (std::uint64_t e = count, n = com::ElementCount(*array); e < n; ++e) {
            cut.push_back(Variant::Adopt(data[e]));
            data[e] = VARIANT{};
        }
        const com::SAFEARRAYBOUND last{static_cast<std::uint32_t>(std::int64_t{uppers.back()} + 1), 0};
        if (Failed(com::SafeArrayRedim(array, &last))) Throw(err::kOutOfMemory, name);
        Count(target, name);
    }

    void Erase(const Stmt& stmt) {
        for (const auto& name : stmt.names) {
            VARIANT& target = Assignable(*name);
            if (!IsArray(target)) Throw(err::kTypeMismatch, *name);
            if (IsLocked(target)) Throw(err::kArrayLocked, *name);
            if (!target.parray) continue;
            // A fixed array keeps its size with every element Empty; a dynamic one has none left.
            if (target.parray->fFeatures & com::FADF_FIXEDSIZE) {
                com::SAFEARRAY* array = target.parray;
                Locks locks;  // freeing an element may run a Class_Terminate that resizes arrays
                ++array->cLocks;
                locks.arrays.push_back(array);
                auto* data = static_cast<VARIANT*>(array->pvData);
                for (std::uint64_t e = 0, n = com::ElementCount(*array); e < n; ++e) {
                    VARIANT old = data[e];
                    data[e] = VARIANT{};
                    com::VariantClear(&old);
                }
            } else {
                VARIANT raw{};
                raw.vt = com::VT_ARRAY | com::VT_VARIANT;
                Put(target, Variant::Adopt(raw), *name);
            }
        }
    }

    // With object ... End With: the object stays for the block, whichever way it is left.
    Flow With(const Stmt& stmt) {
        Variant object = Eval(*stmt.value);
        if (!IsObject(object.Raw())) ThrowObjectRequired(*stmt.value);
        Frame& here = *frame;
        here.withs.push_back(std::move(object));
        struct Pop {
            Frame& frame;
            ~Pop() { frame.withs.pop_back(); }
        } pop{here};
        return Block(stmt.body);
    }

    Flow Exec(const Stmt& stmt) {
        Step(stmt);
        switch (stmt.kind) {
        case StmtKind::Dim: Dim(stmt); break;
        case StmtKind::ReDim: ReDim(stmt); break;
        case StmtKind::Erase: Erase(stmt); break;
        case StmtKind::Const: {
            Variant value = Plain(Eval(*stmt.value), *stmt.value);
            if (VARIANT* local = LocalOf(*stmt.target)) {
                Put(*local, std::move(value), *stmt.target);
                break;
            }
            const auto slot = static_cast<std::size_t>(stmt.slot);
            engine.m_values[slot] = std::move(value);
            engine.m_states[slot] = SlotState::Constant;
            break;
        }
        case StmtKind::Assign: {
            if (stmt.append && Append(stmt)) break;
            Variant value = Eval(*stmt.value);
            // An object without Set means its default value, as in "x = Telnet.HostFields(1)".
            if (IsObject(value.Raw())) {
                if (!DispatchOf(value.Raw())) Throw(err::kObjectNotSet, *stmt.value);
                value = Plain(std::move(value), *stmt.value);
            }
            Store(*stmt.target, std::move(value), false);
            break;
        }
        case StmtKind::Set: {
            Variant value = Eval(*stmt.value);
            if (!IsObject(value.Raw())) ThrowObjectRequired(*stmt.value);
            Store(*stmt.target, std::move(value), true);
            break;
        }
        case StmtKind::Call: Access(*stmt.target, true); break;
        case StmtKind::If:
            for (std::size_t i = 0; i < stmt.conditions.size(); ++i) {
                if (Condition(*stmt.conditions[i])) return Block(stmt.blocks[i]);
            }
            if (stmt.hasElse) return Block(stmt.blocks.back());
            break;
        case StmtKind::Select: return Select(stmt);
        case StmtKind::Do: return Do(stmt);
        case StmtKind::While:
            while (Condition(*stmt.conditions[0])) {
                const Flow flow = Block(stmt.body);
                if (flow != Flow::Normal) return flow;
                Step(stmt);
            }
            break;
        case StmtKind::For: return For(stmt);
        case StmtKind::ForEach: return ForEach(stmt);
        case StmtKind::ExitDo: return Flow::ExitDo;
        case StmtKind::ExitFor: return Flow::ExitFor;
        case StmtKind::ExitProc:
            *engine.m_err = {};
            return Flow::ExitProc;
        case StmtKind::OnErrorResumeNext:
            frame->resumeNext = true;
            *engine.m_err = {};
            break;
        case StmtKind::OnErrorGoTo0:
            frame->resumeNext = false;
            *engine.m_err = {};
            break;
        case StmtKind::With: return With(stmt);
        case StmtKind::Execute: Execute(stmt); break;
        }
        return Flow::Normal;
    }
    Flow Select(const Stmt& stmt) {
        const Variant selector = Plain(Eval(*stmt.value), *stmt.value);
        for (std::size_t i = 0; i < stmt.cases.size(); ++i) {
            for (const auto& item : stmt.cases[i]) {
                const Variant value = Plain(Eval(*item), *item);
                Variant same;
                try {
                    same = Binary(Op::Eq, selector.Raw(), value.Raw());
                } catch (const OperatorError& failure) {
                    Throw(failure, *item);
                }
                if (same.Type() == com::VT_BOOL && same.Bool()) return Block(stmt.blocks[i]);
            }
        }
        if (stmt.hasElse) return Block(stmt.blocks.back());
        return Flow::Normal;
    }

    bool Continues(const Stmt& stmt) {
        const bool truth = Condition(*stmt.conditions[0]);
        return stmt.test == LoopTest::While ? truth : !truth;
    }

    Flow Do(const Stmt& stmt) {
        while (true) {
            if (stmt.test != LoopTest::None && !stmt.testAtEnd && !Continues(stmt)) break;
            const Flow flow = Block(stmt.body);
            if (flow == Flow::ExitDo) break;
            if (flow != Flow::Normal) return flow;
            if (stmt.testAtEnd && !Continues(stmt)) break;
            Step(stmt);
        }
        return Flow::Normal;
    }

    double Bound(const Expr& expr, Variant& value) {
        value = Plain(Eval(expr), expr);
        try {
            return ToDouble(value.Raw());
        } catch (const OperatorError& failure) {
            Throw(failure, expr);
        }
    }

    // counter + step where both are Integers or Longs and the sum keeps the counter's type,
    // as Binary(Op::Add) gives it; false for every other case, which Binary takes.
    static bool Increment(VARIANT& counter, const VARIANT& step) {
        std::int64_t by = 0;
        if (step.vt == com::VT_I2) by = step.iVal;
        else if (step.vt == com::VT_I4 && counter.vt == com::VT_I4) by = step.lVal;
        else return false;
        if (counter.vt == com::VT_I2 && step.vt == com::VT_I2) {
            const std::int64_t sum = counter.iVal + by;
            if (sum < INT16_MIN || sum > INT16_MAX) return false;
            counter.iVal = static_cast<std::int16_t>(sum);
            return true;
        }
        if (counter.vt != com::VT_I4) return false;
        const std::int64_t sum = counter.lVal + by;
        if (sum < INT32_MIN || sum > INT32_MAX) return false;
        counter.lVal = static_cast<std::int32_t>(sum);
        return true;
    }

    // The counter starts at the start, steps by the step (1 without one) and runs while it
    // has not passed the end; a Step 0 runs until Exit For.
    Flow For(const Stmt& stmt) {
        Variant start;
        Variant limitValue;
        Variant stepValue(static_cast<std::int16_t>(1));
        Bound(*stmt.value, start);
        const double limit = Bound(*stmt.limit, limitValue);
        const double step = stmt.step ? Bound(*stmt.step, stepValue) : 1.0;
        const Expr& counterAt = *stmt.value;
        const Expr& name = *stmt.target;
        Put(Assignable(name), std::move(start), name);
        while (true) {
            VARIANT& counter = Assignable(name);
            double now = 0;
            try {
                now = ToDouble(counter);
            } catch (const OperatorError& failure) {
                Throw(failure, counterAt);
            }
            if (step >= 0 ? now > limit : now < limit) break;
            const Flow flow = Block(stmt.body);
            if (flow == Flow::ExitFor) break;
            if (flow != Flow::Normal) return flow;
            Step(stmt);
            VARIANT& again = Assignable(name);
            if (Increment(again, stepValue.Raw())) continue;
            try {
                Put(again, Binary(Op::Add, Plain(Variant::CopyOf(again), name).Raw(), stepValue.Raw()), name);
            } catch (const OperatorError& failure) {
                Throw(failure, counterAt);
            }
        }
        return Flow::Normal;
    }

    // Runs the body with the variable set to each item: an array's elements in their order
    // in memory (the first index fastest), or a collection's through its enumerator.
    Flow ForEach(const Stmt& stmt) {
        const Expr& name = *stmt.target;
        Variant group = Eval(*stmt.value);
        if (IsArray(group.Raw())) {
            const com::SAFEARRAY* array = group.Raw().parray;
            if (!array || !(array->fFeatures & com::FADF_VARIANT)) return Flow::Normal;
            const auto* items = static_cast<const VARIANT*>(array->pvData);
            for (std::uint64_t i = 0, n = com::ElementCount(*array); i < n; ++i) {
                Put(Assignable(name), Copy(items[i], name), name);
                const Flow flow = Block(stmt.body);
                if (flow == Flow::ExitFor) break;
                if (flow != Flow::Normal) return flow;
                Step(stmt);
            }
            return Flow::Normal;
        }
        if (!IsObject(group.Raw())) Throw(err::kNotCollection, *stmt.value);
        auto object = ObjectOf(group, *stmt.value);
        std::vector<Variant> none;
        Variant made;
        try {
            made = Invoke(*object, *stmt.value, {}, com::DISPATCH_METHOD | com::DISPATCH_PROPERTYGET, none, nullptr,
                          com::DISPID_NEWENUM);
        } catch (const VbsError&) {
            Throw(err::kNotCollection, *stmt.value);
        }
        com::ComPtr<com::IEnumVARIANT> items;
        if (IsObject(made.Raw())) items = made.Unknown().As<com::IEnumVARIANT>();
        if (!items) Throw(err::kNotCollection, *stmt.value);
        while (true) {
            Variant item;
            std::uint32_t fetched = 0;
            const HRESULT answer = items->Next(1, item.Out(), &fetched);
            Check();
            if (answer != S_OK || fetched != 1) break;
            Put(Assignable(name), Normalize(std::move(item)), name);
            const Flow flow = Block(stmt.body);
            if (flow == Flow::ExitFor) break;
            if (flow != Flow::Normal) return flow;
            Step(stmt);
        }
        return Flow::Normal;
    }

    // ---- calls from outside: a member of an instance, a function's reference ----

    // Binds a call by name's arguments (in the standard order) to the procedure's parameters:
    // a reference to a variable where the parameter is ByRef, else a value; a put's value last.
    static bool Bind(Frame& callee, const Procedure& procedure, const com::DISPPARAMS& params, const VARIANT* value) {
        const std::uint32_t count = params.cArgs - params.cNamedArgs;
        if (count + (value ? 1u : 0u) != procedure.params.size()) return false;
        for (std::uint32_t i = 0; i < count; ++i) {
            const VARIANT& arg = params.rgvarg[params.cArgs - 1 - i];
            const Param& param = procedure.params[i];
            const auto local = static_cast<std::size_t>(param.local);
            if (arg.vt == (com::VT_BYREF | com::VT_VARIANT) && arg.pvarVal && param.byRef) {
                callee.refs[local] = arg.pvarVal;
            } else if (arg.vt == com::VT_ERROR) {
                callee.values[local] = Variant::CopyOf(arg);  // an argument left out stays so
            } else {
                callee.values[local] = Normalize(Variant::CopyOf(arg));
            }
        }
        if (value) callee.values[static_cast<std::size_t>(procedure.params.back().local)] = Normalize(Variant::CopyOf(*value));
        return true;
    }

    // An instance's member called by name, as IDispatch::Invoke is called.
    HRESULT InvokeMember(VbsInstance& self, const ClassMember& member, std::uint16_t flags, com::DISPPARAMS& params,
                         Variant& result) {
        const bool put = flags & (com::DISPATCH_PROPERTYPUT | com::DISPATCH_PROPERTYPUTREF);
        const VARIANT* value = nullptr;
        if (put) {
            if (params.cNamedArgs != 1 || params.cArgs < 1) return DISP_E_PARAMNOTOPTIONAL;
            value = &params.rgvarg[0];
        }
        const std::uint32_t count = params.cArgs - params.cNamedArgs;
        if (member.field >= 0) return InvokeField(self.Field(member.field), params, count, value, flags, result);
        const Procedure* procedure = nullptr;
        if (put) {
            procedure = (flags & com::DISPATCH_PROPERTYPUTREF) ? member.set : member.let;
        } else if (!(flags & com::DISPATCH_PROPERTYGET)) {
            procedure = member.call ? member.call : member.get;
        } else {
            procedure = member.get ? member.get : member.call;
        }
        if (!procedure || !procedure->isPublic) return DISP_E_MEMBERNOTFOUND;
        Frame callee;
        Prepare(callee, *procedure, &self);
        if (!Bind(callee, *procedure, params, value)) return DISP_E_BADPARAMCOUNT;
        result = Enter(*procedure, callee, procedure->line, procedure->column);
        return S_OK;
    }

    // A public variable by name: read, assigned, or with arguments its array's element or
    // its object's default member.
    HRESULT InvokeField(VARIANT& field, com::DISPPARAMS& params, std::uint32_t count, const VARIANT* value,
                        std::uint16_t flags, Variant& result) {
        if (count == 0) {
            if (value) {
                if (IsLocked(field)) return DISP_E_ARRAYISLOCKED;
                VARIANT old = field;
                field = Normalize(Variant::CopyOf(*value)).Detach();
                com::VariantClear(&old);
            } else {
                result = Variant::CopyOf(field);
            }
            return S_OK;
        }
        if (IsObject(field)) {
            auto object = DispatchOf(field);
            if (!object) return DISP_E_EXCEPTION;
            return object->Invoke(com::DISPID_VALUE, com::IID_NULL, com::LOCALE_USER_DEFAULT, flags, &params,
                                  result.Out(), nullptr, nullptr);
        }
        if (!IsArray(field)) return DISP_E_TYPEMISMATCH;
        std::vector<std::int32_t> indices;
        for (std::uint32_t i = 0; i < count; ++i) {
            Variant index = Normalize(Variant::CopyOf(params.rgvarg[params.cArgs - 1 - i]));
            if (Failed(index.ChangeType(com::VT_I4))) return DISP_E_TYPEMISMATCH;
            indices.push_back(index.I4());
        }
        VARIANT* element = nullptr;
        try {
            element = &ElementAt(field.parray, indices);
        } catch (const OperatorError&) {
            return DISP_E_BADINDEX;
        }
        if (!value) {
            result = Variant::CopyOf(*element);
            return S_OK;
        }
        VARIANT old = *element;
        *element = Normalize(Variant::CopyOf(*value)).Detach();
        com::VariantClear(&old);
        return S_OK;
    }

    // The script's procedure of slot called through a reference, its arguments bound as a
    // member's are.
    HRESULT InvokeProcedure(int slot, com::DISPPARAMS& params, Variant& result) {
        if (StateOf(slot) != SlotState::Procedure) return DISP_E_MEMBERNOTFOUND;
        const auto& procedure = *static_cast<const Procedure*>(engine.m_callables[static_cast<std::size_t>(slot)]);
        Frame callee;
        Prepare(callee, procedure, nullptr);
        if (!Bind(callee, procedure, params, nullptr)) return DISP_E_BADPARAMCOUNT;
        result = Enter(procedure, callee, procedure.line, procedure.column);
        return S_OK;
    }

    void Terminate(VbsInstance& self) {
        const Procedure& procedure = *self.Class().terminate;
        Frame callee;
        Prepare(callee, procedure, &self);
        Enter(procedure, callee, procedure.line, procedure.column);
    }
};

VbsEngine::VbsEngine(ScriptEngineSite& site)
    : m_site(site), m_link(std::make_shared<HostLink>()), m_err(std::make_shared<ErrState>()) {
    m_link->host = this;
    // CreateObject and New RegExp make the runtime's classes by ProgID.
    runtime::RegisterScriptRuntime();
    const auto add = [&](const char* name, SlotState state, Variant value, const void* callable) {
        const int slot = m_names.Slot(name, 0, 0);
        Grow();
        const auto at = static_cast<std::size_t>(slot);
        m_states[at] = state;
        m_values[at] = std::move(value);
        m_callables[at] = callable;
    };
    ForEachConstant([&](const char* name, Variant value) { add(name, SlotState::Constant, std::move(value), nullptr); });
    ForEachBuiltin([&](const BuiltinInfo& builtin) { add(builtin.name, SlotState::Builtin, {}, &builtin); });
    auto err = com::New<ErrObject>(m_err);
    add("Err", SlotState::Constant, Variant(static_cast<com::IDispatch*>(err.Get())), nullptr);
    m_names.ReserveBuiltins();
    // Runs hold pointers to script-level variables across calls that may add names (Execute):
    // the values never move.
    m_values.reserve(m_names.Capacity());
    m_states.reserve(m_names.Capacity());
    m_callables.reserve(m_names.Capacity());
}

VbsEngine::~VbsEngine() {
    // The script's variables first, while the items stay: Class_Terminate runs for the
    // objects only they hold, all in one run, which the step limit bounds as a whole.
    {
        Run run(*this, false);
        for (std::size_t slot = 0; slot < m_values.size(); ++slot) {
            if (m_states[slot] == SlotState::Variable) Variant gone = std::move(m_values[slot]);
        }
    }
    m_ending = true;
    // What is left is held in cycles or by hosts: emptying each one's variables frees the
    // cycles, without Class_Terminate.
    std::vector<com::ComPtr<VbsInstance>> left;
    for (VbsInstance* instance = m_instances; instance; instance = instance->next) left.emplace_back(instance);
    for (const auto& instance : left) instance->TakeFields();
    left.clear();
    m_link->host = nullptr;
}

void VbsEngine::Grow() {
    m_values.resize(m_names.Size());
    m_states.resize(m_names.Size(), SlotState::Unknown);
    m_callables.resize(m_names.Size(), nullptr);
}

void VbsEngine::Install(const std::shared_ptr<Program>& program) {
    const bool defines = !program->procedures.empty() || !program->classes.empty();
    if (defines && m_programs.size() + m_retired.size() >= kMaxKeptTexts) Raise(err::kOutOfMemory, 0, 0);
    Grow();
    for (const int slot : program->declared) {
        auto& state = m_states[static_cast<std::size_t>(slot)];
        if (state == SlotState::Unknown || state == SlotState::NoItem || state == SlotState::Item) {
            state = SlotState::Variable;
            m_values[static_cast<std::size_t>(slot)] = Variant();
        }
    }
    // Procedures and classes are known before the text runs, so a use may come before the definition.
    for (const auto& procedure : program->procedures) {
        const auto slot = static_cast<std::size_t>(procedure->slot);
        m_states[slot] = SlotState::Procedure;
        m_callables[slot] = procedure.get();
        m_values[slot] = Variant();
    }
    for (const auto& cls : program->classes) {
        const auto slot = static_cast<std::size_t>(cls->slot);
        m_states[slot] = SlotState::Class;
        m_callables[slot] = nullptr;
        m_values[slot] = Variant();
        m_classes[cls->slot] = cls;
    }
    if (!defines) return;
    // A text whose procedures and classes were all defined again has nothing left to give; a
    // run may still be inside it, so it goes when no run is.
    const auto current = [&](const Program& old) {
        return std::any_of(old.procedures.begin(), old.procedures.end(),
                           [&](const auto& p) { return m_callables[static_cast<std::size_t>(p->slot)] == p.get(); }) ||
               std::any_of(old.classes.begin(), old.classes.end(), [&](const auto& c) {
                   const auto found = m_classes.find(c->slot);
                   return found != m_classes.end() && found->second == c;
               });
    };
    const auto stale = std::stable_partition(m_programs.begin(), m_programs.end(),
                                             [&](const std::shared_ptr<Program>& old) { return current(*old); });
    std::move(stale, m_programs.end(), std::back_inserter(m_retired));
    m_programs.erase(stale, m_programs.end());
    m_programs.push_back(program);
}

HRESULT VbsEngine::AddNamedItem(const std::string& name, bool globalMembers) {
    if (globalMembers) return E_NOTIMPL;
    const auto item = m_site.GetItemInfo(name);
    if (!item || !item.As<com::IDispatch>()) return E_NOINTERFACE;
    return S_OK;
}

void VbsEngine::Abort() { m_aborted = true; }

void SetRunPump(std::function<void()> pump) { RunPump() = std::move(pump); }

com::Variant VbsEngine::Value(const std::string& name) const {
    for (std::size_t slot = 0; slot < m_names.Size(); ++slot) {
        if (UpperName(m_names.Name(static_cast<int>(slot))) == UpperName(name) && slot < m_values.size() &&
            m_states[slot] != SlotState::Item) {
            return m_values[slot];
        }
    }
    return {};
}

HRESULT VbsEngine::ParseScriptText(const std::string& text) {
    m_lastError.reset();
    if (m_aborted.load()) return kScriptAborted;
    struct Settle {
        VbsEngine& engine;
        ~Settle() {
            if (!engine.m_run) engine.m_retired.clear();
        }
    } settle{*this};
    try {
        auto program = std::make_shared<Program>(Parse(text, m_names));
        Install(program);
        Run run(*this, program->optionExplicit);
        try {
            run.Block(program->body);
        } catch (const StepLimit& limit) {
            throw StepLimitError(limit);
        }
        return S_OK;
    } catch (const Aborted&) {
        return kScriptAborted;
    } catch (const VbsError& failure) {
        std::istringstream lines(text);
        std::string line;
        for (int i = 0; i <= failure.Line && std::getline(lines, line); ++i) {
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        Report(failure, std::move(line));
        return kScriptErrorReported;
    }
}

void VbsEngine::Report(const VbsError& failure, std::string sourceLine) {
    m_lastError = failure;
    ScriptErrorInfo error;
    error.description = failure.what();
    error.line = failure.Line;
    error.column = failure.Column;
    error.sourceLine = std::move(sourceLine);
    m_site.OnScriptError(error);
}

namespace {

void FillException(com::EXCEPINFO* exception, const VbsError& failure) {
    if (!exception) return;
    com::FillExcepInfo({failure.Number, {}, failure.Source.empty() ? std::string(kRuntimeSource) : failure.Source,
                        failure.what()},
                       *exception);
}

}  // namespace

HRESULT VbsEngine::CallFromOutside(const std::function<HRESULT(Run&, Variant&)>& call, VARIANT* result,
                                   com::EXCEPINFO* exception) {
    if (m_aborted.load() || m_ending) return E_UNEXPECTED;
    // A call while a run is under way joins it (its steps, its stack, its errors); one from
    // outside any run is a run of its own, whose failure is reported here.
    std::optional<Run> own;
    const bool outside = m_run == nullptr;
    Run& run = outside ? own.emplace(*this, false) : *m_run;
    Variant answer;
    try {
        const HRESULT done = call(run, answer);
        if (Succeeded(done) && result) *result = answer.Detach();
        return done;
    } catch (const VbsError& failure) {
        FillException(exception, failure);
        if (outside) {
            Report(failure);
        } else {
            m_pending = std::current_exception();
        }
    } catch (const StepLimit& limit) {
        const VbsError failure = StepLimitError(limit);
        FillException(exception, failure);
        if (outside) {
            Report(failure);
        } else {
            m_pending = std::current_exception();
        }
    } catch (const Aborted&) {
        if (!outside) m_pending = std::current_exception();
    }
    return DISP_E_EXCEPTION;
}

HRESULT VbsEngine::InvokeMember(VbsInstance& self, int member, std::uint16_t flags, com::DISPPARAMS* params,
                                VARIANT* result, com::EXCEPINFO* exception) {
    const ClassMember& called = self.Class().members[static_cast<std::size_t>(member)];
    return CallFromOutside([&](Run& run, Variant& answer) { return run.InvokeMember(self, called, flags, *params, answer); },
                           result, exception);
}

HRESULT VbsEngine::InvokeProcedure(int slot, com::DISPPARAMS* params, VARIANT* result, com::EXCEPINFO* exception) {
    return CallFromOutside([&](Run& run, Variant& answer) { return run.InvokeProcedure(slot, *params, answer); }, result,
                           exception);
}

void VbsEngine::Enlist(VbsInstance& instance) {
    instance.next = m_instances;
    if (m_instances) m_instances->prev = &instance;
    m_instances = &instance;
    ++m_instanceCount;
}

void VbsEngine::Delist(VbsInstance& instance) {
    if (instance.prev) instance.prev->next = instance.next;
    if (instance.next) instance.next->prev = instance.prev;
    if (m_instances == &instance) m_instances = instance.next;
    instance.prev = instance.next = nullptr;
    --m_instanceCount;
}

void VbsEngine::LastRelease(VbsInstance& self) {
    if (self.Class().terminate && !m_ending && !m_aborted.load() && self.StartTerminate()) {
        self.Revive();
        RunTerminate(self);
        if (self.Drop() != 0) return;  // its Class_Terminate kept a reference to it
    }
    // Freeing one instance releases what its variables hold, which may be the last reference
    // to others: they queue here, so a long chain is freed in a loop and not by recursion.
    m_dying.push_back(&self);
    if (m_freeing) return;
    m_freeing = true;
    while (!m_dying.empty()) {
        VbsInstance* gone = m_dying.back();
        m_dying.pop_back();
        Delist(*gone);
        std::vector<Variant> fields = gone->TakeFields();
        gone->Free();
        fields.clear();
    }
    m_freeing = false;
}

void VbsEngine::RunTerminate(VbsInstance& self) {
    // Class_Terminate runs where the last reference went: the Err object and a failure on
    // its way out are the interrupted code's, and stay as they were.
    const ErrState saved = *m_err;
    const std::exception_ptr pending = std::exchange(m_pending, nullptr);
    try {
        if (m_run) {
            m_run->Terminate(self);
        } else {
            Run run(*this, false);
            run.Terminate(self);
        }
    } catch (...) {
        // A failure ends Class_Terminate and nothing else; an abort or the step limit ends the
        // run at its next statement.
    }
    *m_err = saved;
    m_pending = pending;
}

void RegisterVBScriptEngine() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterScriptEngine(kVBScriptClsid, [](ScriptEngineSite& site) -> std::unique_ptr<ScriptEngine> {
            return std::make_unique<VbsEngine>(site);
        });
    });
}

}  // namespace orv::script::vbs
