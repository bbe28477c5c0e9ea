#include "workbench/shell/script/runtime/FileSystemObject.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>

#include "platform/AnsiText.h"
#include "workbench/shell/script/runtime/TextStream.h"

namespace orv::script::runtime {

namespace {

enum : com::DISPID {
    kOpenTextFile = 1, kCreateTextFile, kFileExists, kFolderExists, kCreateFolder, kDeleteFile, kGetFileName,
    kGetBaseName, kGetExtensionName, kGetParentFolderName, kBuildPath, kGetAbsolutePathName,
};

constexpr MemberName kFileSystemMembers[] = {
    {"OPENTEXTFILE", kOpenTextFile, true},       {"CREATETEXTFILE", kCreateTextFile, true},
    {"FILEEXISTS", kFileExists, true},           {"FOLDEREXISTS", kFolderExists, true},
    {"CREATEFOLDER", kCreateFolder, true},       {"DELETEFILE", kDeleteFile, true},
    {"GETFILENAME", kGetFileName, true},         {"GETBASENAME", kGetBaseName, true},
    {"GETEXTENSIONNAME", kGetExtensionName, true}, {"GETPARENTFOLDERNAME", kGetParentFolderName, true},
    {"BUILDPATH", kBuildPath, true},             {"GETABSOLUTEPATHNAME", kGetAbsolutePathName, true},
};

// The Tristate values of a stream's format.
constexpr std::int32_t kTristateTrue = -1;
constexpr std::int32_t kTristateFalse = 0;
constexpr std::int32_t kTristateUseDefault = -2;

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

std::u16string_view WithoutTrailingSeparators(std::u16string_view path) {
    while (path.size() > 1 && IsSeparator(path.back())) path.remove_suffix(1);
    return path;
}

std::u16string FileNameOf(std::u16string_view path) {
    path = WithoutTrailingSeparators(path);
    if (path.size() == 1 && IsSeparator(path[0])) return {};
    const std::size_t last = path.find_last_of(u"/\\");
    return std::u16string(last == std::u16string_view::npos ? path : path.substr(last + 1));
}

std::u16string ParentOf(std::u16string_view path) {
    path = WithoutTrailingSeparators(path);
    const std::size_t last = path.find_last_of(u"/\\");
    if (last == std::u16string_view::npos || path.size() == 1) return {};
    return std::u16string(WithoutTrailingSeparators(path.substr(0, last + 1)));
}

std::u16string BuildPath(std::u16string_view path, std::u16string_view name) {
    while (!name.empty() && IsSeparator(name.front())) name.remove_prefix(1);
    if (path.empty()) return std::u16string(name);
    if (IsSeparator(path.back())) return std::u16string(path) + std::u16string(name);
    const bool backslashes = path.find(u'\\') != std::u16string_view::npos && path.find(u'/') == std::u16string_view::npos;
    return std::u16string(path) + (backslashes ? u'\\' : u'/') + std::u16string(name);
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::string FolderOf(const std::string& path) {
    const std::size_t last = path.find_last_of('/');
    if (last == std::string::npos) return ".";
    return last == 0 ? "/" : path.substr(0, last);
}

// The language's error for a failed call on `path`.
[[noreturn]] void RaiseFor(int error, const std::string& path) {
    switch (error) {
    case ENOENT:
    case ENOTDIR: Raise(IsFolder(FolderOf(path)) ? rterr::kFileNotFound : rterr::kPathNotFound);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ETXTBSY: Raise(rterr::kPermissionDenied);
    case EEXIST: Raise(rterr::kFileExists);
    default: Raise(rterr::kBadFileName);
    }
}

std::string PathArg(const com::Variant& value) {
    const std::string path = Utf16ToUtf8(TextOf(value));
    if (path.empty() || path.find('\0') != std::string::npos) Raise(rterr::kBadFileName);
    return path;
}

TextEncoding EncodingOf(std::int32_t format) {
    if (format == kTristateTrue) return TextEncoding::Unicode;
    if (format == kTristateFalse || format == kTristateUseDefault) return TextEncoding::Ansi;
    Raise(rterr::kInvalidCall);
}

com::Variant Open(const std::string& path, IoMode mode, bool create, TextEncoding encoding) {
    if (IsFolder(path)) Raise(rterr::kPermissionDenied);
    const bool existed = IsFile(path);
    if (!existed && !create) RaiseFor(ENOENT, path);
    const char* how = mode == IoMode::Reading ? "rb" : mode == IoMode::Writing ? "wb" : "ab";
    if (!existed && mode == IoMode::Reading) {
        std::FILE* made = std::fopen(path.c_str(), "ab");
        if (!made) RaiseFor(errno, path);
        std::fclose(made);
    }
    std::FILE* file = std::fopen(path.c_str(), how);
    if (!file) RaiseFor(errno, path);
    // A Unicode file starts with its mark: one written anew, or appended to while empty.
    bool mark = false;
    if (encoding == TextEncoding::Unicode && mode == IoMode::Writing) mark = true;
    if (encoding == TextEncoding::Unicode && mode == IoMode::Appending) {
        std::fseek(file, 0, SEEK_END);
        mark = std::ftell(file) == 0;
    }
    auto stream = com::New<TextStream>(file, mode, encoding, mark);
    return com::Variant(static_cast<com::IDispatch*>(stream.Get()));
}

void DeleteFiles(const std::string& target, bool force) {
    const std::string folder = FolderOf(target);
    const std::string pattern = target.substr(target.find_last_of('/') == std::string::npos ? 0 : target.find_last_of('/') + 1);
    if (!IsFolder(folder)) Raise(rterr::kPathNotFound);
    std::vector<std::string> doomed;
    if (pattern.find_first_of("*?") == std::string::npos) {
        if (!IsFile(target)) Raise(rterr::kFileNotFound);
        doomed.push_back(target);
    } else {
        struct CloseDir {
            void operator()(DIR* dir) const { ::closedir(dir); }
        };
        std::unique_ptr<DIR, CloseDir> dir(::opendir(folder.c_str()));
        if (!dir) RaiseFor(errno, target);
        while (const dirent* entry = ::readdir(dir.get())) {
            const std::string name = entry->d_name;
            const std::string path = (folder == "." && target.find('/') == std::string::npos ? "" : folder + "/") + name;
            if (::fnmatch(pattern.c_str(), name.c_str(), FNM_PERIOD) == 0 && IsFile(path)) doomed.push_back(path);
        }
        if (doomed.empty()) Raise(rterr::kFileNotFound);
    }
    for (const std::string& path : doomed) {
        // Without force a file that cannot be written is read-only, and stays.
        if (!force && ::access(path.c_str(), W_OK) != 0) Raise(rterr::kPermissionDenied);
        if (::unlink(path.c_str()) != 0) RaiseFor(errno, path);
    }
}

}  // namespace

std::span<const MemberName> FileSystemObject::Members() const { return kFileSystemMembers; }

com::Variant FileSystemObject::Run(Call& call) {
    if (call.IsPut()) throw BadCall{DISP_E_MEMBERNOTFOUND};
    switch (call.id) {
    case kOpenTextFile: {
        call.Expect(1, 4);
        const std::string path = PathArg(call.args[0]);
        const std::int32_t mode = call.Has(1) ? LongOf(call.args[1]) : 1;
        const bool create = call.Has(2) && BoolOf(call.args[2]);
        const TextEncoding encoding = EncodingOf(call.Has(3) ? LongOf(call.args[3]) : kTristateFalse);
        if (mode != 1 && mode != 2 && mode != 8) Raise(rterr::kInvalidCall);
        return Open(path, static_cast<IoMode>(mode), create, encoding);
    }
    case kCreateTextFile: {
        call.Expect(1, 3);
        const std::string path = PathArg(call.args[0]);
        const bool overwrite = !call.Has(1) || BoolOf(call.args[1]);
        const bool unicode = call.Has(2) && BoolOf(call.args[2]);
        if (!overwrite && (IsFile(path) || IsFolder(path))) Raise(rterr::kFileExists);
        return Open(path, IoMode::Writing, true, unicode ? TextEncoding::Unicode : TextEncoding::Ansi);
    }
    case kFileExists:
        call.Expect(1, 1);
        return com::Variant(IsFile(Utf16ToUtf8(TextOf(call.args[0]))));
    case kFolderExists:
        call.Expect(1, 1);
        return com::Variant(IsFolder(Utf16ToUtf8(TextOf(call.args[0]))));
    case kCreateFolder: {
        call.Expect(1, 1);
        const std::string path = PathArg(call.args[0]);
        if (::mkdir(path.c_str(), 0777) != 0) RaiseFor(errno, path);
        return {};
    }
    case kDeleteFile:
        call.Expect(1, 2);
        DeleteFiles(PathArg(call.args[0]), call.Has(1) && BoolOf(call.args[1]));
        return {};
    case kGetFileName:
        call.Expect(1, 1);
        return MakeText(FileNameOf(TextOf(call.args[0])));
    case kGetBaseName:
    case kGetExtensionName: {
        call.Expect(1, 1);
        const std::u16string name = FileNameOf(TextOf(call.args[0]));
        const std::size_t dot = name.rfind(u'.');
        if (call.id == kGetBaseName) return MakeText(dot == std::u16string::npos ? name : name.substr(0, dot));
        return MakeText(dot == std::u16string::npos ? std::u16string() : name.substr(dot + 1));
    }
    case kGetParentFolderName:
        call.Expect(1, 1);
        return MakeText(ParentOf(TextOf(call.args[0])));
    case kBuildPath:
        call.Expect(2, 2);
        return MakeText(BuildPath(TextOf(call.args[0]), TextOf(call.args[1])));
    case kGetAbsolutePathName: {
        call.Expect(1, 1);
        std::error_code failed;
        const std::string path = Utf16ToUtf8(TextOf(call.args[0]));
        std::string absolute = std::filesystem::absolute(path.empty() ? "." : path, failed).lexically_normal().string();
        if (failed) Raise(rterr::kBadFileName);
        while (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
        return MakeText(Utf8ToUtf16(absolute));
    }
    default: throw BadCall{DISP_E_MEMBERNOTFOUND};
    }
}

}  // namespace orv::script::runtime
