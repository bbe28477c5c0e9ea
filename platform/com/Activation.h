#pragma once
// The apartment and activation: which thread objects live on, and how a client turns a ProgID
// or CLSID into a live object of a registered module.
//
// One apartment per process, on the main thread of Dispatcher.h: CoInitialize names the
// calling thread so (or confirms it) and answers RPC_E_CHANGED_MODE on any other thread.
// Objects are called on that thread only; DispatchObject refuses calls by name from other
// threads with RPC_E_WRONG_THREAD while the apartment exists. Events raised on other threads
// reach their sinks on it (ConnectionPoint.h), so that thread must pump: a GUI client plugs
// the dispatcher's waker, a client without an event loop calls PumpApartment.
//
// Activation reads the process's registry file (RegistryFile::Default, read at each call) and
// loads each module once; CoFreeUnusedLibraries unloads those that allow it. Only the
// apartment's thread activates: before CoInitialize, and on any other thread (which never
// joins the apartment), activation answers CO_E_NOTINITIALIZED.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/com/ClassFactory.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Unknown.h"

namespace orv::com {

// S_OK for the first call, S_FALSE for a further one on the apartment's thread.
HRESULT CoInitialize(void* reserved);
// Ends one CoInitialize; the last one ends the apartment and unloads the modules that allow it.
void CoUninitialize();
bool IsApartmentThread();
// True while the apartment exists and the caller is not its thread.
bool IsWrongThread();

// Runs the apartment's queued calls (events from other threads) for up to timeoutMs.
// RPC_E_WRONG_THREAD off the apartment's thread, CO_E_NOTINITIALIZED before CoInitialize,
// E_INVALIDARG for a negative time.
HRESULT PumpApartment(int timeoutMs);

// Classes the process serves itself (a script host's own objects), found by ProgID and class
// identifier before the registry file; they need no module. Registering a ProgID again
// replaces its class. Any thread may register; activation still needs the apartment.
void RegisterProcessClass(std::string_view progId, const CLSID& clsid, ComPtr<IClassFactory> factory);
// Takes the ProgID's class away again, releasing its factory.
void RevokeProcessClass(std::string_view progId);

// CO_E_CLASSSTRING when the ProgID is not registered.
HRESULT CLSIDFromProgID(std::string_view progId, CLSID& clsid);
// REGDB_E_CLASSNOTREG when the class has no ProgID registered.
HRESULT ProgIDFromCLSID(const CLSID& clsid, std::string& progId);

// The class factory (or another interface of it) of a registered class: loads the module its
// "InprocServer32" names, once, and asks its DllGetClassObject. REGDB_E_CLASSNOTREG when the
// class is not registered; CO_E_DLLNOTFOUND when the module cannot be loaded; what the module
// answers otherwise (CLASS_E_CLASSNOTAVAILABLE for a class it does not serve).
HRESULT CoGetClassObject(const CLSID& clsid, const IID& iid, void** object);
HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, const IID& iid, void** object);
// CoCreateInstance after CLSIDFromProgID.
HRESULT CreateObjectByProgID(std::string_view progId, const IID& iid, void** object);
// Unloads every loaded module whose DllCanUnloadNow answers S_OK.
void CoFreeUnusedLibraries();

// The registered type library `libid` of this major and at least this minor version, from
// the module its registry entry names; TYPE_E_LIBNOTREGISTERED when none is registered.
HRESULT LoadRegTypeLib(const Guid& libid, std::uint16_t major, std::uint16_t minor, ITypeLib** library);

}  // namespace orv::com
