// libFuzzer target for the 3812 print stream's record handling. Records of any bytes must
// be read without a fault; every reply must be the 12-byte print-complete or error reply
// for the record it answers (record type echoed), at most one per record, none for a
// record too short for its header; the receive buffer is empty after each record.
//
// Input: a flags byte (bit 0 transform mode), then records, each a length byte and that
// many bytes (the last one takes what is left).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "printing/tn3812/Orv3812PrintStream.h"

namespace {

using namespace orv;

void Check(bool condition) {
    if (!condition) std::abort();
}

void CheckReply(std::span<const std::uint8_t> record, const std::vector<std::uint8_t>& reply) {
    Check(record.size() >= 10);
    Check(reply.size() == TOrv3812PrintStream::kReplySize);
    Check(reply[0] == 0 && reply[1] == 10 && reply[2] == record[2] && reply[3] == record[3]);
    Check(reply[4] == 1 && reply[5] == 2 && reply[6] == 4 && reply[9] == 1);
    Check((reply[7] == 0 && reply[8] == 0) || (reply[7] == 0x81 && reply[8] == 0x81));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    TOrv3812PrintStream stream(nullptr);
    stream.SetTransform((data[0] & 1) != 0);
    std::vector<std::vector<std::uint8_t>> replies;
    stream.SetSendProc([&replies](std::span<const std::uint8_t> reply) { replies.emplace_back(reply.begin(), reply.end()); });
    std::size_t at = 1;
    while (at < size) {
        const std::size_t length = std::min<std::size_t>(data[at], size - at - 1);
        const std::span<const std::uint8_t> record(data + at + 1, length);
        at += 1 + length;
        replies.clear();
        stream.AddData(record);
        stream.ProcessData();
        Check(stream.PendingCount() == 0);
        Check(replies.size() <= 1);
        for (const auto& reply : replies) CheckReply(record, reply);
    }
    stream.EndDocument();
    return 0;
}
