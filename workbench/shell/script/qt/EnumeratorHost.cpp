#include "workbench/shell/script/qt/EnumeratorHost.h"

namespace orv::script {

EnumeratorHost::EnumeratorHost(JScriptRuntime& runtime, com::ComPtr<com::IEnumVARIANT> items)
    : HostObject(runtime), m_items(std::move(items)) {
    moveFirst();
}

void EnumeratorHost::Detach() {
    m_items.Reset();
    m_item = com::Variant();
    m_current = false;
    HostObject::Detach();
}

QVariant EnumeratorHost::item() {
    if (!m_current || !Runtime()) return {};
    return Runtime()->ToScript(m_item.Raw());
}

void EnumeratorHost::moveNext() {
    m_item = com::Variant();
    m_current = false;
    if (!m_items) return;
    std::uint32_t fetched = 0;
    m_current = m_items->Next(1, m_item.Out(), &fetched) == S_OK && fetched == 1;
}

void EnumeratorHost::moveFirst() {
    if (m_items) m_items->Reset();
    moveNext();
}

}  // namespace orv::script
