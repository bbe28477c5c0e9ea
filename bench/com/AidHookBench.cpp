// A keystroke through the keyboard hook control: a key event into the watched widget, past
// the hook's filter, with the key's character handed to a sink on OnKeyPressed by the
// control's connection point. Target: at most 100 µs a key on one core (offscreen).
#include <benchmark/benchmark.h>

#include <QKeyEvent>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <vector>

#include "OrvLib.h"
#include "activex/AidHookFactory.h"
#include "bench/SessionFeed.h"
#include "bench/screen/OffscreenApp.h"
#include "emulator/qt/OrvAidHook.h"
#include "engine/tn3270/Orv3270E.h"
#include "platform/ComponentHandles.h"
#include "platform/com/Activation.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/DispatchClient.h"
#include "platform/com/EventSink.h"

namespace {

using namespace orv;
using namespace orv::com;
using orv::com::Variant;

class FocusTarget final : public QWidget {
public:
    FocusTarget() { setFocusPolicy(Qt::StrongFocus); }

protected:
    void keyPressEvent(QKeyEvent* event) override { event->accept(); }
    void keyReleaseEvent(QKeyEvent* event) override { event->accept(); }
};

void BM_AidHookControl_Key(benchmark::State& state) {
    bench::App();
    CoInitialize(nullptr);
    {
        auto session = TOrvComApi::Make<bench::ConnectedSession<TOrv3270E>>();
        const ComPtr<IDispatch> control = activex::CreateAidHook(nullptr).As<IDispatch>();
        DispatchClient hook(control);
        auto* engine = ComponentHandles::ResolveAs<TOrvAidHook>(hook.Call("GetControlHandle").ToI4());
        engine->AttachSession(session.get());
        engine->SetActive(true);

        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* target = new FocusTarget;
        layout->addWidget(target);
        window.resize(300, 100);
        window.show();
        window.activateWindow();
        target->setFocus();
        QApplication::processEvents();
        hook.Put("HWND", Variant(static_cast<std::int32_t>(target->winId())));

        std::int64_t heard = 0;
        auto sink = New<EventSink>(std::vector<IID>{orvlib::IOrvXAidHookEventsDesc().iid}, [&heard](DISPID id, DISPPARAMS&) {
            if (id == 201) ++heard;
            return S_OK;
        });
        ComPtr<IConnectionPoint> point;
        control.As<IConnectionPointContainer>()->FindConnectionPoint(orvlib::IOrvXAidHookEventsDesc().iid, point.Out());
        std::uint32_t cookie = 0;
        point->Advise(sink.Get(), &cookie);
        if (QApplication::focusWidget() != target) {
            state.SkipWithError("the watched widget has no focus");
        } else {
            int typed = 0;
            for (auto _ : state) {
                const char ch = static_cast<char>('a' + typed % 26);
                QKeyEvent press(QEvent::KeyPress, Qt::Key_A + typed % 26, Qt::NoModifier, QString(QChar(ch)));
                QApplication::sendEvent(target, &press);
                QKeyEvent release(QEvent::KeyRelease, Qt::Key_A + typed % 26, Qt::NoModifier, QString(QChar(ch)));
                QApplication::sendEvent(target, &release);
                ++typed;
            }
            if (heard != typed) state.SkipWithError("a key did not reach the sink");
            state.SetItemsProcessed(state.iterations());
        }
        point->Unadvise(cookie);
    }
    CoUninitialize();
}
BENCHMARK(BM_AidHookControl_Key)->Unit(benchmark::kMicrosecond);

}  // namespace
