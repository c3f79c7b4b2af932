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
        // The fill's colour and " F\n" end the loop's last batch.
        const std::string_view rgb = loop_rgb(level, loop);
        for (std::uint32_t first = 0;; first += points_a_batch) {
            const std::uint32_t last = std::min(loop.count, first + points_a_batch);
            const bool ends = last == loop.count;
            char* p = out.reserve((last - first) * longest_point + (ends ? rgb.size() + 3 : 0));
            for (std::uint32_t i = first; i < last; ++i) {
                // The points are the lines' ends, which are 16-bit.
                const AreaPoint& point = points[loop.first + i];
                p = write_short_int_spaced(p, point.x);
                p = write_short_int_spaced(p, point.y);
                *p++ = i == 0 ? 'M' : 'L';
                *p++ = '\n';
            }
            if (ends) {
                for (const char c : rgb) {
                    *p++ = c;
                }
                *p++ = ' ';
                *p++ = 'F';
                *p++ = '\n';
            }
            out.commit(p);
            if (ends) {
                break;
            }
        }
    }
}

} // namespace quon
