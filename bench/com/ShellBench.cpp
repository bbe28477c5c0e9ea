// A script's property read through the bridge: the name looked up, then the get, as an engine
// that caches nothing does it for every access.
#include <benchmark/benchmark.h>

#include "engine/session/OrvSync.h"
#include "platform/com/Dispatch.h"
#include "workbench/shell/script/ActiveShell.h"
#include "workbench/shell/script/ScriptMembers.h"

namespace {

using namespace orv;

void BM_Shell_InvokeByName(benchmark::State& state) {
    script::RegisterScriptMembers();
    TOrvSync sync;
    com::Variant value;
    script::CreateScriptObject(script::ScriptRef::Of(&sync), value);
    const auto shell = value.Dispatch();
    const com::Bstr name("WaitTimeout");
    const com::OLECHAR* names[] = {name.Get()};
    com::DISPPARAMS none{nullptr, nullptr, 0, 0};
    for (auto _ : state) {
        com::DISPID id = 0;
        shell->GetIDsOfNames(com::IID_NULL, names, 1, com::LOCALE_USER_DEFAULT, &id);
        com::Variant result;
        shell->Invoke(id, com::IID_NULL, com::LOCALE_USER_DEFAULT, com::DISPATCH_PROPERTYGET, &none, result.Out(),
                      nullptr, nullptr);
        benchmark::DoNotOptimize(result.I4());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Shell_InvokeByName);

}  // namespace
