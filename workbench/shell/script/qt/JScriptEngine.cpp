#include "workbench/shell/script/qt/JScriptEngine.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>
#include <QStringList>

#include <unistd.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <mutex>
#include <vector>

#include "platform/HResult.h"
#include "platform/com/Bstr.h"
#include "platform/com/SafeArray.h"
#include "workbench/shell/script/ActiveScript.h"
#include "workbench/shell/script/qt/DispatchHost.h"
#include "workbench/shell/script/qt/JScriptGlobals.h"
#include "workbench/shell/script/qt/JScriptRuntime.h"
#include "workbench/shell/script/qt/SafeArrayHost.h"
#include "workbench/shell/script/runtime/ScriptRuntime.h"

namespace orv::script {

namespace {

// The wrapper of a host is a call of its default member; the members found so far are its own
// properties (a method a call bound to its id, a property a getter and setter bound to it),
// so a read of a known spelling reaches the host without a trap. Other spellings reach the
// Proxy behind it, which finds the member, adds it and goes on. JScript's own objects go on
// the global object.
constexpr const char* kPrelude = R"JS((function (globals, natives, HOST, MISSING) {
    // An unknown name reads as a function that fails when called or used as a value: the
    // engine turns an error thrown while it looks up a method to call into a TypeError that
    // loses the error's number.
    function missing(host, name) {
        var fail = function () { throw host.missing(name); };
        fail.valueOf = fail.toString = fail;
        Object.defineProperty(fail, MISSING, { value: name });
        return fail;
    }
    // A method's call: the host's call of as many arguments as given, one host method a count
    // for up to three (the engine picks among overloads slowly). Undefined arguments at the
    // end are left out; a ninth means too many.
    function method(host, id) {
        var call0 = host.call0.bind(host, id), call1 = host.call1.bind(host, id), call2 = host.call2.bind(host, id),
            call3 = host.call3.bind(host, id);
        // "void 0" rather than the name undefined, which is a global looked up at each use.
        return function (a, b, c, d, e, f, g, h, i) {
            if (d === void 0 && e === void 0 && f === void 0 && g === void 0 && h === void 0 && i === void 0) {
                if (c !== void 0) return call3(a, b, c);
                if (b !== void 0) return call2(a, b);
                return a === void 0 ? call0() : call1(a);
            }
            var args = [a, b, c, d, e, f, g, h, i];
            while (args[args.length - 1] === void 0) args.pop();
            return host.callArgs(id, args);
        };
    }
    function learn(self, host, name) {
        var member = host.member(name);
        if (member === undefined) return undefined;
        if (member[1]) {
            Object.defineProperty(self, name, { value: method(host, member[0]), configurable: true });
        } else {
            Object.defineProperty(self, name, { get: host.get.bind(host, member[0]), set: host.put.bind(host, member[0]),
                                                configurable: true, enumerable: true });
        }
        return member;
    }
    var byName = new Proxy(Object.create(null), {
        get: function (target, name, self) {
            if (typeof name !== 'string' || name === HOST || name === MISSING) return undefined;
            var host = self[HOST];
            if (host === undefined) return undefined;
            if (learn(self, host, name) !== undefined) return self[name];
            // What a conversion to text or number asks for: the default member.
            if (name === 'toString' || name === 'valueOf') return function () { return host.get(0); };
            return missing(host, name);
        },
        set: function (target, name, value, self) {
            if (typeof name !== 'string') return false;
            var host = self[HOST];
            if (host === undefined) return false;
            var member = learn(self, host, name);
            if (member === undefined) throw host.missing(name);
            else if (member[1]) host.put(member[0], value);
            else self[name] = value;
            return true;
        }
    });

    // JScript's own objects, as the language's globals are: not enumerable.
    function global(name, value) {
        Object.defineProperty(globals, name, { value: value, writable: true, configurable: true });
    }
    global('ActiveXObject', function ActiveXObject(progId) { return natives.create(String(progId)); });
    global('GetObject', function GetObject() { natives.getObject(); });
    global('Enumerator', function Enumerator(collection) {
        var items = natives.enumerate(collection);
        this.atEnd = function () { return items.atEnd(); };
        this.item = function () { return items.item(); };
        this.moveNext = function () { items.moveNext(); };
        this.moveFirst = function () { items.moveFirst(); };
    });
    global('VBArray', function VBArray(value) {
        var array = natives.vbArray(value);
        this.dimensions = function () { return array.dimensions(); };
        this.lbound = function (dimension) { return array.lbound(dimension === undefined ? 1 : dimension); };
        this.ubound = function (dimension) { return array.ubound(dimension === undefined ? 1 : dimension); };
        this.getItem = function () { return array.getItem(Array.prototype.slice.call(arguments)); };
        this.toArray = function () { return array.toArray(); };
    });
    global('ScriptEngine', function ScriptEngine() { return 'JScript'; });
    global('ScriptEngineMajorVersion', function ScriptEngineMajorVersion() { return %1; });
    global('ScriptEngineMinorVersion', function ScriptEngineMinorVersion() { return %2; });
    global('ScriptEngineBuildVersion', function ScriptEngineBuildVersion() { return %3; });

    return function (host) {
        var self = method(host, 0);
        delete self.name;
        delete self.length;
        Object.defineProperty(self, HOST, { value: host });
        Object.setPrototypeOf(self, byName);
        return self;
    };
}))JS";

// File names that tell the script's frames from the host's in an error's stack.
const QString kHostFile = QStringLiteral("orv-host");
const QString kScriptFile = QStringLiteral("script");

// Host objects deleted by the collector wait for their deferred delete; so many wraps apart
// the runtime delivers it, so a script without an event loop does not pile them up.
constexpr std::size_t kWrapsPerSweep = 1024;
constexpr auto kMemoryWatchPeriod = std::chrono::milliseconds(10);

// The 1-based line of the script where the error came from: the error's own line when the
// script raised it, else that of the innermost script frame of its stack (an error thrown
// while the prelude finds a member comes from the prelude's code).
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

// The 1-based column of the error where the engine gives one (a syntax error): the first frame
// of the trace, "function:line:column:file", when it is the script's; 0 otherwise.
int ScriptColumn(const QStringList& trace, int line) {
    if (trace.isEmpty()) return 0;
    const QStringList parts = trace.front().split(QLatin1Char(':'));
    if (parts.size() < 4 || !trace.front().endsWith(kScriptFile) || parts[1].toInt() != line) return 0;
    return std::max(0, parts[2].toInt());
}

std::size_t ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0;
    std::size_t resident = 0;
    statm >> size >> resident;
    return resident * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

com::Variant NumberVariant(double number) {
    if (std::trunc(number) == number && number >= std::numeric_limits<std::int32_t>::min() &&
        number <= std::numeric_limits<std::int32_t>::max()) {
        return com::Variant(static_cast<std::int32_t>(number));
    }
    return com::Variant(number);
}

com::Variant TextVariant(const QString& text) {
    return com::Variant(com::Bstr::FromUtf16(
        std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size()))));
}

}  // namespace

std::string AnsiOf(const QString& text) {
    return com::AnsiFromBstr(com::Bstr::FromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                                        static_cast<std::size_t>(text.size())))
                                 .Get());
}

QString QStringOf(const com::OLECHAR* text) {
    return QString(reinterpret_cast<const QChar*>(text), static_cast<qsizetype>(com::SysStringLen(text)));
}

// ---- host objects ----

HostObject::HostObject(JScriptRuntime& runtime) : m_runtime(&runtime) {
    QJSEngine::setObjectOwnership(this, QJSEngine::JavaScriptOwnership);
    runtime.Adopt(this);
}

HostObject::~HostObject() {
    if (m_runtime) m_runtime->Forget(this);
}

// ---- runtime ----

JScriptRuntime::JScriptRuntime(ScriptEngineSite& site)
    : m_site(site), m_js(std::make_unique<QJSEngine>()), m_globals(std::make_unique<JScriptGlobals>(*this)) {
    // ActiveXObject makes the runtime's classes by ProgID, as VBScript's CreateObject does.
    runtime::RegisterScriptRuntime();
    QJSEngine::setObjectOwnership(m_globals.get(), QJSEngine::CppOwnership);
    const QString prelude = QString::fromLatin1(kPrelude)
                                .arg(kJScriptVersion.major)
                                .arg(kJScriptVersion.minor)
                                .arg(kJScriptVersion.build);
    const QJSValue make = m_js->evaluate(prelude, kHostFile);
    m_wrap = make.call({m_js->globalObject(), m_js->newQObject(m_globals.get()), QString::fromLatin1(kHostKey),
                        QString::fromLatin1(kMissingKey)});
}

JScriptRuntime::~JScriptRuntime() {
    {
        std::scoped_lock lock(m_watchLock);
        m_closing = true;
    }
    m_watchWake.notify_all();
    if (m_watch.joinable()) m_watch.join();
    // Every host lets go of its objects before the engine goes; the collector deletes the
    // hosts later, which is delivered here so that none outlives the runtime.
    m_wrap = QJSValue();
    std::vector<QPointer<HostObject>> hosts;
    for (HostObject* host : m_hosts) {
        hosts.emplace_back(host);
        host->Detach();
    }
    m_hosts.clear();
    m_js.reset();
    for (const QPointer<HostObject>& host : hosts) {
        if (host) QCoreApplication::sendPostedEvents(host, QEvent::DeferredDelete);
        if (host) delete host.data();
    }
}

void JScriptRuntime::Adopt(HostObject* host) { m_hosts.insert(host); }

void JScriptRuntime::Forget(HostObject* host) { m_hosts.erase(host); }

void JScriptRuntime::DeleteCollected() {
    std::vector<QPointer<HostObject>> hosts(m_hosts.begin(), m_hosts.end());
    for (const QPointer<HostObject>& host : hosts) {
        if (host) QCoreApplication::sendPostedEvents(host, QEvent::DeferredDelete);
    }
}

// Items whose members are global are not supported: the run would otherwise see names the
// script expects undefined.
HRESULT JScriptRuntime::AddNamedItem(const std::string& name, bool globalMembers) {
    if (globalMembers) return E_NOTIMPL;
    const auto item = m_site.GetItemInfo(name);
    com::ComPtr<com::IDispatch> object = item ? item.As<com::IDispatch>() : nullptr;
    if (!object) return E_NOINTERFACE;
    m_js->globalObject().setProperty(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())),
                                     Wrap(std::move(object)));
    return S_OK;
}

HRESULT JScriptRuntime::ParseScriptText(const std::string& text) {
    if (m_aborted.load()) return kScriptAborted;
    const QString source = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    if (m_depth++ == 0) RunStarted();
    QStringList trace;
    const QJSValue result = m_js->evaluate(source, kScriptFile, 1, &trace);
    if (--m_depth == 0) RunEnded();
    if (m_aborted.load()) return kScriptAborted;
    ScriptErrorInfo error;
    if (m_outOfMemory.load()) {
        if (m_depth == 0) {
            m_outOfMemory = false;
            m_js->setInterrupted(false);
        }
        error.description = "Out of memory: the script took more than " + std::to_string(kJScriptMemoryLimit >> 20) + " MiB";
        error.line = -1;
        error.column = -1;
        m_site.OnScriptError(error);
        return kScriptErrorReported;
    }
    if (!result.isError()) return S_OK;
    error.description = AnsiOf(result.toString());
    const int line = ScriptLine(result);
    error.line = std::max(0, line - 1);
    error.column = ScriptColumn(trace, line) - 1;
    const QStringList lines = source.split(QLatin1Char('\n'));
    if (error.line < lines.size()) error.sourceLine = AnsiOf(lines[error.line]);
    m_site.OnScriptError(error);
    return kScriptErrorReported;
}

void JScriptRuntime::Abort() {
    m_aborted = true;
    m_js->setInterrupted(true);
}

void JScriptRuntime::RunStarted() {
    std::scoped_lock lock(m_watchLock);
    m_startMemory = ResidentBytes();
    m_watching = true;
    if (!m_watch.joinable()) m_watch = std::thread([this] { WatchMemory(); });
    m_watchWake.notify_all();
}

void JScriptRuntime::RunEnded() {
    std::scoped_lock lock(m_watchLock);
    m_watching = false;
}

void JScriptRuntime::WatchMemory() {
    std::unique_lock lock(m_watchLock);
    while (!m_closing) {
        if (!m_watching) {
            m_watchWake.wait(lock);
            continue;
        }
        m_watchWake.wait_for(lock, kMemoryWatchPeriod);
        if (!m_watching || m_closing) continue;
        if (ResidentBytes() <= m_startMemory + kJScriptMemoryLimit) continue;
        m_outOfMemory = true;
        m_watching = false;
        m_js->setInterrupted(true);
    }
}

QJSValue JScriptRuntime::Wrap(com::ComPtr<com::IDispatch> object) {
    if (++m_wrapsSinceSweep >= kWrapsPerSweep) {
        m_wrapsSinceSweep = 0;
        DeleteCollected();
    }
    auto* host = new DispatchHost(*this, std::move(object));
    return m_wrap.call({m_js->newQObject(host)});
}

QVariant JScriptRuntime::ToScript(const com::VARIANT& value) {
    if (value.vt & com::VT_BYREF) {
        com::Variant plain;
        if (Failed(com::VariantCopyInd(plain.Out(), &value))) return {};
        return ToScript(plain.Raw());
    }
    if (value.vt & com::VT_ARRAY) {
        if (Failed(com::CheckArray(value.parray))) return {};
        return QVariant::fromValue<QObject*>(new SafeArrayHost(*this, com::Variant::CopyOf(value)));
    }
    switch (value.vt) {
    case com::VT_EMPTY: return {};
    case com::VT_NULL: return QVariant::fromValue(nullptr);
    case com::VT_I2: return QVariant(static_cast<int>(value.iVal));
    case com::VT_I4: return QVariant(static_cast<int>(value.lVal));
    case com::VT_UI1: return QVariant(static_cast<int>(value.bVal));
    case com::VT_R8: return QVariant(value.dblVal);
    case com::VT_BOOL: return QVariant(value.boolVal != com::VARIANT_FALSE);
    case com::VT_BSTR: return QVariant(QStringOf(value.bstrVal));
    case com::VT_DISPATCH:
        if (!value.pdispVal) return QVariant::fromValue(nullptr);
        return QVariant::fromValue(Wrap(com::ComPtr<com::IDispatch>(value.pdispVal)));
    case com::VT_UNKNOWN: {
        auto object = value.punkVal ? com::ComPtr<com::IUnknown>(value.punkVal).As<com::IDispatch>() : nullptr;
        return object ? QVariant::fromValue(Wrap(std::move(object))) : QVariant::fromValue(nullptr);
    }
    default: {
        com::Variant converted = com::Variant::CopyOf(value);
        if (value.vt != com::VT_DATE && Succeeded(converted.ChangeType(com::VT_R8))) return QVariant(converted.R8());
        converted = com::Variant::CopyOf(value);
        if (Succeeded(converted.ChangeType(com::VT_BSTR))) return QVariant(QStringOf(converted.Raw().bstrVal));
        return {};
    }
    }
}

com::Variant JScriptRuntime::FromScript(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::UnknownType: return com::Variant();
    case QMetaType::Nullptr: return com::Variant::Null();
    case QMetaType::Bool: return com::Variant(value.toBool());
    case QMetaType::Int: return com::Variant(static_cast<std::int32_t>(value.toInt()));
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Float:
    case QMetaType::Double: return NumberVariant(value.toDouble());
    case QMetaType::QString: return TextVariant(value.toString());
    case QMetaType::QDateTime: return TextVariant(value.toDateTime().toString(Qt::ISODate));
    case QMetaType::QObjectStar: {
        QObject* object = value.value<QObject*>();
        if (auto* host = qobject_cast<DispatchHost*>(object)) return com::Variant(host->Dispatch());
        if (auto* array = qobject_cast<SafeArrayHost*>(object)) return array->Array();
        return com::Variant();
    }
    default: break;
    }
    if (value.typeId() == qMetaTypeId<QJSValue>()) {
        const QJSValue script = value.value<QJSValue>();
        if (auto* host = qobject_cast<DispatchHost*>(script.property(QString::fromLatin1(kHostKey)).toQObject())) {
            return com::Variant(host->Dispatch());
        }
        const QJSValue missing = script.property(QString::fromLatin1(kMissingKey));
        if (missing.isString()) {
            Throw(kJsNoSuchMember, "Object doesn't support this property or method: '" + missing.toString() + "'");
            return com::Variant();
        }
        return TextVariant(script.toString());
    }
    return TextVariant(value.toString());
}

QJSValue JScriptRuntime::Error(HRESULT number, const QString& description) {
    QJSValue error = m_js->newErrorObject(QJSValue::GenericError, description);
    error.setProperty(QStringLiteral("number"), static_cast<int>(number));
    error.setProperty(QStringLiteral("description"), description);
    return error;
}

void JScriptRuntime::Throw(HRESULT number, const QString& description) { m_js->throwError(Error(number, description)); }

void JScriptRuntime::ThrowInvokeFailure(HRESULT answer, com::EXCEPINFO& exception, const QString& name) {
    HRESULT number = answer;
    QString text;
    const QString member = name.isEmpty() ? QString() : ": '" + name + "'";
    if (answer == DISP_E_EXCEPTION) {
        // A member that gives the language's error number has it as the platform's HRESULT.
        if (exception.scode > 0 && exception.scode <= 0xFFFF) number = LanguageError(exception.scode);
        else if (exception.scode != 0) number = exception.scode;
        if (exception.bstrDescription) text = QStringOf(exception.bstrDescription);
    } else if (answer == DISP_E_MEMBERNOTFOUND || answer == DISP_E_UNKNOWNNAME) {
        number = kJsNoSuchMember;
        text = "Object doesn't support this property or method" + member;
    } else if (answer == DISP_E_TYPEMISMATCH) {
        number = kJsTypeMismatch;
        text = QStringLiteral("Type mismatch");
    } else if (answer == DISP_E_BADPARAMCOUNT || answer == DISP_E_PARAMNOTOPTIONAL) {
        number = LanguageError(450);
        text = QStringLiteral("Wrong number of arguments or invalid property assignment");
    } else if (answer == DISP_E_BADINDEX) {
        number = kJsSubscript;
        text = QStringLiteral("Subscript out of range");
    }
    com::ClearExcepInfo(exception);
    if (text.isEmpty()) text = QString::fromStdString(HResultText(number));
    if (text.isEmpty()) text = "Call of '" + name + "' failed";
    Throw(number, text);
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
