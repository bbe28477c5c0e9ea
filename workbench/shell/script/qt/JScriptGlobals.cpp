#include "workbench/shell/script/qt/JScriptGlobals.h"

#include "platform/com/Activation.h"
#include "workbench/shell/script/qt/DispatchHost.h"
#include "workbench/shell/script/qt/EnumeratorHost.h"
#include "workbench/shell/script/qt/SafeArrayHost.h"

namespace orv::script {

namespace {

const QString kCannotCreate = QStringLiteral("Automation server can't create object");

}  // namespace

QVariant JScriptGlobals::create(const QString& progId) {
    com::ComPtr<com::IDispatch> object;
    if (Failed(com::CreateObjectByProgID(AnsiOf(progId), com::IID_IDispatch, reinterpret_cast<void**>(object.Out()))) ||
        !object) {
        m_runtime.Throw(kJsCannotCreate, kCannotCreate);
        return {};
    }
    return QVariant::fromValue(m_runtime.Wrap(std::move(object)));
}

void JScriptGlobals::getObject() { m_runtime.Throw(kJsCannotCreate, kCannotCreate); }

QObject* JScriptGlobals::enumerate(const QVariant& collection) {
    if (!collection.isValid()) return new EnumeratorHost(m_runtime, nullptr);
    const com::Variant value = m_runtime.FromScript(collection);
    com::ComPtr<com::IDispatch> object = value.Type() == com::VT_DISPATCH ? value.Dispatch() : nullptr;
    com::Variant made;
    com::DISPPARAMS none{nullptr, nullptr, 0, 0};
    const HRESULT answer =
        object ? object->Invoke(com::DISPID_NEWENUM, com::IID_NULL, com::LOCALE_USER_DEFAULT,
                                com::DISPATCH_METHOD | com::DISPATCH_PROPERTYGET, &none, made.Out(), nullptr, nullptr)
               : DISP_E_MEMBERNOTFOUND;
    com::ComPtr<com::IEnumVARIANT> items;
    if (Succeeded(answer) && (made.Type() == com::VT_UNKNOWN || made.Type() == com::VT_DISPATCH)) {
        items = made.Unknown().As<com::IEnumVARIANT>();
    }
    if (!items) {
        m_runtime.Throw(kJsNoSuchMember, QStringLiteral("Object doesn't support this property or method: '_NewEnum'"));
        return nullptr;
    }
    return new EnumeratorHost(m_runtime, std::move(items));
}

QObject* JScriptGlobals::vbArray(const QVariant& value) {
    auto* array = qobject_cast<SafeArrayHost*>(value.value<QObject*>());
    if (!array) m_runtime.Throw(kJsVBArrayExpected, QStringLiteral("VBArray expected"));
    return array;
}

}  // namespace orv::script
