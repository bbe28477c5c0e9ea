#pragma once
// What makes a shared library a module of the object runtime: its table of classes, the
// counts that say whether it may be unloaded, and the shared code behind its exports.
//
// A module defines one ComModule (a function-local static) over its generated type library
// and its class table, gives each of its objects a ModuleReference member, and defines its
// exports with ORV_COM_MODULE_EXPORTS. The runtime finds the module through the registry
// (Activation.h) and calls those exports; DllGetTypeLib is the runtime's own, which finds the
// library the generated code registered when the module was loaded.
#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/com/ClassFactory.h"
#include "platform/com/Dispatch.h"
#include "platform/com/RegistryFile.h"

namespace orv::com {

enum class ClassKind { Control, Object, Page };
enum class Instancing {
    Internal,  // made by the module itself; it has a factory but no registry entries
    Multi,     // registered and creatable by clients
};

// One row of a module's class table.
struct ModuleClass {
    ClassKind kind;
    CLSID clsid;
    const char* className;       // the implementing class: a page's description is built from it
    const CoclassDesc* coclass;  // controls and objects: name, help text and ProgID; null for a page
    Instancing instancing;
    std::uint32_t miscStatus;    // controls: the table's value; the factory adds kMiscStatusFactoryFlags
    int bitmap;                  // controls: the toolbox bitmap's number
    // A new object, inside `outer` when it is not null (Instantiate<T> serves any class).
    ComPtr<IUnknown> (*create)(IUnknown* outer);
};

// The usual `create` of a class table row: a new T, aggregated when there is an outer.
template <class T>
ComPtr<IUnknown> Instantiate(IUnknown* outer) {
    if (outer) return Aggregate<T>(outer);
    return New<T>().template As<IUnknown>();
}

// Added to every control's MiscStatus before it is registered: recompose on resize, can't
// link inside, inside-out, activate when visible, set client site first.
inline constexpr std::uint32_t kMiscStatusFactoryFlags = 0x20191;
// What registration writes for a control's content aspect, from its table value.
constexpr std::uint32_t RegisteredMiscStatus(std::uint32_t tableValue) { return tableValue | kMiscStatusFactoryFlags; }

// One registry value a registration writes.
struct RegistryEntry {
    std::string key;
    std::string name;  // "" for the key's default value
    std::string value;
};

class ComModule final {
public:
    ComModule(const TypeLibDesc& library, std::span<const ModuleClass> classes);
    ComModule(const ComModule&) = delete;
    ComModule& operator=(const ComModule&) = delete;

    // The shared bodies of the exports.
    HRESULT GetClassObject(const CLSID& clsid, const IID& iid, void** object);
    // S_FALSE while an object of the module lives or a factory lock is held, else S_OK.
    HRESULT CanUnloadNow() const;
    // Writes the type library's and every registered class's entries in one transaction of
    // `registry`, with `modulePath` (made absolute) as the server; E_FAIL and nothing written
    // when any step fails.
    HRESULT RegisterServer(const std::string& modulePath, const RegistryFile& registry) const;
    // Removes what RegisterServer wrote, also in one transaction.
    HRESULT UnregisterServer(const RegistryFile& registry) const;

    // The entries RegisterServer writes, in order.
    std::vector<RegistryEntry> RegistrationEntries(const std::string& modulePath) const;

    std::int32_t ObjectCount() const { return m_objects.load(); }
    std::int32_t LockCount() const { return m_locks.load(); }
    void AddObject() { m_objects.fetch_add(1); }
    void RemoveObject() { m_objects.fetch_sub(1); }
    void Lock(bool on) { m_locks.fetch_add(on ? 1 : -1); }

    // The full path of the shared library that holds `address`; empty when it has none.
    static std::string PathOfAddress(const void* address);

private:
    const TypeLibDesc& m_library;
    std::span<const ModuleClass> m_classes;
    std::atomic<std::int32_t> m_objects{0};
    std::atomic<std::int32_t> m_locks{0};
};

// A member of every object of a module: the module counts it from construction to
// destruction.
class ModuleReference final {
public:
    explicit ModuleReference(ComModule& module) : m_module(module) { m_module.AddObject(); }
    ModuleReference(const ModuleReference&) = delete;
    ModuleReference& operator=(const ModuleReference&) = delete;
    ~ModuleReference() { m_module.RemoveObject(); }

private:
    ComModule& m_module;
};

// Where registration writes and activation reads, so that both agree. A class's key is
// "CLSID\{clsid}". A type library's is "TypeLib\{libid}"; below it "major.minor" holds the
// help text, and below that "0\linux" the module's path.
std::string ClassKey(const CLSID& clsid);
std::string TypeLibKey(const Guid& libid);
std::string TypeLibVersionKey(const Guid& libid, std::uint16_t major, std::uint16_t minor);
std::string TypeLibServerKey(const std::string& versionKey);

}  // namespace orv::com

// Defines the exports of a module whose ComModule `moduleFunction()` returns. The registry
// file is the process's (RegistryFile::Default). The module's path is found from
// `moduleFunction`, which must be the module's own (static or in an unnamed namespace): an
// exported name such as DllCanUnloadNow may resolve to another module's, since every module
// exports the same names.
#define ORV_COM_MODULE_EXPORTS(moduleFunction)                                                                 \
    extern "C" orv::HRESULT DllGetClassObject(const orv::Guid* clsid, const orv::Guid* iid, void** object) {   \
        if (!clsid || !iid) return orv::E_POINTER;                                                              \
        return moduleFunction().GetClassObject(*clsid, *iid, object);                                           \
    }                                                                                                           \
    extern "C" orv::HRESULT DllCanUnloadNow() { return moduleFunction().CanUnloadNow(); }                      \
    extern "C" orv::HRESULT DllRegisterServer() {                                                               \
        return moduleFunction().RegisterServer(                                                                 \
            orv::com::ComModule::PathOfAddress(reinterpret_cast<const void*>(&moduleFunction)),                \
            orv::com::RegistryFile::Default());                                                                 \
    }                                                                                                           \
    extern "C" orv::HRESULT DllUnregisterServer() {                                                             \
        return moduleFunction().UnregisterServer(orv::com::RegistryFile::Default());                            \
    }
