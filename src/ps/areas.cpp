// The sectors' floors, filled under the lines: the playable area, floors that hurt, and
// secret areas.

#include "ps_parts.h"

namespace quon {

void write_areas(const MapLevel& level, OutputSink& out) {
    // Each loop a path of its own, so that a path stays within what a Level 1 interpreter
    // holds wherever the level allows: "x y M" to start it, "x y L" along it.
    constexpr std::size_t longest_point = 2 * 12 + 4;
    for (const AreaLoops::Loop& loop : level.areas.loops) {
        for (std::uint32_t i = 0; i < loop.count; ++i) {
            const AreaPoint& point = level.areas.points[loop.first + i];
            // The points are the lines' ends, which are 16-bit.
            char* p = out.reserve(longest_point);
            p = write_short_int(p, point.x);
            *p++ = ' ';
            p = write_short_int(p, point.y);
            *p++ = ' ';
            *p++ = i == 0 ? 'M' : 'L';
            *p++ = '\n';
            out.commit(p);
        }
        out.put(loop_rgb(level, loop));
        out.put(" F\n");
    }
}

} // namespace quon
