#include "printing/lpd/LpdFolders.h"

#include <sys/stat.h>

#include <algorithm>

#include "printing/lpd/OrvLPDTypes.h"

namespace orv {

namespace {

std::string Slashes(std::string text) {
    std::replace(text.begin(), text.end(), '\\', '/');
    return text.empty() ? std::string(".") : text;
}

}  // namespace

std::string LpdSpoolFolder(std::string text) {
    text = Slashes(std::move(text));
    if (text.back() != '/') text += '/';
    return text;
}

std::string LpdDebugFolder(std::string text) {
    text = Slashes(std::move(text));
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
}

bool LpdEnsureFolder(const std::string& folder, const LpdFolderPrompt& prompt) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return true;
    if (prompt && !prompt(kLpdFolderQuestion)) return false;
    if (::mkdir(folder.c_str(), 0777) != 0) throw eLPD(kLpdCantCreateFolder);
    return true;
}

}  // namespace orv
