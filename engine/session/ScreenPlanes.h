#pragma once
// The session's own copy of the screen: three planes of one byte a cell, index 0 being screen
// position 1, filled by the session classes at each rebuild from their screen buffer.
//
// The sessions of the engine keep only the field-attribute mark of position 1
// (SetFirstCellMark), so a plane is made on its first use: an idle session holds none.
//
// Threads: written by the rebuild under the session's screen lock; read under it too.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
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

    // Makes the plane (all 0, the mark of position 1 in the flags) when it has none yet.
    std::span<std::uint8_t, kCells> Plane(ScreenPlaneKind kind) {
        auto& plane = m_planes.at(static_cast<std::size_t>(kind));
        if (!plane) {
            plane = std::make_unique<Cells>();
            if (kind == ScreenPlaneKind::Flags) (*plane)[0] = m_firstCellMark;
        }
        return *plane;
    }
    // The field-attribute mark of screen position 1.
    std::uint8_t FirstCellMark() const {
        const auto& flags = m_planes[static_cast<std::size_t>(ScreenPlaneKind::Flags)];
        return flags ? (*flags)[0] : m_firstCellMark;
    }
    void SetFirstCellMark(std::uint8_t mark) {
        auto& flags = m_planes[static_cast<std::size_t>(ScreenPlaneKind::Flags)];
        (flags ? (*flags)[0] : m_firstCellMark) = mark;
    }

private:
    using Cells = std::array<std::uint8_t, kCells>;
    std::array<std::unique_ptr<Cells>, 3> m_planes;
    std::uint8_t m_firstCellMark = 0;  // while there is no flags plane
};

}  // namespace orv
