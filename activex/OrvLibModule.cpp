#include "activex/OrvLibModule.h"

#include <atomic>
#include <mutex>
#include <vector>

#include "OrvLib.h"
#include "activex/OrvLibClasses.h"
#include "engine/log/OrvIntfLogg.h"
#include "platform/com/ErrorInfo.h"

namespace orv::activex {
namespace {

struct Loaded {
    std::vector<com::ModuleClass> classes;
    std::string error;
};

const Loaded& Load() {
    static const Loaded loaded = [] {
        Loaded result;
        try {
            result.classes = CheckedClasses(orvlib::OrvLibLibrary(), OrvLibClassTable());
        } catch (const std::exception& failure) {
            // A library whose table does not match its type library serves nothing.
            result.error = failure.what();
            LogText(1, result.error);
        }
        return result;
    }();
    return loaded;
}

std::atomic<std::int32_t> socketCleanups{0};
std::once_flag socketCleanupOnce;

// Found from a name of this library's own: an exported one could resolve to another module's.
std::string ThisLibraryPath() { return com::ComModule::PathOfAddress(reinterpret_cast<const void*>(&Load)); }

com::HRESULT LoadFailure() {
    com::ReportError({E_UNEXPECTED, com::IID_NULL, orvlib::OrvLibLibrary().name, Load().error, 0});
    return E_UNEXPECTED;
}

}  // namespace

com::ComModule& OrvLibModule() {
    static com::ComModule module(orvlib::OrvLibLibrary(), Load().classes);
    return module;
}

const std::string& OrvLibLoadError() { return Load().error; }

}  // namespace orv::activex

using orv::activex::OrvLibModule;

extern "C" orv::HRESULT DllGetClassObject(const orv::Guid* clsid, const orv::Guid* iid, void** object) {
    if (!clsid || !iid) return orv::E_POINTER;
    if (!orv::activex::OrvLibLoadError().empty()) return orv::activex::LoadFailure();
    return OrvLibModule().GetClassObject(*clsid, *iid, object);
}

extern "C" orv::HRESULT DllCanUnloadNow() {
    const orv::HRESULT answer = OrvLibModule().CanUnloadNow();
    // Linux sockets need no process clean-up; the hook stays so that it runs where the
    // library's unload would need it, once.
    if (answer == orv::S_OK) std::call_once(orv::activex::socketCleanupOnce, [] { orv::activex::socketCleanups.fetch_add(1); });
    return answer;
}

extern "C" orv::HRESULT DllRegisterServer() {
    if (!orv::activex::OrvLibLoadError().empty()) return orv::E_FAIL;
    return OrvLibModule().RegisterServer(orv::activex::ThisLibraryPath(), orv::com::RegistryFile::Default());
}

extern "C" orv::HRESULT DllUnregisterServer() {
    return OrvLibModule().UnregisterServer(orv::com::RegistryFile::Default());
}

extern "C" std::int32_t OrvSocketCleanupCount() { return orv::activex::socketCleanups.load(); }
