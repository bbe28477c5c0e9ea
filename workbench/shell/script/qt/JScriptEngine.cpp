#include "workbench/shell/script/qt/JScriptEngine.h"

#include <QJSEngine>
#include <QJSValue>
#include <QStringList>

#include <atomic>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <string>

#include "platform/com/Bstr.h"
#include "platform/com/Dispatch.h"
#include "workbench/shell/script/qt/DispatchHost.h"
#include "workbench/shell/script/ActiveScript.h"
#include "workbench/shell/script/ActiveShell.h"
#include "workbench/shell/script/ScriptEngine.h"

namespace orv::script {

namespace {

// Makes the Proxy of a host: member reads call get (or give a function for a method), writes
// call put, and objects passed back to the host are unwrapped to their host.
constexpr const char* kPrelude = R"JS((function () {
    var hosts = new WeakMap();
    function unwrap(v) {
        if (v !== null && (typeof v === 'object' || typeof v === 'function') && hosts.has(v)) return hosts.get(v);
        return v;
    }
    function unwrapAll(args) { return Array.prototype.map.call(args, unwrap); }
    return function (host) {
        var proxy = new Proxy(function () {}, {
            get: function (target, name) {
                if (typeof name !== 'string') return undefined;
                if (host.kind(name) === 2) return function () { return host.call(name, unwrapAll(arguments)); };
                return host.get(name);
            },
            set: function (target, name, value) {
                if (typeof name !== 'string') return false;
                host.put(name, unwrap(value));
                return true;
            },
            has: function (target, name) {
                if (typeof name !== 'string') return false;
                try { host.kind(name); return true; } catch (e) { return false; }
            },
            apply: function (target, self, args) { return host.call('', unwrapAll(args)); }
        });
        hosts.set(proxy, host);
        return proxy;
    };
})())JS";

// File names that tell the script's frames from the host's in an error's stack.
const QString kHostFile = QStringLiteral("orv-host");
const QString kScriptFile = QStringLiteral("script");

// The 1-based line of the script where the error came from: the error's own line when the
// script raised it, else that of the innermost script frame of its stack (an error a host
// call threw comes from the Proxy's code).
int ScriptLine(const QJSValue& error) {
    // The engine makes the names URLs ("file:script").
    if (!error.property(QStringLiteral("fileName")).toString().endsWith(kHostFile)) {
        return error.property(QStringLiteral("lineNumber")).toInt();
    }
    const QString marker = QLatin1Char(':') + kScriptFile + QLatin1Char(':');
    for (const QString& frame : error.property(QStringLiteral("stack")).toString().split(QLatin1Char('\n'))) {
        const auto at = frame.lastIndexOf(marker);
        if (at >= 0) return frame.mid(at + marker.size()).toInt();
    }
    return 0;
}

std::string AnsiOf(const QString& text) {
    return com::AnsiFromBstr(com::Bstr::FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                                        static_cast<std::size_t>(text.size())))
                                 .Get());
}

QString QStringOf(const com::OLECHAR* text) {
    return QString(reinterpret_cast<const QChar*>(text), static_cast<qsizetype>(com::SysStringLen(text)));
}

}  // namespace

class JScriptRuntime final : public ScriptEngine {
public:
    explicit JScriptRuntime(ScriptEngineSite& site) : m_site(site) {
        m_wrap = m_js.evaluate(QString::fromLatin1(kPrelude), kHostFile);
    }
    ~JScriptRuntime() override {
        // The hosts release their objects before the engine goes.
        m_wrap = QJSValue();
    }

    // Items whose members are global are not supported: the run would otherwise see names
    // the script expects undefined.
    HRESULT AddNamedItem(const std::string& name, bool globalMembers) override {
        if (globalMembers) return E_NOTIMPL;
        const auto item = m_site.GetItemInfo(name);
        com::ComPtr<com::IDispatch> object = item ? item.As<com::IDispatch>() : nullptr;
        if (!object) return E_NOINTERFACE;
        m_js.globalObject().setProperty(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())),
                                        Wrap(std::move(object)));
        return S_OK;
    }

    HRESULT ParseScriptText(const std::string& text) override {
        if (m_aborted.load()) return kScriptAborted;
        const QString source = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
        const QJSValue result = m_js.evaluate(source, kScriptFile, 1);
        if (m_aborted.load()) return kScriptAborted;
        if (!result.isError()) return S_OK;
        ScriptErrorInfo error;
        error.description = AnsiOf(result.toString());
        error.line = std::max(0, ScriptLine(result) - 1);
        const QStringList lines = source.split(QLatin1Char('\n'));
        if (error.line < lines.size()) error.sourceLine = AnsiOf(lines[error.line]);
        m_site.OnScriptError(error);
        return kScriptErrorReported;
    }

    void Abort() override {
        m_aborted = true;
        m_js.setInterrupted(true);
    }

    QJSEngine& Js() { return m_js; }

    QJSValue Wrap(com::ComPtr<com::IDispatch> object) {
        auto* host = new DispatchHost(*this, std::move(object), &m_js);
        return m_wrap.call({m_js.newQObject(host)});
    }

    QJSValue ToScript(const com::VARIANT& value) {
        switch (value.vt) {
        case com::VT_EMPTY: return QJSValue(QJSValue::UndefinedValue);
        case com::VT_NULL: return QJSValue(QJSValue::NullValue);
        case com::VT_I2: return QJSValue(value.iVal);
        case com::VT_I4: return QJSValue(value.lVal);
        case com::VT_UI1: return QJSValue(value.bVal);
        case com::VT_R8: return QJSValue(value.dblVal);
        case com::VT_BOOL: return QJSValue(value.boolVal != com::VARIANT_FALSE);
        case com::VT_BSTR: return QJSValue(QStringOf(value.bstrVal));
        case com::VT_DISPATCH:
            return value.pdispVal ? Wrap(com::ComPtr<com::IDispatch>(value.pdispVal)) : QJSValue(QJSValue::NullValue);
        case com::VT_UNKNOWN: {
            auto object = com::ComPtr<com::IUnknown>(value.punkVal).As<com::IDispatch>();
            return object ? Wrap(std::move(object)) : QJSValue(QJSValue::NullValue);
        }
        default: {
            com::Variant text;
            if (Failed(com::VariantChangeType(text.Out(), &value, 0, com::VT_BSTR))) {
                return QJSValue(QJSValue::UndefinedValue);
            }
            return QJSValue(QStringOf(text.Raw().bstrVal));
        }
        }
    }

    com::Variant FromScript(const QJSValue& value) {
        if (value.isUndefined()) return com::Variant();
        if (value.isNull()) return com::Variant::Null();
        if (value.isBool()) return com::Variant(value.toBool());
        if (value.isNumber()) {
            const double number = value.toNumber();
            if (std::trunc(number) == number && number >= std::numeric_limits<std::int32_t>::min() &&
                number <= std::numeric_limits<std::int32_t>::max()) {
                return com::Variant(static_cast<std::int32_t>(number));
            }
            return com::Variant(number);
        }
        if (value.isQObject()) {
            if (auto* host = qobject_cast<DispatchHost*>(value.toQObject())) return com::Variant(host->Dispatch());
        }
        const QString text = value.toString();
        return com::Variant(com::Bstr::FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                                      static_cast<std::size_t>(text.size()))));
    }

    void Throw(const std::string& message) {
        m_js.throwError(QString::fromUtf8(QByteArray::fromStdString(message)));
    }

private:
    ScriptEngineSite& m_site;
    QJSEngine m_js;
    QJSValue m_wrap;
    std::atomic<bool> m_aborted{false};
};

// ---- host ----

DispatchHost::DispatchHost(JScriptRuntime& runtime, com::ComPtr<com::IDispatch> object, QObject* parent)
    : QObject(parent), m_runtime(runtime), m_object(std::move(object)) {}

com::DISPID DispatchHost::IdOf(const QString& name) {
    const std::string upper = UpperName(AnsiOf(name));
    const com::Bstr wide(upper);
    const com::OLECHAR* names[] = {wide.Get()};
    com::DISPID id = com::DISPID_UNKNOWN;
    if (Failed(m_object->GetIDsOfNames(com::IID_NULL, names, 1, com::LOCALE_USER_DEFAULT, &id))) {
        m_runtime.Throw("Object doesn't support property or method '" + AnsiOf(name) + "'");
        return -1;
    }
    return id;
}

int DispatchHost::kind(const QString& name) {
    const com::DISPID id = IdOf(name);
    if (id == -1) return 0;
    bool method = false;
    if (const auto members = com::ComPtr<com::IDispatch>(m_object).As<IScriptMembers>()) {
        members->IsMethod(id, &method);
        return method ? 2 : 1;
    }
    // A runtime object: what its type information says of the member.
    com::ComPtr<com::ITypeInfo> info;
    if (Succeeded(m_object->GetTypeInfo(0, com::LOCALE_USER_DEFAULT, info.Out())) && info) {
        const com::MemberDesc* member = nullptr;
        for (std::uint32_t i = 0; Succeeded(info->GetFuncDesc(i, &member)) && member; ++i) {
            if (member->id == id) return member->kind == com::InvokeKind::Method ? 2 : 1;
        }
    }
    return 1;
}

QJSValue DispatchHost::InvokeMember(const QString& name, std::uint16_t flags, const QJSValue& args, const QJSValue* value) {
    const com::DISPID id = name.isEmpty() ? com::DISPID_VALUE : IdOf(name);
    if (id == -1) return QJSValue();
    std::vector<com::Variant> list;
    const int count = args.isArray() ? args.property(QStringLiteral("length")).toInt() : 0;
    // The standard order: the last argument first, a put's value in front of all.
    if (value) list.push_back(m_runtime.FromScript(*value));
    for (int i = count - 1; i >= 0; --i) list.push_back(m_runtime.FromScript(args.property(static_cast<quint32>(i))));
    std::vector<com::VARIANT> raw;
    for (auto& item : list) raw.push_back(item.Raw());
    com::DISPID named = com::DISPID_PROPERTYPUT;
    com::DISPPARAMS params{raw.data(), value ? &named : nullptr, static_cast<std::uint32_t>(raw.size()),
                           value ? 1u : 0u};
    com::Variant result;
    com::EXCEPINFO exception{};
    std::uint32_t argumentError = 0;
    const HRESULT answer = m_object->Invoke(id, com::IID_NULL, com::LOCALE_USER_DEFAULT, flags, &params, result.Out(),
                                            &exception, &argumentError);
    if (Failed(answer)) {
        std::string text = answer == DISP_E_EXCEPTION && exception.bstrDescription
                               ? com::AnsiFromBstr(exception.bstrDescription)
                               : HResultText(answer);
        if (text.empty()) text = "Call of '" + AnsiOf(name) + "' failed";
        com::ClearExcepInfo(exception);
        m_runtime.Throw(text);
        return QJSValue();
    }
    com::ClearExcepInfo(exception);
    return m_runtime.ToScript(result.Raw());
}

QJSValue DispatchHost::get(const QString& name) { return InvokeMember(name, com::DISPATCH_PROPERTYGET, QJSValue(), nullptr); }

void DispatchHost::put(const QString& name, const QJSValue& value) {
    InvokeMember(name, com::DISPATCH_PROPERTYPUT, QJSValue(), &value);
}

QJSValue DispatchHost::call(const QString& name, const QJSValue& args) {
    return InvokeMember(name, com::DISPATCH_METHOD | com::DISPATCH_PROPERTYGET, args, nullptr);
}

void RegisterJScriptEngine() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterScriptEngine(kJScriptClsid, [](ScriptEngineSite& site) -> std::unique_ptr<ScriptEngine> {
            return std::make_unique<JScriptRuntime>(site);
        });
    });
}

}  // namespace orv::script
