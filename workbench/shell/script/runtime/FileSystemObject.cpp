#include "workbench/shell/script/runtime/FileSystemObject.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>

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

// The script's text as UTF-8 for the file system; a lone surrogate becomes U+FFFD.
std::string PathBytes(std::u16string_view text) {
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            bytes += static_cast<char>(c);
        } else if (c < 0x800) {
            bytes += static_cast<char>(0xC0 | (c >> 6));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            bytes += static_cast<char>(0xE0 | (c >> 12));
            bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            bytes += static_cast<char>(0xF0 | (c >> 18));
            bytes += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            bytes += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            bytes += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return bytes;
}

// A file system name in UTF-8 as the script's text; a malformed byte becomes U+FFFD.
std::u16string PathText(std::string_view bytes) {
    std::u16string text;
    for (std::size_t i = 0; i < bytes.size();) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const int length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        bool valid = length > 0 && i + static_cast<std::size_t>(length) <= bytes.size();
        for (int k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + static_cast<std::size_t>(k)]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        if (!valid || c > 0x10FFFF) {
            text += u'\xFFFD';
            ++i;
            continue;
        }
        i += static_cast<std::size_t>(length);
        if (c >= 0x10000) {
            text += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            text += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            text += static_cast<char16_t>(c);
        }
    }
    return text;
}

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
    const std::string path = PathBytes(TextOf(value));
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
        return com::Variant(IsFile(PathBytes(TextOf(call.args[0]))));
    case kFolderExists:
        call.Expect(1, 1);
        return com::Variant(IsFolder(PathBytes(TextOf(call.args[0]))));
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
        const std::string path = PathBytes(TextOf(call.args[0]));
        std::string absolute = std::filesystem::absolute(path.empty() ? "." : path, failed).lexically_normal().string();
        if (failed) Raise(rterr::kBadFileName);
        while (absolute.size() > 1 && absolute.back() == '/') absolute.pop_back();
        return MakeText(PathText(absolute));
    }
    default: throw BadCall{DISP_E_MEMBERNOTFOUND};
    }
}

}  // namespace orv::script::runtime
