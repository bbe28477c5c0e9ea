#pragma once
// Scripting.FileSystemObject for text files: OpenTextFile, CreateTextFile (TextStream.h),
// FileExists, FolderExists, CreateFolder, DeleteFile (a "*" or "?" pattern in the last
// part deletes every file it matches) and the path functions GetFileName, GetBaseName,
// GetExtensionName, GetParentFolderName, BuildPath and GetAbsolutePathName.
//
// Opening files is what a script asks for here, so paths are the script's own: relative
// ones are from the process's working folder. Paths are text of the script, written to the
// file system in UTF-8; "/" and "\" both separate their parts. Failures are the language's
// errors: "File not found", "Path not found", "Permission denied", "File already exists",
// "Bad file name or number".
#include <string>

#include "workbench/shell/script/runtime/RuntimeObject.h"

namespace orv::script::runtime {

class FileSystemObject final : public RuntimeObject {
protected:
    std::string_view ClassName() const override { return "FileSystemObject"; }
    std::span<const MemberName> Members() const override;
    com::Variant Run(Call& call) override;
};

}  // namespace orv::script::runtime
