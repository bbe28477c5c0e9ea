#pragma once
// What JScript's own global objects ask of the host: ActiveXObject makes a class by ProgID
// through the object runtime's activation (as VBScript's CreateObject does), GetObject
// fails as the platform's does, Enumerator walks a collection's _NewEnum and VBArray reads a
// SAFEARRAY a host member answered.
#include <QObject>
#include <QString>
#include <QVariant>

#include "workbench/shell/script/qt/JScriptRuntime.h"

namespace orv::script {

class JScriptGlobals final : public QObject {
    Q_OBJECT
public:
    explicit JScriptGlobals(JScriptRuntime& runtime) : m_runtime(runtime) {}

    Q_INVOKABLE QVariant create(const QString& progId);
    Q_INVOKABLE void getObject();
    // An EnumeratorHost; undefined (no collection) gives one at its end.
    Q_INVOKABLE QObject* enumerate(const QVariant& collection);
    // The SafeArrayHost value is, after a check that it is one.
    Q_INVOKABLE QObject* vbArray(const QVariant& value);

private:
    JScriptRuntime& m_runtime;
};

}  // namespace orv::script
