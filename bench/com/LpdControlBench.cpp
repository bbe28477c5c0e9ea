// How fast the LPD control takes a large data file over loopback with one sink on
// OnReceiveDataFile: every packet is handed to the main thread, made into a BSTR holding all
// its bytes and called on the sink by the connection point. Target: 50 MB/s on one core,
// beside BM_Lpd_Intake's engine alone.
#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "OrvLib.h"
#include "activex/OrvXLPD.h"
#include "bench/LpdJobClient.h"
#include "bench/ScratchFolder.h"
#include "platform/ComponentHandles.h"
#include "platform/Dispatcher.h"
#include "platform/com/Activation.h"
#include "platform/com/Bstr.h"
#include "platform/com/ConnectionPoint.h"
#include "platform/com/DispatchClient.h"
#include "platform/com/EventSink.h"

namespace {

using namespace orv;
using namespace orv::com;
using orv::com::Variant;

constexpr std::size_t kFileBytes = 64u << 20;
constexpr std::size_t kChunk = 1u << 20;

void BM_LpdControl_Intake(benchmark::State& state) {
    CoInitialize(nullptr);
    {
        const bench::ScratchFolder folder("orv_lpdcontrolbench_");
        ComPtr<IDispatch> made = activex::TOrvXLPD::Create(nullptr).As<IDispatch>();
        DispatchClient control(made);
        control.Put("Port", Variant(std::int32_t{0}));
        control.Put("SpoolDir", Variant(folder.Path().string()));
        control.Put("DeleteFileAfterPrint", Variant(std::int32_t{orvlib::ldYes}));
        control.Put("Ebcdic", Variant(false));
        control.Put("PrintDocument", Variant(false));
        // The sink reads what a client would: the buffer's length and the packet's size.
        std::size_t received = 0;
        auto sink = New<EventSink>(std::vector<IID>{orvlib::IOrvXLPDEventsDesc().iid}, [&](DISPID id, DISPPARAMS& params) {
            if (id == activex::LpdEventIds::kOnReceiveDataFile) {
                received += SysStringLen(params.rgvarg[2].bstrVal);
                benchmark::DoNotOptimize(params.rgvarg[1].lVal);
            }
            return S_OK;
        });
        ComPtr<IConnectionPoint> point;
        made.As<IConnectionPointContainer>()->FindConnectionPoint(orvlib::IOrvXLPDEventsDesc().iid, point.Out());
        std::uint32_t cookie = 0;
        point->Advise(sink.Get(), &cookie);
        control.Put("Active", Variant(true));
        auto* server = ComponentHandles::ResolveAs<TOrvLPD>(control.Call("GetControlHandle").ToI4());

        std::vector<char> chunk(kChunk);
        for (std::size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<char>('A' + i % 26);
        for (auto _ : state) {
            std::atomic<bool> done{false};
            bool ok = false;
            std::thread client([&] {
                ok = bench::SendLpdJob(server->BoundPort(), chunk, kFileBytes);
                done = true;
            });
            while (!done || server->JobCount() > 0) {
                if (Dispatcher::ProcessPending() == 0) std::this_thread::yield();
            }
            client.join();
            if (!ok) state.SkipWithError("job not taken");
        }
        if (received != state.iterations() * kFileBytes) state.SkipWithError("the sink did not hear every byte");
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
        control.Put("Active", Variant(false));
        point->Unadvise(cookie);
    }
    CoUninitialize();
}
BENCHMARK(BM_LpdControl_Intake)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
