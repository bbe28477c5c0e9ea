#pragma once
// The base of every print-data converter: host bytes in, text for the printer out. The base
// passes its input through unchanged, for print data that is already plain text.
//
// Threads: an instance has no lock; one owner feeds it from one thread at a time.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace orv {

// What one Process call made of its input.
struct ProcessOutput {
    // This call's text only: display-set bytes, lines ended by CR LF.
    std::string Text;
    // Offset of the first input byte not consumed: the input's size, or the start of a
    // control sequence cut off by the end of the input, which the owner hands back in front
    // of its next data.
    std::size_t Stop = 0;
};

class TOrvDataStreamProcessor {
public:
    TOrvDataStreamProcessor() = default;
    virtual ~TOrvDataStreamProcessor() = default;
    TOrvDataStreamProcessor(const TOrvDataStreamProcessor&) = delete;
    TOrvDataStreamProcessor& operator=(const TOrvDataStreamProcessor&) = delete;

    // Converts input from offset start to its end. flush says no more data follows for
    // now, so whatever the converter holds back goes out. A start beyond the input's end
    // is a caller's fault and throws std::out_of_range; host bytes never make it throw.
    virtual ProcessOutput Process(std::span<const std::uint8_t> input, std::size_t start, bool flush);
};

}  // namespace orv
