#pragma once
// The host behind one wrapper: calls one IDispatch by member id. The wrapper finds a member's
// id once (member) and keeps bound calls of get, put and call under the member's name, so a
// later read goes from the script straight to Invoke.
//
// Failures are thrown into the engine as errors with number and description.
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <map>
#include <span>

#include "platform/com/Dispatch.h"
#include "workbench/shell/script/qt/JScriptRuntime.h"

namespace orv::script {

class DispatchHost final : public HostObject {
    Q_OBJECT
public:
    DispatchHost(JScriptRuntime& runtime, com::ComPtr<com::IDispatch> object);

    // Null once detached.
    com::IDispatch* Dispatch() const { return m_object.Get(); }
    void Detach() override;

    // [id, isMethod] of a member, undefined for a name the object does not know.
    Q_INVOKABLE QVariant member(const QString& name);
    // The error "Object doesn't support this property or method: 'name'", which the caller
    // throws: one a host call throws inside a Proxy trap is lost.
    Q_INVOKABLE QJSValue missing(const QString& name);
    Q_INVOKABLE QVariant get(int id);
    Q_INVOKABLE void put(int id, const QVariant& value);
    // Calls with up to three arguments, the frequent ones, each without overloads (the engine
    // picks among overloads slowly).
    Q_INVOKABLE QVariant call0(int id);
    Q_INVOKABLE QVariant call1(int id, const QVariant& a);
    Q_INVOKABLE QVariant call2(int id, const QVariant& a, const QVariant& b);
    Q_INVOKABLE QVariant call3(int id, const QVariant& a, const QVariant& b, const QVariant& c);
    // A call with the arguments listed; more than eight are refused.
    Q_INVOKABLE QVariant callArgs(int id, const QVariantList& args);

private:
    bool IsMethod(com::DISPID id);
    // args in source order.
    QVariant Invoke(com::DISPID id, std::uint16_t flags, std::span<const QVariant* const> args, const QVariant* value);

    com::ComPtr<com::IDispatch> m_object;
    std::map<com::DISPID, QString> m_names;  // for the texts of failures
};

}  // namespace orv::script
