#pragma once
// The programs' shared command-line reader, with what only the session programs of examples/
// read: a TARGET or a --profile.
#include <optional>
#include <string>
#include <string_view>

#include "platform/ProgramOptions.h"

namespace orv::examples {

using orv::CommandLine;
using orv::GivenOption;
using orv::OptionRule;
using orv::ProgramOptions;
using orv::ReadNumber;

// A session program's "(TARGET | --profile FILE NAME)": the one operand into target, or the
// option's values into file and name; why not, when there are neither, both, or more.
std::optional<std::string> ReadTarget(const CommandLine& line, std::string& target, std::string& file, std::string& name);
// A TARGET that names no host, refused; returns the usage status.
int RefuseTarget(const ProgramOptions& program, std::string_view target);

}  // namespace orv::examples
