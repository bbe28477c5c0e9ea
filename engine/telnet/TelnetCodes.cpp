#include "engine/telnet/TelnetCodes.h"

#include <algorithm>

namespace orv::telnet {

void AppendEscaped(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
    // Whole runs between the 255s are copied at once: records are mostly free of them.
    auto from = bytes.begin();
    while (from != bytes.end()) {
        const auto iac = std::find(from, bytes.end(), kIac);
        out.insert(out.end(), from, iac);
        if (iac == bytes.end()) break;
        out.push_back(kIac);
        out.push_back(kIac);
        from = iac + 1;
    }
}

}  // namespace orv::telnet
