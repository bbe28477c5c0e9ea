#include "workbench/shell/script/qt/SafeArrayHost.h"

#include <vector>

#include "platform/com/SafeArray.h"

namespace orv::script {

namespace {

const QString kSubscript = QStringLiteral("Subscript out of range");

com::SAFEARRAY* ArrayOf(const com::Variant& value) {
    return (value.Type() & com::VT_ARRAY) ? value.Raw().parray : nullptr;
}

}  // namespace

SafeArrayHost::SafeArrayHost(JScriptRuntime& runtime, com::Variant array) : HostObject(runtime), m_array(std::move(array)) {}

void SafeArrayHost::Detach() {
    m_array = com::Variant();
    HostObject::Detach();
}

int SafeArrayHost::dimensions() const {
    const com::SAFEARRAY* array = ArrayOf(m_array);
    return array ? static_cast<int>(array->cDims) : 0;
}

bool SafeArrayHost::CheckDimension(int dimension) {
    if (dimension >= 1 && dimension <= dimensions()) return true;
    if (Runtime()) Runtime()->Throw(kJsSubscript, kSubscript);
    return false;
}

int SafeArrayHost::lbound(int dimension) {
    if (!CheckDimension(dimension)) return 0;
    std::int32_t bound = 0;
    com::SafeArrayGetLBound(ArrayOf(m_array), static_cast<std::uint32_t>(dimension), &bound);
    return bound;
}

int SafeArrayHost::ubound(int dimension) {
    if (!CheckDimension(dimension)) return 0;
    std::int32_t bound = 0;
    com::SafeArrayGetUBound(ArrayOf(m_array), static_cast<std::uint32_t>(dimension), &bound);
    return bound;
}

QVariant SafeArrayHost::ElementAt(const void* element) {
    const com::SAFEARRAY* array = ArrayOf(m_array);
    if (!Runtime() || !array) return {};
    if (array->fFeatures & com::FADF_VARIANT) return Runtime()->ToScript(*static_cast<const com::VARIANT*>(element));
    return QVariant(static_cast<int>(*static_cast<const std::uint8_t*>(element)));
}

QVariant SafeArrayHost::getItem(const QVariantList& indices) {
    com::SAFEARRAY* array = ArrayOf(m_array);
    if (!array || indices.size() != dimensions()) {
        if (Runtime()) Runtime()->Throw(kJsSubscript, kSubscript);
        return {};
    }
    std::vector<std::int32_t> at;
    for (const QVariant& index : indices) at.push_back(index.toInt());
    void* element = nullptr;
    if (Failed(com::SafeArrayPtrOfIndex(array, at.data(), &element))) {
        if (Runtime()) Runtime()->Throw(kJsSubscript, kSubscript);
        return {};
    }
    return ElementAt(element);
}

QVariantList SafeArrayHost::toArray() {
    QVariantList items;
    const com::SAFEARRAY* array = ArrayOf(m_array);
    if (!array) return items;
    const std::uint64_t count = com::ElementCount(*array);
    const auto* data = static_cast<const std::uint8_t*>(array->pvData);
    for (std::uint64_t i = 0; i < count; ++i) items.push_back(ElementAt(data + i * array->cbElements));
    return items;
}

}  // namespace orv::script
