#pragma once
// The session's own copy of the screen: three planes of one byte a cell, index 0 being screen
// position 1, filled by the session classes at each rebuild from their screen buffer.
//
// Threads: written by the rebuild under the session's screen lock; read under it too.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace orv {

enum class ScreenPlaneKind : std::uint8_t {
    Chars,      // the characters
    Flags,      // 1 at each position that carries a field attribute
    CellAttrs,  // one attribute byte per cell
};

class ScreenPlanes final {
public:
    static constexpr int kCells = 8712;  // cells of the largest display screen

    std::span<std::uint8_t, kCells> Plane(ScreenPlaneKind kind) { return m_planes.at(static_cast<std::size_t>(kind)); }
    // The field-attribute mark of screen position 1.
    std::uint8_t FirstCellMark() const { return m_planes[static_cast<std::size_t>(ScreenPlaneKind::Flags)][0]; }

private:
    std::array<std::array<std::uint8_t, kCells>, 3> m_planes{};
};

}  // namespace orv
