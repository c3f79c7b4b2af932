#pragma once

// The links of /T, decided once for every format: which triggers act on which sectors (a
// number a tag), where each teleporter sends, and every secret sector by number; then their
// boxes, arrows and outlines placed on the page.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "../io/map_options.h"
#include "../level/map_level.h"
#include "arrow.h"

namespace quon {

/// A numbered link (the triggers of one tag and its sectors) or a secret sector, in map
/// units.
struct LinkGroup {
    /// "3", or "S2" for a secret.
    std::string label;
    /// The targets' colour and their dashes': "r g b" as setrgbcolor takes it.
    std::string_view rgb;
    struct Anchor {
        double x = 0;
        double y = 0;
        std::string_view rgb;
        /// For a sector without loops: the unit way inward from its first line's midpoint,
        /// along which the box moves 1 point.
        double inward_x = 0;
        double inward_y = 0;
    };
    /// Each trigger line's midpoint, then one point inside each target sector.
    std::vector<Anchor> anchors;
    /// The target sectors, whose loops are drawn dashed.
    std::vector<std::int32_t> sectors;
};

/// A teleporter's arrow, from its line's midpoint to where it sends, in map units.
struct LinkArrow {
    double from_x = 0;
    double from_y = 0;
    double to_x = 0;
    double to_y = 0;
};

/// What the links of a level are, before the page places them.
struct LinkPlan {
    /// The links in the order of their numbers, then the secrets in the order of sectors.
    std::vector<LinkGroup> groups;
    std::size_t link_count = 0;
    std::size_t secret_count = 0;
    std::vector<LinkArrow> arrows;
    /// The midpoints of teleporters whose destination is missing.
    std::vector<std::array<double, 2>> unknown;
    /// The arrows' colour: the teleporters' with /C, else black.
    std::string_view arrow_rgb;
};

/// The level's links, from what the reader kept of its links (empty where none was read).
LinkPlan plan_links(const MapLevel& level, const MapOptions& options);

/// Where the map lies on the page: the page point of the origin corner, the turn and the
/// scale (as the documents round it), and the map point at that corner.
struct MapFrame {
    double corner_x = 0;
    double corner_y = 0;
    double scale = 1;
    bool turned = false;
    double origin_x = 0;
    double origin_y = 0;

    std::array<double, 2> to_page(double x, double y) const {
        return turned ? std::array{corner_x + scale * (y - origin_y),
                                   corner_y - scale * (x - origin_x)}
                      : std::array{corner_x + scale * (x - origin_x),
                                   corner_y + scale * (y - origin_y)};
    }
};

inline constexpr double link_text_size = 7;
inline constexpr double link_box_height = 9;
inline constexpr double link_border_width = 0.5;
inline constexpr double link_dash = 3;
inline constexpr double link_outline_width = 0.6;
inline constexpr double link_arrow_head = 6;
inline constexpr double link_arrow_half_width = 2.5;
inline constexpr double link_arrow_width = 0.5;

/// The legend's mark of the teleporters' arrows, for an entry at x on the baseline y.
Arrow legend_arrow_mark(double x, double y);

/// A box on the page: its centre, its width and its text's left end on the baseline.
struct PlacedLinkBox {
    std::size_t group = 0;
    double x = 0;
    double y = 0;
    double width = 0;
    double text_x = 0;
    double baseline = 0;
    std::string_view rgb;
};

/// The links in page points; a "?" box for each missing destination.
struct PlacedLinks {
    std::vector<PlacedLinkBox> boxes;
    /// The teleporters' arrows, drawn dashed.
    std::vector<Arrow> arrows;
    /// The missing destinations' boxes, group index unused.
    std::vector<PlacedLinkBox> unknown;
};

/// The plan's boxes and arrows placed through the frame: boxes at one point side by side, and
/// on a named paper (page_width > 0) kept inside the printable area.
PlacedLinks place_links(const LinkPlan& plan, const MapFrame& frame, double page_width,
                        double page_height);

/// floor(value * 100 + 0.5), without a call: a page point to the nearest hundredth.
inline std::int64_t rounded_hundredths(double value) {
    const double scaled = value * 100 + 0.5;
    const auto truncated = static_cast<std::int64_t>(scaled);
    return truncated - (static_cast<double>(truncated) > scaled ? 1 : 0);
}

/// The MapFrame's scale as the documents write it: to six decimals.
double written_scale(double scale);

} // namespace quon
