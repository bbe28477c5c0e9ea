#pragma once
// The script engine interface of the host: named items, parse and run, abort; an engine
// reports an error to its site (description, 0-based line and column, source line) and then
// fails the run with kScriptErrorReported. Engines register a factory under their class
// identifier.
//
// Threads: an engine is made, used and closed on one thread; Abort may come from any thread.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/com/Unknown.h"

namespace orv::script {

// A run that failed after its error was reported to the site.
inline constexpr HRESULT kScriptErrorReported = MakeHResult(0x80020101);
// A run that was aborted (the host was reset under it).
inline constexpr HRESULT kScriptAborted = MakeHResult(0x86664004);

struct ScriptErrorInfo {
    std::string description;
    std::string sourceLine;
    int line = 0;    // 0-based; -1 unknown
    int column = 0;  // 0-based; -1 unknown
};

class ScriptEngineSite {
public:
    // The item of that name (any case), null when there is none.
    virtual com::ComPtr<com::IUnknown> GetItemInfo(std::string_view name) = 0;
    virtual void OnScriptError(const ScriptErrorInfo& error) = 0;

protected:
    ~ScriptEngineSite() = default;
};

class ScriptEngine {
public:
    virtual ~ScriptEngine() = default;
    // The engine asks the site for the item when it needs it; global items' members are
    // reachable without the item's name.
    virtual HRESULT AddNamedItem(const std::string& name, bool globalMembers) = 0;
    virtual HRESULT ParseScriptText(const std::string& text) = 0;
    // Ends a run at its next statement or host call with kScriptAborted; any thread.
    virtual void Abort() = 0;
};

using ScriptEngineFactory = std::function<std::unique_ptr<ScriptEngine>(ScriptEngineSite& site)>;

// clsid in registry form ("{...}", any case). A second registration replaces the first.
void RegisterScriptEngine(const std::string& clsid, ScriptEngineFactory factory);
void UnregisterScriptEngine(const std::string& clsid);
// REGDB_E_CLASSNOTREG as an OleError when none is registered.
std::unique_ptr<ScriptEngine> CreateScriptEngine(const std::string& clsid, ScriptEngineSite& site);

}  // namespace orv::script
