// libFuzzer target running VBScript text against a fake host object named "Obj" with a step
// limit: every run ends, either cleanly or with an error reported at a position in the text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tests/workbench/shell/vbs/VbsFakes.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace orv;
    using namespace orv::script::vbs;
    // Bounds the time of one input: loops end at the step limit.
    constexpr std::uint64_t kSteps = 5000;
    // Bounds its memory: arrays made and copied, nested ones counted whole.
    constexpr std::uint64_t kElements = 1 << 16;
    const std::string text(reinterpret_cast<const char*>(data), size);
    test::FakeSite site;
    auto host = orv::com::New<test::FakeHost>();
    host->fields["A"] = "12";
    site.items["OBJ"] = orv::com::ComPtr<orv::com::IUnknown>(static_cast<orv::com::IDispatch*>(host.Get()));
    VbsEngine engine(site);
    engine.SetStepLimit(kSteps);
    engine.SetElementLimit(kElements);
    const HRESULT answer = engine.ParseScriptText(text);
    // "Set Obj.TelnetControl = Obj" ties the fake to itself.
    host->control = com::Variant();
    if (answer == S_OK) return 0;
    if (answer != orv::script::kScriptErrorReported || !engine.LastError()) std::abort();
    const auto lines = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
    if (site.last.line < 0 || site.last.line > lines || site.last.column < 0) std::abort();
    return 0;
}
