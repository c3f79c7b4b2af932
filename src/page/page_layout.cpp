/*
 * Turns a level and its options into page positions in points, before anything is drawn. Control
 * runs from lay_out_page: the key's height and the legend's rows set the area left between them,
 * the extent of what is drawn is fitted into that area, and the resulting scale sizes the bar. The
 * bar, the north arrow and the title are then placed from right to left, each starting from the
 * left edge of the one before. The key and the legend share one row-flowing routine, which
 * shortens a list that needs too many rows. Entries are placed by index into the full lists, which
 * PageLayout keeps beside the placed ones.
 */
#include "page_layout.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "page.h"
#include "text_metrics.h"

namespace quon {
namespace {

/// Points between a key's symbol and its name, and after each entry.
constexpr double key_name_gap = 3;
constexpr double key_entry_gap = 8;
/// Points of a legend entry before its name (its mark), and after its name.
constexpr double legend_mark = 18;
constexpr double legend_entry_gap = 8;
/// Points between the key's band and the map's area.
constexpr double key_band_gap = 6;
/// Baseline of the first legend row and of the bottom margin's texts, from the paper's edge.
constexpr double legend_top_offset = 22;
constexpr double bottom_baseline = 18;
/// Points between the scale bar and its label, and kept clear before the bar.
constexpr double scale_label_gap = 4;
constexpr double title_clearance = 12;
constexpr double title_text_size = 8;
constexpr std::int32_t longest_scale_bar = 16384;
/// Map units: an object's disc.
constexpr double object_radius = 20;

// The flow measures this same text before the callers place it, so the room reserved matches what
// is printed, including the number's digits.
std::string more_text(std::size_t left_out) {
    return "and " + std::to_string(left_out) + " more";
}

/// Items flowed into rows of a width: each item's row and offset from the row's start, how
/// many are shown, and where "and N more" goes when some are left out.
struct Flow {
    // Element i belongs to item i. Cutting only shortens the end, so callers can index their own
    // lists with the same i.
    std::vector<std::pair<int, double>> at;
    std::optional<std::pair<int, double>> more;
    // Stays 0, with more empty, when every item fits.
    std::size_t left_out = 0;
    int rows = 0;
};

/// Flows items of those widths, gap between them, into at most max_rows rows; where they do
/// not fit, the last shown is followed by the "and N more" text whose width more_width gives.
Flow flow_rows(const std::vector<double>& widths, double gap, double row_width, int max_rows,
               const std::function<double(std::size_t)>& more_width) {
    Flow flow;
    int row = 0;
    double x = 0;
    for (const double width : widths) {
        // An item at the start of a row is placed even if it is wider than the row, so no row is
        // left empty. With widths 60 and 60, gap 8 and a row of 100, the second item would reach
        // 68 + 60 = 128 and so starts row 1.
        if (x > 0 && x + width > row_width) {
            ++row;
            x = 0;
        }
        flow.at.emplace_back(row, x);
        x += width + gap;
    }
    flow.rows = widths.empty() ? 0 : row + 1;
    if (flow.rows <= max_rows) {
        return flow;
    }
    // Keep what fits in the rows allowed, then leave out entries from the end until the
    // count of those left out fits after the last one kept.
    std::size_t shown = 0;
    // Rows never decrease along the list, so the items in the allowed rows form a prefix and a
    // single count describes them.
    while (shown < flow.at.size() && flow.at[shown].first < max_rows) {
        ++shown;
    }
    for (;;) {
        const std::size_t left_out = widths.size() - shown;
        const double width = more_width(left_out);
        std::pair<int, double> place{0, 0};
        if (shown > 0) {
            const auto [last_row, last_x] = flow.at[shown - 1];
            place = {last_row, last_x + widths[shown - 1] + gap};
            // Once dropping items has emptied the last allowed row, the text may start that row
            // instead. With two rows allowed and the only item of row 1 dropped, a text too wide
            // to follow row 0's last item goes to row 1 at offset 0.
            if (place.second + width > row_width && place.first + 1 < max_rows) {
                place = {place.first + 1, 0};
            }
        }
        // With nothing left to drop, the text is accepted at the start of row 0 whatever its
        // width, which guarantees that the loop ends before shown falls below zero.
        if (shown == 0 || place.second + width <= row_width) {
            flow.at.resize(shown);
            flow.more = place;
            flow.left_out = left_out;
            // Counted from where the text landed, so the result can have fewer rows than max_rows
            // and take less height.
            flow.rows = place.first + 1;
            return flow;
        }
        --shown;
    }
}

} // namespace

// Marks which kinds are drawn, lists them in table order, then merges those that share a group and
// a tag. The order of things in the level affects only kinds that lie outside the game's table.
std::vector<KeyEntry> key_entries(const MapLevel& level, const MapOptions& options) {
    const std::span<const ThingInfo> table = thing_table(level.game);
    std::vector<std::uint8_t> drawn(table.size(), 0);
    // Things whose kind is no index into the table, kept once per distinct info pointer in order
    // of first appearance.
    std::vector<const ThingInfo*> strays;
    const ThingFilter is_drawn(options);
    for (const MapThing& thing : level.things) {
        if (!is_drawn(thing)) {
            continue;
        }
        if (thing.kind < table.size()) {
            drawn[thing.kind] = 1;
        } else if (std::find(strays.begin(), strays.end(), thing.info) == strays.end()) {
            strays.push_back(thing.info);
        }
    }
    std::vector<const ThingInfo*> infos;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (drawn[i]) {
            // The entries keep this address as their symbol, so the table's storage must outlive
            // them.
            infos.push_back(&table[i]);
        }
    }
    infos.insert(infos.end(), strays.begin(), strays.end());
    // The sort has to be stable: it gathers the groups while keeping table order, then strays,
    // within each one.
    std::stable_sort(infos.begin(), infos.end(),
                     [](const ThingInfo* a, const ThingInfo* b) { return a->group < b->group; });
    std::vector<KeyEntry> entries;
    for (const ThingInfo* info : infos) {
        // One symbol can stand for several things, so a later thing with the same group and tag
        // adds its name to the existing entry: names A and B become "A / B". The entry keeps the
        // first thing's symbol.
        const auto same = std::find_if(entries.begin(), entries.end(), [&](const KeyEntry& e) {
            return e.group == info->group && e.symbol->tag == info->tag;
        });
        if (same == entries.end()) {
            entries.push_back(KeyEntry{info->group, info, std::string(info->name)});
        } else if (same->name != info->name &&
                   same->name.find(" / " + std::string(info->name)) == std::string::npos) {
            same->name += " / ";
            same->name += info->name;
        }
    }
    return entries;
}

KeyBand lay_out_key(const std::vector<KeyEntry>& entries, double page_width, double page_height) {
    KeyBand band;
    if (entries.empty()) {
        return band;
    }
    const double row_width = page_width - 2 * page_margin;
    // An entry is its symbol, a gap and its name, so a name is fitted to what the first two leave
    // of a whole row.
    const double name_room = row_width - key_symbol_across - key_name_gap;
    std::vector<std::string> names;
    std::vector<double> widths;
    for (const KeyEntry& entry : entries) {
        names.push_back(fit_text(entry.name, key_text_size, name_room));
        widths.push_back(key_symbol_across + key_name_gap +
                         helvetica_width(names.back(), key_text_size));
    }
    // A third of the printable height in whole rows, but at least one. On a page 792 points high,
    // (792 - 72) / 3 / 10 gives 24 rows.
    const int max_rows =
        std::max(1, static_cast<int>((page_height - 2 * page_margin) / 3 / key_row_pitch));
    const Flow flow = flow_rows(widths, key_entry_gap, row_width, max_rows, [](std::size_t n) {
        return helvetica_width(more_text(n), key_text_size);
    });
    band.rows = flow.rows;
    band.height = flow.rows * key_row_pitch;
    // Row 0 is the top row of the band; each row's symbols centred in its pitch.
    const auto centre_y = [&](int row) {
        // Rows count downward while page y grows upward, so the row is subtracted. With three
        // rows, row 0 is centred at 36 + 20 + 5 = 61 and row 2 at 41.
        return page_margin + (flow.rows - 1 - row) * key_row_pitch + key_row_pitch / 2;
    };
    const auto baseline = [&](int row) { return centre_y(row) - 2.5; };
    for (std::size_t i = 0; i < flow.at.size(); ++i) {
        const auto [row, x] = flow.at[i];
        const double left = page_margin + x;
        band.entries.push_back(PlacedKeyEntry{
            i, left + key_symbol_across / 2, centre_y(row),
            PlacedText{left + key_symbol_across + key_name_gap, baseline(row), names[i]}});
    }
    if (flow.more) {
        band.more = PlacedText{page_margin + flow.more->second, baseline(flow.more->first),
                               more_text(flow.left_out)};
    }
    return band;
}

std::vector<LegendEntry> legend_entries(const MapLevel& level) {
    bool present[line_kind_count] = {};
    for (const MapLine& line : level.lines) {
        present[static_cast<std::size_t>(line.kind)] = true;
    }
    std::vector<LegendEntry> entries;
    // Starts at 1 because kind 0 has an empty style name and colour, so there is nothing to show
    // for it.
    for (std::size_t k = 1; k < line_kind_count; ++k) {
        if (present[k]) {
            entries.push_back(legend_line(static_cast<LineKind>(k)));
        }
    }
    // Areas come from the level's loops, not its lines. A sector that is both secret and damaging
    // counts only as damaging, matching the colour it is filled with.
    const AreaKinds areas = area_kinds(level);
    if (areas.hazard) {
        entries.push_back(LegendEntry{"damaging floor", area_rgb(true), "", LegendMark::kind, ""});
    }
    if (areas.secret) {
        entries.push_back(LegendEntry{"secret area", area_rgb(false), "", LegendMark::kind, ""});
    }
    return entries;
}

std::vector<LegendEntry> link_legend_entries(const LinkPlan& plan) {
    std::vector<LegendEntry> entries;
    // Adds the plural "s" for any count but one: "1 link", "2 links".
    const auto counted = [](std::size_t count, std::string_view one) {
        return std::to_string(count) + " " + std::string(one) + (count == 1 ? "" : "s");
    };
    if (plan.link_count > 0) {
        entries.push_back(
            LegendEntry{counted(plan.link_count, "link"), "0 0 0", "", LegendMark::link_box, "1"});
    }
    if (!plan.arrows.empty()) {
        entries.push_back(
            LegendEntry{"teleporter arrows", plan.arrow_rgb, "0.5", LegendMark::arrow, ""});
    }
    if (plan.secret_count > 0) {
        entries.push_back(LegendEntry{counted(plan.secret_count, "secret"), "0 0 0", "",
                                      LegendMark::link_box, "S1"});
    }
    return entries;
}

std::vector<LegendEntry> page_legend_entries(const MapLevel& level, const MapOptions& options,
                                             const LinkPlan& plan) {
    std::vector<LegendEntry> entries;
    if (options.colour) {
        entries = legend_entries(level);
    }
    if (options.links) {
        // The returned list is a temporary that lives until the loop ends, so its entries can be
        // moved out.
        for (LegendEntry& entry : link_legend_entries(plan)) {
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

Legend lay_out_legend(const std::vector<LegendEntry>& entries, double page_width,
                      double page_height) {
    Legend legend;
    if (entries.empty()) {
        return legend;
    }
    const double row_width = page_width - 2 * page_margin;
    std::vector<std::string> names;
    std::vector<double> widths;
    for (const LegendEntry& entry : entries) {
        names.push_back(fit_text(entry.name, legend_text_size, row_width - legend_mark));
        widths.push_back(legend_mark + helvetica_width(names.back(), legend_text_size));
    }
    // A sixth of the printable height in whole rows, at least one: (792 - 72) / 6 / 11 is 10.9,
    // giving 10 rows on a page 792 points high.
    const int max_rows =
        std::max(1, static_cast<int>((page_height - 2 * page_margin) / 6 / legend_row_pitch));
    const Flow flow = flow_rows(widths, legend_entry_gap, row_width, max_rows, [](std::size_t n) {
        return helvetica_width(more_text(n), legend_text_size);
    });
    legend.rows = flow.rows;
    const auto baseline = [&](int row) {
        // Row 0 lies inside the top margin, so a legend of one row takes nothing from the map's
        // area; lay_out_page lowers the area only for the rows after it.
        return page_height - legend_top_offset - row * legend_row_pitch;
    };
    for (std::size_t i = 0; i < flow.at.size(); ++i) {
        const auto [row, x] = flow.at[i];
        const double left = page_margin + x;
        legend.entries.push_back(PlacedLegendEntry{
            i, left, baseline(row), PlacedText{left + legend_mark, baseline(row), names[i]}});
    }
    if (flow.more) {
        legend.more = PlacedText{page_margin + flow.more->second, baseline(flow.more->first),
                                 more_text(flow.left_out)};
    }
    return legend;
}

// Picks the longest power of two map units that prints within a sixth of the printable width, then
// places label and bar leftward from the right margin.
ScaleBar lay_out_scale_bar(double scale, double page_width) {
    const double longest = (page_width - 2 * page_margin) / 6;
    ScaleBar bar;
    // At 0.1 points per unit on a page 612 points wide, the limit is 90 points: 512 units take
    // 51.2, while 1024 would take 102.4, so 512 stays. The cap also keeps the doubling within 32
    // bits when the scale is tiny. A very large scale leaves the length at 1.
    while (bar.length < longest_scale_bar && bar.length * 2 * scale <= longest) {
        bar.length *= 2;
    }
    bar.label.text = std::to_string(bar.length) + " map units";
    bar.label.x = page_width - page_margin - helvetica_width(bar.label.text, scale_text_size);
    bar.label.y = bottom_baseline;
    bar.right = bar.label.x - scale_label_gap;
    bar.left = bar.right - bar.length * scale;
    bar.y = bottom_baseline + 2.5;
    return bar;
}

NorthArrow lay_out_north_arrow(const ScaleBar& bar, bool turned) {
    // In a square of arrow_size points ending north_gap before the bar, its "N" on its left.
    constexpr double north_gap = 6;
    constexpr double arrow_size = 8;
    constexpr double head_length = 3;
    constexpr double head_half_width = 1.75;
    constexpr double label_gap = 1.5;
    NorthArrow north;
    const double right = bar.left - north_gap;
    const double centre_x = right - arrow_size / 2;
    const double centre_y = bar.y + 2;
    // The way north runs on the paper: up, or right where quon turns the map clockwise.
    const double dx = turned ? 1 : 0;
    const double dy = turned ? 0 : 1;
    // The two points lie half of arrow_size either side of the centre along north, so the arrow
    // fills the same square upright or turned, and the label's place does not depend on the turn.
    north.arrow = arrow_to(centre_x - dx * arrow_size / 2, centre_y - dy * arrow_size / 2,
                           centre_x + dx * arrow_size / 2, centre_y + dy * arrow_size / 2,
                           head_length, head_half_width);
    const double label_width = helvetica_width("N", scale_text_size);
    north.label = PlacedText{right - arrow_size - label_gap - label_width, bottom_baseline, "N"};
    north.left = north.label.x;
    return north;
}

// Every line's ends count, but a thing counts only if the options' filter lets it be drawn, so
// hiding things can enlarge the map's scale.
DrawnExtent drawn_extent(const MapLevel& level, const MapOptions& options) {
    DrawnExtent extent;
    // Starting values from the opposite ends of the range, so that the first point replaces them
    // all.
    constexpr std::int32_t none_min = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t none_max = std::numeric_limits<std::int32_t>::min();
    std::int32_t min_x = none_min;
    std::int32_t min_y = none_min;
    std::int32_t max_x = none_max;
    std::int32_t max_y = none_max;
    // Plain minimum and maximum steps, which the compiler keeps in registers.
    for (const MapLine& line : level.lines) {
        const std::int32_t start_x = line.start_x;
        const std::int32_t end_x = line.end_x;
        const std::int32_t start_y = line.start_y;
        const std::int32_t end_y = line.end_y;
        min_x = std::min(min_x, std::min(start_x, end_x));
        max_x = std::max(max_x, std::max(start_x, end_x));
        min_y = std::min(min_y, std::min(start_y, end_y));
        max_y = std::max(max_y, std::max(start_y, end_y));
    }
    // Rings widen the margin in place_map, so they are reported only when colour is on.
    extent.exit_rings =
        options.colour && std::any_of(level.lines.begin(), level.lines.end(),
                                      [](const MapLine& l) { return is_exit(l.kind); });
    const ThingFilter is_drawn(options);
    for (const MapThing& thing : level.things) {
        if (!is_drawn(thing)) {
            continue;
        }
        min_x = std::min(min_x, std::int32_t{thing.x});
        max_x = std::max(max_x, std::int32_t{thing.x});
        min_y = std::min(min_y, std::int32_t{thing.y});
        max_y = std::max(max_y, std::int32_t{thing.y});
        extent.largest_radius =
            std::max(extent.largest_radius, thing.info->group == ThingGroup::object
                                                ? object_radius
                                                : static_cast<double>(thing.info->radius));
    }
    // Each line or thing updates all four bounds, so testing one is enough. Here the radius is
    // still 0 and there are no rings, so place_map adds no margin.
    if (min_x == none_min) {
        // Nothing drawn: the area the level's block map gives.
        extent.min_x = level.extent.origin_x;
        extent.min_y = level.extent.origin_y;
        extent.max_x =
            static_cast<std::int32_t>(level.extent.origin_x + level.extent.columns * block_size);
        extent.max_y =
            static_cast<std::int32_t>(level.extent.origin_y + level.extent.rows * block_size);
        return extent;
    }
    extent.min_x = min_x;
    extent.min_y = min_y;
    extent.max_x = max_x;
    extent.max_y = max_y;
    return extent;
}

// Fits twice, because the margin in points depends on the scale and the scale on the margin. Width
// and height must be above zero, since the first fit is used without a check.
MapPlacement place_map(const DrawnExtent& extent, double left, double bottom, double width,
                       double height) {
    // At least one unit, since fit_area divides by these sizes and a single thing or a straight
    // line has no extent in some direction. Subtracting as doubles avoids 32-bit overflow.
    const double map_width = std::max<double>(1, double(extent.max_x) - extent.min_x);
    const double map_height = std::max<double>(1, double(extent.max_y) - extent.min_y);
    // The fit with a margin of margin_units map units and margin_points points on every side.
    const auto fit = [&](double margin_units, double margin_points) -> std::optional<PageFit> {
        const double across = width - 2 * margin_points;
        const double up = height - 2 * margin_points;
        if (across <= 0 || up <= 0) {
            return std::nullopt;
        }
        return fit_area(map_width + 2 * margin_units, map_height + 2 * margin_units, across, up);
    };
    const double radius = extent.largest_radius;
    // The first fit takes the discs at their true size in map units, which gives a scale to judge
    // their printed size by.
    PageFit chosen = *fit(disc_reach * radius, 0);
    // Discs have a least printed size, so the margin can exceed the one just fitted. With radius
    // 20 at scale 0.1 a disc's radius would be 2 points, so 3.5 is used and the margin is 1.3 *
    // 3.5 = 4.55 points; exit rings raise it to 6.
    double margin =
        radius > 0 ? disc_reach * std::max(radius * chosen.scale, least_disc_across / 2) : 0;
    if (extent.exit_rings) {
        margin = std::max(margin, exit_ring_across / 2);
    }
    // If the margins leave no room at all, the first fit stands.
    if (const auto second = fit(0, margin)) {
        chosen = *second;
    }
    MapPlacement placement;
    placement.scale = chosen.scale;
    placement.turned = chosen.turned;
    const double printed_width = (chosen.turned ? map_height : map_width) * chosen.scale;
    const double printed_height = (chosen.turned ? map_width : map_height) * chosen.scale;
    const double map_left = left + (width - printed_width) / 2;
    const double map_bottom = bottom + (height - printed_height) / 2;
    placement.origin_x = map_left;
    // A quarter turn clockwise sends the map's +y to the right and its +x downward, so the corner
    // (min_x, min_y) lands at the top left of the printed map.
    placement.origin_y = chosen.turned ? map_bottom + printed_height : map_bottom;
    // The least radius in points converted back to map units: 3.5 points at scale 0.1 is 35 units.
    placement.least_radius = least_disc_across / 2 / chosen.scale;
    return placement;
}

// The order of steps matters: links are planned before the legend that counts them, key and legend
// are laid out before the map that fits between them, and the map comes before the bar that needs
// its scale. options.paper must point to a paper.
PageLayout lay_out_page(const MapLevel& level, const MapOptions& options, std::string_view title) {
    const double page_width = options.paper->width;
    const double page_height = options.paper->height;
    PageLayout layout;
    layout.key_entries = key_entries(level, options);
    layout.key = lay_out_key(layout.key_entries, page_width, page_height);
    if (options.links) {
        layout.links = plan_links(level, options);
    }
    if (options.colour || options.links) {
        layout.legend_entries = page_legend_entries(level, options, layout.links);
        layout.legend = lay_out_legend(layout.legend_entries, page_width, page_height);
    }
    // Three key rows put the map's bottom at 36 + 30 + 6 = 72; without a key it is the margin, 36.
    const double bottom =
        page_margin + (layout.key.height > 0 ? layout.key.height + key_band_gap : 0);
    const double top = page_height - page_margin -
                       (layout.legend.rows > 1 ? (layout.legend.rows - 1) * legend_row_pitch : 0);
    layout.extent = drawn_extent(level, options);
    // The height is held to at least one point, so place_map's first fit has an area even if key
    // and legend meet.
    layout.map = place_map(layout.extent, page_margin, bottom, page_width - 2 * page_margin,
                           std::max(1.0, top - bottom));
    layout.bar = lay_out_scale_bar(layout.map.scale, page_width);
    layout.north = lay_out_north_arrow(layout.bar, layout.map.turned);
    // The title gets what the north arrow leaves of the bottom margin, so it is fitted last.
    layout.title = PlacedText{
        page_margin, bottom_baseline,
        fit_text(title, title_text_size, layout.north.left - title_clearance - page_margin)};
    return layout;
}

} // namespace quon
