#pragma once
// The classes key of the registry, kept as a text file (RegistryTree.h gives the form).
//
// Where: the path given, else $ORV_REGISTRY, else "orv/registry" in the user's data folder
// ($XDG_DATA_HOME, or ~/.local/share).
//
// Every change is one transaction: take the lock file beside it (path + ".lock"), read the
// file, change the tree, write it to a temporary file and rename that over the old one. So
// writers in several processes never lose each other's changes, readers never see a
// half-written file, a change that throws writes nothing, and a file that cannot be parsed is
// never written over (the change fails with RegistryError naming the file and the line).
// Reads take no lock: a rename is seen whole or not at all.
#include <functional>
#include <string>

#include "platform/com/RegistryTree.h"

namespace orv::com {

class RegistryFile final {
public:
    explicit RegistryFile(std::string path) : m_path(std::move(path)) {}
    // The file of this process: $ORV_REGISTRY or the user's data folder.
    static RegistryFile Default();
    static std::string DefaultPath();

    const std::string& Path() const { return m_path; }

    // A file that does not exist reads as an empty tree. Throws RegistryError when the file
    // cannot be read or parsed.
    RegistryTree Read() const;
    // Runs `edit` on the current tree inside the transaction and writes the result. Throws
    // RegistryError when the file cannot be locked, read, parsed or written; whatever `edit`
    // throws passes through with nothing written.
    void Change(const std::function<void(RegistryTree&)>& edit) const;

private:
    std::string m_path;
};

}  // namespace orv::com
