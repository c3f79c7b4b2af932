// The parts of a page on a named paper, each drawn in the place its layout gives it.

#include <algorithm>
#include <cmath>
#include <string>

#include "../page/page_layout.h"
#include "../page/text_metrics.h"
#include "ps_parts.h"

namespace quon {

// Works in whole hundredths, so trailing zeros are dropped by integer arithmetic: 12.5 becomes
// 1250 and prints "12.5", 12.05 prints "12.05" and 12 prints "12". The value must be finite, and
// small enough that a hundred times it fits 64 bits, or the cast is undefined.
char* write_points(char* p, double value) {
    // std::llround's rounding, halves away from zero, without its call: the fraction a
    // truncation leaves is exact.
    const double scaled = value * 100;
    auto hundredths = static_cast<std::int64_t>(scaled);
    const double fraction_left = scaled - static_cast<double>(hundredths);
    hundredths += fraction_left >= 0.5 ? 1 : fraction_left <= -0.5 ? -1 : 0;
    // The sign is taken after rounding, so -0.004 has already become 0 and prints "0", never "-0".
    // It is written apart from the digits because -0.25 has a whole part of 0, which carries no
    // sign.
    if (hundredths < 0) {
        *p++ = '-';
        hundredths = -hundredths;
    }
    const auto whole = hundredths / 100;
    if (whole <= 99'999) {
        p = write_short_int(p, static_cast<int>(whole));
    } else {
        const std::string digits = std::to_string(whole);
        p = std::copy(digits.begin(), digits.end(), p);
    }
    const auto fraction = static_cast<int>(hundredths % 100);
    if (fraction != 0) {
        *p++ = '.';
        *p++ = static_cast<char>('0' + fraction / 10);
        // The tens digit is written even when it is 0, since 5 hundredths are ".05"; only a final
        // zero is left out, so 50 hundredths are ".5".
        if (fraction % 10 != 0) {
            *p++ = static_cast<char>('0' + fraction % 10);
        }
    }
    return p;
}

void put_points(double value, OutputSink& out) {
    // The text is composed directly in the sink's own room: reserve must cover the longest text,
    // and commit is told where the text ended.
    out.commit(write_points(out.reserve(longest_points), value));
}

void put_point(double x, double y, OutputSink& out) {
    put_points(x, out);
    out.put_char(' ');
    put_points(y, out);
}

namespace {

/// put_points' text, for a number written within another text.
std::string points_text(double value) {
    StringSink text;
    put_points(value, text);
    return text.text();
}

// Sets neither font nor colour: the name is shown in whatever the caller selected last, so both
// must be in place before the call.
void put_text_at(const PlacedText& text, OutputSink& out) {
    put_point(text.x, text.y, out);
    out.put(" moveto ");
    out.put(latin1_string(text.text));
    out.put(" show\n");
}

/// Map units as the document writes them: whole, or a half.
void put_half_units(std::int32_t twice, OutputSink& out) {
    // Takes twice the value, so that a half stays an integer. The sign goes first because -1 / 2
    // is 0 in C++: -1 gives "-0.5" and -7 gives "-3.5".
    if (twice < 0) {
        out.put_char('-');
        twice = -twice;
    }
    out.put_int(twice / 2);
    if (twice % 2 != 0) {
        out.put(".5");
    }
}

// The g and q defined here take a position with each entry, unlike those of write_legend, which
// flow from the current point. The layout has already chosen rows and places, so nothing is
// measured or wrapped in PostScript.
void write_legend_part(const PageLayout& layout, OutputSink& out) {
    if (layout.legend.entries.empty() && !layout.legend.more) {
        return;
    }
    // Each entry a short line in its kind's colour and width, or a square in its area's
    // colour, then its name.
    out.put("gsave\n"
            "/Helvetica findfont 8 scalefont setfont\n"
            "1 setlinecap\n"
            "/g {% Legend Entry (Arguments: name x y width red green blue)\n"
            "    setrgbcolor setlinewidth /gy exch def /gx exch def\n"
            "    newpath gx gy 2.5 add moveto 14 0 rlineto stroke\n"
            "    0 setgray gx 18 add gy moveto show\n"
            "} def\n"
            "/q {% Legend Area (Arguments: name x y red green blue)\n"
            "    setrgbcolor /gy exch def /gx exch def\n"
            "    newpath gx 3 add gy moveto 8 0 rlineto 0 8 rlineto -8 0 rlineto fill\n"
            "    0 setgray gx 18 add gy moveto show\n"
            "} def\n");
    for (const PlacedLegendEntry& placed : layout.legend.entries) {
        const LegendEntry& entry = layout.legend_entries[placed.entry];
        // The box stands at x + 7, y + 2.5, the middle of the 14 point line that g draws, so the
        // samples line up in a column.
        if (entry.mark == LegendMark::link_box) {
            write_link_box(entry.box, helvetica_width(entry.box, link_text_size) + 4, placed.x + 7,
                           placed.y + 2.5, entry.rgb, out);
            out.put("0 setgray ");
            put_text_at(placed.name, out);
            continue;
        }
        if (entry.mark == LegendMark::arrow) {
            const double y = placed.y + 2.5;
            // Tip, the head's two corners, the head's base, then the tail, the order lh uses in
            // write_legend. For an entry at 36 100 this writes "50 102.5 44 105 44 100 44 102.5 36
            // 102.5 ".
            for (const double v : {placed.x + 14, y, placed.x + 8, y + 2.5, placed.x + 8, y - 2.5,
                                   placed.x + 8, y, placed.x, y}) {
                put_points(v, out);
                out.put_char(' ');
            }
            out.put(entry.rgb);
            out.put(" la\n0 setgray ");
            put_text_at(placed.name, out);
            continue;
        }
        out.put(latin1_string(placed.name.text));
        out.put_char(' ');
        put_point(placed.x, placed.y, out);
        out.put_char(' ');
        // An empty width marks an area. The test here and the one choosing q or g below must
        // agree, because g takes one operand more than q.
        if (!entry.width.empty()) {
            out.put(entry.width);
            out.put_char(' ');
        }
        out.put(entry.rgb);
        out.put(entry.width.empty() ? " q\n" : " g\n");
    }
    if (layout.legend.more) {
        put_text_at(*layout.legend.more, out);
    }
    out.put("grestore\n");
}

/// The key's entries: each symbol as the map draws it, 8 points across, then the names.
void write_key_part(const PageLayout& layout, const MapOptions& options, OutputSink& out) {
    if (layout.key.entries.empty() && !layout.key.more) {
        return;
    }
    const double radius = key_symbol_across / 2;
    // The symbols stand on the unturned page at their own size, so the least radius and the turn
    // are zero here. grestore does not undo a def; write_map_setup has to come later to give the
    // map its own values.
    out.put("gsave\n"
            "/minr 0 def\n"
            "/turn 0 def\n");
    for (const PlacedKeyEntry& placed : layout.key.entries) {
        const ThingInfo& info = *layout.key_entries[placed.entry].symbol;
        const std::string tag = latin1_string(info.tag);
        // The operands come in the order write_things uses: tag, radius, angle, position. The
        // angle is fixed at 90, as a key entry has no thing to take one from.
        if (info.group != ThingGroup::object) {
            out.put(tag);
            out.put_char(' ');
            put_points(radius, out);
            out.put(" 90 ");
            put_point(placed.symbol_x, placed.symbol_y, out);
            out.put(" m\n");
            out.put(paged_tag_text(info, radius));
            put_point(placed.symbol_x, placed.symbol_y, out);
            out.put(" tm\n");
            continue;
        }
        // An object's disc is 20 map units: drawn at a scale that makes it the symbol's size.
        out.put("gsave ");
        put_point(placed.symbol_x, placed.symbol_y, out);
        out.put(" translate ");
        // With symbols 8 points across the radius is 4, and the scale is 4 / 20 = 0.2. The disc
        // and its tag are then both drawn at 0 0, and the entry's grestore keeps the scale from
        // reaching the next one.
        put_points(radius / 20, out);
        out.put_char(' ');
        put_points(radius / 20, out);
        out.put(" scale ");
        out.put(tag);
        if (options.colour && info.key != LineKind::plain) {
            out.put(" 0 0 ");
            out.put(kind_style(info.key).rgb);
            out.put(" k ");
        } else {
            out.put(" 0 0 a ");
        }
        out.put(paged_tag_text(info, 20));
        out.put("0 0 ta grestore\n");
    }
    out.put("/Helvetica findfont 7 scalefont setfont\n");
    // Names wait for a second pass, so one font setting serves them all, whatever the symbols
    // selected.
    for (const PlacedKeyEntry& placed : layout.key.entries) {
        put_text_at(placed.name, out);
    }
    if (layout.key.more) {
        put_text_at(*layout.key.more, out);
    }
    out.put("grestore\n");
}

// One open path makes bar and ticks: for a bar from 36 to 136 at height 20 it runs 36 22, 36 20,
// 136 20, 136 22.
void write_scale_bar(const ScaleBar& bar, OutputSink& out) {
    // A bar with a tick at each end, then its length.
    out.put("gsave\n"
            "0 setgray\n"
            "0.5 setlinewidth\n"
            "newpath\n");
    put_point(bar.left, bar.y + 2, out);
    out.put(" moveto\n");
    put_point(bar.left, bar.y, out);
    out.put(" lineto\n");
    put_point(bar.right, bar.y, out);
    out.put(" lineto\n");
    put_point(bar.right, bar.y + 2, out);
    out.put(" lineto\nstroke\n"
            "/Helvetica findfont 7 scalefont setfont\n");
    put_text_at(bar.label, out);
    out.put("grestore\n");
}

// The shaft is stroked and the head filled as separate paths. The points are used as the layout
// gives them, so they must already allow for a turned map.
void write_north_arrow(const NorthArrow& north, OutputSink& out) {
    out.put("gsave\n"
            "0 setgray\n"
            "0.5 setlinewidth\n"
            "newpath\n");
    put_point(north.arrow.tail_x, north.arrow.tail_y, out);
    out.put(" moveto\n");
    put_point(north.arrow.base_x, north.arrow.base_y, out);
    out.put(" lineto\nstroke\nnewpath\n");
    for (std::size_t i = 0; i < north.arrow.head.size(); ++i) {
        put_point(north.arrow.head[i][0], north.arrow.head[i][1], out);
        out.put(i == 0 ? " moveto\n" : " lineto\n");
    }
    out.put("closepath fill\n"
            "/Helvetica findfont 7 scalefont setfont\n");
    put_text_at(north.label, out);
    out.put("grestore\n");
}

/// The map's corner placed, turned and scaled, with what the discs and rings need to know of
/// the page.
void write_map_setup(const PageLayout& layout, bool colour, OutputSink& out) {
    const MapPlacement& map = layout.map;
    write_map_transform(points_text(map.origin_x) + " " + points_text(map.origin_y),
                        PageFit{map.scale, map.turned}, layout.extent.min_x, layout.extent.min_y,
                        out);
    out.put("/minr ");
    out.put_fixed6(map.least_radius);
    out.put(" def\n"
            "/turn ");
    // 90 is the opposite of the -90 rotate that write_map_transform writes for a turned map.
    out.put(map.turned ? "90" : "0");
    out.put(" def\n");
    if (colour) {
        out.put("/ringr ");
        // Half the ring's width in points, divided by the scale to give map units: at scale 0.5 a
        // point is 2 units. Only coloured pages draw rings, so only they define it.
        out.put_fixed6(exit_ring_across / 2 / map.scale);
        out.put(" def\n");
    }
    out.put("\n");
}

/// A ring around each exit's midpoint, in its colour, at the thick width.
void write_exit_rings(const MapLevel& level, double scale, OutputSink& out) {
    bool started = false;
    for (const MapLine& line : level.lines) {
        if (!is_exit(line.kind)) {
            continue;
        }
        // The width is written at the first exit, so a level without exits adds nothing to the
        // page.
        if (!started) {
            out.put_fixed6(blocking_line_width / scale);
            out.put(" setlinewidth\n");
            started = true;
        }
        // The sum of both ends is twice the midpoint: 64 and 129 give 193, written "96.5".
        put_half_units(std::int32_t{line.start_x} + line.end_x, out);
        out.put_char(' ');
        put_half_units(std::int32_t{line.start_y} + line.end_y, out);
        out.put_char(' ');
        out.put(kind_style(line.kind).rgb);
        out.put(" o\n");
    }
}

} // namespace

void write_map_transform(std::string_view corner, PageFit fit, std::int64_t origin_x,
                         std::int64_t origin_y, OutputSink& out) {
    // Keeps the device's spot function and replaces only frequency and angle: the rolls and pops
    // leave the procedure alone, then put it back on top of 120 and 45 for setscreen.
    out.put("currentscreen 3 1 roll pop pop 120 45 3 -1 roll setscreen\n"
            "newpath\n"
            "1 setlinecap\n");
    out.put(corner);
    out.put(" translate\n");
    if (fit.turned) {
        out.put("-90 rotate\n");
    }
    out.put_fixed6(fit.scale);
    out.put_char(' ');
    out.put_fixed6(fit.scale);
    out.put(" scale\n");
    out.put_int(-origin_x);
    out.put_char(' ');
    out.put_int(-origin_y);
    out.put(" translate\n");
    // Set after the scale, so the width in points is divided by it to come out the same on paper
    // at any scale.
    out.put_fixed6(ordinary_line_width / fit.scale);
    out.put(" setlinewidth\n");
}

// Parts in page coordinates come first, because write_map_setup changes the matrix and nothing
// here restores it. From there on later paint covers earlier: areas, walls, rings, things, then
// links.
void write_laid_out_page(const MapLevel& level, const PageLayout& layout, bool latin1_title,
                         const MapOptions& options, OutputSink& out) {
    write_key_part(layout, options, out);
    if (options.colour || options.links) {
        write_legend_part(layout, out);
    }
    write_scale_bar(layout.bar, out);
    write_north_arrow(layout.north, out);
    // The Latin-1 font has to be in the document's prologue already when latin1_title is set.
    out.put(latin1_title ? "/Helvetica-Latin1 findfont 8 scalefont setfont\n"
                         : "/Helvetica findfont 8 scalefont setfont\n");
    put_text_at(layout.title, out);
    write_map_setup(layout, options.colour, out);
    if (options.colour) {
        write_areas(level, out);
    }
    write_wall_lines(level, PageFit{layout.map.scale, layout.map.turned}, options.colour, out);
    if (options.colour) {
        write_exit_rings(level, layout.map.scale, out);
    }
    write_things(level, options, out);
    if (options.links) {
        const MapPlacement& map = layout.map;
        const double scale = written_scale(map.scale);
        write_link_outlines(level, layout.links, scale, out);
        // Rounds the corner as write_points does, so the links are placed against the corner the
        // document really holds: 100.126 counts as 100.13.
        const auto hundredths = [](double v) {
            return static_cast<double>(std::llround(v * 100)) / 100.0;
        };
        const MapFrame frame{hundredths(map.origin_x),
                             hundredths(map.origin_y),
                             scale,
                             map.turned,
                             static_cast<double>(layout.extent.min_x),
                             static_cast<double>(layout.extent.min_y)};
        // The page's size comes from options.paper, which must be set when links are asked for.
        write_link_marks(
            layout.links,
            place_links(layout.links, frame, options.paper->width, options.paper->height), out);
    }
}

} // namespace quon
