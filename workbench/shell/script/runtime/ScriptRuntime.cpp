#include "workbench/shell/script/runtime/ScriptRuntime.h"

#include <mutex>

#include "platform/com/Activation.h"
#include "workbench/shell/script/runtime/Dictionary.h"
#include "workbench/shell/script/runtime/FileSystemObject.h"
#include "workbench/shell/script/runtime/RegExp.h"

namespace orv::script::runtime {

namespace {

template <class T>
class Factory final : public com::Object<com::IClassFactory> {
public:
    HRESULT CreateInstance(com::IUnknown* outer, const com::IID& iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        try {
            auto made = com::New<T>();
            return made->QueryInterface(iid, object);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }
    HRESULT LockServer(std::int32_t) override { return S_OK; }
};

template <class T>
void Register(const char* progId, const com::CLSID& clsid) {
    com::RegisterProcessClass(progId, clsid, com::New<Factory<T>>());
}

}  // namespace

void RegisterScriptRuntime() {
    static std::once_flag once;
    std::call_once(once, [] {
        Register<RegExp>("VBScript.RegExp", kRegExpClsid);
        Register<Dictionary>("Scripting.Dictionary", kDictionaryClsid);
        Register<FileSystemObject>("Scripting.FileSystemObject", kFileSystemObjectClsid);
    });
}

}  // namespace orv::script::runtime
