#include "platform/ProgramOptions.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace orv {

namespace {

constexpr std::string_view kHelp = "--help";
constexpr std::string_view kShortHelp = "-h";
constexpr std::string_view kEndOfOptions = "--";
// The option column of the help is as wide as its widest entry up to this; a wider entry
// has its text after two spaces, so that one long entry does not push every line right.
constexpr std::size_t kMaxOptionColumn = 34;

std::size_t ValueCount(std::string_view values) {
    std::size_t count = 0;
    bool inWord = false;
    for (const char c : values) {
        if (c != ' ' && !inWord) ++count;
        inWord = c != ' ';
    }
    return count;
}

// "-" alone is an operand (standard input to many programs), as is anything after "--".
bool LooksLikeOption(std::string_view arg) { return arg.size() > 1 && arg.front() == '-'; }

std::string OptionColumn(const OptionRule& option) {
    std::string column = "  " + std::string(option.name);
    if (!option.values.empty()) column += " " + std::string(option.values);
    return column;
}

}  // namespace

bool CommandLine::Has(std::string_view name) const {
    return std::ranges::any_of(options, [&](const GivenOption& given) { return given.name == name; });
}

const std::string* CommandLine::Last(std::string_view name) const {
    for (auto it = options.rbegin(); it != options.rend(); ++it) {
        if (it->name == name) return it->values.empty() ? nullptr : &it->values.front();
    }
    return nullptr;
}

CommandLine ProgramOptions::Read(int argc, const char* const* argv) const {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    CommandLine line = Parse(args);
    if (line.endStatus) {
        std::FILE* out = *line.endStatus == 0 ? stdout : stderr;
        std::fwrite(line.message.data(), 1, line.message.size(), out);
        if (std::fflush(out) != 0 && *line.endStatus == 0) line.endStatus = 1;
    }
    return line;
}

CommandLine ProgramOptions::Parse(std::span<const std::string> args) const {
    CommandLine line;
    bool help = false;
    std::string error;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == kEndOfOptions) {
            line.restAt = line.operands.size();
            line.operands.insert(line.operands.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            break;
        }
        if (!LooksLikeOption(arg)) {
            line.operands.push_back(arg);
            continue;
        }
        if (arg == kHelp || arg == kShortHelp) {
            help = true;
            continue;
        }
        const auto known = std::ranges::find(options, std::string_view(arg), &OptionRule::name);
        if (known == options.end()) {
            if (error.empty()) error = "unknown option '" + arg + "'";
            continue;
        }
        const std::size_t count = ValueCount(known->values);
        if (args.size() - i - 1 < count) {
            if (error.empty()) {
                error = "option '" + arg + "' needs " +
                        (count == 1 ? std::string("a value") : std::to_string(count) + " values");
            }
            break;
        }
        GivenOption given{arg, {}};
        for (std::size_t k = 0; k < count; ++k) given.values.push_back(args[++i]);
        line.options.push_back(std::move(given));
    }
    // --help anywhere wins: whoever asks for it wants to learn how to write the rest.
    if (help) {
        line.endStatus = 0;
        line.message = Help();
    } else if (!error.empty()) {
        line.endStatus = usageStatus;
        line.message = Refusal(error);
        line.fault = std::move(error);
    }
    return line;
}

std::string ProgramOptions::Help() const {
    std::vector<OptionRule> all(options.begin(), options.end());
    all.push_back({kHelp, "", helpLine});
    std::size_t width = 0;
    for (const OptionRule& option : all) {
        const std::size_t size = OptionColumn(option).size();
        if (size <= kMaxOptionColumn) width = std::max(width, size);
    }
    std::string text = "usage: " + std::string(name) + " [options]";
    if (!operands.empty()) text += " " + std::string(operands);
    text += "\n" + std::string(about) + "\n\noptions:\n";
    for (const OptionRule& option : all) {
        std::string column = OptionColumn(option);
        column.resize(std::max(column.size(), width), ' ');
        text += column + "  " + std::string(option.help) + "\n";
    }
    if (!notes.empty()) text += "\n" + std::string(notes) + "\n";
    return text;
}

std::string ProgramOptions::Refusal(std::string_view why) const {
    return std::string(name) + ": " + std::string(why) + " (see " + std::string(name) + " --help)\n";
}

int ProgramOptions::Refuse(std::string_view why) const {
    const std::string text = Refusal(why);
    std::fwrite(text.data(), 1, text.size(), stderr);
    return usageStatus;
}

std::optional<long> ReadNumber(std::string_view text, long low, long high) {
    long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low || value > high)
        return std::nullopt;
    return value;
}

std::optional<std::string> ReadNumber(const GivenOption& option, int low, int high, int& value) {
    const std::string& text = option.values.front();
    const auto number = ReadNumber(text, low, high);
    if (!number) {
        return option.name + " takes a whole number from " + std::to_string(low) + " to " + std::to_string(high) +
               ", not \"" + text + "\"";
    }
    value = static_cast<int>(*number);
    return std::nullopt;
}

}  // namespace orv
