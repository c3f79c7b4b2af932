// How the kinds of lines and the sectors' areas are coloured, and how a map fits an area:
// what the page, its links and its layout all draw by.

#include <algorithm>

#include "page.h"

namespace quon {
namespace {

/// The secret lines' gray in colour, as the legend shows it: darker than without colour, to
/// show on the floor's fill, and still gray, so that no colour gives a secret away.
constexpr std::string_view secret_line_rgb = ".6 .6 .6";

constexpr KindStyle kind_styles[line_kind_count] = {
    {"", ""},
    {"", "secret"},
    {"0.85 0 0", "red key"},
    {"0 0.3 1", "blue key"},
    // Darker than pure yellow, to show on white paper.
    {"0.9 0.65 0", "yellow key"},
    // Darker than the exit's green, to tell the two apart.
    {"0 0.4 0.2", "green key"},
    {"0.6 0 0.8", "several keys"},
    {"0 0.65 0", "exit"},
    {"0 0.6 0.6", "secret exit"},
    {"1 0 0.6", "teleporter"},
    {"0.6 0.4 0.2", "door"},
};

constexpr std::string_view floor_rgb = "0.94 0.93 0.9";
constexpr std::string_view hazard_rgb = "1 0.8 0.6";
constexpr std::string_view secret_rgb = "0.88 0.8 1";
/// A hole in a sector is the void, filled white before what lies inside it.
constexpr std::string_view void_rgb = "1 1 1";

/// The colour of a sector by its marks: a secret that hurts shows as a hazard.
std::string_view sector_rgb(std::uint8_t marks) {
    return (marks & sector_hurts) != 0    ? hazard_rgb
           : (marks & sector_secret) != 0 ? secret_rgb
                                          : floor_rgb;
}

std::uint8_t marks_of(const MapLevel& level, std::int32_t sector) {
    return sector >= 0 && static_cast<std::size_t>(sector) < level.sector_marks.size()
               ? level.sector_marks[static_cast<std::size_t>(sector)]
               : 0;
}
} // namespace

PageFit fit_area(double width, double height, double area_width, double area_height) {
    const double turned_scale = std::min(area_height / width, area_width / height);
    const double upright_scale = std::min(area_width / width, area_height / height);
    if (upright_scale > turned_scale) {
        return PageFit{upright_scale, false};
    }
    return PageFit{turned_scale, true};
}

const KindStyle& kind_style(LineKind kind) {
    return kind_styles[static_cast<std::size_t>(kind)];
}

LegendEntry legend_line(LineKind kind) {
    const bool secret = kind == LineKind::secret;
    const KindStyle& style = kind_style(kind);
    return LegendEntry{std::string(style.name), secret ? secret_line_rgb : style.rgb,
                       secret ? "0.5" : "1.2", LegendMark::kind, ""};
}

AreaKinds area_kinds(const MapLevel& level) {
    AreaKinds kinds;
    for (const AreaLoops::Loop& loop : level.areas.loops) {
        if (loop.hole) {
            continue;
        }
        const std::uint8_t marks = marks_of(level, loop.sector);
        kinds.hazard = kinds.hazard || (marks & sector_hurts) != 0;
        kinds.secret = kinds.secret || marks == sector_secret;
    }
    return kinds;
}

std::string_view area_rgb(bool hazard) {
    return hazard ? hazard_rgb : secret_rgb;
}

std::string_view loop_rgb(const MapLevel& level, const AreaLoops::Loop& loop) {
    return loop.hole ? void_rgb : sector_rgb(marks_of(level, loop.sector));
}

} // namespace quon
