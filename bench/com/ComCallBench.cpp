// Calls by name on the toy object: what a script or a late-bound client pays per call, next
// to the typed call it ends in. The 3270 control's calls by name are measured against these.
#include <benchmark/benchmark.h>

#include "ToyObject.h"
#include "platform/com/DispatchClient.h"

namespace {

using namespace orv::com;

void NameLookup(benchmark::State& state) {
    auto toyObject = New<toy::Toy>();
    const Bstr name("GREET");
    const OLECHAR* names[] = {name.Get()};
    DISPID id = 0;
    for (auto _ : state) {
        toyObject->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
        benchmark::DoNotOptimize(id);
    }
}
BENCHMARK(NameLookup);

void InvokeTwoIntegers(benchmark::State& state) {
    auto toyObject = New<toy::Toy>();
    VARIANT args[2] = {Variant(std::int32_t{2}).Detach(), Variant(std::int32_t{40}).Detach()};
    DISPPARAMS params{args, nullptr, 2, 0};
    Variant result;
    for (auto _ : state) {
        toyObject->Invoke(2, IID_NULL, 0, DISPATCH_METHOD, &params, result.Out(), nullptr, nullptr);
        benchmark::DoNotOptimize(result.Raw().lVal);
    }
}
BENCHMARK(InvokeTwoIntegers);

void InvokeTextWithDefaults(benchmark::State& state) {
    auto toyObject = New<toy::Toy>();
    Variant name("Session A");
    VARIANT args[1] = {name.Raw()};
    DISPPARAMS params{args, nullptr, 1, 0};
    Variant result;
    for (auto _ : state) {
        toyObject->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, result.Out(), nullptr, nullptr);
        benchmark::DoNotOptimize(result.Raw().bstrVal);
    }
}
BENCHMARK(InvokeTextWithDefaults);

void ClientCallByName(benchmark::State& state) {
    auto toyObject = New<toy::Toy>();
    DispatchClient client(ComPtr<IDispatch>(toyObject.Get()));
    const Variant a(std::int32_t{2});
    const Variant b(std::int32_t{40});
    for (auto _ : state) benchmark::DoNotOptimize(client.Call("Add", {a, b}).I4());
}
BENCHMARK(ClientCallByName);

void TypedCall(benchmark::State& state) {
    ComPtr<toy::IToy> toyObject = New<toy::Toy>();
    std::int32_t b = 40;
    for (auto _ : state) {
        benchmark::DoNotOptimize(b);
        benchmark::DoNotOptimize(toyObject->Add(2, b));
    }
}
BENCHMARK(TypedCall);

}  // namespace
