// The sectors' floors, filled under the lines: the playable area, floors that hurt, and
// secret areas.

#include <algorithm>

#include "ps_parts.h"

namespace quon {

void write_areas(const MapLevel& level, OutputSink& out) {
    // Each loop a path of its own, so that a path stays within what a Level 1 interpreter
    // holds wherever the level allows: "x y M" to start it, "x y L" along it.
    constexpr std::size_t longest_point = 2 * 12 + 4;
    // Room is made for a batch of points at a time: the sink's pointers, which any byte
    // written might alias, are read once a batch.
    constexpr std::uint32_t points_a_batch = 64;
    const AreaPoint* const points = level.areas.points.data();
    for (const AreaLoops::Loop& loop : level.areas.loops) {
        for (std::uint32_t first = 0; first < loop.count; first += points_a_batch) {
            const std::uint32_t last = std::min(loop.count, first + points_a_batch);
            char* p = out.reserve((last - first) * longest_point);
            for (std::uint32_t i = first; i < last; ++i) {
                // The points are the lines' ends, which are 16-bit.
                const AreaPoint& point = points[loop.first + i];
                p = write_short_int_spaced(p, point.x);
                p = write_short_int_spaced(p, point.y);
                *p++ = i == 0 ? 'M' : 'L';
                *p++ = '\n';
            }
            out.commit(p);
        }
        out.put(loop_rgb(level, loop));
        out.put(" F\n");
    }
}

} // namespace quon
