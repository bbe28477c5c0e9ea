// The OHIO screen as a script reads it: the whole screen's String by name, and a screen of 40
// fields walked through Fields, each field's String, Start, Length and Attribute by name.
// Targets: 100,000 String reads a second; 5,000 screens a second.
#include <benchmark/benchmark.h>

#include <memory>
#include <span>

#include "activex/OHIOObjects.h"
#include "activex/ORV3270X.h"
#include "bench/FormScreens.h"
#include "bench/com/ByName.h"
#include "bench/com/LiveControl.h"
#include "bench/SessionFeed.h"
#include "platform/ComponentHandles.h"
#include "platform/com/Activation.h"
#include "platform/com/Bstr.h"
#include "platform/com/DispatchClient.h"

namespace ohio_bench {

using namespace orv;
using namespace orv::com;
using orv::com::Variant;

// The form's screen in a session that rebuilds as a connected one, opened by an OHIO manager
// over a session control bound to it; the OHIO session's screen object.
class OhioScreenFixture {
public:
    OhioScreenFixture() {
        bench::ShowScreen(m_live.Session(), bench::Form3270_24x80());
        m_manager = std::make_unique<DispatchClient>(activex::TOHIOManager::Create(nullptr).As<IDispatch>());
        DispatchClient session(m_manager->Call("OpenSession", {Variant(&m_live.Object()), Variant("Bench")}).Dispatch());
        m_screen = session.Get("Screen").Dispatch();
    }
    ~OhioScreenFixture() {
        m_screen.Reset();
        m_manager.reset();
    }
    IDispatch* Screen() const { return m_screen.Get(); }
    TOrv3270E& Session() const { return m_live.Session(); }

private:
    bench::LiveControl m_live;
    std::unique_ptr<DispatchClient> m_manager;
    ComPtr<IDispatch> m_screen;
};

using bench::GetById;
using bench::IdOf;

void BM_Ohio_ScreenString_ByName(benchmark::State& state) {
    OhioScreenFixture fixture;
    if (!fixture.Screen()) {
        state.SkipWithError("no screen object");
        return;
    }
    const Bstr name("String");
    const OLECHAR* names[] = {name.Get()};
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    Variant result;
    for (auto _ : state) {
        DISPID id = 0;
        fixture.Screen()->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
        fixture.Screen()->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, result.Out(), nullptr, nullptr);
        benchmark::DoNotOptimize(result.Raw().bstrVal);
    }
    if (result.ToAnsi().size() != 24u * 80u) state.SkipWithError("the screen was not read");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Ohio_ScreenString_ByName);

// Names are looked up once, as a script engine caches them; every value is read by Invoke.
void BM_Ohio_Fields_24x80_ByName(benchmark::State& state) {
    OhioScreenFixture fixture;
    IDispatch* screen = fixture.Screen();
    if (!screen || fixture.Session().GetHostFields()->Count() < 40) {
        state.SkipWithError("the form did not show");
        return;
    }
    const DISPID fieldsId = IdOf(*screen, "Fields");
    const Variant probe = GetById(*screen, fieldsId);
    IDispatch& sample = *probe.Dispatch();
    const DISPID count = IdOf(sample, "Count");
    const DISPID item = IdOf(sample, "Item");
    VARIANT zero{};
    zero.vt = VT_I4;
    const Variant first = GetById(sample, item, std::span(&zero, 1));
    const DISPID members[] = {IdOf(*first.Dispatch(), "String"), IdOf(*first.Dispatch(), "Start"),
                              IdOf(*first.Dispatch(), "Length"), IdOf(*first.Dispatch(), "Attribute")};
    const std::int32_t perScreen = GetById(sample, count).Raw().lVal;
    std::int64_t fieldsRead = 0;
    for (auto _ : state) {
        const Variant list = GetById(*screen, fieldsId);
        fieldsRead += bench::ReadEachItem(*list.Dispatch(), count, item, members);
    }
    if (perScreen < 40 || fieldsRead != perScreen * static_cast<std::int64_t>(state.iterations())) {
        state.SkipWithError("a field was not read");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Ohio_Fields_24x80_ByName);

}  // namespace ohio_bench
