#pragma once
// Plug-in modules: "*.HSL" files (any letter case) in the program's own folder, loaded once at
// start-up after the node-class registry is built. Before anything is mapped, the file and its
// folder must belong to the user or root and be writable by nobody else, and the file must be
// an ELF shared object of this machine carrying the plug-in note (PluginNote.h) of this
// program's interface version. A module that fails a check is skipped with a level-1 log line
// saying why; one that passes is mapped with RTLD_NOW | RTLD_LOCAL and never unloaded (its
// start-up code registers its classes). Nothing is reported to the caller as an error.
#include <string>
#include <vector>

namespace orv {

struct TPluginLoad {
    std::string path;
    bool loaded = false;
    std::string reason;  // why it was skipped
};

// The modules beside the running program (the program's folder, never the working folder).
std::vector<TPluginLoad> LoadPluginModules();
// The same for the modules of folder, in name order.
std::vector<TPluginLoad> LoadPluginModulesFrom(const std::string& folder);

}  // namespace orv
