#include "workbench/shell/script/ActiveScript.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/Format.h"
#include "platform/com/Dispatch.h"
#include "platform/com/OleError.h"
#include "workbench/shell/script/ActiveShell.h"

namespace orv::script {

namespace {

struct EngineTable {
    std::mutex lock;
    std::map<std::string, ScriptEngineFactory> factories;
};

EngineTable& Engines() {
    static EngineTable table;
    return table;
}

// The text of a failed engine call as the class library shows an OLE error: its own text, or
// the code in hex for a code without one.
com::OleError EngineFailure(HRESULT code) {
    std::string text = HResultText(code);
    if (text.empty()) text = Format("OLE error %08X", static_cast<unsigned>(code));
    return com::OleError(code, text);
}

}  // namespace

void RegisterScriptEngine(const std::string& clsid, ScriptEngineFactory factory) {
    auto& table = Engines();
    std::scoped_lock guard(table.lock);
    table.factories[UpperName(clsid)] = std::move(factory);
}

void UnregisterScriptEngine(const std::string& clsid) {
    auto& table = Engines();
    std::scoped_lock guard(table.lock);
    table.factories.erase(UpperName(clsid));
}

std::unique_ptr<ScriptEngine> CreateScriptEngine(const std::string& clsid, ScriptEngineSite& site) {
    ScriptEngineFactory factory;
    {
        auto& table = Engines();
        std::scoped_lock guard(table.lock);
        const auto found = table.factories.find(UpperName(clsid));
        if (found != table.factories.end()) factory = found->second;
    }
    if (!factory) throw EngineFailure(REGDB_E_CLASSNOTREG);
    return factory(site);
}

// ---- site ----

TActiveScriptSite::TActiveScriptSite(const std::string& clsid)
    : m_clsid(clsid), m_jscript(UpperName(clsid) == kJScriptClsid) {
    m_engine = CreateScriptEngine(clsid, *this);
}

TActiveScriptSite::~TActiveScriptSite() { ReleaseEngine(); }

void TActiveScriptSite::ReleaseEngine() {
    std::unique_ptr<ScriptEngine> engine;
    {
        std::scoped_lock guard(m_engineLock);
        engine = std::move(m_engine);
    }
    engine.reset();
    // Items go last first, as they came.
    while (!m_items.empty()) m_items.pop_back();
    m_names.clear();
    m_global.clear();
}

void TActiveScriptSite::Close() {
    m_closed = true;
    if (!m_engine) return;
    if (m_running > 0) {
        m_engine->Abort();
        return;
    }
    ReleaseEngine();
}

void TActiveScriptSite::Interrupt() {
    std::scoped_lock guard(m_engineLock);
    if (m_engine) m_engine->Abort();
}

std::string TActiveScriptSite::StoredName(const std::string& name) const { return m_jscript ? name : UpperName(name); }

bool TActiveScriptSite::HasItem(const std::string& name) const {
    const std::string upper = UpperName(name);
    return std::any_of(m_names.begin(), m_names.end(), [&](const std::string& n) { return UpperName(n) == upper; });
}

void TActiveScriptSite::AddNamedItem(const std::string& name, com::ComPtr<com::IUnknown> item, bool globalMembers) {
    try {
        if (!item) throw std::runtime_error("Object cannot be nil");
        if (!m_engine) throw EngineFailure(E_UNEXPECTED);
        if (HasItem(name)) throw std::runtime_error("Object " + name + " already exists");
        m_names.push_back(StoredName(name));
        m_items.push_back(std::move(item));
        m_global.push_back(globalMembers);
        const HRESULT added = m_engine->AddNamedItem(name, globalMembers);
        if (Failed(added)) {
            m_names.pop_back();
            m_items.pop_back();
            m_global.pop_back();
            throw EngineFailure(added);
        }
    } catch (const std::exception& failure) {
        RaiseScriptError(failure);
    }
}

void TActiveScriptSite::Execute(const std::string& text) {
    // The engine may be closed under this frame (Reset from a host call); keep the site.
    const auto self = shared_from_this();
    try {
        if (!m_engine || m_closed) throw EngineFailure(E_UNEXPECTED);
        ++m_running;
        HRESULT answer = m_engine->ParseScriptText(text);
        --m_running;
        if (m_closed && m_running == 0) {
            ReleaseEngine();
            if (Succeeded(answer)) answer = kScriptAborted;
        }
        if (Failed(answer)) throw EngineFailure(answer);
    } catch (const std::exception& failure) {
        RaiseScriptError(failure);
    }
}

std::string TActiveScriptSite::ErrorText() const {
    return Format("Script Error \r\n%s\r\nLine: %d, position: %d", m_description.c_str(), std::max(m_line, 0) + 1,
                  std::max(m_column, 0) + 1);
}

void TActiveScriptSite::ClearError() {
    m_error = false;
    m_description.clear();
    m_sourceLine.clear();
    m_line = 0;
    m_column = 0;
}

void TActiveScriptSite::RaiseScriptError(const std::exception& failure) {
    if (!m_error) throw EScriptError(std::string("Script error\r\n") + failure.what());
    if (m_description.empty()) return;
    const std::string text = ErrorText();
    const std::string description = m_description;
    const int line = m_line;
    const int column = m_column;
    ClearError();
    throw EScriptError(text, description, line, column);
}

com::ComPtr<com::IUnknown> TActiveScriptSite::GetItemInfo(std::string_view name) {
    const std::string upper = UpperName(name);
    for (std::size_t i = 0; i < m_names.size(); ++i) {
        if (UpperName(m_names[i]) == upper) return m_items[i];
    }
    return nullptr;
}

void TActiveScriptSite::OnScriptError(const ScriptErrorInfo& error) {
    m_description = error.description;
    m_sourceLine = error.sourceLine;
    m_line = error.line;
    m_column = error.column;
    m_error = true;
}

// ---- component ----

TActiveScript::TActiveScript(Component* owner) : Component(owner) {}

TActiveScript::~TActiveScript() { CloseSite(); }

void TActiveScript::SetScriptType(TScriptType type) {
    m_scriptType = type;
    SetScriptCLSID(type == stJavaScript ? kJScriptClsid : kVBScriptClsid);
}

void TActiveScript::SetScriptCLSID(const std::string& clsid) {
    m_clsid = clsid;
    if (!m_site) return;
    CloseSite();
    Site();
}

void TActiveScript::CloseSite() {
    std::shared_ptr<TActiveScriptSite> site;
    {
        std::scoped_lock guard(m_siteLock);
        site = std::exchange(m_site, nullptr);
    }
    if (site) site->Close();
}

TActiveScriptSite& TActiveScript::Site() {
    if (!m_site) {
        try {
            auto site = std::make_shared<TActiveScriptSite>(m_clsid);
            std::scoped_lock guard(m_siteLock);
            m_site = std::move(site);
        } catch (const com::OleError& failure) {
            throw EScriptError(std::string("Script error\r\n") + failure.what());
        }
    }
    return *m_site;
}

void TActiveScript::Interrupt() {
    // Under the lock, so that this thread never holds the last reference of a site.
    std::scoped_lock guard(m_siteLock);
    if (m_site) m_site->Interrupt();
}

void TActiveScript::AddObject(const std::string& name, const ScriptRef& object, bool globalMembers) {
    TActiveScriptSite& site = Site();
    com::ComPtr<com::IUnknown> item;
    try {
        auto shell = com::New<TActiveShell>(object, false);
        item = com::ComPtr<com::IUnknown>(static_cast<com::IDispatch*>(shell.Get()));
    } catch (const std::exception& failure) {
        throw EScriptError(std::string("Script error\r\n") + failure.what());
    }
    site.AddNamedItem(name, std::move(item), globalMembers);
}

void TActiveScript::AddNamedItem(const std::string& name, com::ComPtr<com::IUnknown> item, bool globalMembers) {
    Site().AddNamedItem(name, std::move(item), globalMembers);
}

void TActiveScript::Execute(const std::string& text) {
    Site();
    // The site stays while it runs, even when a host call resets this component.
    const auto site = m_site;
    site->Execute(text);
}

void TActiveScript::Reset() {
    CloseSite();
    Site();
}

}  // namespace orv::script
