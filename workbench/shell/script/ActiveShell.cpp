#include "workbench/shell/script/ActiveShell.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "platform/ComponentHandles.h"
#include "platform/Format.h"

namespace orv::script {

namespace {

constexpr const char* kUnsupported = "Unsupported property type.";

// The base level's own published properties.
constexpr const char* kOwnProperties[] = {"__ACTIVESCRIPTINTERNALGETOBJECT", "CLASSNAME"};
enum OwnProperty : com::DISPID { kInternalGetObject = 1, kClassName = 2 };

bool SameUpper(std::string_view a, std::string_view b) { return a.size() == b.size() && UpperName(a) == UpperName(b); }

const com::Variant& LastArgument(const std::vector<com::Variant>& args) {
    if (args.empty()) throw std::runtime_error("A value is missing.");
    return args.back();
}

std::vector<std::string> SplitNames(const std::string& list) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start <= list.size()) {
        const auto comma = std::min(list.find(',', start), list.size());
        if (comma > start) names.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    return names;
}

struct CustomTable {
    std::mutex lock;
    std::map<const ScriptClass*, std::shared_ptr<const TActiveShellTypeInfo>> entries;
};

CustomTable& Customs() {
    static CustomTable table;
    return table;
}

using LevelFactory = std::unique_ptr<TASTypeInfo> (*)(const ScriptRef&);

// The standard levels by class name.
LevelFactory StandardLevel(std::string_view name) {
    if (name == "TComponent") return [](const ScriptRef& ref) -> std::unique_ptr<TASTypeInfo> {
        return std::make_unique<TComponentASTypeInfo2>(ref);
    };
    if (name == "TPersistent") return [](const ScriptRef& ref) -> std::unique_ptr<TASTypeInfo> {
        return std::make_unique<TPersistentASTypeInfo>(ref);
    };
    if (name == "TObject") return [](const ScriptRef& ref) -> std::unique_ptr<TASTypeInfo> {
        return std::make_unique<TASTypeInfo>(ref);
    };
    return nullptr;
}

}  // namespace

std::string UpperName(std::string_view name) {
    std::string upper(name);
    for (char& c : upper) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 0xE0 && u <= 0xFE && u != 0xF7)) c = static_cast<char>(u - 0x20);
    }
    return upper;
}

// ---- base level ----

const TASTypeInfo::BaseNames& TASTypeInfo::Names() const {
    if (m_names) return *m_names;
    auto names = std::make_unique<BaseNames>();
    for (const char* name : kOwnProperties) names->names.emplace_back(name);
    names->properties = static_cast<int>(names->names.size());
    const auto methods = PublishedMethods();
    for (const auto& method : methods) {
        const std::string upper = UpperName(method);
        if (!upper.starts_with("GET_") && !upper.starts_with("SET_")) continue;
        const std::string accessor = upper.substr(4);
        const auto first = names->names.begin() + names->properties;
        if (std::find(first, names->names.end(), accessor) == names->names.end()) names->names.push_back(accessor);
    }
    names->accessors = static_cast<int>(names->names.size()) - names->properties;
    for (const auto& method : methods) names->names.push_back(UpperName(method));
    m_names = std::move(names);
    return *m_names;
}

int TASTypeInfo::GetCount() const { return static_cast<int>(Names().names.size()); }

com::DISPID TASTypeInfo::GetIDOfName(std::string_view upperName) const {
    const auto& names = Names().names;
    const auto found = std::find(names.begin(), names.end(), upperName);
    return found == names.end() ? -1 : static_cast<com::DISPID>(found - names.begin() + 1);
}

bool TASTypeInfo::IsMethod(com::DISPID id) const {
    const auto& names = Names();
    return id > names.properties + names.accessors && id <= GetCount();
}

bool TASTypeInfo::CallPublished(const std::string& upperName, com::Variant& result, std::vector<com::Variant>& args) {
    if (upperName != "CLASSNAMEIS") return false;
    result = com::Variant(!args.empty() && SameUpper(args.front().ToAnsi(), m_object.Class()->name));
    return true;
}

HRESULT TASTypeInfo::Invoke(com::DISPID id, InvokeKind kind, com::Variant& result, std::vector<com::Variant>& args) {
    const auto& names = Names();
    if (id < 1 || id > GetCount()) return DISP_E_MEMBERNOTFOUND;
    const std::string& name = names.names[static_cast<std::size_t>(id - 1)];
    if (id <= names.properties) {
        if (kind == InvokeKind::Put) {
            throw std::runtime_error(id == kClassName ? "Property ClassName is read-only."
                                                      : "Property __ActiveScriptInternalGetObject is read-only.");
        }
        if (id == kClassName) {
            result = com::Variant(std::string_view(m_object.Class()->name));
        } else {
            // A handle, never an address: an address does not fit and must not reach scripts.
            Component* component = m_object.AsComponent();
            result = com::Variant(component ? ComponentHandles::HandleOf(*component) : std::int32_t{0});
        }
        return S_OK;
    }
    if (id <= names.properties + names.accessors) {
        const std::string method = (kind == InvokeKind::Put ? "SET_" : "GET_") + name;
        return CallPublished(method, result, args) ? S_OK : DISP_E_MEMBERNOTFOUND;
    }
    if (kind == InvokeKind::Put) return DISP_E_MEMBERNOTFOUND;
    return CallPublished(name, result, args) ? S_OK : DISP_E_MEMBERNOTFOUND;
}

// ---- published properties ----

int TPersistentASTypeInfo::GetCount() const { return static_cast<int>(Object().Class()->all.size()); }

com::DISPID TPersistentASTypeInfo::GetIDOfName(std::string_view upperName) const {
    const auto& all = Object().Class()->all;
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (SameUpper(all[i]->name, upperName)) return static_cast<com::DISPID>(i + 1);
    }
    return -1;
}

HRESULT TPersistentASTypeInfo::Invoke(com::DISPID id, InvokeKind kind, com::Variant& result,
                                      std::vector<com::Variant>& args) {
    const auto& all = Object().Class()->all;
    if (id < 1 || id > static_cast<com::DISPID>(all.size()) || kind == InvokeKind::Call) return DISP_E_MEMBERNOTFOUND;
    const ScriptProperty& property = *all[static_cast<std::size_t>(id - 1)];
    if (kind == InvokeKind::Get) {
        PropertyValue value = property.get(Object());
        switch (property.kind) {
        case PropertyKind::Integer: result = com::Variant(std::get<std::int32_t>(value)); break;
        case PropertyKind::String: result = com::Variant(std::string_view(std::get<std::string>(value))); break;
        case PropertyKind::Boolean: result = com::Variant(std::get<bool>(value)); break;
        case PropertyKind::Float: result = com::Variant(std::get<double>(value)); break;
        case PropertyKind::Variant: result = std::move(std::get<com::Variant>(value)); break;
        case PropertyKind::Class: CreateScriptObject(std::get<ScriptRef>(value), result); break;
        case PropertyKind::Enumeration: {
            const auto ordinal = std::get<std::int32_t>(value);
            const bool known = ordinal >= 0 && ordinal < static_cast<std::int32_t>(property.valueNames.size());
            result = com::Variant(std::string_view(known ? property.valueNames[static_cast<std::size_t>(ordinal)]
                                                         : std::to_string(ordinal)));
            break;
        }
        case PropertyKind::Set: throw std::runtime_error(kUnsupported);
        }
        return S_OK;
    }
    if (property.kind == PropertyKind::Class || property.kind == PropertyKind::Set) throw std::runtime_error(kUnsupported);
    const com::Variant& value = LastArgument(args);
    if (!property.set) throw std::runtime_error("Property " + property.name + " is read-only.");
    switch (property.kind) {
    case PropertyKind::Integer: property.set(Object(), value.ToI4()); break;
    case PropertyKind::String: property.set(Object(), value.ToAnsi()); break;
    case PropertyKind::Boolean: property.set(Object(), value.ToI4() != 0); break;
    case PropertyKind::Float: property.set(Object(), value.ToR8()); break;
    case PropertyKind::Variant: property.set(Object(), value); break;
    case PropertyKind::Enumeration: {
        const std::string name = value.ToAnsi();
        const auto& names = property.valueNames;
        const auto found = std::find_if(names.begin(), names.end(), [&](const std::string& n) { return SameUpper(n, name); });
        if (found == names.end()) throw std::runtime_error(Format("Invalid enumeration value: %s", name.c_str()));
        property.set(Object(), static_cast<std::int32_t>(found - names.begin()));
        break;
    }
    case PropertyKind::Class:
    case PropertyKind::Set: throw std::runtime_error(kUnsupported);
    }
    return S_OK;
}

// ---- owned components ----

int TComponentASTypeInfo2::GetCount() const {
    const Component* component = Object().AsComponent();
    return component ? static_cast<int>(component->ComponentCount()) : 0;
}

com::DISPID TComponentASTypeInfo2::GetIDOfName(std::string_view upperName) const {
    const Component* component = Object().AsComponent();
    if (!component) return -1;
    for (std::size_t i = 0; i < component->ComponentCount(); ++i) {
        const std::string& name = component->GetComponent(i)->Name();
        if (!name.empty() && SameUpper(name, upperName)) return static_cast<com::DISPID>(i + 1);
    }
    return -1;
}

HRESULT TComponentASTypeInfo2::Invoke(com::DISPID id, InvokeKind kind, com::Variant& result, std::vector<com::Variant>&) {
    if (kind != InvokeKind::Get || id < 1 || id > GetCount()) return DISP_E_MEMBERNOTFOUND;
    Component* owned = Object().AsComponent()->GetComponent(static_cast<std::size_t>(id - 1));
    CreateScriptObject(ScriptRef::Of(owned), result);
    return S_OK;
}

// ---- custom members ----

void TActiveShellTypeInfo::SetProperty(const ScriptRef&, const std::string& name, const com::Variant&) const {
    throw std::runtime_error("Unknown property " + name);
}

void TActiveShellTypeInfo::CallMethod(const ScriptRef&, const std::string& name, com::Variant&,
                                      std::vector<com::Variant>&) const {
    throw std::runtime_error("Unknown method " + name);
}

TASTypeInfoWrapper::TASTypeInfoWrapper(ScriptRef object, const TActiveShellTypeInfo& custom)
    : TASTypeInfo(std::move(object)), m_custom(custom) {
    m_names = SplitNames(custom.PropertyNames());
    m_propertyCount = static_cast<int>(m_names.size());
    for (auto& name : SplitNames(custom.MethodNames())) m_names.push_back(std::move(name));
    for (const auto& name : m_names) m_upper.push_back(UpperName(name));
}

com::DISPID TASTypeInfoWrapper::GetIDOfName(std::string_view upperName) const {
    const auto found = std::find(m_upper.begin(), m_upper.end(), upperName);
    return found == m_upper.end() ? -1 : static_cast<com::DISPID>(found - m_upper.begin() + 1);
}

HRESULT TASTypeInfoWrapper::Invoke(com::DISPID id, InvokeKind kind, com::Variant& result, std::vector<com::Variant>& args) {
    if (id < 1 || id > GetCount()) return DISP_E_MEMBERNOTFOUND;
    const std::string& name = m_names[static_cast<std::size_t>(id - 1)];
    if (kind == InvokeKind::Put) {
        m_custom.SetProperty(Object(), name, LastArgument(args));
        return S_OK;
    }
    if (kind == InvokeKind::Get && id <= m_propertyCount) {
        m_custom.GetProperty(Object(), name, result);
        return S_OK;
    }
    std::reverse(args.begin(), args.end());
    m_custom.CallMethod(Object(), name, result, args);
    std::reverse(args.begin(), args.end());
    return S_OK;
}

// ---- the list ----

int TASTypeInfoList::GetCount() const {
    int count = 0;
    for (const auto& level : m_levels) count += level->GetCount();
    return count;
}

com::DISPID TASTypeInfoList::GetIDOfName(std::string_view upperName) const {
    int before = 0;
    for (const auto& level : m_levels) {
        const com::DISPID id = level->GetIDOfName(upperName);
        if (id > 0) return id + before;
        before += level->GetCount();
    }
    return -1;
}

TASTypeInfo* TASTypeInfoList::Locate(com::DISPID& id) const {
    for (const auto& level : m_levels) {
        const int count = level->GetCount();
        if (id >= 1 && id <= count) return level.get();
        id -= count;
    }
    return nullptr;
}

HRESULT TASTypeInfoList::Invoke(com::DISPID id, InvokeKind kind, com::Variant& result, std::vector<com::Variant>& args) {
    TASTypeInfo* level = Locate(id);
    return level ? level->Invoke(id, kind, result, args) : DISP_E_MEMBERNOTFOUND;
}

std::string TASTypeInfoList::GetDefaultName() const {
    for (const auto& level : m_levels) {
        std::string name = level->GetDefaultName();
        if (!name.empty()) return name;
    }
    return {};
}

bool TASTypeInfoList::IsMethod(com::DISPID id) const {
    TASTypeInfo* level = Locate(id);
    return level && level->IsMethod(id);
}

// ---- the shell ----

TActiveShell::TActiveShell(ScriptRef object, bool owns) : m_owns(owns), m_object(std::move(object)) {
    if (m_object.IsNull()) throw std::runtime_error(kNilObject);
    std::scoped_lock guard(m_lock);
    BuildTypeInfo();
}

TActiveShell::~TActiveShell() {
    m_typeInfo.reset();
    if (m_owns) delete m_object.AsComponent();
}

void TActiveShell::BuildTypeInfo() {
    m_typeInfo = std::make_unique<TASTypeInfoList>(m_object);
    for (const ScriptClass* cls = m_object.Class(); cls; cls = cls->parent) {
        if (const LevelFactory make = StandardLevel(cls->name)) m_typeInfo->Add(make(m_object));
    }
    if (const TActiveShellTypeInfo* custom = FindActiveShellTypeInfo(m_object.Class())) {
        m_typeInfo->Add(std::make_unique<TASTypeInfoWrapper>(m_object, *custom));
    }
}

HRESULT TActiveShell::GetTypeInfoCount(std::uint32_t* count) {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

HRESULT TActiveShell::GetTypeInfo(std::uint32_t, com::LCID, com::ITypeInfo**) { return DISP_E_BADINDEX; }

HRESULT TActiveShell::GetIDsOfNames(const com::IID&, const com::OLECHAR* const* names, std::uint32_t count, com::LCID,
                                    com::DISPID* ids) {
    if (!names || !ids) return E_POINTER;
    std::scoped_lock guard(m_lock);
    HRESULT answer = S_OK;
    // The first name is the member; named arguments are not supported, so any further name
    // is unknown.
    for (std::uint32_t i = 0; i < count; ++i) {
        ids[i] = i == 0 ? m_typeInfo->GetIDOfName(UpperName(com::AnsiFromBstr(names[i]))) : com::DISPID_UNKNOWN;
        if (ids[i] <= 0) {
            ids[i] = com::DISPID_UNKNOWN;
            answer = DISP_E_UNKNOWNNAME;
        }
    }
    return answer;
}

HRESULT TActiveShell::Invoke(com::DISPID member, const com::IID&, com::LCID, std::uint16_t flags,
                             com::DISPPARAMS* params, com::VARIANT* result, com::EXCEPINFO* exception, std::uint32_t*) {
    std::scoped_lock guard(m_lock);
    const InvokeKind kind = (flags & (com::DISPATCH_PROPERTYPUT | com::DISPATCH_PROPERTYPUTREF)) ? InvokeKind::Put
                            : (flags & com::DISPATCH_PROPERTYGET)                                 ? InvokeKind::Get
                                                                                                  : InvokeKind::Call;
    std::vector<com::Variant> args;
    if (params && params->cArgs > 0) {
        if (!params->rgvarg) return E_POINTER;
        args.resize(params->cArgs);
        for (std::uint32_t i = 0; i < params->cArgs; ++i) {
            const HRESULT copied = com::VariantCopyInd(args[params->cArgs - 1 - i].Out(), &params->rgvarg[i]);
            if (Failed(copied)) return copied;
        }
    }
    if (member == com::DISPID_VALUE) {
        const std::string name = m_typeInfo->GetDefaultName();
        member = name.empty() ? -1 : m_typeInfo->GetIDOfName(UpperName(name));
        if (member <= 0) return DISP_E_MEMBERNOTFOUND;
    }
    try {
        com::Variant value;
        const HRESULT answer = m_typeInfo->Invoke(member, kind, value, args);
        if (Succeeded(answer) && result) {
            com::VariantClear(result);
            *result = value.Detach();
        }
        return answer;
    } catch (const std::exception& error) {
        if (exception) {
            *exception = {};
            exception->wCode = 1;
            exception->bstrDescription = com::AllocBstrFromAnsi(error.what());
        }
        return DISP_E_EXCEPTION;
    }
}

HRESULT TActiveShell::IsMethod(com::DISPID id, bool* method) {
    if (!method) return E_POINTER;
    std::scoped_lock guard(m_lock);
    *method = m_typeInfo->IsMethod(id);
    return S_OK;
}

// ---- registries ----

void RegisterStandardTypeInfo() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterScriptClass(ScriptClass{"TObject", nullptr, {}, {}}, typeid(void));
        RegisterScriptClass(ScriptClass{"TPersistent", FindScriptClass("TObject"), {}, {}}, typeid(void));
        ScriptClassBuilder<Component>("TComponent", "TPersistent")
            .String("Name", [](Component& c) { return c.Name(); },
                    [](Component& c, const std::string& name) { c.SetName(name); })
            .Register();
    });
}

void RegisterActiveShellTypeInfo(const ScriptClass& cls, std::shared_ptr<const TActiveShellTypeInfo> info) {
    auto& table = Customs();
    std::scoped_lock guard(table.lock);
    if (!table.entries.emplace(&cls, std::move(info)).second) {
        throw std::logic_error("TypeInfo for class " + cls.name + " is already registered");
    }
}

void UnregisterActiveShellTypeInfo(const ScriptClass& cls) {
    auto& table = Customs();
    std::scoped_lock guard(table.lock);
    table.entries.erase(&cls);
}

const TActiveShellTypeInfo* FindActiveShellTypeInfo(const ScriptClass* cls) {
    auto& table = Customs();
    std::scoped_lock guard(table.lock);
    for (; cls && cls->parent; cls = cls->parent) {
        const auto found = table.entries.find(cls);
        if (found != table.entries.end()) return found->second.get();
    }
    return nullptr;
}

void CreateScriptObject(const ScriptRef& object, com::Variant& value) {
    if (object.IsNull()) throw std::runtime_error(kNilObject);
    auto shell = com::New<TActiveShell>(object, false);
    value = com::Variant(static_cast<com::IDispatch*>(shell.Get()));
}

}  // namespace orv::script
