// The layout of a page on a named paper: the key's band, the legend, the map's fit, the scale
// bar and the title, each kept within its share of the paper.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/game.h"
#include "level/map_level.h"
#include "page/page_layout.h"
#include "page/text_metrics.h"
#include "ps/ps_parts.h"

namespace quon {
namespace {

/// Points of rounding allowed where a layout's sums meet an edge.
constexpr double eps = 1e-6;
/// Helvetica's ascender and descender, in ems, for a text's extent above and below its baseline.
constexpr double ascent = 0.718;
constexpr double descent = 0.207;
// Presence bits that match what on_paper asks for, so a thing made with the default is drawn
// unless a test changes the options.
constexpr std::uint8_t at_skill_3 = presence::skill_3 | presence::single_player;

// Only skill 3 and the paper are set here; a test that needs colour, other skills or multi-player
// changes its copy. The paper's name is made from its size, as in "595x842".
MapOptions on_paper(int width, int height) {
    MapOptions options;
    options.skill_3 = true;
    options.paper = Paper{std::to_string(width) + "x" + std::to_string(height), width, height};
    return options;
}

// A thing filled in by hand as a loaded level would hold it, with its table row and kind already
// looked up. The type must be one of Doom's, since the tests read through info without checking
// it.
MapThing doom_thing(std::int32_t type, std::int16_t x, std::int16_t y,
                    std::uint8_t presence = at_skill_3) {
    MapThing thing;
    thing.x = x;
    thing.y = y;
    thing.type = type;
    thing.presence = presence;
    thing.info = find_thing(Game::doom, type);
    // The place is taken one less to give the kind. A place of 0 would wrap to 65535 in the
    // sixteen bits, so the type needs a place in the index.
    thing.kind = static_cast<std::uint16_t>(thing_index(Game::doom).place(type) - 1);
    return thing;
}

/// A square room of 256 map units with its lower-left corner at the origin.
MapLevel room() {
    MapLevel level;
    // Counterclockwise from the origin, each line starting where the one before it ended. Tests
    // rely on these bounds of 0 and 256 when they work out the extent.
    level.lines = {{0, 0, 256, 0, true},
                   {256, 0, 256, 256, true},
                   {256, 256, 0, 256, true},
                   {0, 256, 0, 0, true}};
    return level;
}

// A position on the paper in points, with y growing upwards from the bottom edge.
struct PagePoint {
    double x;
    double y;
};

/// Where the map point is on the page: turned a quarter clockwise, map x runs down the page.
PagePoint on_page(const MapPlacement& map, const DrawnExtent& extent, double x, double y) {
    // Distances in points from the extent's lower-left corner. At a scale of 0.5 with that corner
    // at the origin, the map point (100, 40) gives 50 across and 20 up; upright it lands 50 right
    // of and 20 above the placement's origin, turned it lands 20 right of and 50 below it.
    const double across = (x - extent.min_x) * map.scale;
    const double up = (y - extent.min_y) * map.scale;
    return map.turned ? PagePoint{map.origin_x + up, map.origin_y - across}
                      : PagePoint{map.origin_x + across, map.origin_y + up};
}

// A rectangle of the page in points, held by its lower-left corner and its size.
struct Area {
    double left;
    double bottom;
    double width;
    double height;
};

/// Whether a circle of that radius around the point lies within the area.
::testing::AssertionResult within(const Area& area, PagePoint point, double radius = 0) {
    // Each side is tested with the radius added outwards, and eps lets a circle that touches the
    // edge pass in spite of rounding.
    if (point.x - radius >= area.left - eps && point.y - radius >= area.bottom - eps &&
        point.x + radius <= area.left + area.width + eps &&
        point.y + radius <= area.bottom + area.height + eps) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "(" << point.x << ", " << point.y << ") with radius " << radius << " is outside "
           << area.left << ".." << area.left + area.width << " x " << area.bottom << ".."
           << area.bottom + area.height;
}

// The wording expected of both the key and the legend for entries that found no room, so the two
// tests can't drift apart.
std::string more_text(std::size_t left_out) {
    return "and " + std::to_string(left_out) + " more";
}

/// A text's left and right ends and its baseline, for rows that must not overlap.
struct Span {
    double left;
    double right;
    double y;
};

/// Spans on one baseline, in order, are apart; returns how many baselines there are.
int expect_rows_apart(std::vector<Span> spans) {
    // Highest row first, and left to right within a row. The baselines are compared exactly, so a
    // layout has to give all the texts of one row the very same y; a rounding difference would
    // count as another row.
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) {
        return a.y != b.y ? a.y > b.y : a.left < b.left;
    });
    int rows = 0;
    for (std::size_t i = 0; i < spans.size(); ++i) {
        if (i == 0 || spans[i].y != spans[i - 1].y) {
            ++rows;
        } else {
            // Comparing neighbours is enough once the spans are sorted by their left ends. Texts
            // that just touch pass.
            EXPECT_GE(spans[i].left, spans[i - 1].right) << "overlap on the row at " << spans[i].y;
        }
    }
    return rows;
}

// Lays out keys of several lengths on A4 and on a square of 144 points, then measures each symbol
// and name against the margins and the band's top. The small paper is there to run out of room: a
// third of its printable height is (144 - 72) / 3 = 24 points.
TEST(KeyBand, RowsStayInTheBottomThirdAndCountWhatIsLeftOut) {
    struct Case {
        int width;
        int height;
        std::size_t count;
        bool some_left_out;
    };
    const Case cases[] = {
        {595, 842, 0, false}, {595, 842, 1, false}, {595, 842, 12, false}, {595, 842, 100, false},
        {144, 144, 1, false}, {144, 144, 12, true}, {144, 144, 100, true},
    };
    const std::span<const ThingInfo> table = thing_table(Game::doom);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.count) + " entries on " + std::to_string(c.width) + "x" +
                     std::to_string(c.height));
        std::vector<KeyEntry> entries;
        for (std::size_t i = 0; i < c.count; ++i) {
            // The table is read from its start again if the count passes its end, so names may
            // repeat. The entry points into the table itself, which outlives the layout.
            const ThingInfo& info = table[i % table.size()];
            entries.push_back(KeyEntry{info.group, &info, std::string(info.name)});
        }
        const KeyBand band = lay_out_key(entries, c.width, c.height);
        const double right = c.width - page_margin;
        // Compared without eps, since the height has to be the plain product of rows and pitch.
        EXPECT_EQ(band.height, band.rows * key_row_pitch);
        EXPECT_LE(band.height, (c.height - 2 * page_margin) / 3);
        // An empty key takes no height at all, and any other key gets at least one row, even on
        // the smallest paper.
        EXPECT_EQ(band.rows == 0, c.count == 0);
        const double top = page_margin + band.height;

        std::vector<Span> spans;
        for (std::size_t i = 0; i < band.entries.size(); ++i) {
            const PlacedKeyEntry& placed = band.entries[i];
            // The entries placed are the first ones, in their given order. What is left out is
            // therefore the tail of the list, and the subtraction after the loop gives its length.
            EXPECT_EQ(placed.entry, i);
            const double name_right =
                placed.name.x + helvetica_width(placed.name.text, key_text_size);
            const double symbol_left = placed.symbol_x - key_symbol_across / 2;
            EXPECT_GE(symbol_left, page_margin - eps);
            EXPECT_LE(name_right, right + eps) << placed.name.text;
            EXPECT_GE(placed.symbol_y - key_symbol_across / 2, page_margin - eps);
            EXPECT_LE(placed.symbol_y + key_symbol_across / 2, top + eps);
            // A text reaches below its baseline by the descender and above it by the ascender,
            // both in ems, so they are multiplied by the text size before they are held against
            // the band.
            EXPECT_GE(placed.name.y - descent * key_text_size, page_margin);
            EXPECT_LE(placed.name.y + ascent * key_text_size, top);
            EXPECT_GT(placed.name.x, placed.symbol_x + key_symbol_across / 2);
            // The span starts at the symbol's edge and not at the name, so a symbol that runs into
            // the name before it counts as an overlap too.
            spans.push_back({symbol_left, name_right, placed.name.y});
        }
        const std::size_t left_out = c.count - band.entries.size();
        EXPECT_EQ(left_out > 0, c.some_left_out);
        ASSERT_EQ(band.more.has_value(), left_out > 0);
        if (band.more) {
            EXPECT_EQ(band.more->text, more_text(left_out));
            EXPECT_GE(band.more->x, page_margin - eps);
            EXPECT_LE(band.more->x + helvetica_width(band.more->text, key_text_size), right + eps);
            EXPECT_GE(band.more->y - descent * key_text_size, page_margin);
            EXPECT_LE(band.more->y + ascent * key_text_size, top);
            // The count of left-out entries stands among the names, so it must keep clear of them
            // and its row is one of the band's rows.
            spans.push_back({band.more->x,
                             band.more->x + helvetica_width(band.more->text, key_text_size),
                             band.more->y});
        }
        // Ties the rows the band claims to the baselines really used; with no entries both are 0.
        EXPECT_EQ(expect_rows_apart(spans), band.rows);
    }
}

// Things that share a group and a tag share an entry: two imps give one, and the red keycard and
// skull key join their names in one. The berserk and the baron of hell both have the tag BR but
// stay apart, because one is an object and the other a monster.
TEST(KeyEntries, DrawnTagsOncePerGroupInTableOrder) {
    MapLevel level = room();
    // In no order the key keeps: objects and starts before monsters, the skull key before
    // the keycard.
    level.things = {
        doom_thing(2011, 10, 10), // stimpack
        doom_thing(38, 20, 20),   // red skull key
        doom_thing(2023, 30, 30), // berserk (BR)
        doom_thing(1, 40, 40),    // player 1 start
        doom_thing(3003, 50, 50), // baron of hell (BR)
        doom_thing(13, 60, 60),   // red keycard
        doom_thing(3001, 70, 70), // imp
        doom_thing(3001, 80, 80), // another imp
        doom_thing(16, 90, 90, presence::skills_4_5 | presence::single_player), // cyberdemon
        doom_thing(2, 100, 100),                                                // player 2 start
        doom_thing(2001, 110, 110, presence::skill_3 | presence::multi_player), // shotgun
    };
    struct Case {
        const char* what;
        MapOptions options;
        std::vector<std::string> names;
    };
    MapOptions skill_3 = on_paper(595, 842);
    // Multi-player adds to the single-player things and doesn't replace them: the imp, present
    // only in single-player, stays in the list. It brings in the shotgun and also the player 2
    // start, whose presence bits are the same as the player 1 start's.
    MapOptions multi_player = skill_3;
    multi_player.multi_player = true;
    MapOptions skills_4_5 = skill_3;
    // With skill 3 off, the cyberdemon is the one thing whose presence bits still match.
    skills_4_5.skill_3 = false;
    skills_4_5.skills_4_5 = true;
    MapOptions no_monsters = skill_3;
    no_monsters.draw_monsters = false;
    const Case cases[] = {
        {"skill 3",
         skill_3,
         {"imp", "baron of hell", "player 1 start", "red keycard / red skull key", "stimpack",
          "berserk"}},
        {"multi-player",
         multi_player,
         {"imp", "baron of hell", "player 1 start", "player 2 start", "red keycard / red skull key",
          "shotgun", "stimpack", "berserk"}},
        {"skills 4 and 5", skills_4_5, {"cyberdemon"}},
        {"no monsters",
         no_monsters,
         {"player 1 start", "red keycard / red skull key", "stimpack", "berserk"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<KeyEntry> entries = key_entries(level, c.options);
        std::vector<std::string> names;
        for (const KeyEntry& entry : entries) {
            names.push_back(entry.name);
            // The next line reads through the pointer, so a null has to end the test here.
            ASSERT_NE(entry.symbol, nullptr);
            EXPECT_EQ(entry.symbol->group, entry.group) << entry.name;
        }
        EXPECT_EQ(names, c.names);
        for (std::size_t i = 1; i < entries.size(); ++i) {
            // The key follows the order of the group's enumerators. Neighbours may be of the same
            // group, hence no strict comparison.
            EXPECT_LE(entries[i - 1].group, entries[i].group);
        }
    }
    // The places checked below are those of the "skill 3" case: 1 is the baron of hell, 3 the red
    // keys and 5 the berserk. The size is asserted first so that none of them reads past the end.
    const std::vector<KeyEntry> entries = key_entries(level, skill_3);
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_EQ(entries[1].symbol->tag, "BR");
    EXPECT_EQ(entries[1].group, ThingGroup::monster);
    EXPECT_EQ(entries[5].symbol->tag, "BR");
    EXPECT_EQ(entries[5].group, ThingGroup::object);
    EXPECT_EQ(entries[3].symbol->tag, "RK");
}

// A single imp far from the room stretches the extent in a chosen direction, which decides the
// scale and whether the map turns. The placement is then checked by sending map points through
// on_page and measuring where they land.
TEST(PlaceMap, WhatIsDrawnFitsTheAreaWithTheDiscsReach) {
    struct Case {
        const char* what;
        std::int16_t far_x;
        std::int16_t far_y;
        bool colour;
        bool turned;
    };
    const Case cases[] = {
        {"far up and right", 20000, 20000, false, true},
        {"far right: a wide map turns", 20000, 100, false, true},
        {"far left", -20000, 100, false, true},
        {"far up: a tall map stays upright", 100, 20000, false, false},
        {"near, with an exit ringed", 300, 600, true, false},
        {"far, with an exit ringed", 20000, 300, true, true},
    };
    // A4 within its margins: 595 - 72 = 523 points wide and 842 - 72 = 770 high. Being taller than
    // wide, it suits a wide map better after a quarter turn.
    const Area area{page_margin, page_margin, 595 - 2 * page_margin, 842 - 2 * page_margin};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapLevel level = room();
        // Lies on the upper half of the left wall, so it leaves the extent as it was. Its middle
        // is (0, 192), the point where the ring is looked for below.
        level.lines.push_back({0, 128, 0, 256, true, LineKind::exit});
        level.things = {doom_thing(3001, c.far_x, c.far_y), doom_thing(2011, 128, 128)};
        MapOptions options = on_paper(595, 842);
        options.colour = c.colour;
        const DrawnExtent extent = drawn_extent(level, options);
        // The room spans 0 to 256 both ways and the imp can push any side outwards: a far_x of
        // -20000 makes min_x -20000 and leaves max_x at 256. The type is spelled out because the
        // two arguments would otherwise differ in theirs.
        EXPECT_EQ(extent.min_x, std::min<std::int32_t>(0, c.far_x));
        EXPECT_EQ(extent.max_x, std::max<std::int32_t>(256, c.far_x));
        EXPECT_EQ(extent.min_y, std::min<std::int32_t>(0, c.far_y));
        EXPECT_EQ(extent.max_y, std::max<std::int32_t>(256, c.far_y));
        // Rings are part of the extent only when the page is in colour, although the exit line is
        // there in each case.
        EXPECT_EQ(extent.exit_rings, c.colour);

        const MapPlacement map = place_map(extent, area.left, area.bottom, area.width, area.height);
        EXPECT_EQ(map.turned, c.turned);
        // least_radius is in map units, chosen so that it prints as half the least disc at
        // whatever scale was found.
        EXPECT_NEAR(map.least_radius * map.scale, least_disc_across / 2, eps);
        const PagePoint low = on_page(map, extent, extent.min_x, extent.min_y);
        const PagePoint high = on_page(map, extent, extent.max_x, extent.max_y);
        EXPECT_TRUE(within(area, low));
        EXPECT_TRUE(within(area, high));
        // Centred in the area.
        EXPECT_NEAR((low.x + high.x) / 2, area.left + area.width / 2, eps);
        EXPECT_NEAR((low.y + high.y) / 2, area.bottom + area.height / 2, eps);
        for (const MapThing& thing : level.things) {
            // Objects are drawn with a radius of 20 whatever their table row says; monsters and
            // starts use their own.
            const double radius =
                thing.info->group == ThingGroup::object ? 20 : double(thing.info->radius);
            // On a far-reaching map the scaled radius nearly vanishes. With 20000 units across at
            // most 770 points the scale is below 0.0385, so a radius of 20 prints as less than
            // 0.77 points, and the least disc size takes over wherever it is larger.
            const double reach = disc_reach * std::max(radius * map.scale, least_disc_across / 2);
            EXPECT_TRUE(within(area, on_page(map, extent, thing.x, thing.y), reach))
                << thing.info->name;
        }
        double margin =
            disc_reach * std::max(extent.largest_radius * map.scale, least_disc_across / 2);
        // The ring is centred on the left wall and may reach further than the largest disc, so the
        // margin is the greater of the two and not their sum.
        if (c.colour) {
            EXPECT_TRUE(within(area, on_page(map, extent, 0, 192), exit_ring_across / 2));
            margin = std::max(margin, exit_ring_across / 2);
        }
        // Fitted: the extent and its margin fill the area one way.
        const double printed_width = std::abs(high.x - low.x) + 2 * margin;
        const double printed_height = std::abs(high.y - low.y) + 2 * margin;
        // One direction decides the scale and is filled exactly; the other usually has room to
        // spare. Without this check a map placed far too small would pass the tests above.
        EXPECT_TRUE(std::abs(printed_width - area.width) < eps ||
                    std::abs(printed_height - area.height) < eps)
            << printed_width << " x " << printed_height;
    }
}

TEST(ScaleBar, LongestPowerOfTwoWithinASixthEndingAtTheMargin) {
    // The bar doubles while it stays within 87.17 points. At a scale of 0.1, 512 units take 51.2
    // points and 1024 would take 102.4, so 512 it is. The length stays between 1 and 16384: at
    // 1e-6 the longest bar is still a speck, and at 87.2 even one unit is over the sixth but is
    // kept.
    struct Case {
        double scale;
        std::int32_t length;
    };
    // A4's printable width is 523 points: a sixth is 87.17.
    const Case cases[] = {
        {1, 64}, {0.1, 512}, {0.003, 16384}, {1e-6, 16384}, {87.2, 1}, {1000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        const ScaleBar bar = lay_out_scale_bar(c.scale, 595);
        EXPECT_EQ(bar.length, c.length);
        EXPECT_NEAR(bar.right - bar.left, c.length * c.scale, eps);
        EXPECT_EQ(bar.label.text, std::to_string(c.length) + " map units");
        // It is the label that ends at the right margin; the bar stands to the left of it.
        EXPECT_NEAR(bar.label.x + helvetica_width(bar.label.text, scale_text_size),
                    595 - page_margin, eps);
        EXPECT_LT(bar.right, bar.label.x);
        // The bar lies in the bottom margin, with two points to spare below the printable area
        // where the map and key are.
        EXPECT_LT(bar.y + 2, page_margin);
    }
}

// Builds a level that calls for as many legend entries as there can be, then lays them out on two
// papers too small for all of them. As in the key's test, the names are measured and their rows
// counted.
TEST(Legend, ElevenKindsAndBothAreasOnSmallPaper) {
    MapLevel level;
    for (std::size_t k = 0; k < line_kind_count; ++k) {
        // One line for each enumerator, from 0 up, at its own height so that no two coincide.
        level.lines.push_back(
            MapLine{0, std::int16_t(k), 64, std::int16_t(k), false, static_cast<LineKind>(k)});
    }
    // Two marked sectors, one of each sort. Both loops use the same four points and differ in
    // their third field, 0 and 1, which are the places of the two marks.
    level.sector_marks = {sector_hurts, sector_secret};
    level.areas.points = {{0, 0}, {0, 64}, {64, 64}, {64, 0}};
    level.areas.loops = {{0, 4, 0, false}, {0, 4, 1, false}};
    const std::vector<LegendEntry> entries = legend_entries(level);
    // Plain lines have no entry.
    ASSERT_EQ(entries.size(), line_kind_count - 1 + 2);
    EXPECT_EQ(entries[entries.size() - 2].name, "damaging floor");
    EXPECT_EQ(entries.back().name, "secret area");

    for (const int size : {144, 300}) {
        SCOPED_TRACE(size);
        const Legend legend = lay_out_legend(entries, size, size);
        const double right = size - page_margin;
        // The legend may take a sixth of the printable height below the top margin. On 144 points
        // that is 72 / 6 = 12, so nothing goes below 96; on 300 it is 228 / 6 = 38, and the limit
        // is 226.
        const double lowest = size - page_margin - (size - 2 * page_margin) / 6;
        std::vector<Span> spans;
        for (std::size_t i = 0; i < legend.entries.size(); ++i) {
            const PlacedLegendEntry& placed = legend.entries[i];
            EXPECT_EQ(placed.entry, i);
            const double name_right =
                placed.name.x + helvetica_width(placed.name.text, legend_text_size);
            EXPECT_GE(placed.x, page_margin - eps);
            EXPECT_LE(name_right, right + eps) << placed.name.text;
            EXPECT_GE(placed.y - descent * legend_text_size, lowest);
            // The upper limit is the paper's edge and not the margin, since the legend may stand
            // in the top margin.
            EXPECT_LE(placed.y + ascent * legend_text_size, size);
            spans.push_back({placed.x, name_right, placed.y});
        }
        const std::size_t left_out = entries.size() - legend.entries.size();
        // Both papers must be too small for the full list, or the count of left-out entries would
        // go untested.
        EXPECT_GT(left_out, 0u);
        ASSERT_TRUE(legend.more.has_value());
        EXPECT_EQ(legend.more->text, more_text(left_out));
        const double more_right =
            legend.more->x + helvetica_width(legend.more->text, legend_text_size);
        EXPECT_GE(legend.more->x, page_margin - eps);
        EXPECT_LE(more_right, right + eps);
        EXPECT_GE(legend.more->y - descent * legend_text_size, lowest);
        spans.push_back({legend.more->x, more_right, legend.more->y});
        EXPECT_EQ(expect_rows_apart(spans), legend.rows);
    }
}

// On a turned page map y runs to the right, so north does too. The same bar is used for both
// directions, which shows that the arrow finds its place from the bar's left end.
TEST(NorthArrow, PointsUpOnAnUprightPageAndRightOnATurnedOneLeftOfTheBar) {
    for (const bool turned : {false, true}) {
        SCOPED_TRACE(turned ? "turned" : "upright");
        const ScaleBar bar = lay_out_scale_bar(0.5, 595);
        const NorthArrow north = lay_out_north_arrow(bar, turned);
        // The head's first corner is the tip; the other two are the ends of its base.
        const auto& tip = north.arrow.head[0];
        // From tail to tip along north's way on the paper, the head's base across it.
        EXPECT_NEAR(tip[0] - north.arrow.tail_x, turned ? 8 : 0, eps);
        EXPECT_NEAR(tip[1] - north.arrow.tail_y, turned ? 0 : 8, eps);
        // The base point is the middle of the head's back edge: the sum of the two corners is
        // twice their middle. The shaft is 5 points long and the whole arrow 8, which leaves 3 for
        // the head.
        EXPECT_NEAR(north.arrow.head[1][0] + north.arrow.head[2][0], 2 * north.arrow.base_x, eps);
        EXPECT_NEAR(north.arrow.head[1][1] + north.arrow.head[2][1], 2 * north.arrow.base_y, eps);
        EXPECT_NEAR(north.arrow.base_x - north.arrow.tail_x, turned ? 5 : 0, eps);
        EXPECT_NEAR(north.arrow.base_y - north.arrow.tail_y, turned ? 0 : 5, eps);
        // Its "N" on its left, all of it before the bar, at the bottom margin's baseline.
        EXPECT_EQ(north.label.text, "N");
        EXPECT_EQ(north.label.y, 18);
        EXPECT_EQ(north.left, north.label.x);
        EXPECT_LT(north.label.x + helvetica_width("N", 7), std::min(north.arrow.tail_x, tip[0]));
        EXPECT_LT(std::max(north.arrow.tail_x, tip[0]), bar.left);
        // The arrow may dip below the baseline of its letter, but by less than two points.
        EXPECT_GT(std::min(north.arrow.tail_y, tip[1]), 18 - 2);
    }
}

// Lays out whole pages, from tiny to very long and very wide, and checks that the parts sharing
// the bottom margin and those sharing the height keep apart. The far imp makes the map large, and
// colour with an exit line adds the rings.
TEST(PageLayout, TitleStopsBeforeTheBarAndTheMapClearsTheKey) {
    struct Case {
        int width;
        int height;
        std::string title;
        /// The title as it is shown: whole, cut, or left out.
        enum { whole, cut, either } shown;
    };
    // At size 8 this takes 300 * 944 * 8 / 1000 = 2265.6 points, several times the width of A4.
    const std::string long_title(300, 'W');
    const Case cases[] = {
        {144, 144, "MAP01: Hydroelectric Plant  FREEDOOM2.WAD", Case::either},
        {144, 144, long_title, Case::either},
        {300, 300, long_title, Case::cut},
        {595, 842, long_title, Case::cut},
        {595, 842, "E1M1  DOOM.WAD", Case::whole},
        {144, 14400, long_title, Case::either},
        {14400, 144, long_title, Case::cut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + ": " +
                     c.title.substr(0, 20));
        MapLevel level = room();
        level.lines.push_back({0, 128, 0, 256, true, LineKind::exit});
        level.things = {doom_thing(3001, 20000, 20000), doom_thing(2011, 128, 128),
                        doom_thing(1, 64, 64), doom_thing(13, 32, 32)};
        MapOptions options = on_paper(c.width, c.height);
        options.colour = true;
        const PageLayout layout = lay_out_page(level, options, c.title);
        const std::string& title = layout.title.text;
        EXPECT_EQ(layout.title.x, page_margin);
        EXPECT_EQ(layout.title.y, 18);
        // A title left out draws nothing, so it has no end to measure; on narrow paper there may
        // be no room for even its starting point.
        if (!title.empty()) {
            EXPECT_LE(layout.title.x + helvetica_width(title, 8), layout.north.left - 12 + eps);
        }
        EXPECT_GE(layout.bar.left, page_margin);
        switch (c.shown) {
        case Case::whole:
            EXPECT_EQ(title, c.title);
            break;
        case Case::cut:
            // More than the three dots alone, so that a shortened title still shows some of its
            // own letters.
            ASSERT_GT(title.size(), 3u);
            break;
        case Case::either:
            break;
        }
        if (title != c.title && !title.empty()) {
            // Stops the test before size() - 3 could wrap below zero and make substr throw.
            ASSERT_GE(title.size(), 3u);
            EXPECT_EQ(title.substr(title.size() - 3), "...");
            EXPECT_EQ(c.title.substr(0, title.size() - 3), title.substr(0, title.size() - 3));
        }

        // The map, with its margin for the discs and rings, above the key's band and its gap.
        const DrawnExtent& extent = layout.extent;
        const PagePoint low = on_page(layout.map, extent, extent.min_x, extent.min_y);
        const PagePoint high = on_page(layout.map, extent, extent.max_x, extent.max_y);
        // Half a ring always counts here, since each of these pages is in colour and has an exit
        // line.
        const double margin = std::max(
            disc_reach * std::max(extent.largest_radius * layout.map.scale, least_disc_across / 2),
            exit_ring_across / 2);
        const double bottom = page_margin + layout.key.height + 6;
        // The first legend row takes nothing from the map, and each one after it takes a pitch:
        // three rows cost two. The max keeps an empty legend from giving -1 and raising the top
        // above the margin.
        const double top =
            c.height - page_margin - std::max(0, layout.legend.rows - 1) * legend_row_pitch;
        // On the smallest papers the key and legend can leave less height than the discs and rings
        // need by themselves. No placement could pass then, so the map isn't checked.
        if (top - bottom > 2 * margin) {
            const Area area{page_margin, bottom, c.width - 2 * page_margin, top - bottom};
            EXPECT_TRUE(within(area, low, margin));
            EXPECT_TRUE(within(area, high, margin));
        }
    }
}

} // namespace
} // namespace quon
