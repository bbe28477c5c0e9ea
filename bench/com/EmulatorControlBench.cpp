// The screen control's text as scripts poll it: Text and GetText by name (GetIDsOfNames, then
// Invoke) on a screen control linked to a session showing a 24 x 80 form, offscreen.
// Target: at least 20,000 calls a second on one core.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <memory>
#include <string>

#include "activex/VisibleFactories.h"
#include "bench/FormScreens.h"
#include "bench/SessionFeed.h"
#include "bench/screen/OffscreenApp.h"
#include "emulator/qt/OrvEmulator.h"
#include "engine/tn3270/Orv3270E.h"
#include "platform/ComponentHandles.h"
#include "platform/com/Activation.h"
#include "platform/com/Bstr.h"
#include "platform/com/DispatchClient.h"

namespace {

using namespace orv;
using namespace orv::com;
using orv::com::Variant;

// Alternates the whole screen (Text) and its second row (GetText(81, 160)).
void BM_EmulatorControl_TextByName(benchmark::State& state) {
    bench::App();
    CoInitialize(nullptr);
    {
        auto session = TOrvComApi::Make<bench::ConnectedSession<TOrv3270E>>();
        bench::ShowScreen(*session, bench::Form3270_24x80());
        const ComPtr<IDispatch> control = activex::CreateEmulator(nullptr).As<IDispatch>();
        DispatchClient screen(control);
        screen.Put("TelnetControl", Variant(ComponentHandles::HandleOf(*session)));
        screen.Call("Refresh");
        QApplication::processEvents();

        const Bstr text("Text");
        const Bstr getText("GetText");
        const OLECHAR* textName[] = {text.Get()};
        const OLECHAR* getTextName[] = {getText.Get()};
        VARIANT range[2]{};  // the last argument first
        range[0].vt = VT_I4;
        range[0].lVal = 160;
        range[1].vt = VT_I4;
        range[1].lVal = 81;
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        DISPPARAMS row{range, nullptr, 2, 0};
        Variant result;
        std::size_t chars = 0;
        bool whole = true;
        for (auto _ : state) {
            DISPID id = 0;
            if (whole) {
                control->GetIDsOfNames(IID_NULL, textName, 1, 0, &id);
                control->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, result.Out(), nullptr, nullptr);
            } else {
                control->GetIDsOfNames(IID_NULL, getTextName, 1, 0, &id);
                control->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &row, result.Out(), nullptr, nullptr);
            }
            chars += result.Type() == VT_BSTR ? SysStringLen(result.Raw().bstrVal) : 0;
            whole = !whole;
        }
        if (state.iterations() > 0 && chars < static_cast<std::size_t>(state.iterations()) * 80) {
            state.SkipWithError("the screen's text was not read");
        }
        const std::string screenText = screen.Get("Text").ToAnsi();
        if (screenText.size() != 24 * 80 || screenText.find_first_not_of(' ') == std::string::npos) {
            state.SkipWithError("the form did not show");
        }
        state.SetItemsProcessed(state.iterations());
        screen.Put("TelnetControl", Variant());
    }
    CoUninitialize();
}
BENCHMARK(BM_EmulatorControl_TextByName);

}  // namespace
