#pragma once
// The host behind one wrapper: calls one IDispatch by member id. The wrapper finds a member's
// id once (member) and keeps bound calls of get, put and call under the member's name, so a
// later read goes from the script straight to Invoke.
//
// Failures are thrown into the engine as errors with number and description.
#include <QString>
#include <QVariant>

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
    // A call with as many arguments as given; more than eight are refused.
    Q_INVOKABLE QVariant call(int id);
    Q_INVOKABLE QVariant call(int id, const QVariant& a);
    Q_INVOKABLE QVariant call(int id, const QVariant& a, const QVariant& b);
    Q_INVOKABLE QVariant call(int id, const QVariant& a, const QVariant& b, const QVariant& c);
    Q_INVOKABLE QVariant call(int id, const QVariant& a, const QVariant& b, const QVariant& c, const QVariant& d);
    Q_INVOKABLE QVariant call(int id, const QVariant& a, const QVariant& b, const QVariant& c, const QVariant& d,
                              const QVariant& e);
    Q_INVOKABLE QVariant call(int id, const QVariant& a, const QVariant& b, const QVariant& c, const QVariant& d,
                              const QVariant& e, const QVariant& f);
    Q_INVOKABLE QVariant call(int id, const QVariant& a, const QVariant& b, const QVariant& c, const QVariant& d,
                              const QVariant& e, const QVariant& f, const QVariant& g);
    Q_INVOKABLE QVariant call(int id, const QVariant& a, const QVariant& b, const QVariant& c, const QVariant& d,
                              const QVariant& e, const QVariant& f, const QVariant& g, const QVariant& h);
    // Nine or more: the engine hands the ninth and drops the rest, so this one refuses.
    Q_INVOKABLE QVariant call(int id, const QVariant& a, const QVariant& b, const QVariant& c, const QVariant& d,
                              const QVariant& e, const QVariant& f, const QVariant& g, const QVariant& h,
                              const QVariant& i);

private:
    bool IsMethod(com::DISPID id);
    // args in source order.
    QVariant Invoke(com::DISPID id, std::uint16_t flags, std::span<const QVariant* const> args, const QVariant* value);

    com::ComPtr<com::IDispatch> m_object;
    std::map<com::DISPID, QString> m_names;  // for the texts of failures
};

}  // namespace orv::script
