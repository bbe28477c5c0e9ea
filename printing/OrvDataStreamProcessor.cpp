#include "printing/OrvDataStreamProcessor.h"

#include <stdexcept>

namespace orv {

ProcessOutput TOrvDataStreamProcessor::Process(std::span<const std::uint8_t> input, std::size_t start,
                                               bool /*flush*/) {
    if (start > input.size())
        throw std::out_of_range("Process: start beyond the end of the input");
    const auto rest = input.subspan(start);
    return {std::string(rest.begin(), rest.end()), input.size()};
}

}  // namespace orv
