#include "workbench/shell/script/vbs/VbsEngine.h"

#include <cmath>
#include <mutex>
#include <sstream>

#include "platform/HResult.h"
#include "workbench/shell/script/ActiveScript.h"
#include "workbench/shell/script/ActiveShell.h"
#include "workbench/shell/script/vbs/VbsOperators.h"

namespace orv::script::vbs {

namespace {

using com::Variant;

// Ends a run that was aborted; not an error of the script.
struct Aborted {};

enum class Flow { Normal, ExitDo, ExitFor };

bool IsObject(const com::VARIANT& v) { return v.vt == com::VT_DISPATCH || v.vt == com::VT_UNKNOWN; }

com::ComPtr<com::IDispatch> DispatchOf(const com::VARIANT& v) {
    if (v.vt == com::VT_DISPATCH) return com::ComPtr<com::IDispatch>(v.pdispVal);
    if (v.vt == com::VT_UNKNOWN && v.punkVal) return com::ComPtr<com::IUnknown>(v.punkVal).As<com::IDispatch>();
    return nullptr;
}

// A host's answer as one of the subset's types: references read through, objects as
// IDispatch, other numbers as Doubles and anything else as text.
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
    case com::VT_R8:
    case com::VT_BSTR:
    case com::VT_DISPATCH: return value;
    case com::VT_UI1: return Variant(static_cast<std::int16_t>(value.Raw().bVal));
    case com::VT_UNKNOWN: {
        auto object = DispatchOf(value.Raw());
        return object ? Variant(object.Get()) : Variant(static_cast<com::IDispatch*>(nullptr));
    }
    default:
        if (Succeeded(value.ChangeType(com::VT_R8))) return value;
        if (Succeeded(value.ChangeType(com::VT_BSTR))) return value;
        return Variant();
    }
}

}  // namespace

// One run of one parsed program.
struct VbsEngine::Run {
    VbsEngine& engine;
    const Program& program;
    std::uint64_t steps = 0;

    [[noreturn]] static void Throw(std::int32_t number, const Expr& at) { Raise(number, at.line, at.column); }

    void Check() {
        if (engine.m_aborted.load(std::memory_order_relaxed)) throw Aborted{};
    }

    void Step(const Stmt& stmt) {
        Check();
        if (engine.m_stepLimit != 0 && ++steps > engine.m_stepLimit) {
            throw VbsError(err::kOutOfStack, "Step limit reached", stmt.line, stmt.column);
        }
    }

    // ---- names ----

    Variant& Resolve(const Expr& name) {
        const auto slot = static_cast<std::size_t>(name.slot);
        auto& states = engine.m_states;
        if (states[slot] == SlotState::Unknown) {
            const auto item = engine.m_site.GetItemInfo(engine.m_names.Name(name.slot));
            auto object = item ? item.As<com::IDispatch>() : nullptr;
            if (object) {
                engine.m_values[slot] = Variant(object.Get());
                states[slot] = SlotState::Item;
            } else if (program.optionExplicit) {
                Throw(err::kUndefined, name);
            } else {
                states[slot] = SlotState::Variable;
            }
        }
        return engine.m_values[slot];
    }

    Variant& Assignable(const Expr& name) {
        Variant& value = Resolve(name);
        const SlotState state = engine.m_states[static_cast<std::size_t>(name.slot)];
        if (state == SlotState::Constant || state == SlotState::Item) Throw(err::kIllegalAssignment, name);
        return value;
    }

    // ---- host calls ----

    Variant Invoke(com::IDispatch& object, const Expr& at, const std::string& name, std::uint16_t flags,
                   std::vector<Variant>& args, const Variant* value) {
        com::DISPID id = com::DISPID_VALUE;
        if (!name.empty()) {
            const com::Bstr wide(name);
            const com::OLECHAR* names[] = {wide.Get()};
            const HRESULT found = object.GetIDsOfNames(com::IID_NULL, names, 1, com::LOCALE_USER_DEFAULT, &id);
            Check();
            if (Failed(found)) Throw(err::kNoSuchMember, at);
        }
        // The standard order: the last argument first, a put's value in front of all.
        std::vector<com::VARIANT> raw;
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
        const std::int32_t scode = exception.scode;
        com::ClearExcepInfo(exception);
        Check();
        if (Failed(answer)) {
            if (answer == DISP_E_EXCEPTION) {
                if (description.empty()) description = HResultText(answer);
                throw VbsError(scode != 0 ? scode : answer, description, at.line, at.column);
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

    // A call or member read as an expression (callStatement: the result is not wanted).
    Variant Access(const Expr& expr, bool callStatement) {
        const std::uint16_t flags =
            callStatement ? com::DISPATCH_METHOD : com::DISPATCH_METHOD | com::DISPATCH_PROPERTYGET;
        if (expr.kind == ExprKind::Member) {
            auto object = ObjectOf(Eval(*expr.left), *expr.left);
            std::vector<Variant> none;
            return Invoke(*object, expr, expr.name, flags, none, nullptr);
        }
        if (expr.kind == ExprKind::Name) {
            const Variant& value = Resolve(expr);
            if (!callStatement) return value;
            auto object = ObjectOf(value, expr);
            std::vector<Variant> none;
            return Invoke(*object, expr, {}, flags, none, nullptr);
        }
        // A call: callee(args).
        const Expr& callee = *expr.left;
        std::vector<Variant> args = Arguments(expr);
        if (callee.kind == ExprKind::Member) {
            auto object = ObjectOf(Eval(*callee.left), *callee.left);
            return Invoke(*object, callee, callee.name, flags, args, nullptr);
        }
        Variant target = callee.kind == ExprKind::Name ? Resolve(callee) : Eval(callee);
        if (!IsObject(target.Raw())) {
            // Procedures and arrays come with the rest of the language.
            Throw(err::kTypeMismatch, callee);
        }
        auto object = ObjectOf(target, callee);
        return Invoke(*object, callee, {}, flags, args, nullptr);
    }

    // ---- expressions ----

    Variant Eval(const Expr& expr) {
        switch (expr.kind) {
        case ExprKind::Literal: return expr.value;
        case ExprKind::Nothing: return Variant(static_cast<com::IDispatch*>(nullptr));
        case ExprKind::Name: return Resolve(expr);
        case ExprKind::Member:
        case ExprKind::Call: return Access(expr, false);
        case ExprKind::Unary: {
            const Variant operand = Plain(Eval(*expr.left), *expr.left);
            try {
                return Unary(expr.op, operand.Raw());
            } catch (const OperatorError& failure) {
                Throw(failure.number, expr);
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
                Throw(failure.number, expr);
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
            Throw(failure.number, expr);
        }
    }

    // ---- statements ----

    // target = value, or Set target = value (byReference).
    void Store(const Expr& target, Variant value, bool byReference) {
        const std::uint16_t flags = byReference ? com::DISPATCH_PROPERTYPUTREF : com::DISPATCH_PROPERTYPUT;
        switch (target.kind) {
        case ExprKind::Name: Assignable(target) = std::move(value); return;
        case ExprKind::Member: {
            auto object = ObjectOf(Eval(*target.left), *target.left);
            std::vector<Variant> none;
            Invoke(*object, target, target.name, flags, none, &value);
            return;
        }
        case ExprKind::Call: {
            const Expr& callee = *target.left;
            std::vector<Variant> args = Arguments(target);
            if (callee.kind == ExprKind::Member) {
                auto object = ObjectOf(Eval(*callee.left), *callee.left);
                Invoke(*object, callee, callee.name, flags, args, &value);
                return;
            }
            Variant holder = callee.kind == ExprKind::Name ? Resolve(callee) : Eval(callee);
            if (!IsObject(holder.Raw())) Throw(err::kTypeMismatch, callee);
            auto object = ObjectOf(holder, callee);
            Invoke(*object, callee, {}, flags, args, &value);
            return;
        }
        default: Throw(err::kIllegalAssignment, target);
        }
    }

    Flow Block(const vbs::Block& block) {
        for (const auto& stmt : block) {
            const Flow flow = Exec(*stmt);
            if (flow != Flow::Normal) return flow;
        }
        return Flow::Normal;
    }

    Flow Exec(const Stmt& stmt) {
        Step(stmt);
        switch (stmt.kind) {
        case StmtKind::Dim: break;
        case StmtKind::Const: {
            const auto slot = static_cast<std::size_t>(stmt.slot);
            engine.m_values[slot] = Plain(Eval(*stmt.value), *stmt.value);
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
        case StmtKind::Do: return Do(stmt);
        case StmtKind::While:
            while (Condition(*stmt.conditions[0])) {
                const Flow flow = Block(stmt.body);
                if (flow != Flow::Normal) return flow;
                Step(stmt);
            }
            break;
        case StmtKind::For: return For(stmt);
        case StmtKind::ExitDo: return Flow::ExitDo;
        case StmtKind::ExitFor: return Flow::ExitFor;
        }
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
            Throw(failure.number, expr);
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
        Expr name;
        name.kind = ExprKind::Name;
        name.slot = stmt.slot;
        name.line = stmt.line;
        name.column = stmt.column;
        Assignable(name) = std::move(start);
        while (true) {
            Variant& counter = Assignable(name);
            double now = 0;
            try {
                now = ToDouble(counter.Raw());
            } catch (const OperatorError& failure) {
                Throw(failure.number, counterAt);
            }
            if (step >= 0 ? now > limit : now < limit) break;
            const Flow flow = Block(stmt.body);
            if (flow == Flow::ExitFor) break;
            if (flow != Flow::Normal) return flow;
            Step(stmt);
            Variant& again = Assignable(name);
            try {
                again = Binary(Op::Add, Plain(again, name).Raw(), stepValue.Raw());
            } catch (const OperatorError& failure) {
                Throw(failure.number, counterAt);
            }
        }
        return Flow::Normal;
    }
};

VbsEngine::VbsEngine(ScriptEngineSite& site) : m_site(site) {}

VbsEngine::~VbsEngine() = default;

HRESULT VbsEngine::AddNamedItem(const std::string& name, bool globalMembers) {
    if (globalMembers) return E_NOTIMPL;
    const auto item = m_site.GetItemInfo(name);
    if (!item || !item.As<com::IDispatch>()) return E_NOINTERFACE;
    return S_OK;
}

void VbsEngine::Abort() { m_aborted = true; }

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
        const Program program = Parse(text, m_names);
        m_values.resize(m_names.Size());
        m_states.resize(m_names.Size(), SlotState::Unknown);
        for (const int slot : program.declared) {
            auto& state = m_states[static_cast<std::size_t>(slot)];
            if (state == SlotState::Unknown || state == SlotState::Item) {
                state = SlotState::Variable;
                m_values[static_cast<std::size_t>(slot)] = Variant();
            }
        }
        Run run{*this, program};
        run.Block(program.body);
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
