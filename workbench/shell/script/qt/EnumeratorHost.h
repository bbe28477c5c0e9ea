#pragma once
// The host of a script's Enumerator: walks a collection's _NewEnum enumerator, one item ahead,
// so that atEnd and item answer without a call.
#include <QVariant>

#include "platform/com/EnumVariant.h"
#include "workbench/shell/script/qt/JScriptRuntime.h"

namespace orv::script {

class EnumeratorHost final : public HostObject {
    Q_OBJECT
public:
    // items null: an enumerator at its end.
    EnumeratorHost(JScriptRuntime& runtime, com::ComPtr<com::IEnumVARIANT> items);

    void Detach() override;

    Q_INVOKABLE bool atEnd() const { return !m_current; }
    // Undefined at the end.
    Q_INVOKABLE QVariant item();
    Q_INVOKABLE void moveNext();
    Q_INVOKABLE void moveFirst();

private:
    com::ComPtr<com::IEnumVARIANT> m_items;
    bool m_current = false;
    com::Variant m_item;
};

}  // namespace orv::script
