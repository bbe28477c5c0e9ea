// MB/s of IND$FILE transfers through the control by name, with UseStream: the 1 MB file of
// BM_IndFile_Dft (bench/IndFileBench.cpp) against the same in-process host side, with no
// reply delay. A send's time runs from filling the control's memory to the transfer's end
// event; a receive's from its Receive call to that event, plus reading the memory out. Like
// the engine's figure, Run's wait for the host's next screen is left out.
//
// The memory is filled and read through Stream (an IStream), or through Text, whose 1 MB
// passes the runtime's text conversion both ways on each side of the call.
// Target: through Stream, at most 10 % below BM_IndFile_Dft's MB/s in the same direction.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "activex/OrvXIndFile.h"
#include "bench/DftHostSide.h"
#include "engine/tn3270/Orv3270E.h"
#include "platform/ComponentHandles.h"
#include "platform/com/Activation.h"
#include "platform/com/DispatchClient.h"
#include "platform/com/MemoryStream.h"

namespace {

using namespace orv;
using namespace orv::com;
using orv::com::Variant;

void BM_IndFileControl_Dft(benchmark::State& state) {
    const bool put = state.range(0) == 0;
    const bool viaText = state.range(1) == 1;
    const bench::Bytes file = bench::BenchFile(bench::kFileSize);
    const std::string text(file.begin(), file.end());
    bench::Bytes received(file.size() + 1);
    InProcessHost host;
    auto session = TOrvComApi::Make<TOrv3270E>();
    if (!bench::ConnectToHost(*session, host)) {
        state.SkipWithError("no connection");
        return;
    }
    session->GetStream()->SetFtReplyDelay(std::chrono::milliseconds(0));
    CoInitialize(nullptr);
    {
        DispatchClient control(activex::TOrvXIndFile::Create(nullptr).As<IDispatch>());
        control.Put("ShowEditor", Variant(false));
        control.Put("ShowDialog", Variant(false));
        control.Put("Binary", Variant(true));
        control.Put("CrLf", Variant(false));
        control.Put("TimeOut", Variant(std::int32_t{10}));
        control.Put("HostFileName", Variant("BENCH.DATA"));
        control.Put("UseStream", Variant(true));
        control.Put("TelnetControl", Variant(ComponentHandles::HandleOf(*session)));
        auto* engine = ComponentHandles::ResolveAs<TOrvIndFile>(control.Call("GetControlHandle").ToI4());
        std::chrono::steady_clock::time_point end;
        engine->OnAfterRun = [&end](TOrvIndFile&) { end = std::chrono::steady_clock::now(); };
        for (auto _ : state) {
            std::atomic<bool> served = false;
            std::thread hostSide([&] { served = bench::ServeTransfer(host, put, file); });
            const auto start = std::chrono::steady_clock::now();
            std::chrono::steady_clock::duration readOut{};
            if (put) {
                if (viaText) {
                    control.Put("Text", Variant(std::string_view(text)));
                } else {
                    const ComPtr<IStream> memory = control.Get("Stream").Unknown().As<IStream>();
                    memory->Write(file.data(), static_cast<std::uint32_t>(file.size()), nullptr);
                }
                control.Call("Send");
            } else {
                control.Call("Receive");
                const auto reading = std::chrono::steady_clock::now();
                std::size_t size = 0;
                if (viaText) {
                    size = control.Get("Text").ToAnsi().size();
                } else {
                    const ComPtr<IStream> memory = control.Get("Stream").Unknown().As<IStream>();
                    std::uint32_t read = 0;
                    memory->Read(received.data(), static_cast<std::uint32_t>(received.size()), &read);
                    size = read;
                }
                if (size != file.size()) state.SkipWithError("the bytes did not arrive");
                readOut = std::chrono::steady_clock::now() - reading;
            }
            hostSide.join();
            if (!served || !control.Get("AbortString").ToAnsi().empty()) {
                state.SkipWithError("the transfer failed");
                break;
            }
            state.SetIterationTime(std::chrono::duration<double>(end - start + readOut).count());
        }
        state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(file.size()));
    }
    CoUninitialize();
    session->Disconnect();
}
// Direction (0 PC to host, 1 host to PC) and the way into the memory (0 Stream, 1 Text).
BENCHMARK(BM_IndFileControl_Dft)->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1})->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
