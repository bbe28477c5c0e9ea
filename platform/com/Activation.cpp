#include "platform/com/Activation.h"

#include <atomic>
#include <charconv>
#include <dlfcn.h>
#include <map>
#include <mutex>
#include <optional>

#include "platform/Dispatcher.h"
#include "platform/Event.h"
#include "platform/com/ClassFactory.h"
#include "platform/com/ComModule.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/RegistryFile.h"

namespace orv::com {
namespace {

using GetClassObjectExport = HRESULT (*)(const Guid*, const Guid*, void**);
using CanUnloadNowExport = HRESULT (*)();
using GetTypeLibExport = HRESULT (*)(const Guid*, std::uint16_t, std::uint16_t, ITypeLib**);

struct Apartment {
    std::mutex lock;
    int initCount = 0;
    std::map<std::string, void*> modules;  // path -> handle, each loaded once
};

Apartment& TheApartment() {
    static Apartment apartment;
    return apartment;
}

std::atomic<bool> apartmentExists{false};

struct ProcessClass {
    CLSID clsid;
    ComPtr<IClassFactory> factory;
};

struct ProcessClasses {
    std::mutex lock;
    std::map<std::string, ProcessClass> byProgId;  // upper-cased ProgID
};

ProcessClasses& TheProcessClasses() {
    static ProcessClasses classes;
    return classes;
}

std::string UpperProgId(std::string_view progId) {
    std::string upper(progId);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

std::optional<CLSID> ProcessClassOf(std::string_view progId) {
    auto& classes = TheProcessClasses();
    std::scoped_lock hold(classes.lock);
    const auto found = classes.byProgId.find(UpperProgId(progId));
    if (found == classes.byProgId.end()) return std::nullopt;
    return found->second.clsid;
}

ComPtr<IClassFactory> ProcessFactoryOf(const CLSID& clsid) {
    auto& classes = TheProcessClasses();
    std::scoped_lock hold(classes.lock);
    for (const auto& [name, entry] : classes.byProgId) {
        if (entry.clsid == clsid) return entry.factory;
    }
    return {};
}

// The registry's value, or nothing; a registry that cannot be read fails the call with its
// text in the thread's error information.
std::optional<std::string> ReadValue(const std::string& key, HRESULT& failure) {
    RegistryTree tree;
    try {
        tree = RegistryFile::Default().Read();
    } catch (const std::exception& error) {
        failure = ReportError({E_FAIL, IID_NULL, "Registry", error.what(), 0});
        return std::nullopt;
    }
    try {
        return tree.GetValue(key);
    } catch (const RegistryError&) {
        return std::nullopt;  // a name no key can have is not registered
    }
}

HRESULT LoadModule(const std::string& path, void*& handle) {
    auto& apartment = TheApartment();
    std::scoped_lock hold(apartment.lock);
    if (const auto found = apartment.modules.find(path); found != apartment.modules.end()) {
        handle = found->second;
        return S_OK;
    }
    handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* why = ::dlerror();
        return ReportError({CO_E_DLLNOTFOUND, IID_NULL, path, why ? why : "cannot load the module", 0});
    }
    apartment.modules.emplace(path, handle);
    return S_OK;
}

template <class Export>
Export Symbol(void* handle, const char* name) {
    return reinterpret_cast<Export>(::dlsym(handle, name));
}

std::optional<std::pair<std::uint16_t, std::uint16_t>> ParseVersion(std::string_view text) {
    const auto point = text.find('.');
    if (point == std::string_view::npos) return std::nullopt;
    std::uint16_t major = 0;
    std::uint16_t minor = 0;
    const auto a = std::from_chars(text.data(), text.data() + point, major);
    const auto b = std::from_chars(text.data() + point + 1, text.data() + text.size(), minor);
    if (a.ec != std::errc{} || a.ptr != text.data() + point || b.ec != std::errc{} || b.ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    return std::pair{major, minor};
}

}  // namespace

HRESULT CoInitialize(void*) {
    if (!Dispatcher::ClaimMainThread()) return RPC_E_CHANGED_MODE;
    auto& apartment = TheApartment();
    std::scoped_lock hold(apartment.lock);
    apartmentExists = true;
    return ++apartment.initCount == 1 ? S_OK : S_FALSE;
}

void CoUninitialize() {
    if (!IsApartmentThread()) return;
    {
        auto& apartment = TheApartment();
        std::scoped_lock hold(apartment.lock);
        if (--apartment.initCount > 0) return;
        apartmentExists = false;
    }
    CoFreeUnusedLibraries();
}

bool IsApartmentThread() { return apartmentExists.load() && Dispatcher::IsMainThread(); }

bool IsWrongThread() { return apartmentExists.load() && !Dispatcher::IsMainThread(); }

HRESULT PumpApartment(int timeoutMs) {
    if (!apartmentExists.load()) return CO_E_NOTINITIALIZED;
    if (!Dispatcher::IsMainThread()) return RPC_E_WRONG_THREAD;
    // An event wait takes a negative time as no limit at all.
    if (timeoutMs < 0) return E_INVALIDARG;
    // Nobody sets it: the wait is only for the queued calls the main thread's waits run.
    Event never(ResetMode::Manual);
    never.Wait(timeoutMs);
    return S_OK;
}

void RegisterProcessClass(std::string_view progId, const CLSID& clsid, ComPtr<IClassFactory> factory) {
    auto& classes = TheProcessClasses();
    std::scoped_lock hold(classes.lock);
    classes.byProgId[UpperProgId(progId)] = {clsid, std::move(factory)};
}

void RevokeProcessClass(std::string_view progId) {
    ProcessClass gone;
    auto& classes = TheProcessClasses();
    std::scoped_lock hold(classes.lock);
    const auto found = classes.byProgId.find(UpperProgId(progId));
    if (found == classes.byProgId.end()) return;
    gone = std::move(found->second);  // released after the lock, in case the factory calls back
    classes.byProgId.erase(found);
}

HRESULT CLSIDFromProgID(std::string_view progId, CLSID& clsid) {
    clsid = CLSID{};
    if (progId.empty()) return CO_E_CLASSSTRING;
    if (const auto own = ProcessClassOf(progId)) {
        clsid = *own;
        return S_OK;
    }
    HRESULT failure = CO_E_CLASSSTRING;
    const auto text = ReadValue(std::string(progId) + "\\Clsid", failure);
    if (!text) return failure;
    const auto parsed = Guid::Parse(*text);
    if (!parsed) return CO_E_CLASSSTRING;
    clsid = *parsed;
    return S_OK;
}

HRESULT ProgIDFromCLSID(const CLSID& clsid, std::string& progId) {
    progId.clear();
    HRESULT failure = REGDB_E_CLASSNOTREG;
    const auto text = ReadValue(ClassKey(clsid) + "\\ProgID", failure);
    if (!text) return failure;
    progId = *text;
    return S_OK;
}

HRESULT CoGetClassObject(const CLSID& clsid, const IID& iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!IsApartmentThread()) return CO_E_NOTINITIALIZED;
    if (const auto own = ProcessFactoryOf(clsid)) return own->QueryInterface(iid, object);
    HRESULT failure = REGDB_E_CLASSNOTREG;
    const auto path = ReadValue(ClassKey(clsid) + "\\InprocServer32", failure);
    if (!path || path->empty()) return failure;
    void* handle = nullptr;
    if (const HRESULT loaded = LoadModule(*path, handle); Failed(loaded)) return loaded;
    const auto getClassObject = Symbol<GetClassObjectExport>(handle, "DllGetClassObject");
    if (!getClassObject) return CO_E_DLLNOTFOUND;
    return getClassObject(&clsid, &iid, object);
}

HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, const IID& iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    ComPtr<IClassFactory> factory;
    if (const HRESULT found = CoGetClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(factory.Out()));
        Failed(found)) {
        return found;
    }
    return factory->CreateInstance(outer, iid, object);
}

HRESULT CreateObjectByProgID(std::string_view progId, const IID& iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!IsApartmentThread()) return CO_E_NOTINITIALIZED;
    CLSID clsid;
    if (const HRESULT resolved = CLSIDFromProgID(progId, clsid); Failed(resolved)) return resolved;
    return CoCreateInstance(clsid, nullptr, iid, object);
}

void CoFreeUnusedLibraries() {
    auto& apartment = TheApartment();
    std::scoped_lock hold(apartment.lock);
    for (auto module = apartment.modules.begin(); module != apartment.modules.end();) {
        const auto canUnload = Symbol<CanUnloadNowExport>(module->second, "DllCanUnloadNow");
        if (canUnload && canUnload() == S_OK) {
            ::dlclose(module->second);
            module = apartment.modules.erase(module);
        } else {
            ++module;
        }
    }
}

HRESULT LoadRegTypeLib(const Guid& libid, std::uint16_t major, std::uint16_t minor, ITypeLib** library) {
    if (!library) return E_POINTER;
    *library = nullptr;
    const std::string libraryKey = TypeLibKey(libid);
    std::optional<std::pair<std::uint16_t, std::uint16_t>> best;
    std::string path;
    try {
        const RegistryTree tree = RegistryFile::Default().Read();
        for (const std::string& name : tree.SubKeyNames(libraryKey)) {
            const auto version = ParseVersion(name);
            if (!version || version->first != major || version->second < minor) continue;
            const auto server = tree.GetValue(TypeLibServerKey(libraryKey + "\\" + name));
            if (!server || (best && best->second >= version->second)) continue;
            best = version;
            path = *server;
        }
    } catch (const std::exception& error) {
        return ReportError({E_FAIL, IID_NULL, "Registry", error.what(), 0});
    }
    if (!best) return TYPE_E_LIBNOTREGISTERED;
    void* handle = nullptr;
    if (const HRESULT loaded = LoadModule(path, handle); Failed(loaded)) return loaded;
    const auto getTypeLib = Symbol<GetTypeLibExport>(handle, "DllGetTypeLib");
    if (!getTypeLib) return TYPE_E_LIBNOTREGISTERED;
    return getTypeLib(&libid, best->first, best->second, library);
}

}  // namespace orv::com
