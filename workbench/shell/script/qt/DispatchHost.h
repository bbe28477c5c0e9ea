#pragma once
// The host object behind one JScript Proxy: its invokables call one IDispatch by name.
// Failures are thrown into the engine as script errors.
#include <QJSValue>
#include <QObject>
#include <QString>

#include "platform/com/Dispatch.h"

namespace orv::script {

class JScriptRuntime;

class DispatchHost final : public QObject {
    Q_OBJECT
public:
    DispatchHost(JScriptRuntime& runtime, com::ComPtr<com::IDispatch> object, QObject* parent);

    com::IDispatch* Dispatch() const { return m_object.Get(); }

    // 2 for a method, 1 for any other member; throws for a name the object does not know.
    Q_INVOKABLE int kind(const QString& name);
    Q_INVOKABLE QJSValue get(const QString& name);
    Q_INVOKABLE void put(const QString& name, const QJSValue& value);
    Q_INVOKABLE QJSValue call(const QString& name, const QJSValue& args);

private:
    // -1 after throwing into the engine.
    com::DISPID IdOf(const QString& name);
    QJSValue InvokeMember(const QString& name, std::uint16_t flags, const QJSValue& args, const QJSValue* value);

    JScriptRuntime& m_runtime;
    com::ComPtr<com::IDispatch> m_object;
};

}  // namespace orv::script
