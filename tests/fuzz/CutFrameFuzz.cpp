// libFuzzer target for the screen-mode (CUT) frames of IND$FILE: screens of any size whose
// one input field holds whatever the host painted, read and answered one after the other.
// The first byte picks the transfer's state, the mode and the screen's size; the rest is a
// list of frames, each a 2-byte count and that many characters. No frame may read or write
// outside the screen.
//
// Built by tools/fuzz with the other targets (CMake: tests/fuzz, ORV_FUZZ=ON).
#include <cstddef>
#include <cstdint>
#include <span>
#include <sstream>
#include <string>

#include "automation/transfer/OrvIndFile.h"
#include "tests/support/FakeSession.h"

namespace {

using namespace orv;

constexpr TFtState kStates[] = {stNone, stAwaitAck, stRunning, stAbortWait, stAbortSent, stCompleted};
struct Size {
    int rows;
    int cols;
};
constexpr Size kSizes[] = {{24, 80}, {1, 1}, {10, 20}, {43, 80}, {27, 132}, {66, 132}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    std::span<const std::uint8_t> input(data, size);
    const std::uint8_t choice = input[0];
    input = input.subspan(1);
    const Size screen = kSizes[(choice >> 4) % 6];

    auto session = TOrvComApi::Make<test::TFakeSession>();
    session->SetConnected(true);
    std::stringstream stream(std::string(5000, 'x'), std::ios::in | std::ios::out | std::ios::binary);
    TOrvIndFile file;
    file.SetOrvCom(session.get());
    file.SetStream(&stream);
    file.SetFtState(kStates[choice % 6]);
    if (choice & 0x08) file.SetBinary(true);

    while (input.size() >= 2) {
        const std::size_t count = std::min<std::size_t>(input[0] << 8 | input[1], input.size() - 2);
        const std::string frame(reinterpret_cast<const char*>(input.data()) + 2, count);
        input = input.subspan(2 + count);
        session->ShowScreen(screen.rows, screen.cols, {{1, 1, screen.rows * screen.cols - 1, frame, true}});
        file.FtCutData(*session);
    }
    file.SetOrvCom(nullptr);
    return 0;
}
