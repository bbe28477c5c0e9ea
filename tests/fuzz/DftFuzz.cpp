// libFuzzer target for the DFT file-transfer handler: the host's structured fields as the
// 3270 data stream passes them, in any order and with any declared lengths. The first byte
// picks the transfer's state and mode; the rest is a list of requests, each a 2-byte count
// and that many bytes (the record from the structured field on), whose own first two bytes
// are passed as the length, as the stream passes the structured field's length. No call
// may read or write outside the record or the reply buffer, and no reply may claim more
// bytes than the buffer holds.
//
// Built by tools/fuzz with the other targets (CMake: tests/fuzz, ORV_FUZZ=ON).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <sstream>
#include <vector>

#include "automation/transfer/OrvIndFile.h"
#include "engine/base/OrvExceptions.h"

namespace {

using namespace orv;

constexpr std::size_t kReplySize = 16384 + 21;  // the data stream's reply buffer
constexpr TFtState kStates[] = {stNone, stAwaitAck, stRunning, stAbortWait, stAbortSent, stCompleted};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    std::span<const std::uint8_t> input(data, size);
    const std::uint8_t choice = input[0];
    input = input.subspan(1);

    std::stringstream stream(std::string(3000, 'x'), std::ios::in | std::ios::out | std::ios::binary);
    TOrvIndFile file;
    file.SetStream(&stream);
    file.SetFtState(kStates[choice % 6]);
    if (choice & 0x08) file.SetBinary(true);
    file.SetRemapCharset((choice & 0x10) != 0);
    file.SetBufSize((choice & 0x20) ? 1024 : 16384);

    std::vector<std::uint8_t> reply(kReplySize);
    while (input.size() >= 2) {
        const std::size_t count = std::min<std::size_t>(input[0] << 8 | input[1], input.size() - 2);
        const auto record = input.subspan(2, count);
        input = input.subspan(2 + count);
        int length = record.size() >= 2 ? (record[0] << 8 | record[1]) : 0;
        try {
            file.DftData(record, length, reply);
        } catch (const EOrvException&) {
            continue;  // an unsupported request: the stream logs it and sends nothing
        }
        if (length < 0 || static_cast<std::size_t>(length) > reply.size()) std::abort();
    }
    return 0;
}
