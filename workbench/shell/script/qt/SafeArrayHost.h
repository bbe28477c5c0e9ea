#pragma once
// A SAFEARRAY in a script: the value a host member answers with an array, which a script
// reads through VBArray (toArray, ubound, lbound, getItem, dimensions) or hands back to a host
// member as it came. Indices and dimensions are as VBScript counts them (dimension 1 first).
#include <QVariant>
#include <QVariantList>

#include "platform/com/Variant.h"
#include "workbench/shell/script/qt/JScriptRuntime.h"

namespace orv::script {

class SafeArrayHost final : public HostObject {
    Q_OBJECT
public:
    // array: a VT_ARRAY value the runtime checked (CheckArray).
    SafeArrayHost(JScriptRuntime& runtime, com::Variant array);

    void Detach() override;
    const com::Variant& Array() const { return m_array; }

    Q_INVOKABLE int dimensions() const;
    Q_INVOKABLE int lbound(int dimension);
    Q_INVOKABLE int ubound(int dimension);
    Q_INVOKABLE QVariant getItem(const QVariantList& indices);
    // Every element, the first dimension's index running fastest.
    Q_INVOKABLE QVariantList toArray();

private:
    // Throws "Subscript out of range" and answers false for a dimension the array lacks.
    bool CheckDimension(int dimension);
    QVariant ElementAt(const void* element);

    com::Variant m_array;
};

}  // namespace orv::script
