#pragma once
// The folder settings of the LPD server: "\" read as "/", spool folders with a trailing
// "/", the debug folder without one, and a missing folder made after a question.
#include <functional>
#include <string>

namespace orv {

// Asked before a missing folder is made; true makes it. Without one the answer is yes: a
// headless server must not block on a question nobody sees.
using LpdFolderPrompt = std::function<bool(const std::string& question)>;

// "\" becomes "/"; an empty text is the current folder.
std::string LpdSpoolFolder(std::string text);  // ends with "/"
std::string LpdDebugFolder(std::string text);  // ends without "/", unless it is "/"

// True when folder exists or was made (one level) after the prompt said yes; false when
// the prompt said no. eLPD "Can´t create folder" when making it fails.
bool LpdEnsureFolder(const std::string& folder, const LpdFolderPrompt& prompt);

}  // namespace orv
