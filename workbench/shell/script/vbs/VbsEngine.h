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
// limit are never caught. An error inside a text that Execute, ExecuteGlobal or Eval runs is
// placed at that statement or call.
//
// Classes: an instance (VbsInstance.h) is an IDispatch; the engine runs its members, runs its
// Class_Terminate at most once when its last reference goes, and frees instances one after
// another, never by recursing through what they hold. At the engine's end the script-level
// variables go first (Class_Terminate runs for what only they held, unless the engine was
// aborted); then every instance left, held in a cycle or by a host, has its variables emptied
// without Class_Terminate, which frees the cycles, and answers no call after. A host that
// calls an instance's member or a GetRef while a run is under way joins that run; one that
// calls while none is starts a run of its own, whose failure goes to the site as a run's does.
//
// Threads: an engine is used on the thread that made it; Abort may come from any thread.
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/com/Dispatch.h"
#include "workbench/shell/script/ScriptEngine.h"
#include "workbench/shell/script/runtime/RuntimeObject.h"
#include "workbench/shell/script/vbs/VbsBuiltins.h"
#include "workbench/shell/script/vbs/VbsInstance.h"
#include "workbench/shell/script/vbs/VbsSyntax.h"

namespace orv::script::vbs {

// Characters in one string value: bounds the memory a looping concatenation can take; the
// runtime's objects keep the same limit.
inline constexpr std::size_t kMaxStringLength = runtime::kMaxTextLength;
// Instances of the script's classes alive at once in one engine; New past it is "Out of memory".
inline constexpr std::size_t kMaxInstances = std::size_t{1} << 20;
// Texts Execute, ExecuteGlobal and Eval run inside each other; deeper is "Out of stack space".
inline constexpr int kMaxExecuteDepth = 32;
// Texts kept for the procedures and classes they define; one more is "Out of memory".
inline constexpr std::size_t kMaxKeptTexts = 4096;

class VbsEngine final : public ScriptEngine, private ObjectHost {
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
    // of text in them as one more, and each New as one element more than its class has
    // variables, before it fails with "Out of memory" (0: no limit beyond each array's own and
    // kMaxInstances), for runs of untrusted text.
    void SetElementLimit(std::uint64_t elements) { m_elementLimit = elements; }
    // The error of the last run that failed, none after one that did not.
    const std::optional<VbsError>& LastError() const { return m_lastError; }
    // A variable's value, Empty when the script has none of that name.
    com::Variant Value(const std::string& name) const;
    // Instances of the script's classes alive now.
    std::size_t LiveInstances() const { return m_instanceCount; }

private:
    struct Run;
    struct ErrState;
    class ErrObject;
    class ProcedureRef;
    // NoItem: asked the site, which has no item of that name, and no variable yet.
    enum class SlotState : std::uint8_t { Unknown, NoItem, Variable, Constant, Item, Procedure, Builtin, Class };

    void Grow();
    // Makes a parsed text's declarations, procedures and classes known; keeps the text while
    // its procedures or classes are the current ones.
    void Install(const std::shared_ptr<Program>& program);
    // Reports a failure of a parsed text's run, or of a call that came from outside any run (a
    // host calling a member), which has no source line to show.
    void Report(const VbsError& failure, std::string sourceLine = {});
    // Runs a call that came in by name: in the run under way, else in a run of its own; a
    // failure goes out as DISP_E_EXCEPTION with its error in exception.
    HRESULT CallFromOutside(const std::function<HRESULT(Run&, com::Variant&)>& call, com::VARIANT* result,
                            com::EXCEPINFO* exception);

    // ObjectHost
    HRESULT InvokeMember(VbsInstance& self, int member, std::uint16_t flags, com::DISPPARAMS* params,
                         com::VARIANT* result, com::EXCEPINFO* exception) override;
    void LastRelease(VbsInstance& self) override;
    HRESULT InvokeProcedure(int slot, com::DISPPARAMS* params, com::VARIANT* result, com::EXCEPINFO* exception);
    void RunTerminate(VbsInstance& self);
    void Enlist(VbsInstance& instance);
    void Delist(VbsInstance& instance);

    ScriptEngineSite& m_site;
    NameTable m_names;
    std::vector<com::Variant> m_values;
    std::vector<SlotState> m_states;
    std::vector<const void*> m_callables;  // by slot: the Procedure or BuiltinInfo
    std::unordered_map<int, std::shared_ptr<const ClassDef>> m_classes;  // by slot
    std::vector<std::shared_ptr<Program>> m_programs;  // those with procedures or classes, which outlive their run
    std::vector<std::shared_ptr<Program>> m_retired;   // replaced while a run may still be in them
    std::shared_ptr<HostLink> m_link;
    Run* m_run = nullptr;  // the run under way, which calls from outside join
    std::exception_ptr m_pending;  // a failure inside a member that went out as DISP_E_EXCEPTION
    VbsInstance* m_instances = nullptr;  // the live ones, linked
    std::size_t m_instanceCount = 0;
    std::vector<VbsInstance*> m_dying;  // at count 0, to be freed
    bool m_freeing = false;
    bool m_ending = false;
    int m_executeDepth = 0;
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
