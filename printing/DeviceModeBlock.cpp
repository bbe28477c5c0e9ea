#include "printing/DeviceModeBlock.h"

#include <algorithm>

namespace orv {

namespace {

constexpr std::size_t kDeviceNameSize = 32;
constexpr std::size_t kSpecVersionAt = 32;
constexpr std::size_t kSizeAt = 36;
constexpr std::size_t kFieldsAt = 40;
constexpr std::uint16_t kSpecVersion = 0x0401;
constexpr std::uint32_t kOrientationField = 0x1;
constexpr std::uint32_t kPaperSizeField = 0x2;
constexpr std::uint32_t kCopiesField = 0x100;
constexpr std::uint16_t kPortrait = 1;
constexpr std::uint16_t kLandscape = 2;

void Put16(std::vector<std::uint8_t>& block, std::size_t at, std::uint32_t value) {
    block[at] = static_cast<std::uint8_t>(value);
    block[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

void Put32(std::vector<std::uint8_t>& block, std::size_t at, std::uint32_t value) {
    Put16(block, at, value & 0xFFFF);
    Put16(block, at + 2, value >> 16);
}

}  // namespace

std::vector<std::uint8_t> MakeDeviceMode(std::string_view deviceName, int orientation, int paperSize, int copies) {
    std::vector<std::uint8_t> block(kDeviceModeSize, 0);
    const std::size_t nameLength = std::min(deviceName.size(), kDeviceNameSize - 1);
    std::copy_n(deviceName.begin(), nameLength, block.begin());
    Put16(block, kSpecVersionAt, kSpecVersion);
    Put16(block, kSizeAt, kDeviceModeSize);
    Put32(block, kFieldsAt, kOrientationField | kPaperSizeField | kCopiesField);
    Put16(block, kDeviceModeOrientationAt, orientation == 0 ? kPortrait : kLandscape);
    Put16(block, kDeviceModePaperSizeAt, static_cast<std::uint32_t>(paperSize));
    Put16(block, kDeviceModeCopiesAt, static_cast<std::uint32_t>(copies));
    return block;
}

std::optional<int> DeviceModeOrientation(std::span<const std::uint8_t> block) {
    if (block.size() < kDeviceModeOrientationAt + 2) return std::nullopt;
    const int value = block[kDeviceModeOrientationAt] | (block[kDeviceModeOrientationAt + 1] << 8);
    return value == kPortrait ? 0 : 1;
}

void SetDeviceModeOrientation(std::vector<std::uint8_t>& block, int orientation) {
    const auto current = DeviceModeOrientation(block);
    if (!current || *current == (orientation == 0 ? 0 : 1)) return;
    Put16(block, kDeviceModeOrientationAt, orientation == 0 ? kPortrait : kLandscape);
}

std::optional<int> DeviceModePaperSize(std::span<const std::uint8_t> block) {
    if (block.size() < kDeviceModePaperSizeAt + 2) return std::nullopt;
    return block[kDeviceModePaperSizeAt] | (block[kDeviceModePaperSizeAt + 1] << 8);
}

void SetDeviceModePaperSize(std::vector<std::uint8_t>& block, int paperSize) {
    const auto current = DeviceModePaperSize(block);
    if (!current || *current == paperSize) return;
    Put16(block, kDeviceModePaperSizeAt, static_cast<std::uint32_t>(paperSize) & 0xFFFF);
}

}  // namespace orv
