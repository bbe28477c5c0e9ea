#pragma once
// VBScript: the host's engine of that class identifier, a tree-walking evaluator over the
// parsed text (VbsSyntax.h) with values held as the runtime's VARIANTs, arrays as SAFEARRAYs
// of VARIANTs and objects reached through IDispatch. Script-level variables and procedures
// stay from one run to the next; a procedure's locals live for one call.
//
// Named items are reached by name only; items whose members are global are refused
// (E_NOTIMPL). A name no scope and no item knows is "Variable is undefined" under Option
// Explicit, else a new variable set to Empty (in a procedure, a local).
//
// Errors: On Error Resume Next catches the errors of the language and of host members in its
// procedure and those its calls pass up, and fills the Err object; an abort and the step
// limit are never caught.
//
// Threads: an engine is used on the thread that made it; Abort may come from any thread.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/Dispatch.h"
#include "workbench/shell/script/ScriptEngine.h"
#include "workbench/shell/script/vbs/VbsBuiltins.h"
#include "workbench/shell/script/vbs/VbsSyntax.h"

namespace orv::script::vbs {

// Characters in one string value: bounds the memory a looping concatenation can take.
inline constexpr std::size_t kMaxStringLength = std::size_t{1} << 24;

class VbsEngine final : public ScriptEngine {
public:
    explicit VbsEngine(ScriptEngineSite& site);
    ~VbsEngine() override;

    HRESULT AddNamedItem(const std::string& name, bool globalMembers) override;
    // Parses the whole text, then runs it; a syntax error runs nothing.
    HRESULT ParseScriptText(const std::string& text) override;
    // The run ends at its next statement or host call; every later run ends at once (the host
    // closes an aborted engine).
    void Abort() override;

    // Statements one run may take before it fails (0: no limit), for runs of untrusted text.
    void SetStepLimit(std::uint64_t steps) { m_stepLimit = steps; }
    // Array elements one run may make or copy, nested arrays counted whole and 32 characters
    // of text in them as one more, before it fails with "Out of memory" (0: no limit beyond
    // each array's own), for runs of untrusted text.
    void SetElementLimit(std::uint64_t elements) { m_elementLimit = elements; }
    // The error of the last run that failed, none after one that did not.
    const std::optional<VbsError>& LastError() const { return m_lastError; }
    // A variable's value, Empty when the script has none of that name.
    com::Variant Value(const std::string& name) const;

private:
    struct Run;
    struct ErrState;
    class ErrObject;
    // NoItem: asked the site, which has no item of that name, and no variable yet.
    enum class SlotState : std::uint8_t { Unknown, NoItem, Variable, Constant, Item, Procedure, Builtin };

    void Grow();

    ScriptEngineSite& m_site;
    NameTable m_names;
    std::vector<com::Variant> m_values;
    std::vector<SlotState> m_states;
    std::vector<const void*> m_callables;  // by slot: the Procedure or BuiltinInfo
    std::vector<std::unique_ptr<Program>> m_programs;  // those with procedures, which outlive their run
    std::shared_ptr<ErrState> m_err;
    BuiltinState m_builtinState;
    std::atomic<bool> m_aborted{false};
    std::uint64_t m_stepLimit = 0;
    std::uint64_t m_elementLimit = 0;
    std::optional<VbsError> m_lastError;
};

// Registers the factory under kVBScriptClsid; idempotent.
void RegisterVBScriptEngine();

// A hook every run on every engine calls about each kRunPumpMs of run time (a window's event
// pump, so that Stop reaches a script that never waits); empty for none. The hook may abort
// the run. Set on the thread that runs the scripts.
inline constexpr int kRunPumpMs = 50;
void SetRunPump(std::function<void()> pump);

}  // namespace orv::script::vbs
