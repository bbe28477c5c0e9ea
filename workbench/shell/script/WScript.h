#pragma once
// The WScript object a command-line script host hands its scripts (runscript's, not the
// workbench's): Echo (its items joined by blanks, one line), StdOut and StdErr (Write,
// WriteLine), Arguments (Count, Item, For Each), ScriptName, ScriptFullName, Sleep(ms) and
// Quit([code]). It is reached by name only, from either engine; members match in any case.
//
// Text goes out whole: a NUL inside a text is written as a blank and ends nothing. A value
// is written as the engine's text of it (Null as "null"); an array is a "Type mismatch".
//
// Threads: made and used on the script's thread; the site is called on it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/com/Dispatch.h"

namespace orv::script {

enum class ScriptStream { Out, Err };

// What the object asks of the program that runs the script.
class WScriptSite {
public:
    // text is written as it stands (NULs already blanks, line ends included).
    virtual void Write(ScriptStream stream, std::string_view text) = 0;
    // Waits ms milliseconds, or less when the run is stopped meanwhile.
    virtual void Sleep(int ms) = 0;
    // Ends the run with code as the program's status: the site aborts the running engine.
    virtual void Quit(int code) = 0;

protected:
    ~WScriptSite() = default;
};

struct WScriptInfo {
    std::string scriptFullName;          // the script file's absolute path
    std::vector<std::string> arguments;  // the words the script is given
};

// site outlives the object and what the script takes from it.
com::ComPtr<com::IDispatch> MakeWScript(WScriptSite& site, WScriptInfo info);

// text as it is written: each NUL a blank.
std::string OutputText(std::string_view text);

}  // namespace orv::script
