/*
 * Decides what a page holds and where it lies, and supplies the string encodings and
 * Helvetica-Bold measurements that go with it. decide_page is the centre: it either copies a
 * finished layout for a named paper or works out US Letter itself, and both paths fill the same
 * Page. The map's corner, fit and origin have to be set before map_frame reads them to place the
 * links, and the links have to exist before the Letter legend is built. tag_setting and
 * disc_radius answer for one thing at a time, and tag_setting remembers its narrowed results
 * between calls.
 */
#include "page.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "../io/failure.h"
#include "text_metrics.h"

namespace quon {
namespace {

// US Letter is 612 by 792 points; a margin of 36 on each side leaves 540 by 720. The corner and
// the legend below use the same 36, so these figures must change together.
constexpr double printable_width = 540;
constexpr double printable_height = 720;

// A bare parenthesis would open or close a PostScript string and a bare backslash would start an
// escape, so each gets a backslash in front: a(b becomes (a\(b).
std::string escaped_string(std::string_view text) {
    std::string out = "(";
    for (const char c : text) {
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
        }
        out += printable_char(c);
    }
    return out + ")";
}

} // namespace

std::string postscript_string(std::string_view text) {
    return escaped_string(text);
}

std::string latin1_string(std::string_view latin1) {
    std::string out = "(";
    for (const unsigned char c : latin1) {
        // Written as exactly three octal digits, so that a digit following in the text cannot be
        // read as part of the escape. Byte 0xE9 gives 3, 5, 1 and becomes \351.
        if (c >= 0x80) {
            out += '\\';
            out += static_cast<char>('0' + (c >> 6));
            out += static_cast<char>('0' + (c >> 3 & 7));
            out += static_cast<char>('0' + (c & 7));
            continue;
        }
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
        }
        out += static_cast<char>(c);
    }
    return out + ")";
}

// Each setting adds its sentence independently and in this fixed order, so documents made with
// equal options list them alike. With nothing switched on and Doom's things the result is empty.
std::vector<std::string> options_in_effect(const MapOptions& options, Game game) {
    std::vector<std::string> lines;
    if (options.skills_1_2) {
        lines.emplace_back("Draw things present at skills 1 & 2.");
    }
    if (options.skill_3) {
        lines.emplace_back("Draw things present at skill 3.");
    }
    if (options.skills_4_5) {
        lines.emplace_back("Draw things present at skills 4 & 5.");
    }
    if (options.multi_player) {
        lines.emplace_back("Draw things present in multi-player mode.");
    }
    if (options.draw_objects) {
        lines.emplace_back("Draw objects.");
    }
    if (options.draw_monsters) {
        lines.emplace_back("Draw monsters.");
    }
    if (options.draw_player_starts) {
        lines.emplace_back("Draw player start positions.");
    }
    if (game != Game::doom) {
        lines.push_back("Draw the things of " + std::string(game_title(game)) + ".");
    }
    if (options.colour) {
        lines.emplace_back("Draw keys, locked doors, exits and teleporters in colour.");
    }
    if (options.links) {
        lines.emplace_back("Show what triggers act on.");
    }
    if (options.paper) {
        lines.push_back("Lay the page out for " + options.paper->name + " paper, " +
                        std::to_string(options.paper->width) + " x " +
                        std::to_string(options.paper->height) + " points.");
    }
    return lines;
}

std::string wad_title(const std::string& wad_file) {
    // Both separators are looked for, whichever platform the path comes from: maps/a\b.wad gives
    // B.WAD. A path without either is used whole.
    const auto slash = wad_file.find_last_of("/\\");
    return to_upper_ascii(slash == std::string::npos ? wad_file : wad_file.substr(slash + 1));
}

std::string page_title(const std::string& heading, const MapOptions& options) {
    return heading + "  " + wad_title(options.wad_file);
}

// Returns a reference to one of its two arguments, so the result must not outlive the level or the
// name passed in.
const std::string& shown_level(const MapLevel& level, const std::string& level_name) {
    return level.title.empty() ? level_name : level.title;
}

// The extent counts blocks while fit_area takes map units, hence the factor block_size. The counts
// become double before they are multiplied.
PageFit fit_page(MapExtent extent) {
    return fit_area(static_cast<double>(extent.columns) * block_size,
                    static_cast<double>(extent.rows) * block_size, printable_width,
                    printable_height);
}

std::string pdf_text_string(std::string_view text) {
    if (!needs_latin1(text)) {
        return postscript_string(text);
    }
    constexpr char hex[] = "0123456789ABCDEF";
    // FEFF is the byte order mark by which a PDF reader recognises UTF-16BE rather than its
    // default text encoding.
    std::string out = "<FEFF";
    // Appends one 16-bit unit as four hex digits, highest first, so 0xE9 is written 00E9. The
    // leading zeros matter, because readers pair the digits into bytes.
    const auto unit = [&](char32_t u) {
        for (int shift = 12; shift >= 0; shift -= 4) {
            out += hex[u >> shift & 0xF];
        }
    };
    for_each_shown(text, [&](char32_t c) {
        // Code points past 0xFFFF need a surrogate pair. For 0x1F600 the remainder is 0xF600: its
        // upper bits 0x3D give D83D and its lower ten bits 0x200 give DE00.
        if (c > 0xFFFF) {
            unit(0xD800 + ((c - 0x10000) >> 10));
            unit(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            unit(c);
        }
    });
    return out + ">";
}

std::string_view secret_line_gray(bool colour) {
    return colour ? ".6" : ".8";
}

std::string shown_utf8(std::string_view text) {
    std::string shown;
    // Encodes each character afresh from its code point instead of copying the input's bytes, so
    // the output is well formed whatever came in. U+00E9 becomes C3 A9, and U+20AC becomes E2 82
    // AC.
    for_each_shown(text, [&](char32_t c) {
        if (c < 0x80) {
            shown += static_cast<char>(c);
        } else if (c < 0x800) {
            shown += static_cast<char>(0xC0 | c >> 6);
            shown += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            shown += static_cast<char>(0xE0 | c >> 12);
            shown += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            shown += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            shown += static_cast<char>(0xF0 | c >> 18);
            shown += static_cast<char>(0x80 | (c >> 12 & 0x3F));
            shown += static_cast<char>(0x80 | (c >> 6 & 0x3F));
            shown += static_cast<char>(0x80 | (c & 0x3F));
        }
    });
    return shown;
}

int helvetica_bold_units(char c) {
    // Adobe's Core 14 metrics of Helvetica-Bold, for the bytes 0x20 to 0x7E.
    static constexpr std::array<std::uint16_t, 95> units = {
        278, 333, 474, 556, 556, 889, 722, 238, 333, 333, 389, 584, 278, 333, 278, 278,
        556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 333, 333, 584, 584, 584, 611,
        975, 722, 722, 722, 722, 667, 611, 778, 722, 278, 556, 722, 611, 833, 722, 778,
        667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 333, 278, 333, 584, 556,
        333, 556, 611, 556, 611, 556, 333, 611, 611, 278, 278, 556, 278, 889, 611, 611,
        611, 611, 389, 556, 333, 611, 556, 778, 556, 556, 500, 389, 280, 389, 584,
    };
    // The cast keeps bytes past 0x7F from turning into negative indexes where char is signed.
    // Characters outside the table count as having no width.
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0x20 && byte <= 0x7E ? units[byte - 0x20] : 0;
}

namespace {

/// A glyph's ink box in 1/1000 em: left, bottom, right, top.
struct GlyphBox {
    std::int16_t left;
    // Measured from the baseline, so it is negative for glyphs that descend below it, such as -218
    // for "g".
    std::int16_t bottom;
    std::int16_t right;
    std::int16_t top;
};

/// The ink boxes of Helvetica-Bold's glyphs for the bytes 0x20 to 0x7E, as the metrics of the
/// fonts that stand in for it give them.
const GlyphBox& bold_box(char c) {
    static constexpr std::array<GlyphBox, 95> boxes = {{
        {214, 0, 214, 0},      {112, 0, 262, 726},   {50, 470, 424, 729}, {3, -32, 553, 697},
        {22, -126, 527, 763},  {22, -20, 863, 709},  {55, -23, 694, 723}, {66, 469, 205, 729},
        {40, -200, 303, 729},  {22, -200, 285, 729}, {23, 407, 356, 729}, {50, -10, 533, 473},
        {64, -174, 218, 146},  {26, 207, 298, 342},  {64, 0, 214, 146},   {2, -14, 275, 714},
        {29, -23, 517, 724},   {68, 0, 378, 709},    {30, 0, 515, 724},   {29, -23, 516, 724},
        {24, 0, 522, 709},     {27, -23, 517, 709},  {32, -23, 519, 724}, {29, 0, 528, 709},
        {22, -23, 525, 724},   {28, -24, 516, 724},  {113, 0, 263, 520},  {113, -174, 267, 520},
        {40, -10, 529, 474},   {50, 52, 534, 411},   {40, -10, 529, 474}, {64, 0, 556, 744},
        {27, -137, 947, 745},  {26, 0, 703, 729},    {82, 0, 666, 729},   {44, -23, 685, 741},
        {77, 0, 681, 729},     {79, 0, 624, 729},    {74, 0, 586, 729},   {42, -23, 711, 741},
        {68, 0, 657, 729},     {63, 0, 213, 729},    {24, -23, 486, 729}, {74, 0, 717, 729},
        {80, 0, 579, 729},     {66, 0, 776, 729},    {68, 0, 661, 729},   {40, -23, 742, 741},
        {76, 0, 633, 729},     {43, -54, 745, 741},  {80, 0, 677, 729},   {32, -23, 633, 741},
        {14, 0, 598, 729},     {76, -23, 654, 729},  {24, 0, 647, 729},   {13, 0, 932, 729},
        {22, 0, 653, 729},     {27, 0, 650, 729},    {30, 0, 578, 729},   {66, -200, 308, 729},
        {-12, -14, 289, 714},  {18, -200, 260, 729}, {61, 270, 522, 695}, {-22, -189, 578, -120},
        {67, 469, 206, 729},   {28, -23, 524, 549},  {59, -23, 575, 729}, {34, -23, 522, 549},
        {29, -23, 545, 729},   {22, -23, 525, 549},  {14, 0, 313, 729},   {41, -218, 533, 549},
        {67, 0, 541, 729},     {67, 0, 207, 729},    {4, -218, 210, 729}, {59, 0, 548, 729},
        {67, 0, 207, 729},     {60, 0, 824, 549},    {63, 0, 546, 549},   {35, -23, 569, 549},
        {58, -218, 574, 549},  {28, -218, 544, 549}, {63, 0, 370, 549},   {29, -23, 520, 549},
        {14, -23, 301, 674},   {58, -23, 541, 540},  {14, 0, 536, 540},   {5, 0, 766, 540},
        {16, 0, 535, 540},     {9, -219, 538, 540},  {21, 0, 468, 540},   {37, -201, 317, 730},
        {100, -200, 180, 729}, {72, -201, 352, 730}, {60, 265, 519, 437},
    }};
    const auto byte = static_cast<unsigned char>(c);
    // A byte outside the table gets the space's box, which has no area, so the reference returned
    // is valid for any char.
    return boxes[byte >= 0x20 && byte <= 0x7E ? byte - 0x20 : 0];
}

/// Sets the glyphs' left ends for the setting's stretch.
void place_glyphs(std::string_view tag, bool object, TagSetting& setting) {
    // Expects count and stretch_x to be set already, and has to run again after each change of
    // stretch_x, since the left ends depend on it.
    double width = 0;
    for (std::size_t i = 0; i < setting.count; ++i) {
        width += helvetica_bold_units(tag[i]) * setting.stretch_x / 1000;
    }
    // The width leaves the spacing out, while the steps between glyphs below include it. For the
    // object tag "A" at stretch 1.2 the width is .8664, so its left end is -.4332 + .105 = -.3282.
    double x = -width / 2 + (object ? .105 : .10);
    for (std::size_t i = 0; i < setting.count; ++i) {
        setting.x[i] = x;
        x += helvetica_bold_units(tag[i]) * setting.stretch_x / 1000 + setting.spacing;
    }
}

/// How far from the disc's centre the tag's ink reaches, in radii.
double tag_reach(std::string_view tag, const TagSetting& setting) {
    // The point of a rectangle farthest from the centre is one of its corners, so testing the four
    // corners of each ink box bounds all the ink. The box is scaled from 1/1000 em to disc units
    // by the two stretches.
    double reach = 0;
    for (std::size_t i = 0; i < setting.count; ++i) {
        const GlyphBox& box = bold_box(tag[i]);
        for (const double x : {box.left, box.right}) {
            for (const double y : {box.bottom, box.top}) {
                reach =
                    std::max(reach, std::hypot(setting.x[i] + x * setting.stretch_x / 1000,
                                               setting.baseline + y * setting.stretch_y / 1000));
            }
        }
    }
    return reach;
}

} // namespace

TagSetting tag_setting(std::string_view tag, ThingGroup group, bool inside) {
    // As the PostScript procedures set a tag: from its disc's centre, moved left by half its
    // width (stringwidth, which leaves the spacing out) and right by a small offset.
    const bool object = group == ThingGroup::object;
    TagSetting setting;
    setting.stretch_x = object ? 1.2 : 1;
    setting.stretch_y = object ? 1.7 : 1.6;
    // A setting has room for four glyphs; a longer tag is cut to its first four, and the other
    // steps go by this count rather than the tag's length.
    setting.count = std::min(tag.size(), setting.x.size());
    place_glyphs(tag, object, setting);
    // Inside the black of its disc: an object's whole disc, a monster's inner one. The
    // stretch is narrowed in thousandths, as the documents write it.
    const double limit = object ? 1 : .9;
    // The plain setting returns here and never enters the cache below, which holds settings made
    // for inside alone.
    if (!inside) {
        return setting;
    }
    // A tag's narrowed setting is found once a run: every page asks for its things' tags.
    static std::unordered_map<std::string, TagSetting> narrowed;
    // Stretch, offset and limit depend on the group just through its being object or not, so one
    // closing letter is enough to tell the cases apart, and monsters and player starts share an
    // entry. The tag is cut first, so tags with the same four leading characters share one too.
    std::string key(tag.substr(0, setting.count));
    key += object ? 'o' : 'm';
    if (const auto found = narrowed.find(key); found != narrowed.end()) {
        return found->second;
    }
    if (tag_reach(tag, setting) <= limit) {
        return narrowed.emplace(std::move(key), setting).first->second;
    }
    // Halves the range between low, the widest stretch found to fit (0 until one does), and high,
    // which is known to reach too far: the full stretch has just failed the test above. From 1200
    // the first try is 600; if that fits, the next is 900. It stops when the two are a thousandth
    // apart.
    int low = 0;
    int high = static_cast<int>(std::lround(setting.stretch_x * 1000));
    while (high - low > 1) {
        const int middle = (low + high) / 2;
        setting.stretch_x = middle / 1000.0;
        // tag_reach reads the left ends, so they must be set for the stretch on trial before it is
        // measured.
        place_glyphs(tag, object, setting);
        (tag_reach(tag, setting) <= limit ? low : high) = middle;
    }
    // The last stretch tried may have been one that failed, so the setting goes back to low and
    // its glyphs are placed once more.
    setting.stretch_x = low / 1000.0;
    place_glyphs(tag, object, setting);
    return narrowed.emplace(std::move(key), setting).first->second;
}

double disc_radius(const ThingInfo& info, const Page& page) {
    // The table's radius is ignored for objects. Off a named paper least_radius is 0, so the floor
    // then changes nothing.
    const double radius = info.group == ThingGroup::object ? 20 : info.radius;
    return radius < page.least_radius ? page.least_radius : radius;
}

const FacingWedge& facing_wedge() {
    // Built on the first call and shared from then on, so callers get a reference that stays valid
    // for the rest of the run.
    static const FacingWedge wedge = [] {
        // The arc from 80 to 100 degrees of radius .97, as one Bezier segment.
        constexpr double pi = 3.14159265358979323846;
        constexpr double radius = .97;
        const double half = 10 * pi / 180;
        // The usual handle length for a circular arc, 4/3 times the tangent of a quarter of its
        // angle: a quarter of 20 degrees is 5, which gives about .1167 of the radius.
        const double k = 4.0 / 3.0 * std::tan(half / 2);
        const auto at = [&](double degrees) {
            const double a = degrees * pi / 180;
            return std::array<double, 2>{radius * std::cos(a), radius * std::sin(a)};
        };
        FacingWedge w;
        w.apex = {0, disc_reach};
        w.start = at(80);
        w.end = at(100);
        const double a0 = 80 * pi / 180;
        const double a1 = 100 * pi / 180;
        // The handles lie along the circle's tangents, forward from the start and backward from
        // the end, which is why the signs of the two differ. Turning one of them round would put a
        // kink in the arc.
        w.control1 = {w.start[0] - k * radius * std::sin(a0),
                      w.start[1] + k * radius * std::cos(a0)};
        w.control2 = {w.end[0] + k * radius * std::sin(a1), w.end[1] - k * radius * std::cos(a1)};
        return w;
    }();
    return wedge;
}

namespace {

/// Hundredths of a point, as the PostScript writes a laid-out page's positions.
double to_hundredths(double value) {
    // Halves round away from zero: 123.456 becomes 123.46.
    return static_cast<double>(std::llround(value * 100)) / 100;
}

/// The Letter page's legend, wrapped as its PostScript wraps it: an entry that would pass
/// the printable area's right edge starts a row 11 points below.
Legend wrap_letter_legend(const std::vector<LegendEntry>& entries, double width, double height) {
    constexpr double size = 8;
    Legend legend;
    double x = 36;
    double y = height - 22;
    // Rows are counted from the first entry on, so an empty legend reports none.
    legend.rows = entries.empty() ? 0 : 1;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string name(entries[i].name);
        const double name_width = helvetica_width(name, size);
        // Each entry takes 18 points for its mark, then its name, then a gap of 8. A name 50
        // points wide at x 36 puts the next entry at 112. The gap is left out of this test, as
        // nothing follows the last name in a row.
        if (x + name_width + 18 > width - 36) {
            x = 36;
            y -= 11;
            ++legend.rows;
        }
        // The entry keeps its index into the list it was wrapped from, so that list must stay in
        // the same order beside the legend.
        legend.entries.push_back(PlacedLegendEntry{i, x, y, PlacedText{x + 18, y, name}});
        x += 18 + name_width + 8;
    }
    return legend;
}

} // namespace

MapFrame map_frame(const Page& page) {
    // Uses the scale rounded as the documents write it, so that link marks land where the drawn
    // map puts their points. The origins are converted explicitly because braces do not allow an
    // integer variable to narrow to double.
    return MapFrame{page.corner_x,   page.corner_y,         written_scale(page.fit.scale),
                    page.fit.turned, double(page.origin_x), double(page.origin_y)};
}

Page decide_page(const MapLevel& level, const std::string& level_name, const MapOptions& options,
                 bool atlas_page) {
    Page page;
    page.title = page_title(shown_level(level, level_name), options);
    if (options.paper) {
        // The layout measures and places the Latin-1 form of the title, while page.title keeps the
        // UTF-8 text.
        const PageLayout layout = lay_out_page(level, options, latin1_text(page.title));
        page.width = options.paper->width;
        page.height = options.paper->height;
        page.paged = true;
        // Rounded before map_frame reads the corner below, so the links are placed from the same
        // corner that the page carries.
        page.corner_x = to_hundredths(layout.map.origin_x);
        page.corner_y = to_hundredths(layout.map.origin_y);
        page.fit = PageFit{layout.map.scale, layout.map.turned};
        page.origin_x = layout.extent.min_x;
        page.origin_y = layout.extent.min_y;
        page.least_radius = layout.map.least_radius;
        page.upright_tags = layout.map.turned;
        // The ring's size is fixed on paper, so half of it is divided by the scale to get map
        // units: at half the scale the radius in map units doubles.
        page.ring_radius = options.colour ? exit_ring_across / 2 / layout.map.scale : 0;
        page.placed_title = layout.title;
        page.legend_entries = layout.legend_entries;
        page.legend = layout.legend;
        page.key_entries = layout.key_entries;
        page.key = layout.key;
        page.bar = layout.bar;
        page.north = layout.north;
        if (options.links) {
            // The layout already carries the level's links, so they are taken from it rather than
            // planned again.
            page.links = layout.links;
            page.placed_links = place_links(page.links, map_frame(page), page.width, page.height);
        }
        return page;
    }
    page.fit = fit_page(level.extent);
    page.corner_x = 36;
    // On a turned map x runs down the page, so the origin corner is the upper left one, at 792 -
    // 36 = 756, instead of the lower left.
    page.corner_y = page.fit.turned ? page.height - 36 : 36;
    page.origin_x = level.extent.origin_x;
    page.origin_y = level.extent.origin_y;
    // The title is placed below in either case; this flag records whether the page is to have one.
    page.titled = atlas_page;
    page.placed_title = PlacedText{36, 18, latin1_text(page.title)};
    if (options.links) {
        page.links = plan_links(level, options);
        // Zero sizes mean no named paper, so the boxes are not pushed back inside a printable
        // area.
        page.placed_links = place_links(page.links, map_frame(page), 0, 0);
    }
    // Runs after the links are planned because the entries are chosen with them in view; with
    // colour alone the plan passed is the empty default.
    if (options.colour || options.links) {
        page.legend_entries = page_legend_entries(level, options, page.links);
        page.legend = wrap_letter_legend(page.legend_entries, page.width, page.height);
    }
    return page;
}

} // namespace quon
