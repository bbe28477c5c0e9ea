#pragma once
// Where this code lives: the component library liborvlib.so when it runs inside it or inside
// liborvcore.so, its Qt-free part beside it, else the program. "Telnet.ini", the log's file prefix and custom code-page files are found
// through it, the same way the component library and the workbench find theirs.
#include <string>

namespace orv {

class ModuleInfo {
public:
    // Full path of the module this code is linked into (the component library or the program).
    static std::string ModulePath();

    // The module's folder with a trailing "/".
    static std::string ModuleFolder();

    // The module's file name without folder and extension: "liborvlib" for liborvlib.so.
    static std::string ModuleBaseName();

    // Full path of the running program.
    static std::string ProgramPath();

    // Version text of a file as the log shows it: "Unknown" when the file carries no version.
    // Linux files carry no version resources, so every file reads "Unknown".
    static std::string FileVersionText(const std::string& path);
};

}  // namespace orv
