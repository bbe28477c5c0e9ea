#pragma once
// The two forms of a transfer as the Qt-free component sees them: a program with a user
// interface installs them, and TOrvIndFile::Run shows them when ShowEditor and ShowDialog are
// on. Without them both switches act as off (a headless program has no window to show).
//
// Threads: installing and both forms run on the main thread; Run calls them there.
#include <cstdint>
#include <functional>

namespace orv {

class TOrvIndFile;

// Which direction the settings dialog locks: Run leaves both, Send and Receive lock theirs.
enum class IndFileDialogMode : std::uint8_t { Run = 0, Send = 1, Receive = 2 };

struct IndFileForms {
    // The settings dialog, modal; false when the user cancelled (Run then does not start).
    std::function<bool(TOrvIndFile& component, IndFileDialogMode mode)> EditSettings;
    // The progress box, modal, returning when the transfer has ended (TransferEnded).
    std::function<void(TOrvIndFile& component)> ShowProgress;
};

// Empty members remove the installed forms one by one.
void SetIndFileForms(IndFileForms forms);
IndFileForms InstalledIndFileForms();

}  // namespace orv
