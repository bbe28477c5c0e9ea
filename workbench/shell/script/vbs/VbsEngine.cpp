#include "workbench/shell/script/vbs/VbsEngine.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <mutex>
#include <sstream>

#include "platform/HResult.h"
#include "platform/com/EnumVariant.h"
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

bool IsLocked(const VARIANT& v) { return IsArray(v) && v.parray && v.parray->cLocks > 0; }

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

// One run of one parsed program.
struct VbsEngine::Run {
    struct Frame {
        const Procedure* procedure = nullptr;
        std::vector<Variant> values;
        std::vector<VARIANT*> refs;  // each local's storage: its own value, or the caller's (ByRef)
        bool resumeNext = false;
        bool optionExplicit = false;
    };

    VbsEngine& engine;
    const Program& program;
    std::uint64_t steps = 0;
    std::uint32_t pumpTicks = 0;
    std::chrono::steady_clock::time_point nextPump = std::chrono::steady_clock::now() + std::chrono::milliseconds(kRunPumpMs);
    std::uint64_t elements = 0;  // array elements made or copied, under an element limit
    Frame top;
    Frame* frame = &top;
    const char* stackBase = static_cast<const char*>(__builtin_frame_address(0));

    Run(VbsEngine& owner, const Program& text) : engine(owner), program(text) {
        top.optionExplicit = text.optionExplicit;
    }

    [[noreturn]] static void Throw(std::int32_t number, const Expr& at) { Raise(number, at.line, at.column); }

    [[noreturn]] static void Throw(const OperatorError& failure, const Expr& at) {
        if (failure.text) throw VbsError(failure.number, failure.text, at.line, at.column);
        Throw(failure.number, at);
    }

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

    // Counts the elements of an array value (nested ones too, and 32 characters of their text
    // as one more) against the element limit.
    void Count(const VARIANT& value, const Expr& at) {
        if (engine.m_elementLimit == 0) return;
        if (value.vt == com::VT_BSTR) {
            elements += com::SysStringLen(value.bstrVal) / 32;
            if (elements > engine.m_elementLimit) Throw(err::kOutOfMemory, at);
            return;
        }
        if (!IsArray(value) || !value.parray) return;
        const std::uint64_t count = com::ElementCount(*value.parray);
        elements += count;
        if (elements > engine.m_elementLimit) Throw(err::kOutOfMemory, at);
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
        SlotState& state = StateOf(slot);
        if (state == SlotState::Unknown) {
            const auto item = engine.m_site.GetItemInfo(engine.m_names.Name(slot));
            auto object = item ? item.As<com::IDispatch>() : nullptr;
            if (object) {
                engine.m_values[static_cast<std::size_t>(slot)] = Variant(object.Get());
                state = SlotState::Item;
            } else {
                state = SlotState::NoItem;
            }
        }
        return state;
    }

    // The local a name stands for in this call, or null for the global of its slot.
    VARIANT* LocalOf(const Expr& name) {
        if (name.local < 0 || !frame->procedure) return nullptr;
        if (name.implicitLocal) {
            if (LookUp(name.slot) != SlotState::NoItem) return nullptr;
            if (frame->optionExplicit && !name.declares) Throw(err::kUndefined, name);
        }
        return frame->refs[static_cast<std::size_t>(name.local)];
    }

    // The storage of a name that holds a value: a local, a variable, a constant or an item;
    // null for a procedure or a built-in function.
    VARIANT* Storage(const Expr& name) {
        if (VARIANT* local = LocalOf(name)) return local;
        SlotState& state = StateOf(name.slot);
        if (LookUp(name.slot) == SlotState::NoItem) {
            if (frame->optionExplicit) Throw(err::kUndefined, name);
            state = SlotState::Variable;
        }
        if (state == SlotState::Procedure || state == SlotState::Builtin) return nullptr;
        return &engine.m_values[static_cast<std::size_t>(name.slot)].Raw();
    }

    VARIANT& Assignable(const Expr& name) {
        VARIANT* storage = Storage(name);
        if (!storage || (!LocalOf(name) && StateOf(name.slot) != SlotState::Variable)) {
            Throw(err::kIllegalAssignment, name);
        }
        return *storage;
    }

    void Put(VARIANT& target, Variant value, const Expr& at) {
        if (IsLocked(target)) Throw(err::kArrayLocked, at);
        com::VariantClear(&target);
        target = value.Detach();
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
        const HRESULT answer = object.Invoke(id, com::IID_NULL, com::LOCALE_USER_DEFAULT, flags, &params, result.Out(),
                                             &exception, &argumentError);
        std::string description = exception.bstrDescription ? com::AnsiFromBstr(exception.bstrDescription) : "";
        std::string source = exception.bstrSource ? com::AnsiFromBstr(exception.bstrSource) : "";
        const std::int32_t scode = exception.scode;
        com::ClearExcepInfo(exception);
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
        if (!IsObject(value.Raw())) Throw(err::kObjectRequired, at);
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
        const std::size_t count = call ? call->args.size() : 0;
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
    VARIANT* Reference(const Expr& arg, std::vector<com::SAFEARRAY*>& locks) {
        if (arg.paren) return nullptr;
        if (arg.kind == ExprKind::Name) {
            VARIANT* storage = Storage(arg);
            if (!storage || (!LocalOf(arg) && StateOf(arg.slot) != SlotState::Variable)) return nullptr;
            return storage;
        }
        if (arg.kind == ExprKind::Call && arg.left->kind == ExprKind::Name) {
            VARIANT* storage = Storage(*arg.left);
            if (!storage || !IsArray(*storage)) return nullptr;
            VARIANT& element = Element(*storage, arg);
            ++storage->parray->cLocks;
            locks.push_back(storage->parray);
            return &element;
        }
        return nullptr;
    }

    Variant CallProcedure(const Procedure& procedure, const Expr& at, const Expr* call) {
        const std::size_t count = call ? call->args.size() : 0;
        if (count != procedure.params.size()) Throw(err::kWrongArguments, at);
        const auto* here = static_cast<const char*>(__builtin_frame_address(0));
        if (stackBase - here > kMaxStackBytes) Throw(err::kOutOfStack, at);
        Frame callee;
        callee.procedure = &procedure;
        callee.optionExplicit = procedure.optionExplicit;
        callee.values.resize(static_cast<std::size_t>(procedure.locals));
        callee.refs.resize(callee.values.size());
        for (std::size_t i = 0; i < callee.values.size(); ++i) callee.refs[i] = &callee.values[i].Raw();
        std::vector<com::SAFEARRAY*> locks;
        struct Unlock {
            std::vector<com::SAFEARRAY*>& locks;
            ~Unlock() {
                for (com::SAFEARRAY* array : locks) --array->cLocks;
            }
        } unlock{locks};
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
        Frame* caller = frame;
        frame = &callee;
        struct Restore {
            Frame*& frame;
            Frame* caller;
            ~Restore() { frame = caller; }
        } restore{frame, caller};
        Block(procedure.body);
        if (!procedure.isFunction) return {};
        return std::move(callee.values[0]);
    }

    // A name with its arguments (call: null without): a procedure's or function's call, an
    // array's element, or an object's default member.
    Variant CallName(const Expr& name, const Expr* call, bool callStatement) {
        VARIANT* storage = Storage(name);
        if (!storage) {
            const void* callable = engine.m_callables[static_cast<std::size_t>(name.slot)];
            if (StateOf(name.slot) == SlotState::Builtin) {
                return CallBuiltin(*static_cast<const BuiltinInfo*>(callable), name, call);
            }
            return CallProcedure(*static_cast<const Procedure*>(callable), name, call);
        }
        if (!call) {
            if (!callStatement) return Copy(*storage, name);
            std::vector<Variant> none;
            auto object = ObjectOf(Variant::CopyOf(*storage), name);
            return Invoke(*object, name, {}, com::DISPATCH_METHOD, none, nullptr);
        }
        if (IsArray(*storage)) return Copy(Element(*storage, *call), *call);
        if (!IsObject(*storage)) Throw(err::kTypeMismatch, name);
        auto object = ObjectOf(Variant::CopyOf(*storage), name);
        std::vector<Variant> args = Arguments(*call);
        const std::uint16_t flags =
            callStatement ? com::DISPATCH_METHOD : com::DISPATCH_METHOD | com::DISPATCH_PROPERTYGET;
        return Invoke(*object, name, {}, flags, args, nullptr);
    }

    // A call or member read as an expression (callStatement: the result is not wanted).
    Variant Access(const Expr& expr, bool callStatement) {
        const std::uint16_t flags =
            callStatement ? com::DISPATCH_METHOD : com::DISPATCH_METHOD | com::DISPATCH_PROPERTYGET;
        if (expr.kind == ExprKind::Member) {
            auto object = ObjectOf(Eval(*expr.left), *expr.left);
            std::vector<Variant> none;
            return Invoke(*object, expr, expr.name, flags, none, nullptr);
        }
        if (expr.kind == ExprKind::Name) return CallName(expr, nullptr, callStatement);
        // A call: callee(args).
        const Expr& callee = *expr.left;
        if (callee.kind == ExprKind::Name) return CallName(callee, &expr, callStatement);
        if (callee.kind == ExprKind::Member) {
            auto object = ObjectOf(Eval(*callee.left), *callee.left);
            std::vector<Variant> args = Arguments(expr);
            return Invoke(*object, callee, callee.name, flags, args, nullptr);
        }
        Variant target = Eval(callee);
        if (IsArray(target.Raw())) return Copy(Element(target.Raw(), expr), expr);
        if (!IsObject(target.Raw())) Throw(err::kTypeMismatch, callee);
        auto object = ObjectOf(target, callee);
        std::vector<Variant> args = Arguments(expr);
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
                if (!IsObject(left.Raw())) Throw(err::kObjectRequired, *expr.left);
                if (!IsObject(right.Raw())) Throw(err::kObjectRequired, *expr.right);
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

    // ---- statements ----

    // target = value, or Set target = value (byReference).
    void Store(const Expr& target, Variant value, bool byReference) {
        const std::uint16_t flags = byReference ? com::DISPATCH_PROPERTYPUTREF : com::DISPATCH_PROPERTYPUT;
        switch (target.kind) {
        case ExprKind::Name: Put(Assignable(target), std::move(value), target); return;
        case ExprKind::Member: {
            auto object = ObjectOf(Eval(*target.left), *target.left);
            std::vector<Variant> none;
            Invoke(*object, target, target.name, flags, none, &value);
            return;
        }
        case ExprKind::Call: {
            const Expr& callee = *target.left;
            if (callee.kind == ExprKind::Member) {
                std::vector<Variant> args = Arguments(target);
                auto object = ObjectOf(Eval(*callee.left), *callee.left);
                Invoke(*object, callee, callee.name, flags, args, &value);
                return;
            }
            Variant holder;
            if (callee.kind == ExprKind::Name) {
                VARIANT* storage = Storage(callee);
                if (!storage) Throw(err::kIllegalAssignment, callee);
                if (IsArray(*storage)) {
                    Count(value.Raw(), target);
                    try {
                        CheckNesting(value.Raw());
                    } catch (const OperatorError& failure) {
                        Throw(failure, target);
                    }
                    Put(Element(*storage, target), std::move(value), target);
                    return;
                }
                holder = Variant::CopyOf(*storage);
            } else {
                holder = Eval(callee);
            }
            if (!IsObject(holder.Raw())) Throw(err::kTypeMismatch, callee);
            std::vector<Variant> args = Arguments(target);
            auto object = ObjectOf(holder, callee);
            Invoke(*object, callee, {}, flags, args, &value);
            return;
        }
        default: Throw(err::kIllegalAssignment, target);
        }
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
                com::SAFEARRAY* array = target.parray;
                if (uppers.size() != array->cDims) Throw(err::kSubscript, name);
                // Only the last dimension may change; the others keep their bounds.
                for (std::size_t d = 0; d + 1 < uppers.size(); ++d) {
                    std::int32_t upper = 0;
                    com::SafeArrayGetUBound(array, static_cast<std::uint32_t>(d + 1), &upper);
                    if (upper != uppers[d]) Throw(err::kSubscript, name);
                }
                if (uppers.back() < -1) Throw(err::kSubscript, name);
                std::uint64_t count = static_cast<std::uint64_t>(std::int64_t{uppers.back()} + 1);
                for (std::size_t d = 0; d + 1 < uppers.size(); ++d) count *= static_cast<std::uint64_t>(uppers[d] + 1);
                if (count > kMaxArrayElements) Throw(err::kOutOfMemory, name);
                const com::SAFEARRAYBOUND last{static_cast<std::uint32_t>(std::int64_t{uppers.back()} + 1), 0};
                if (Failed(com::SafeArrayRedim(array, &last))) Throw(err::kOutOfMemory, name);
                Count(target, name);
                continue;
            }
            Put(target, MakeArray(uppers, name), name);
        }
    }

    void Erase(const Stmt& stmt) {
        for (const auto& name : stmt.names) {
            VARIANT& target = Assignable(*name);
            if (!IsArray(target)) Throw(err::kTypeMismatch, *name);
            if (IsLocked(target)) Throw(err::kArrayLocked, *name);
            if (!target.parray) continue;
            // A fixed array keeps its size with every element Empty; a dynamic one has none left.
            if (target.parray->fFeatures & com::FADF_FIXEDSIZE) {
                auto* data = static_cast<VARIANT*>(target.parray->pvData);
                for (std::uint64_t e = 0, n = com::ElementCount(*target.parray); e < n; ++e) com::VariantClear(&data[e]);
            } else {
                VARIANT raw{};
                raw.vt = com::VT_ARRAY | com::VT_VARIANT;
                Put(target, Variant::Adopt(raw), *name);
            }
        }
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
            if (!IsObject(value.Raw())) Throw(err::kObjectRequired, *stmt.value);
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
};

VbsEngine::VbsEngine(ScriptEngineSite& site) : m_site(site), m_err(std::make_shared<ErrState>()) {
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
}

VbsEngine::~VbsEngine() = default;

void VbsEngine::Grow() {
    m_values.resize(m_names.Size());
    m_states.resize(m_names.Size(), SlotState::Unknown);
    m_callables.resize(m_names.Size(), nullptr);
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
    try {
        auto program = std::make_unique<Program>(Parse(text, m_names));
        Grow();
        for (const int slot : program->declared) {
            auto& state = m_states[static_cast<std::size_t>(slot)];
            if (state == SlotState::Unknown || state == SlotState::NoItem || state == SlotState::Item) {
                state = SlotState::Variable;
                m_values[static_cast<std::size_t>(slot)] = Variant();
            }
        }
        // Procedures are known before the text runs, so a call may come before the definition.
        for (const auto& procedure : program->procedures) {
            const auto slot = static_cast<std::size_t>(procedure->slot);
            m_states[slot] = SlotState::Procedure;
            m_callables[slot] = procedure.get();
            m_values[slot] = Variant();
        }
        const Program& running = *program;
        if (!program->procedures.empty()) {
            // A text whose procedures were all defined again by later ones has nothing left to run.
            std::erase_if(m_programs, [&](const std::unique_ptr<Program>& old) {
                return std::none_of(old->procedures.begin(), old->procedures.end(), [&](const auto& procedure) {
                    return m_callables[static_cast<std::size_t>(procedure->slot)] == procedure.get();
                });
            });
            m_programs.push_back(std::move(program));
        }
        Run run(*this, running);
        try {
            run.Block(running.body);
        } catch (const StepLimit& limit) {
            throw VbsError(err::kOutOfStack, "Step limit reached", limit.line, limit.column);
        }
        return S_OK;
    } catch (const Aborted&) {
        return kScriptAborted;
    } catch (const VbsError& failure) {
        m_lastError = failure;
        ScriptErrorInfo error;
        error.description = failure.what();
        error.line = failure.Line;
        error.column = failure.Column;
        std::istringstream lines(text);
        std::string line;
        for (int i = 0; i <= failure.Line && std::getline(lines, line); ++i) {
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        error.sourceLine = line;
        m_site.OnScriptError(error);
        return kScriptErrorReported;
    }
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
