#pragma once
// The JScript engine's inside, shared by the QObjects scripts reach: the engine, the
// conversions between script values and VARIANTs, and the errors thrown into the script.
//
// Values cross as QVariant, never as QJSValue, on the paths a member read takes: a QJSValue
// there costs a persistent slot per call. Host objects (HostObject) are owned by the script's
// garbage collector, which deletes them later; the runtime keeps a list of those alive and
// detaches them when it goes, so that none calls an object after its engine or module is gone.
//
// Threads: used on the thread that made it; Abort and the memory watch come from others.
#include <QJSEngine>
#include <QJSValue>
#include <QObject>
#include <QString>
#include <QVariant>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_set>

#include "platform/com/Dispatch.h"
#include "workbench/shell/script/ScriptEngine.h"

namespace orv::script {

class JScriptGlobals;
class JScriptRuntime;

// A QObject a script holds that holds runtime objects in turn.
class HostObject : public QObject {
    Q_OBJECT
public:
    explicit HostObject(JScriptRuntime& runtime);
    ~HostObject() override;
    // Lets go of the runtime objects; the runtime calls it as it goes.
    virtual void Detach() { m_runtime = nullptr; }

protected:
    // Null once detached.
    JScriptRuntime* Runtime() const { return m_runtime; }

private:
    JScriptRuntime* m_runtime;
};

// The platform's numbers of the language's errors, as HRESULTs (facility 0x0A).
constexpr HRESULT LanguageError(std::int32_t number) {
    return static_cast<HRESULT>(0x800A0000u | static_cast<std::uint32_t>(number));
}
inline constexpr HRESULT kJsInvalidCall = LanguageError(5);
inline constexpr HRESULT kJsSubscript = LanguageError(9);
inline constexpr HRESULT kJsTypeMismatch = LanguageError(13);
inline constexpr HRESULT kJsCannotCreate = LanguageError(429);
inline constexpr HRESULT kJsNoSuchMember = LanguageError(438);
inline constexpr HRESULT kJsVBArrayExpected = LanguageError(5029);

// Memory a run may add to the process before it is stopped: a string doubled without end
// would otherwise pass the engine's 2^31-character limit and crash it.
inline constexpr std::size_t kJScriptMemoryLimit = std::size_t{256} << 20;

// The hidden property of a wrapper that holds its DispatchHost, and that of what an unknown
// member name reads as, which holds the name.
inline constexpr const char* kHostKey = "\x01orvHost";
inline constexpr const char* kMissingKey = "\x01orvMissing";

class JScriptRuntime final : public ScriptEngine {
public:
    explicit JScriptRuntime(ScriptEngineSite& site);
    ~JScriptRuntime() override;

    HRESULT AddNamedItem(const std::string& name, bool globalMembers) override;
    HRESULT ParseScriptText(const std::string& text) override;
    void Abort() override;

    QJSEngine& Js() { return *m_js; }

    // The script's object for a runtime object: a function (its default member) whose own
    // properties are the members found so far.
    QJSValue Wrap(com::ComPtr<com::IDispatch> object);
    QVariant ToScript(const com::VARIANT& value);
    // Throws for what an unknown member name read as (the caller checks HasError).
    com::Variant FromScript(const QVariant& value);
    bool HasError() const { return m_js->hasError(); }
    // An Error with number (HRESULT), description and message.
    QJSValue Error(HRESULT number, const QString& description);
    // Throws that Error into the script from a host call.
    void Throw(HRESULT number, const QString& description);
    // Throws the error of a failed Invoke; name is the member's, empty for the default one.
    void ThrowInvokeFailure(HRESULT answer, com::EXCEPINFO& exception, const QString& name);

    void Adopt(HostObject* host);
    void Forget(HostObject* host);

private:
    void WatchMemory();
    void RunStarted();
    void RunEnded();
    void DeleteCollected();

    ScriptEngineSite& m_site;
    std::unique_ptr<QJSEngine> m_js;
    std::unique_ptr<JScriptGlobals> m_globals;
    QJSValue m_wrap;
    std::unordered_set<HostObject*> m_hosts;
    std::size_t m_wrapsSinceSweep = 0;
    std::atomic<bool> m_aborted{false};

    // The memory watch: a thread that stops a run that takes more than kJScriptMemoryLimit.
    std::mutex m_watchLock;
    std::condition_variable m_watchWake;
    bool m_watching = false;
    bool m_closing = false;
    std::size_t m_startMemory = 0;
    std::atomic<bool> m_outOfMemory{false};
    std::thread m_watch;
    int m_depth = 0;  // ParseScriptText frames
};

// Converts between the engine's text and the 8-bit text of the host.
std::string AnsiOf(const QString& text);
QString QStringOf(const com::OLECHAR* text);

}  // namespace orv::script
