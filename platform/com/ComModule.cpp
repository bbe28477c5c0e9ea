#include "platform/com/ComModule.h"

#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>

#include "platform/com/ErrorInfo.h"

namespace orv::com {
namespace {

class ClassFactory final : public Object<IClassFactory> {
public:
    ClassFactory(ComModule& module, const ModuleClass& type) : m_module(module), m_type(type) {}

    HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        // An outer object must hold the inner's own IUnknown; any other interface would leave
        // it nothing that keeps the inner alive.
        if (outer && iid != IID_IUnknown) return CLASS_E_NOAGGREGATION;
        ComPtr<IUnknown> made;
        const ErrorSource source = m_type.coclass
                                       ? ErrorSource{m_type.coclass->defaultInterface->iid, m_type.coclass->progId}
                                       : ErrorSource{IID_IUnknown, nullptr};
        const HRESULT built = CallGuarded(source, [&] { made = m_type.create(outer); });
        if (Failed(built)) return built;
        if (!made) return E_UNEXPECTED;
        if (outer) {
            *object = made.Detach();
            return S_OK;
        }
        return made->QueryInterface(iid, object);
    }

    HRESULT LockServer(std::int32_t lock) override {
        m_module.Lock(lock != 0);
        return S_OK;
    }

private:
    ComModule& m_module;
    const ModuleClass& m_type;
};

std::string Absolute(const std::string& path) {
    std::array<char, PATH_MAX> resolved{};
    if (::realpath(path.c_str(), resolved.data()) != nullptr) return resolved.data();
    return path;
}

std::string Description(const ModuleClass& type) {
    if (type.coclass && type.coclass->help && *type.coclass->help) return type.coclass->help;
    if (type.coclass) return std::string(type.coclass->name) + (type.kind == ClassKind::Control ? " Control" : " Object");
    return std::string(type.className) + " property page";
}

const char* ProgIdOf(const ModuleClass& type) { return type.coclass ? type.coclass->progId : nullptr; }

bool IsRegistered(const ModuleClass& type) { return type.kind == ClassKind::Page || type.instancing == Instancing::Multi; }

void RemoveIfEmpty(RegistryTree& tree, const std::string& path) {
    if (tree.HasKey(path) && tree.IsEmptyKey(path)) tree.DeleteKey(path);
}

}  // namespace

std::string ClassKey(const CLSID& clsid) { return "CLSID\\" + clsid.ToString(); }

std::string TypeLibKey(const Guid& libid) { return "TypeLib\\" + libid.ToString(); }

std::string TypeLibVersionKey(const Guid& libid, std::uint16_t major, std::uint16_t minor) {
    return TypeLibKey(libid) + "\\" + std::to_string(major) + "." + std::to_string(minor);
}

std::string TypeLibServerKey(const std::string& versionKey) { return versionKey + "\\0\\linux"; }

ComModule::ComModule(const TypeLibDesc& library, std::span<const ModuleClass> classes)
    : m_library(library), m_classes(classes) {}

HRESULT ComModule::GetClassObject(const CLSID& clsid, const IID& iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    for (const ModuleClass& type : m_classes) {
        if (type.clsid != clsid) continue;
        return New<ClassFactory>(*this, type)->QueryInterface(iid, object);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT ComModule::CanUnloadNow() const { return (m_objects.load() > 0 || m_locks.load() > 0) ? S_FALSE : S_OK; }

std::vector<RegistryEntry> ComModule::RegistrationEntries(const std::string& modulePath) const {
    const std::string path = Absolute(modulePath);
    const std::string libid = m_library.libid.ToString();
    const std::string version = std::to_string(m_library.major) + "." + std::to_string(m_library.minor);
    const std::string libraryKey = TypeLibVersionKey(m_library.libid, m_library.major, m_library.minor);
    std::vector<RegistryEntry> entries{{libraryKey, "", m_library.help ? m_library.help : m_library.name},
                                       {TypeLibServerKey(libraryKey), "", path}};
    for (const ModuleClass& type : m_classes) {
        if (!IsRegistered(type)) continue;
        const std::string key = ClassKey(type.clsid);
        const std::string description = Description(type);
        entries.push_back({key, "", description});
        entries.push_back({key + "\\InprocServer32", "", path});
        if (type.kind != ClassKind::Page) entries.push_back({key + "\\InprocServer32", "ThreadingModel", "Apartment"});
        if (const char* progId = ProgIdOf(type)) {
            entries.push_back({progId, "", description});
            entries.push_back({std::string(progId) + "\\Clsid", "", type.clsid.ToString()});
            entries.push_back({key + "\\ProgID", "", progId});
        }
        if (type.kind == ClassKind::Page) continue;
        entries.push_back({key + "\\TypeLib", "", libid});
        entries.push_back({key + "\\Version", "", version});
        if (type.kind != ClassKind::Control) continue;
        entries.push_back({key + "\\MiscStatus", "", "0"});
        entries.push_back({key + "\\MiscStatus\\1", "", std::to_string(RegisteredMiscStatus(type.miscStatus))});
        entries.push_back({key + "\\ToolboxBitmap32", "", path + "," + std::to_string(type.bitmap)});
        entries.push_back({key + "\\Control", "", ""});
        entries.push_back({key + "\\Verb", "", ""});
        entries.push_back({key + "\\Verb\\0", "", "Properties,0,2"});
    }
    return entries;
}

HRESULT ComModule::RegisterServer(const std::string& modulePath, const RegistryFile& registry) const {
    try {
        const auto entries = RegistrationEntries(modulePath);
        registry.Change([&](RegistryTree& tree) {
            for (const auto& entry : entries) tree.SetValue(entry.key, entry.name, entry.value);
        });
        return S_OK;
    } catch (const std::exception& error) {
        ReportError({E_FAIL, IID_NULL, m_library.name, error.what(), 0});
        return E_FAIL;
    }
}

HRESULT ComModule::UnregisterServer(const RegistryFile& registry) const {
    try {
        registry.Change([&](RegistryTree& tree) {
            for (const ModuleClass& type : m_classes) {
                if (!IsRegistered(type)) continue;
                tree.DeleteKey(ClassKey(type.clsid));
                if (const char* progId = ProgIdOf(type)) tree.DeleteKey(progId);
            }
            const std::string libraryKey = TypeLibKey(m_library.libid);
            tree.DeleteKey(TypeLibVersionKey(m_library.libid, m_library.major, m_library.minor));
            RemoveIfEmpty(tree, libraryKey);
            RemoveIfEmpty(tree, "TypeLib");
            RemoveIfEmpty(tree, "CLSID");
        });
        return S_OK;
    } catch (const std::exception& error) {
        ReportError({E_FAIL, IID_NULL, m_library.name, error.what(), 0});
        return E_FAIL;
    }
}

std::string ComModule::PathOfAddress(const void* address) {
    Dl_info info{};
    if (::dladdr(address, &info) == 0 || !info.dli_fname) return {};
    return Absolute(info.dli_fname);
}

}  // namespace orv::com
