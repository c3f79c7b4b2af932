#pragma once

// The layout of a page on a named paper: where the map, the key to its things, the legend,
// the title and the scale bar go. Every size is known before any PostScript runs (text
// widths from Helvetica's metrics), so that nothing is drawn beyond the paper's edge.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../io/map_options.h"
#include "../level/map_level.h"
#include "arrow.h"
#include "links.h"

namespace quon {

/// Points of the paper kept clear on every side.
inline constexpr double page_margin = 36;

/// A thing's disc is never drawn smaller across than this, in points.
inline constexpr double least_disc_across = 7;

/// How far a disc's facing mark reaches, in radii.
inline constexpr double disc_reach = 1.3;

/// Points across an exit's ring.
inline constexpr double exit_ring_across = 12;

/// One entry of the key to the things: a tag of one group, with the names of the things of
/// that tag drawn on the page.
struct KeyEntry {
    ThingGroup group = ThingGroup::object;
    /// A thing of the entry, whose symbol the key shows.
    const ThingInfo* symbol = nullptr;
    std::string name;
};

/// The key's entries for the things drawn: monsters, player starts, objects, each in the
/// order of its game's table.
std::vector<KeyEntry> key_entries(const MapLevel& level, const MapOptions& options);

/// A text in its place: its left end on the baseline, in page points.
struct PlacedText {
    double x = 0;
    double y = 0;
    std::string text;
};

/// An entry of the key placed: its symbol's centre and its name.
struct PlacedKeyEntry {
    /// Index of the entry in the list laid out.
    std::size_t entry = 0;
    double symbol_x = 0;
    double symbol_y = 0;
    PlacedText name;
};

/// The key's band at the bottom of the printable area.
struct KeyBand {
    std::vector<PlacedKeyEntry> entries;
    /// "and N more", where entries are left out.
    std::optional<PlacedText> more;
    int rows = 0;
    /// Points from the printable area's bottom; 0 with no entries.
    double height = 0;
};

inline constexpr double key_symbol_across = 8;
inline constexpr double key_text_size = 7;
inline constexpr double key_row_pitch = 10;

/// Lays the entries out in rows from the printable area's bottom-left corner, at most a
/// third of the printable height.
KeyBand lay_out_key(const std::vector<KeyEntry>& entries, double page_width, double page_height);

/// What an entry of the legend shows before its name: by its width, a kind's line or an
/// area's square; a link's box; a teleporter's arrow.
enum class LegendMark : std::uint8_t { kind, link_box, arrow };

/// An entry of the legend: a kind of line (a short line in its colour and width) or of
/// area (a square in its colour), or a mark of /T, with its name.
struct LegendEntry {
    std::string name;
    std::string_view rgb;
    /// The line's width in points as the document writes it; empty for an area's square.
    std::string_view width;
    LegendMark mark = LegendMark::kind;
    /// A link box's text.
    std::string_view box;
};

/// A kind of line's entry: its name, its colour and the width it is drawn at.
LegendEntry legend_line(LineKind kind);

/// The legend's entries for the level: its kinds of line, then damaging floor, secret area.
std::vector<LegendEntry> legend_entries(const MapLevel& level);

/// The entries of /T: "N links", "teleporter arrows", "N secrets", each where there are any.
std::vector<LegendEntry> link_legend_entries(const LinkPlan& plan);

/// The legend's entries of a page: those of /C with it, then those of /T with it.
std::vector<LegendEntry> page_legend_entries(const MapLevel& level, const MapOptions& options,
                                             const LinkPlan& plan);

struct PlacedLegendEntry {
    /// Index of the entry in the list laid out.
    std::size_t entry = 0;
    /// Where the entry starts (its mark), and its name's left end, on the row's baseline.
    double x = 0;
    double y = 0;
    PlacedText name;
};

/// The legend in rows downward from the top margin, at most a sixth of the printable height.
struct Legend {
    std::vector<PlacedLegendEntry> entries;
    std::optional<PlacedText> more;
    int rows = 0;
};

inline constexpr double legend_text_size = 8;
inline constexpr double legend_row_pitch = 11;

Legend lay_out_legend(const std::vector<LegendEntry>& entries, double page_width,
                      double page_height);

/// The scale bar at the right end of the bottom margin: a bar of length map units and its
/// label.
struct ScaleBar {
    std::int32_t length = 1;
    double left = 0;
    double right = 0;
    double y = 0;
    PlacedText label;
};

inline constexpr double scale_text_size = 7;

/// The bar for a page of that width at scale points per map unit.
ScaleBar lay_out_scale_bar(double scale, double page_width);

/// The arrow at the scale bar's left that points the way the map's north (+y) runs on the
/// paper, with its "N".
struct NorthArrow {
    Arrow arrow;
    PlacedText label;
    /// Where it starts on the left: the title keeps clear of it.
    double left = 0;
};

/// The arrow for a map turned a quarter or upright, left of the bar.
NorthArrow lay_out_north_arrow(const ScaleBar& bar, bool turned);

/// What is drawn of a level, in map units: the lines' ends and the drawn things' centres;
/// and the largest radius of a drawn disc (0 without things).
struct DrawnExtent {
    std::int32_t min_x = 0;
    std::int32_t min_y = 0;
    std::int32_t max_x = 0;
    std::int32_t max_y = 0;
    double largest_radius = 0;
    /// Exits are ringed: with colour, a line of an exit kind.
    bool exit_rings = false;
};

DrawnExtent drawn_extent(const MapLevel& level, const MapOptions& options);

/// Where the map goes: the scale, the quarter turn, and the page point of the extent's
/// lower-left corner as drawn (the top-left of the paper's picture of it when turned).
struct MapPlacement {
    double scale = 1;
    bool turned = false;
    /// The translation that puts the map's corner (min_x, min_y) in place.
    double origin_x = 0;
    double origin_y = 0;
    /// Map units: a disc's least radius at this scale.
    double least_radius = 0;
};

/// Fits what is drawn to the area left for the map, with a margin for the discs' reach
/// and the exits' rings, and centres it there.
MapPlacement place_map(const DrawnExtent& extent, double left, double bottom, double width,
                       double height);

/// The whole page's layout on its paper.
struct PageLayout {
    KeyBand key;
    std::vector<KeyEntry> key_entries;
    std::vector<LegendEntry> legend_entries;
    Legend legend;
    DrawnExtent extent;
    MapPlacement map;
    ScaleBar bar;
    NorthArrow north;
    PlacedText title;
    /// With /T, the level's links.
    LinkPlan links;
};

/// Lays out the page of the level on options' paper; title is the text of the bottom margin
/// as the Latin-1 font shows it (one byte a character).
PageLayout lay_out_page(const MapLevel& level, const MapOptions& options, std::string_view title);

} // namespace quon
