// The 3270 control as a script drives it: a call by name on a live control, and a whole
// screen of 40 fields read through HostFields by name, as a client walks it after each
// screen, and the broker's OUTPUT document of that screen by name, as scripts poll it.
// Targets: 1,000,000 calls by name a second; 5,000 screens a second; 5,000 documents a second.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "activex/ORV3270X.h"
#include "activex/OrvXXmlBroker.h"
#include "bench/FormScreens.h"
#include "bench/com/ByName.h"
#include "bench/com/LiveControl.h"
#include "bench/SessionFeed.h"
#include "platform/ComponentHandles.h"
#include "platform/com/Activation.h"
#include "platform/com/Bstr.h"
#include "platform/com/DispatchClient.h"

namespace {

using namespace orv;
using namespace orv::com;
using orv::com::Variant;

using bench::LiveControl;

using bench::GetById;
using bench::IdOf;

void BM_Dispatch_InvokeByName(benchmark::State& state) {
    LiveControl live;
    const Bstr name("Port");
    const OLECHAR* names[] = {name.Get()};
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    Variant result;
    for (auto _ : state) {
        DISPID id = 0;
        live.Object().GetIDsOfNames(IID_NULL, names, 1, 0, &id);
        live.Object().Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, result.Out(), nullptr, nullptr);
        benchmark::DoNotOptimize(result.Raw().lVal);
    }
    if (result.Raw().lVal != 23) state.SkipWithError("the Port was not read");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Dispatch_InvokeByName);

// Names are looked up once, as a script engine caches them; every value is read by Invoke.
void BM_Fields_Screen_24x80(benchmark::State& state) {
    LiveControl live;
    bench::ShowScreen(live.Session(), bench::Form3270_24x80());
    IDispatch& control = live.Object();
    const DISPID hostFields = IdOf(control, "HostFields");
    const Variant probe = GetById(control, hostFields);
    IDispatch& sample = *probe.Dispatch();
    // The form's 40 fields are 44 host fields with the gaps around them; every one is read.
    const std::int32_t perScreen = live.Session().GetHostFields()->Count();
    if (perScreen < 40) {
        state.SkipWithError("the form did not show");
        return;
    }
    const DISPID count = IdOf(sample, "Count");
    const DISPID items = IdOf(sample, "Items");
    VARIANT zero{};
    zero.vt = VT_I4;
    const Variant first = GetById(sample, items, std::span(&zero, 1));
    const DISPID members[] = {IdOf(*first.Dispatch(), "Data"), IdOf(*first.Dispatch(), "Row"),
                              IdOf(*first.Dispatch(), "Col"), IdOf(*first.Dispatch(), "Attr")};
    std::int64_t fieldsRead = 0;
    for (auto _ : state) {
        const Variant list = GetById(control, hostFields);
        fieldsRead += bench::ReadEachItem(*list.Dispatch(), count, items, members);
    }
    if (fieldsRead != perScreen * static_cast<std::int64_t>(state.iterations())) state.SkipWithError("a field was not read");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Fields_Screen_24x80);

// The broker linked to the live control, fed the form offline; each document's name is
// looked up afresh, as a script that polls XML does.
void BM_XmlBroker_XmlByName(benchmark::State& state) {
    LiveControl live;
    bench::ShowScreen(live.Session(), bench::Form3270_24x80());
    const ComPtr<IDispatch> broker = activex::TORVXXmlBroker::Create(nullptr).As<IDispatch>();
    DispatchClient(broker).Put("TelnetControl", Variant(&live.Object()));
    const Bstr name("XML");
    const OLECHAR* names[] = {name.Get()};
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    std::size_t length = 0;
    for (auto _ : state) {
        DISPID id = 0;
        broker->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
        Variant document;
        broker->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, document.Out(), nullptr, nullptr);
        length = document.Raw().vt == VT_BSTR ? SysStringLen(document.Raw().bstrVal) : 0;
        benchmark::DoNotOptimize(length);
    }
    if (live.Session().GetHostFields()->Count() < 40 || length < 4000) state.SkipWithError("no document of the form");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_XmlBroker_XmlByName);

}  // namespace
