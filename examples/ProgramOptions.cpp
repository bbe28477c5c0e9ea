#include "examples/ProgramOptions.h"

namespace orv::examples {

std::optional<std::string> ReadTarget(const CommandLine& line, std::string& target, std::string& file, std::string& name) {
    std::size_t profiles = 0;
    for (const GivenOption& option : line.options) {
        if (option.name != "--profile") continue;
        ++profiles;
        file = option.values.at(0);
        name = option.values.at(1);
    }
    if (profiles > 1) return std::string("one --profile only");
    if (line.operands.size() > 1) return "one TARGET only, not \"" + line.operands[1] + "\" too";
    if (line.operands.size() + profiles != 1) return std::string("name a TARGET or a --profile, one of them");
    if (!line.operands.empty()) target = line.operands.front();
    return std::nullopt;
}

int RefuseTarget(const ProgramOptions& program, std::string_view target) {
    return program.Refuse("TARGET \"" + std::string(target) + "\" is no HOST[:PORT] or connection string");
}

}  // namespace orv::examples
