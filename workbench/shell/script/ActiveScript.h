#pragma once
// The script host: TActiveScript owns one engine at a time through its site TActiveScriptSite,
// hands it objects as named items, runs script text and turns every failure into EScriptError.
// Objects that are no runtime objects reach the engine through the bridge (ActiveShell.h).
//
// Item names are upper-cased unless the engine is JScript; a second item of a name that
// differs only in case is refused with every engine.
//
// Reset or a change of engine during a run never destroys the running engine under its own
// frames: the run is aborted (it fails with a text that holds "86664004") and the old engine
// goes once the outermost Execute returned.
//
// Threads: the host and its engine are used on one thread (the GUI thread); scripts run
// synchronously inside Execute. Interrupt alone may come from any thread.
#include <cstdint>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/com/Unknown.h"
#include "workbench/shell/script/ScriptClass.h"
#include "workbench/shell/script/ScriptEngine.h"

namespace orv::script {

inline constexpr const char* kVBScriptClsid = "{B54F3741-5B07-11CF-A4B0-00AA004A55E8}";
inline constexpr const char* kJScriptClsid = "{F414C260-6AC0-11CF-B6D1-00AA00BBBB58}";

enum TScriptType { stVBScript, stJavaScript };

class EScriptError : public std::runtime_error {
public:
    explicit EScriptError(const std::string& message, std::string description = {}, int line = -1, int column = -1)
        : std::runtime_error(message), Description(std::move(description)), Line(line), Column(column) {}
    std::string Description;  // the engine's own description
    int Line;                 // where the engine reported it, 0-based; -1 unknown
    int Column;
};

class TActiveScriptSite final : public ScriptEngineSite, public std::enable_shared_from_this<TActiveScriptSite> {
public:
    // Makes the engine of clsid; the runtime's error (an OleError) when it cannot.
    explicit TActiveScriptSite(const std::string& clsid);
    ~TActiveScriptSite();

    // Ends the engine: now when it is idle, else aborts its run and lets it go after the run.
    void Close();
    // Aborts the engine's run, and every later one, from any thread; the engine stays.
    void Interrupt();
    // Raises EScriptError (see RaiseScriptError).
    void AddNamedItem(const std::string& name, com::ComPtr<com::IUnknown> item, bool globalMembers);
    void Execute(const std::string& text);

    // "Script Error \r\n<description>\r\nLine: <line + 1>, position: <column + 1>", an unknown
    // line or column counted as the first.
    std::string ErrorText() const;
    void ClearError();
    bool HasItem(const std::string& name) const;
    bool IsJScript() const { return m_jscript; }
    bool ErrorFlag() const { return m_error; }

    // ScriptEngineSite
    com::ComPtr<com::IUnknown> GetItemInfo(std::string_view name) override;
    void OnScriptError(const ScriptErrorInfo& error) override;

private:
    // Turns a failure into EScriptError: "Script error\r\n" + its message when the engine
    // reported nothing; nothing when the reported description is empty; else ErrorText.
    void RaiseScriptError(const std::exception& failure);
    std::string StoredName(const std::string& name) const;
    void ReleaseEngine();

    std::mutex m_engineLock;  // m_engine against Interrupt from another thread
    std::unique_ptr<ScriptEngine> m_engine;
    std::string m_description;
    std::string m_sourceLine;
    int m_line = 0;
    int m_column = 0;
    std::vector<std::string> m_names;
    std::vector<com::ComPtr<com::IUnknown>> m_items;
    std::vector<bool> m_global;
    std::string m_clsid;
    bool m_jscript;
    bool m_error = false;
    bool m_closed = false;
    int m_running = 0;  // Execute frames on the stack
};

class TActiveScript : public Component {
public:
    explicit TActiveScript(Component* owner = nullptr);
    ~TActiveScript() override;

    TScriptType ScriptType() const { return m_scriptType; }
    void SetScriptType(TScriptType type);
    const std::string& ScriptCLSID() const { return m_clsid; }
    // Closes the engine there is and makes one of the new kind; no engine is made while there is none.
    void SetScriptCLSID(const std::string& clsid);

    // Wraps object in a new non-owning shell; kNilObject for none.
    void AddObject(const std::string& name, const ScriptRef& object, bool globalMembers);
    // An object that is a runtime object already is added as it is.
    void AddNamedItem(const std::string& name, com::ComPtr<com::IUnknown> item, bool globalMembers);
    void Execute(const std::string& text);
    // Closes the engine and makes a new one without items.
    void Reset();
    bool HasEngine() const { return m_site != nullptr; }
    // Any thread: the running script ends at its next statement or host call, as after a
    // Reset from the script's own thread (its run fails with "86664004"); a script run later
    // on this engine ends at once. The engine stays until Reset.
    void Interrupt();

private:
    TActiveScriptSite& Site();
    void CloseSite();

    TScriptType m_scriptType = stVBScript;
    std::string m_clsid = kVBScriptClsid;
    std::mutex m_siteLock;  // m_site against Interrupt from another thread
    std::shared_ptr<TActiveScriptSite> m_site;
};

}  // namespace orv::script
