#include "workbench/shell/KilnexCommandLine.h"

#include <algorithm>

#include "engine/base/TextCase.h"

namespace orv {

namespace {

// A --replay number: 1 or more, digits only.
std::optional<int> EntryNumber(const std::string& text) {
    if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    const int number = std::stoi(text);
    if (number < 1) return std::nullopt;
    return number;
}

}  // namespace

bool HasDumpSwitch(const std::vector<std::string>& arguments) {
    return std::ranges::any_of(arguments, [](const std::string& arg) { return SameText(arg, "/DUMP"); });
}

std::optional<KilnexOptions> ParseKilnexArguments(const std::vector<std::string>& arguments) {
    KilnexOptions options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& arg = arguments[i];
        if (SameText(arg, "/DUMP")) {
            options.dump = true;
            continue;
        }
        if (arg == "--run") {
            options.run = true;
            continue;
        }
        std::string* value = nullptr;
        if (arg == "--profiles") value = &options.profiles;
        if (arg == "--connect") value = &options.connect;
        if (arg == "--view") value = &options.view;
        if (arg == "--screenshot") value = &options.screenshot;
        if (arg == "--script") value = &options.script;
        if (arg == "--dump") value = &options.dumpFile;
        if (arg == "--trace-file") value = &options.traceFile;
        if (arg == "--save-trace") value = &options.saveTrace;
        if (arg == "--save-screen") value = &options.saveScreen;
        if (arg == "--templates") value = &options.templates;
        if (arg == "--follow") value = &options.follow;
        if (arg == "--session") value = &options.session.emplace();
        const bool keys = arg == "--keys";
        const bool replay = arg == "--replay";
        if ((value == nullptr && !keys && !replay) || i + 1 >= arguments.size()) return std::nullopt;
        const std::string& text = arguments[++i];
        if (replay) {
            const auto entry = EntryNumber(text);
            if (!entry) return std::nullopt;
            options.replay.push_back(*entry);
        } else if (keys) {
            options.keys.push_back(text);
        } else {
            *value = text;
        }
    }
    if (options.run && options.script.empty()) return std::nullopt;
    if (options.session && options.follow.empty()) return std::nullopt;
    if (!options.dumpFile.empty() && !options.dump) return std::nullopt;
    if (!options.replay.empty() && options.dumpFile.empty()) return std::nullopt;
    return options;
}

}  // namespace orv
