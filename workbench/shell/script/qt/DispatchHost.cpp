#include "workbench/shell/script/qt/DispatchHost.h"

#include <QVariantList>

#include <array>

#include "platform/com/Bstr.h"
#include "workbench/shell/script/ActiveShell.h"

namespace orv::script {

namespace {

constexpr std::uint16_t kCall = com::DISPATCH_METHOD | com::DISPATCH_PROPERTYGET;
constexpr std::size_t kMaxArguments = 8;

}  // namespace

DispatchHost::DispatchHost(JScriptRuntime& runtime, com::ComPtr<com::IDispatch> object)
    : HostObject(runtime), m_object(std::move(object)) {}

void DispatchHost::Detach() {
    m_object.Reset();
    HostObject::Detach();
}

QVariant DispatchHost::member(const QString& name) {
    if (!m_object) return {};
    const com::Bstr wide = com::Bstr::FromUtf16(
        std::u16string_view(reinterpret_cast<const char16_t*>(name.utf16()), static_cast<std::size_t>(name.size())));
    const com::OLECHAR* names[] = {wide.Get()};
    com::DISPID id = com::DISPID_UNKNOWN;
    if (Failed(m_object->GetIDsOfNames(com::IID_NULL, names, 1, com::LOCALE_USER_DEFAULT, &id))) return {};
    m_names.emplace(id, name);
    return QVariantList{QVariant(static_cast<int>(id)), QVariant(IsMethod(id))};
}

QJSValue DispatchHost::missing(const QString& name) {
    if (!Runtime()) return {};
    return Runtime()->Error(kJsNoSuchMember, "Object doesn't support this property or method: '" + name + "'");
}

// A method, or a property that takes arguments: either is called, not read.
bool DispatchHost::IsMethod(com::DISPID id) {
    if (const auto members = com::ComPtr<com::IDispatch>(m_object).As<IScriptMembers>()) {
        bool method = false;
        members->IsMethod(id, &method);
        return method;
    }
    com::ComPtr<com::ITypeInfo> info;
    if (Failed(m_object->GetTypeInfo(0, com::LOCALE_USER_DEFAULT, info.Out())) || !info) return false;
    const com::MemberDesc* member = nullptr;
    for (std::uint32_t i = 0; Succeeded(info->GetFuncDesc(i, &member)) && member; ++i) {
        if (member->id != id) continue;
        if (member->kind == com::InvokeKind::Method) return true;
        if (member->kind == com::InvokeKind::PropertyGet && member->paramCount > 0) return true;
    }
    return false;
}

QVariant DispatchHost::Invoke(com::DISPID id, std::uint16_t flags, std::span<const QVariant* const> args,
                              const QVariant* value) {
    JScriptRuntime* runtime = Runtime();
    if (!runtime || !m_object) return {};
    // The standard order: the last argument first, a put's value in front of all.
    std::array<com::Variant, kMaxArguments + 1> values;
    std::array<com::VARIANT, kMaxArguments + 1> raw;
    std::size_t count = 0;
    if (value) values[count++] = runtime->FromScript(*value);
    for (auto arg = args.rbegin(); arg != args.rend(); ++arg) values[count++] = runtime->FromScript(**arg);
    if (runtime->HasError()) return {};
    for (std::size_t i = 0; i < count; ++i) raw[i] = values[i].Raw();
    com::DISPID named = com::DISPID_PROPERTYPUT;
    com::DISPPARAMS params{raw.data(), value ? &named : nullptr, static_cast<std::uint32_t>(count), value ? 1u : 0u};
    com::Variant result;
    com::EXCEPINFO exception{};
    std::uint32_t argumentError = 0;
    const HRESULT answer = m_object->Invoke(id, com::IID_NULL, com::LOCALE_USER_DEFAULT, flags, &params, result.Out(),
                                            &exception, &argumentError);
    if (Failed(answer)) {
        const auto name = m_names.find(id);
        runtime->ThrowInvokeFailure(answer, exception, name == m_names.end() ? QString() : name->second);
        return {};
    }
    com::ClearExcepInfo(exception);
    return runtime->ToScript(result.Raw());
}

QVariant DispatchHost::get(int id) { return Invoke(id, com::DISPATCH_PROPERTYGET, {}, nullptr); }

void DispatchHost::put(int id, const QVariant& value) { Invoke(id, com::DISPATCH_PROPERTYPUT, {}, &value); }

QVariant DispatchHost::call0(int id) { return Invoke(id, kCall, {}, nullptr); }

QVariant DispatchHost::call1(int id, const QVariant& a) {
    const QVariant* args[] = {&a};
    return Invoke(id, kCall, args, nullptr);
}

QVariant DispatchHost::call2(int id, const QVariant& a, const QVariant& b) {
    const QVariant* args[] = {&a, &b};
    return Invoke(id, kCall, args, nullptr);
}

QVariant DispatchHost::call3(int id, const QVariant& a, const QVariant& b, const QVariant& c) {
    const QVariant* args[] = {&a, &b, &c};
    return Invoke(id, kCall, args, nullptr);
}

QVariant DispatchHost::callArgs(int id, const QVariantList& args) {
    if (args.size() > static_cast<qsizetype>(kMaxArguments)) {
        if (Runtime()) Runtime()->Throw(kJsInvalidCall, QStringLiteral("A host member takes at most 8 arguments"));
        return {};
    }
    std::array<const QVariant*, kMaxArguments> list{};
    for (qsizetype i = 0; i < args.size(); ++i) list[static_cast<std::size_t>(i)] = &args[i];
    return Invoke(id, kCall, std::span(list.data(), static_cast<std::size_t>(args.size())), nullptr);
}

}  // namespace orv::script
