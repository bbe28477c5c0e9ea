#pragma once
// Mode words, commit flags and seek origins of the storage system, with its own values.
#include <cstdint>
#include <optional>

namespace orv {

inline constexpr std::uint32_t STGM_READ = 0x0;
inline constexpr std::uint32_t STGM_WRITE = 0x1;
inline constexpr std::uint32_t STGM_READWRITE = 0x2;
inline constexpr std::uint32_t STGM_SHARE_EXCLUSIVE = 0x10;
inline constexpr std::uint32_t STGM_SHARE_DENY_WRITE = 0x20;
inline constexpr std::uint32_t STGM_SHARE_DENY_READ = 0x30;
inline constexpr std::uint32_t STGM_SHARE_DENY_NONE = 0x40;
inline constexpr std::uint32_t STGM_CREATE = 0x1000;
inline constexpr std::uint32_t STGM_TRANSACTED = 0x10000;
inline constexpr std::uint32_t STGM_DELETEONRELEASE = 0x4000000;

inline constexpr std::uint32_t kStgmAccessMask = 0x3;
inline constexpr std::uint32_t kStgmShareMask = 0x70;

inline constexpr std::uint32_t STGC_DEFAULT = 0;
inline constexpr std::uint32_t STGC_OVERWRITE = 1;

inline constexpr std::uint32_t STREAM_SEEK_SET = 0;
inline constexpr std::uint32_t STREAM_SEEK_CUR = 1;
inline constexpr std::uint32_t STREAM_SEEK_END = 2;

// What a mode word grants; share mode 0 counts as deny-none.
struct StorageAccess {
    bool read = false;
    bool write = false;
    bool denyRead = false;
    bool denyWrite = false;
};

// Nothing when the access or share part of the mode is not one the system defines.
constexpr std::optional<StorageAccess> DecodeStorageMode(std::uint32_t mode) {
    const std::uint32_t rw = mode & kStgmAccessMask;
    const std::uint32_t share = mode & kStgmShareMask;
    if (rw == 3 || share > STGM_SHARE_DENY_NONE) return std::nullopt;
    StorageAccess access;
    access.read = rw != STGM_WRITE;
    access.write = rw != STGM_READ;
    access.denyRead = share == STGM_SHARE_EXCLUSIVE || share == STGM_SHARE_DENY_READ;
    access.denyWrite = share == STGM_SHARE_EXCLUSIVE || share == STGM_SHARE_DENY_WRITE;
    return access;
}

}  // namespace orv
