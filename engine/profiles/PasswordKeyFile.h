#pragma once
// The installation's own default password key, kept in a file only its owner can read.
#include <cstddef>
#include <optional>
#include <string>

namespace orv {

struct PasswordKeyFileResult {
    std::optional<std::string> key;  // nothing when the file could neither be read nor made
    std::string warning;             // empty, or why the key is missing or at risk
};

// Reads the key held in path: exactly keyLength ASCII letters and digits, optionally
// followed by one line feed. A missing file is made first with a new random key: missing
// directories with mode 0700, the file with mode 0600, written completely under a
// temporary name and then linked into place, so a concurrent reader never sees half a key
// and a key another process made first is kept. A file that others may read is used, with
// a warning.
PasswordKeyFileResult LoadOrCreatePasswordKeyFile(const std::string& path, std::size_t keyLength);

// The key file named by the environment: kPasswordKeyFileVariable, else under
// $XDG_CONFIG_HOME, else under $HOME/.config; empty when none of them is set.
std::string PasswordKeyFileFromEnvironment();

}  // namespace orv
