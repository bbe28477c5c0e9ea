#pragma once
// VBScript: the host's engine of that class identifier, a tree-walking evaluator over the
// parsed text (VbsSyntax.h) with values held as the runtime's VARIANTs and objects reached
// through IDispatch. Variables are global and stay from one run to the next.
//
// Named items are reached by name only; items whose members are global are refused
// (E_NOTIMPL). A name no scope and no item knows is "Variable is undefined" under Option
// Explicit, else a new variable set to Empty.
//
// Threads: an engine is used on the thread that made it; Abort may come from any thread.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/Dispatch.h"
#include "workbench/shell/script/ScriptEngine.h"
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
    // The error of the last run that failed, none after one that did not.
    const std::optional<VbsError>& LastError() const { return m_lastError; }
    // A variable's value, Empty when the script has none of that name.
    com::Variant Value(const std::string& name) const;

private:
    struct Run;
    enum class SlotState : std::uint8_t { Unknown, Variable, Constant, Item };

    ScriptEngineSite& m_site;
    NameTable m_names;
    std::vector<com::Variant> m_values;
    std::vector<SlotState> m_states;
    std::atomic<bool> m_aborted{false};
    std::uint64_t m_stepLimit = 0;
    std::optional<VbsError> m_lastError;
};

// Registers the factory under kVBScriptClsid; idempotent.
void RegisterVBScriptEngine();

}  // namespace orv::script::vbs
