#include <cstring>

#include "map_writer.h"

namespace quon {
namespace {

constexpr double blocking_line_width = 1.2;
constexpr float ordinary_line_width = 0.5f;

/// Whether the line's front side faces a secret sector. A side or sector index out of
/// range (damaged levels) counts as no secret sector.
bool faces_secret_sector(const LevelData& level, Linedef line) {
    const std::uint16_t side = line.front_side();
    if (side >= level.sidedef_count) {
        return false;
    }
    const std::uint16_t sector = level.sidedef(side).sector();
    return sector < level.sector_count && level.sector(sector).special() == Sector::secret_special;
}

} // namespace

void write_wall_lines(const LevelData& level, PageFit fit, OutputSink& out) {
    // A document has only two widths: format each once.
    const std::string thick = format_fixed6(blocking_line_width / fit.scale) + " ";
    const std::string thin = format_fixed6(ordinary_line_width / fit.scale) + " ";
    constexpr std::string_view gray = ".8 l\n";
    constexpr std::string_view black = "0 l\n";
    const std::size_t longest_line = 4 * 7 + std::max(thick.size(), thin.size()) + gray.size();

    for (std::int32_t i = 0; i < level.linedef_count; ++i) {
        const Linedef line = level.linedef(i);
        const Vertex end = level.vertex(line.end_vertex());
        const Vertex start = level.vertex(line.start_vertex());
        const std::string& width = (line.flags() & Linedef::blocking) ? thick : thin;
        const std::string_view shade =
            (line.flags() & Linedef::secret) || faces_secret_sector(level, line) ? gray : black;

        char* p = out.reserve(longest_line);
        p = write_int(p, end.x());
        *p++ = ' ';
        p = write_int(p, end.y());
        *p++ = ' ';
        p = write_int(p, start.x());
        *p++ = ' ';
        p = write_int(p, start.y());
        *p++ = ' ';
        std::memcpy(p, width.data(), width.size());
        p += width.size();
        std::memcpy(p, shade.data(), shade.size());
        out.commit(p + shade.size());
    }
}

} // namespace quon
