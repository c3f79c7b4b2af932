#pragma once

// The floor area of each sector as closed loops of points, ordered so that filling them one
// after another, each on its own, paints every sector over what lies around it.

#include <cstdint>
#include <span>
#include <vector>

namespace quon {

/// One side of a line that faces a sector, as the directed edge that bounds it: the sector
/// lies to the right of (x1, y1) -> (x2, y2), y pointing up, as a front side lies to the
/// right of its line's start -> end (a back side is the edge end -> start).
/// Left uninitialised by default, so that a reader can make room for its sides without
/// clearing it first.
struct AreaSide {
    std::int32_t x1;
    std::int32_t y1;
    std::int32_t x2;
    std::int32_t y2;
    std::int32_t sector;
};

struct AreaPoint {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

/// The loops to fill, in the order to fill them.
struct AreaLoops {
    /// Every loop's points, one loop after another, each point once (the loop closes from
    /// its last point back to its first).
    std::vector<AreaPoint> points;

    struct Loop {
        /// The loop's points are points[first] to points[first + count - 1].
        std::uint32_t first = 0;
        std::uint32_t count = 0;
        /// The sector whose area the loop bounds, or which it is a hole of.
        std::int32_t sector = 0;
        /// A hole (a pillar, or the place of a sector inside this one), to be filled as the
        /// void before what lies inside it is filled over it. An outer loop runs clockwise
        /// (y up), a hole counter-clockwise.
        bool hole = false;
    };
    /// Largest enclosed area first; of equal areas, holes first.
    std::vector<Loop> loops;
};

/// Builds the loops of every sector's area from the lines' sides. Edges are joined where
/// their ends lie at one position; where more than two of a sector's edges meet, a loop
/// takes the sharpest right turn, which gives the smallest loops. Sides of a sector outside
/// 0 to sector_count - 1, zero-length edges, opposite edges of one sector between the same
/// two points, edges that close no loop and loops that enclose no area are left out. Time is
/// linear in the sides (as expected of a hash table), bar sorting by direction the ends at
/// points where more than two of a sector's edges meet, and there a binary search within a
/// bucket of them for each chain of edges taken away; where the points crowd the table
/// (placed to, by a hostile level) its searches are cut short and the start points sorted
/// instead, so that no placing of points costs more than n log n. Memory is at most 16 bytes
/// a side besides the loops returned.
AreaLoops build_area_loops(std::span<const AreaSide> sides, std::int32_t sector_count);

} // namespace quon
