#include <gtest/gtest.h>

#include "support/test_wad.h"

namespace quon {
namespace {

using build::Bytes;
using test::basic_level;
using test::drawn_lines;
using test::run_on;
using test::wad_with_level;

constexpr int no_side = 0xFFFF;

/// A level at scale 0.1875 (the 20 by 30 blockmap) with sidedef 1 facing a secret sector
/// and sidedef 2 naming a sector the level does not have.
build::Level wall_level(const std::vector<build::LinedefRec>& lines) {
    build::Level level = basic_level();
    level.blockmap = build::blockmap({-768, -3200, 20, 30});
    level.vertexes =
        build::vertexes({{256, -640}, {320, -672}, {384, -672}, {-32768, 32767}, {32767, -32768}});
    level.sidedefs = build::sidedefs({{0}, {1}, {5}});
    level.sectors = build::sectors({{0}, {9}});
    level.linedefs = build::linedefs(lines);
    return level;
}

TEST(WallLines, OneLinePerLinedefInLumpOrder) {
    struct Case {
        const char* what;
        build::LinedefRec line;
        std::string expected;
        /// Within the BLOCKMAP's area; a line outside makes the vertexes fit the page.
        bool held = true;
    };
    const Case cases[] = {
        {"worked example, blocking", {0, 1, 0x0001, 0}, "320 -672 256 -640 6.400000 0 l\n"},
        {"worked example, secret", {1, 2, 0x0020, 0}, "384 -672 320 -672 2.666667 .8 l\n"},
        {"blocking and secret", {1, 2, 0x0021, 0}, "384 -672 320 -672 6.400000 .8 l\n"},
        {"every other bit", {1, 2, 0xFFDE, 0}, "384 -672 320 -672 2.666667 0 l\n"},
        {"every bit", {1, 2, 0xFFFF, 0}, "384 -672 320 -672 6.400000 .8 l\n"},
        {"secret sector in front", {0, 1, 0x0004, 1, 0}, "320 -672 256 -640 2.666667 .8 l\n"},
        {"secret sector behind only", {0, 1, 0x0004, 0, 1}, "320 -672 256 -640 2.666667 0 l\n"},
        {"same line again", {0, 1, 0x0004, 0, 1}, "320 -672 256 -640 2.666667 0 l\n"},
        {"a dot", {3, 3, 0, 0}, "-32768 32767 -32768 32767 60.681481 0 l\n", false},
        {"extreme coordinates", {3, 4, 1, 0}, "32767 -32768 -32768 32767 145.635556 0 l\n", false},
        // Damaged references: drawn, gray by the flag alone.
        {"no front side", {0, 1, 0, no_side}, "320 -672 256 -640 2.666667 0 l\n"},
        {"no front side, secret", {0, 1, 0x0020, no_side}, "320 -672 256 -640 2.666667 .8 l\n"},
        {"side past the lump", {0, 1, 0, 3}, "320 -672 256 -640 2.666667 0 l\n"},
        {"sector past the lump", {0, 1, 0, 2}, "320 -672 256 -640 2.666667 0 l\n"},
        {"sector past the lump, secret", {0, 1, 0x20, 2}, "320 -672 256 -640 2.666667 .8 l\n"},
    };
    std::vector<build::LinedefRec> lines;
    std::string expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto single = run_on(wad_with_level(wall_level({c.line})), {});
        ASSERT_EQ(single.status, 0) << single.err;
        EXPECT_EQ(drawn_lines(single.out), c.expected);
        if (c.held) {
            lines.push_back(c.line);
            expected += c.expected;
        }
    }
    const auto all = run_on(wad_with_level(wall_level(lines)), {});
    EXPECT_EQ(drawn_lines(all.out), expected);
}

TEST(WallLines, ColourByKindWithALegend) {
    struct Case {
        const char* what;
        build::LinedefRec line;
        std::string coloured;
    };
    // Coloured lines are thick whether or not they block; plain ones are written as without
    // colour, secret ones a darker gray that shows on the floors' fills.
    const Case cases[] = {
        {"plain", {0, 1, 0, 0, 0xFFFF, 0}, "320 -672 256 -640 2.666667 0 l\n"},
        {"plain, blocking", {0, 1, 1, 0, 0xFFFF, 0}, "320 -672 256 -640 6.400000 0 l\n"},
        {"secret over the key", {0, 1, 0x20, 0, 0xFFFF, 28}, "320 -672 256 -640 2.666667 .6 l\n"},
        {"red key", {0, 1, 0, 0, 0xFFFF, 28}, "320 -672 256 -640 6.400000 0.85 0 0 c\n"},
        {"blue key", {0, 1, 1, 0, 0xFFFF, 26}, "320 -672 256 -640 6.400000 0 0.3 1 c\n"},
        {"yellow key", {0, 1, 0, 0, 0xFFFF, 27}, "320 -672 256 -640 6.400000 0.9 0.65 0 c\n"},
        {"several keys", {0, 1, 0, 0, 0xFFFF, 0x3800}, "320 -672 256 -640 6.400000 0.6 0 0.8 c\n"},
        {"exit", {0, 1, 0, 0, 0xFFFF, 11}, "320 -672 256 -640 6.400000 0 0.65 0 c\n"},
        {"secret exit", {0, 1, 0, 0, 0xFFFF, 51}, "320 -672 256 -640 6.400000 0 0.6 0.6 c\n"},
        {"teleporter", {0, 1, 0, 0, 0xFFFF, 97}, "320 -672 256 -640 6.400000 1 0 0.6 c\n"},
        {"door", {0, 1, 0, 0, 0xFFFF, 1}, "320 -672 256 -640 6.400000 0.6 0.4 0.2 c\n"},
    };
    // An entry that would pass the printable area's right edge (576 on Letter) starts a row
    // below.
    const std::string legend_start =
        "gsave\n"
        "/Helvetica findfont 8 scalefont setfont\n"
        "1 setlinecap\n"
        "/w {% Wrap Legend (Arguments: name)\n"
        "    stringwidth pop 18 add currentpoint pop add 576 gt { 36 currentpoint exch pop 11 sub "
        "moveto } if\n"
        "} def\n"
        "/g {% Legend Entry (Arguments: name width red green blue)\n"
        "    setrgbcolor setlinewidth\n"
        "    dup w\n"
        "    currentpoint /gy exch def /gx exch def\n"
        "    newpath gx gy 2.5 add moveto 14 0 rlineto stroke\n"
        "    0 setgray gx 18 add gy moveto show\n"
        "    currentpoint exch 8 add exch moveto\n"
        "} def\n"
        "/q {% Legend Area (Arguments: name red green blue)\n"
        "    setrgbcolor\n"
        "    dup w\n"
        "    currentpoint /gy exch def /gx exch def\n"
        "    newpath gx 3 add gy moveto 8 0 rlineto 0 8 rlineto -8 0 rlineto fill\n"
        "    0 setgray gx 18 add gy moveto show\n"
        "    currentpoint exch 8 add exch moveto\n"
        "} def\n"
        "36 770 moveto\n";
    const std::string option_line = "%    Draw player start positions.\n"
                                    "%    Draw keys, locked doors, exits and teleporters in "
                                    "colour.\n%\n";
    std::vector<build::LinedefRec> lines;
    std::string expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes wad = wad_with_level(wall_level({c.line}));
        const auto plain = run_on(wad, {});
        const auto coloured = run_on(wad, {"/C"});
        ASSERT_EQ(coloured.status, 0) << coloured.err;
        EXPECT_EQ(drawn_lines(coloured.out), c.coloured);
        // Without /C, no colour, no legend, no procedures for them.
        EXPECT_EQ(plain.out.find(" c\n"), std::string::npos);
        EXPECT_EQ(plain.out.find("gsave\n/Helvetica"), std::string::npos);
        EXPECT_EQ(plain.out.find("/c {"), std::string::npos);
        // The header names the option, and the page set-up follows the legend, if any.
        EXPECT_NE(coloured.out.find(option_line), std::string::npos);
        const bool has_legend = c.coloured.find(" c\n") != std::string::npos ||
                                c.coloured.find(".6 l\n") != std::string::npos;
        EXPECT_EQ(coloured.out.find(legend_start + "(") != std::string::npos, has_legend);
        EXPECT_EQ(coloured.out.find("gsave\n/Helvetica") == std::string::npos, !has_legend);
        lines.push_back(c.line);
        expected += c.coloured;
    }
    const auto all = run_on(wad_with_level(wall_level(lines)), {"/C"});
    EXPECT_EQ(drawn_lines(all.out), expected);
    // Every kind present, in their order, once each.
    const std::string legend = legend_start + "(secret) 0.5 .6 .6 .6 g\n"
                                              "(red key) 1.2 0.85 0 0 g\n"
                                              "(blue key) 1.2 0 0.3 1 g\n"
                                              "(yellow key) 1.2 0.9 0.65 0 g\n"
                                              "(several keys) 1.2 0.6 0 0.8 g\n"
                                              "(exit) 1.2 0 0.65 0 g\n"
                                              "(secret exit) 1.2 0 0.6 0.6 g\n"
                                              "(teleporter) 1.2 1 0 0.6 g\n"
                                              "(door) 1.2 0.6 0.4 0.2 g\n"
                                              "grestore\n"
                                              "currentscreen";
    EXPECT_NE(all.out.find("%\n" + legend), std::string::npos) << all.out.substr(0, 1500);
    // A legend of one kind, and the atlas's page with its title first.
    const auto doors = run_on(wad_with_level(wall_level({{0, 1, 0, 0, 0xFFFF, 26}, {0, 1, 0, 0}})),
                              {"/C", "/ALL"});
    EXPECT_NE(doors.out.find(" show\n" + legend_start +
                             "(blue key) 1.2 0 0.3 1 g\ngrestore\ncurrentscreen"),
              std::string::npos);
}

TEST(WallLines, WidthsFollowTheScale) {
    build::Level level = wall_level({{0, 1, 1, 0}, {0, 1, 0, 0}});
    level.blockmap = build::blockmap({0, -2048, 16, 16});
    const auto result = run_on(wad_with_level(level), {});
    EXPECT_EQ(drawn_lines(result.out), "320 -672 256 -640 4.551111 0 l\n"
                                       "320 -672 256 -640 1.896296 0 l\n");
}

TEST(WallLines, RefusesAVertexTheLevelDoesNotHave) {
    struct Case {
        std::vector<build::LinedefRec> lines;
        Bytes vertexes;
        std::string message;
    };
    const Bytes five = build::vertexes({{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}});
    const Case cases[] = {
        {{{0, 1}, {5, 1}},
         five,
         "Error: Linedef 1 of level E1M1 names vertex 5, but the level has 5.\n"},
        {{{0, 65535}},
         five,
         "Error: Linedef 0 of level E1M1 names vertex 65535, but the level has 5.\n"},
        {{{0, 4}, {4, 0}, {1, 7}},
         five,
         "Error: Linedef 2 of level E1M1 names vertex 7, but the level has 5.\n"},
        {{{0, 0}},
         Bytes(3, 0),
         "Error: Linedef 0 of level E1M1 names vertex 0, but the level has 0.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        build::Level level = basic_level();
        level.linedefs = build::linedefs(c.lines);
        level.vertexes = c.vertexes;
        const auto result = run_on(wad_with_level(level), {"/S1"});
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.message);
        EXPECT_EQ(result.status, 1);
    }
}

TEST(WallLines, DrawsEveryLinedefOfALargeLump) {
    std::vector<build::LinedefRec> lines(65535, build::LinedefRec{0, 1, 1, 0});
    lines.back() = {1, 2, 0x20, 0};
    const auto result = run_on(wad_with_level(wall_level(lines)), {});
    const std::string drawn = drawn_lines(result.out);
    EXPECT_EQ(std::count(drawn.begin(), drawn.end(), '\n'), 65535);
    EXPECT_EQ(drawn.substr(drawn.size() - 32), "384 -672 320 -672 2.666667 .8 l\n");
}

} // namespace
} // namespace quon
