#pragma once
// The printer settings block of the settings record: the public part of the Windows
// DEVMODEA layout, little-endian, 156 bytes. Only the fields a queue's defaults fill are
// set; the rest stay zero. A block read from a record is kept as it came.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace orv {

inline constexpr std::size_t kDeviceModeSize = 156;
inline constexpr std::size_t kDeviceModeOrientationAt = 44;  // 1 portrait, 2 landscape
inline constexpr std::size_t kDeviceModePaperSizeAt = 46;    // Windows paper number
inline constexpr std::size_t kDeviceModeCopiesAt = 54;

inline constexpr int kPaperLetter = 1;
inline constexpr int kPaperLegal = 5;
inline constexpr int kPaperA4 = 9;

// orientation 0 portrait, 1 landscape; the device name is cut to 31 bytes and NUL-ended.
std::vector<std::uint8_t> MakeDeviceMode(std::string_view deviceName, int orientation, int paperSize, int copies);
// 0 portrait when the orientation field is 1, else 1 landscape; none when the block is too
// short to hold it.
std::optional<int> DeviceModeOrientation(std::span<const std::uint8_t> block);
// Rewrites the field only when the block says otherwise, so an unchanged setting leaves
// the bytes alone.
void SetDeviceModeOrientation(std::vector<std::uint8_t>& block, int orientation);
// The Windows paper number; none when the block is too short to hold it.
std::optional<int> DeviceModePaperSize(std::span<const std::uint8_t> block);
// As SetDeviceModeOrientation: the bytes change only when the paper does.
void SetDeviceModePaperSize(std::vector<std::uint8_t>& block, int paperSize);

}  // namespace orv
