#include "workbench/shell/KilnexCommandLine.h"

#include <algorithm>

#include "engine/base/TextCase.h"

namespace orv {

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
        if (arg == "--trace-file") value = &options.traceFile;
        if (arg == "--save-trace") value = &options.saveTrace;
        const bool keys = arg == "--keys";
        if ((value == nullptr && !keys) || i + 1 >= arguments.size()) return std::nullopt;
        const std::string& text = arguments[++i];
        if (keys)
            options.keys.push_back(text);
        else
            *value = text;
    }
    if (options.run && options.script.empty()) return std::nullopt;
    return options;
}

}  // namespace orv
