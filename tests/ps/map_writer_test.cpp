/*
 * Checks how a level's extent becomes a PostScript page: the scale and turn, the comment header,
 * the fallback for an unusable BLOCKMAP, and the named papers. The two FitPage tests call fit_page
 * directly. The others build a level in memory, pass it with command-line arguments to run_on, and
 * compare the document, the error text and the status it gives back. Expected numbers are exact
 * text, so a change in rounding, number format or line order fails here. No state passes from one
 * test to another.
 */
#include <gtest/gtest.h>

#include "level/reader_parts.h"
#include "ps/ps_parts.h"
#include "support/test_wad.h"

namespace quon {
namespace {

using build::Bytes;
using test::basic_level;
using test::run_on;
using test::wad_with_level;

// An extent counts blocks of 128 map units, and the unnamed page leaves 540 by 720 points to draw
// in. Each way round, the scale is the smaller of the two ratios, and the larger result wins.
TEST(FitPage, PicksTheLargerScaleAndTurnsOnTies) {
    struct Case {
        int columns;
        int rows;
        std::string scale;
        bool turned;
    };
    // For 20 x 30, upright gives min(540/2560, 720/3840) = 0.1875 and turned gives min(720/2560,
    // 540/3840) = 0.140625, so it stays upright. For 16 x 16 both ways give 540/2048 = 0.263672,
    // and the tie goes to turned. The 32767 rows hold the largest signed 16-bit count, where the
    // scale must still print as more than zero.
    const Case cases[] = {
        {20, 30, "0.187500", false}, {30, 20, "0.187500", true},   {16, 16, "0.263672", true},
        {1, 1, "4.218750", true},    {255, 255, "0.016544", true}, {3, 4, "1.406250", false},
        {256, 10, "0.021973", true}, {32767, 1, "0.000172", true}, {1, 32767, "0.000172", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + " x " + std::to_string(c.rows));
        const PageFit fit = fit_page(MapExtent{0, 0, c.columns, c.rows});
        EXPECT_EQ(format_fixed6(fit.scale), c.scale);
        EXPECT_EQ(fit.turned, c.turned);
    }
}

// What follows the header for a 20 x 30 block map at (-768, -3200) with nothing drawn. The order
// matters: the margin is applied in points, then the scale, then the shift by the negated origin
// in map units. The line width comes after the scale, so it is divided by it: 0.5 / 0.1875 =
// 2.666667, half a point on paper.
const char* const frame_after_header =
    "currentscreen 3 1 roll pop pop 120 45 3 -1 roll setscreen\n"
    "newpath\n"
    "1 setlinecap\n"
    "36.000000 36.000000 translate\n"
    "0.187500 0.187500 scale\n"
    "768 3200 translate\n"
    "2.666667 setlinewidth\n"
    "\n"
    "/l {\n"
    "    setgray setlinewidth moveto lineto stroke\n"
    "} def\n"
    "\n"
    "/a {% Draw Object (Arguments: tag xcenter ycenter)\n"
    "    gsave\n"
    "    translate\n"
    "    20 20 scale\n"
    "    /tag exch def\n"
    "    1 setgray\n"
    "    0 setlinewidth\n"
    "    0 0 1.01 0 360 arc fill\n"
    "    0 setgray\n"
    "    0 0 1 0 360 arc fill\n"
    "    1 setgray\n"
    "    0 0 moveto\n"
    "    /Helvetica-Bold findfont [1.2 0 0 1.7 0 0] makefont setfont\n"
    "    -.1 0 tag dup stringwidth pop neg 2 div .105 add -.55 rmoveto ashow\n"
    "    grestore\n"
    "} def\n"
    "\n"
    "/m {% Draw Monster (Arguments: tag radius angle xcenter ycenter)\n"
    "    gsave\n"
    "    translate\n"
    "    /angle exch 90 sub def\n"
    "    dup scale\n"
    "    /tag exch def\n"
    "    1 setgray\n"
    "    0 setlinewidth\n"
    "    0 0 1.01 0 360 arc fill\n"
    "    0 setgray\n"
    "    0 0 1 0 360 arc fill\n"
    "    1 setgray\n"
    "    0 0 .95 0 360 arc fill\n"
    "    0 setgray\n"
    "    0 0 .9 0 360 arc fill\n"
    "    1 setgray\n"
    "    0 0 moveto\n"
    "    /Helvetica-Bold findfont [1 0 0 1.6 0 0] makefont setfont\n"
    "    -.1 0 tag dup stringwidth pop neg 2 div .10 add -.55 rmoveto ashow\n"
    "    0 0 moveto\n"
    "    angle rotate\n"
    "    0 setgray\n"
    "    newpath\n"
    "    0 1.3 moveto\n"
    "    0 0 .97 80 100 arc\n"
    "    0 1.3 lineto\n"
    "    fill\n"
    "    grestore\n"
    "} def\n"
    "showpage\n";

// Compares the whole document rather than pieces, so an extra, missing or moved line anywhere is
// caught. With no skill chosen, no thing is drawn, though the options still list the kinds that
// would be.
TEST(WriteMap, WorkedExampleFrameWhole) {
    build::Level level = basic_level();
    level.blockmap = build::blockmap({-768, -3200, 20, 30});
    level.linedefs = Bytes(13, 0); // no whole linedef: no wall line
    const auto result = run_on(wad_with_level(level), {});
    EXPECT_EQ(result.out,
              std::string("%!\n"
                          "%\n"
                          "%  Doom Map: DOOM.WAD Episode 1 Mission 1\n"
                          "%  ------------------------------------------\n"
                          "%  Created by QUON: The Vellograph, Version RQX 1.3a\n"
                          "%\n"
                          "%  First release of this program: 22 December 2026.\n"
                          "%  Draws the level format of Doom, released 10 December 1993.\n"
                          "%  Page layout for PostScript Level 1, defined 1985.\n"
                          "%\n"
                          "%  Options in effect:\n"
                          "%  ------------------\n"
                          "%    Draw objects.\n"
                          "%    Draw monsters.\n"
                          "%    Draw player start positions.\n"
                          "%\n") +
                  frame_after_header);
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.status, 0);
}

// Returns the text from the start of the first `from` up to, but not including, the next `to`. A
// missing marker gives a fixed string, so the caller's comparison fails with a readable message
// instead of substr throwing.
std::string between(const std::string& text, const std::string& from, const std::string& to) {
    const auto begin = text.find(from);
    // The search starts at `from` itself, not past it, so `to` must not occur inside `from`. If
    // `from` was missing, begin is npos and this search finds nothing either.
    const auto end = text.find(to, begin);
    if (begin == std::string::npos || end == std::string::npos) {
        return "<not found>";
    }
    return text.substr(begin, end - begin);
}

// Follows the fit into the emitted operators. A turned page starts from the top margin, y = 792 -
// 36 = 756, and rotates by -90, so the map's x axis runs down the paper; an upright one starts at
// 36 36 and has no rotate line.
TEST(WriteMap, PageSetUpFollowsTheFit) {
    struct Case {
        build::BlockmapRec blockmap;
        std::string setup;
    };
    // The third case puts the origin at both ends of the signed 16-bit range: -(-32768) = 32768
    // does not fit in 16 bits, so the negation needs a wider type. The last is so wide that 720 /
    // (300 * 128) = 0.01875 and the line width grows to 26.666667 map units.
    const Case cases[] = {
        {{-768, -3200, 30, 20},
         "36.000000 756.000000 translate\n-90 rotate\n0.187500 0.187500 scale\n"
         "768 3200 translate\n2.666667 setlinewidth\n"},
        {{-768, -3200, 16, 16},
         "36.000000 756.000000 translate\n-90 rotate\n0.263672 0.263672 scale\n"
         "768 3200 translate\n1.896296 setlinewidth\n"},
        {{-32768, 32767, 2, 3},
         "36.000000 36.000000 translate\n1.875000 1.875000 scale\n"
         "32768 -32767 translate\n0.266667 setlinewidth\n"},
        {{0, 0, 300, 2},
         "36.000000 756.000000 translate\n-90 rotate\n0.018750 0.018750 scale\n"
         "0 0 translate\n26.666667 setlinewidth\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setup);
        build::Level level = basic_level();
        level.blockmap = build::blockmap(c.blockmap);
        level.linedefs = {}; // any area holds a level without lines
        const auto result = run_on(wad_with_level(level), {});
        // The closing marker begins with the newline that ends the setlinewidth line, so that
        // newline is added back before comparing.
        EXPECT_EQ(between(result.out, "36.000000 ", "\n\n/l {") + "\n", c.setup);
    }
}

TEST(WriteMap, HeaderNamesFileLevelAndOptions) {
    struct Case {
        std::vector<std::string> args;
        std::string level;
        std::string title;
        std::string options;
    };
    // Episode and mission are the second and fourth characters of the level name, whatever its
    // form: MAP01 gives A and 0. A missing character or a control byte prints as a question mark.
    // Options are listed in a fixed order, not the order given, and in either letter case: /S4 /S3
    // /S1 comes out as skills 1 & 2, 3, then 4 & 5.
    const Case cases[] = {
        {{"/NO", "/NM", "/NS"}, "E1M1", "DOOM.WAD Episode 1 Mission 1", ""},
        {{"/nm", "/MUL", "/S4", "/S3", "/S1", "/W", "maps/e1.wad"},
         "E1M1",
         "MAPS/E1.WAD Episode 1 Mission 1",
         "%    Draw things present at skills 1 & 2.\n%    Draw things present at skill 3.\n"
         "%    Draw things present at skills 4 & 5.\n"
         "%    Draw things present in multi-player mode.\n%    Draw objects.\n"
         "%    Draw player start positions.\n"},
        {{"/L", "map01", "/NO", "/NS"},
         "MAP01",
         "DOOM.WAD Episode A Mission 0",
         "%    Draw monsters.\n"},
        // Short level names and control bytes cannot break out of the comment line.
        {{"/L", "E2", "/NO", "/NS", "/NM"}, "E2", "DOOM.WAD Episode 2 Mission ?", ""},
        {{"/L", "E", "/NO", "/NS", "/NM"}, "E", "DOOM.WAD Episode ? Mission ?", ""},
        {{"/L", "\n\n\nshowpage", "/NO", "/NS", "/NM"},
         "\n\n\nSHOWPAGE",
         "DOOM.WAD Episode ? Mission S",
         ""},
        {{"/W", "a\r\nshowpage\x7f%.wad", "/L", "e\t1\x1b", "/NO", "/NS", "/NM"},
         "E\t1\x1b",
         "A??SHOWPAGE?%.WAD Episode ? Mission ?",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // The level is stored under its upper-case name because the /L argument is upper-cased
        // before the lookup.
        const auto result = run_on(wad_with_level(basic_level(), c.level), c.args);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(between(result.out, "%  Doom Map: ", "\n"), "%  Doom Map: " + c.title);
        EXPECT_EQ(between(result.out, "%  Options in effect:\n", "%\ncurrentscreen"),
                  "%  Options in effect:\n%  ------------------\n" + c.options);
    }
}

// The BLOCKMAP header is used only if it is whole, has positive counts and its area holds the
// lines; otherwise the extent comes from the vertexes. The fallback is silent: no error text and
// status 0.
TEST(WriteMap, WithoutAUsableBlockmapTheVertexesSetTheFit) {
    // Vertexes from (-200, 50) to (300, 1100): 4 columns and 9 rows of 128 units.
    const Bytes vertexes = build::vertexes({{300, 50}, {-200, 1100}, {0, 0 + 60}});
    struct Case {
        const char* what;
        Bytes blockmap;
        std::string setup;
        std::vector<build::LinedefRec> lines = {};
    };
    // The 4 x 9 blocks give min(540/512, 720/1152) = 0.625, and the shift negates the lowest
    // corner, (-200, 50).
    const std::string computed = "0.625000 0.625000 scale\n200 -50 translate\n";
    // The first case shows that vertexes no line uses do not disqualify a header: they lie outside
    // its area, yet it is kept. In the third, the first line is inside and the second is not, so
    // the check must go through every line. In the fourth, x = -200 is one unit left of -199; both
    // extents are 4 x 9, so only the translate line tells them apart.
    const Case cases[] = {
        {"a usable header", build::blockmap({-8, -8, 2, 2}, false),
         "2.109375 2.109375 scale\n8 8 translate\n"},
        {"a header whose area holds the lines",
         build::blockmap({-256, 0, 5, 9}, false),
         "0.625000 0.625000 scale\n256 0 translate\n",
         {{0, 1}, {1, 2}}},
        // As a node builder leaves a BLOCKMAP it cut short: lines would leave the page.
        {"a header whose area leaves a line out",
         build::blockmap({-8, -8, 2, 2}, false),
         computed,
         {{2, 2}, {0, 1}}},
        {"a line just past the area's edge",
         build::blockmap({-199, 50, 4, 9}, false),
         computed,
         {{0, 1}}},
        {"7 bytes", Bytes(7, 1), computed},
        {"1 byte", Bytes(1, 1), computed},
        {"empty", Bytes{}, computed},
        {"no columns", build::blockmap({0, 0, 0, 5}, false), computed},
        {"no rows", build::blockmap({0, 0, 5, 0}, false), computed},
        {"negative columns", build::blockmap({0, 0, -1, 5}, false), computed},
        {"most negative rows", build::blockmap({0, 0, 5, -32768}, false), computed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        build::Level level = basic_level();
        level.vertexes = vertexes;
        level.blockmap = c.blockmap;
        level.linedefs = build::linedefs(c.lines);
        const auto result = run_on(wad_with_level(level), {"/S1"});
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.status, 0);
        EXPECT_NE(result.out.find(c.setup), std::string::npos) << result.out.substr(0, 900);
    }
}

// The span 32767 - (-32768) = 65535 overflows 16 bits and needs 512 blocks of 128. Vertexes in one
// row still give 1 row, never 0, which would make the scale divide by zero. The scale is 720 /
// 65536 = 0.010986.
TEST(FitPage, ComputedExtentCoversTheWholeFormatRange) {
    VertexBounds bounds;
    bounds.add(-32768, 100);
    bounds.add(32767, 100);
    const MapExtent extent = bounds.extent();
    EXPECT_EQ(extent.origin_x, -32768);
    EXPECT_EQ(extent.columns, 512);
    EXPECT_EQ(extent.rows, 1);
    EXPECT_EQ(format_fixed6(fit_page(extent).scale), "0.010986");
}

} // namespace
} // namespace quon

namespace quon {
namespace {

// With nothing drawn (no lines, no things chosen) the page is fitted to the BLOCKMAP's area.
TEST(Paper, TheFittedAreaIsCentredInThePapersPrintableArea) {
    struct Case {
        const char* paper;
        build::BlockmapRec blockmap;
        std::string setup;
    };
    // The printable area is the paper less 36 points on each side, 523 x 770 for A4. The turned
    // square is 523 points long, leaving 247 spare; half comes off the top: 842 - 36 - 123.5 =
    // 682.5. The upright 2 x 4 map is 385 wide, so it starts at 36 + (523 - 385) / 2 = 105. The
    // minr value is 3.5 divided by the scale, so it is a constant 3.5 points on paper.
    const Case cases[] = {
        // A square: turned, as on Letter; centred up and down.
        {"A4",
         {0, 0, 1, 1},
         "36 682.5 translate\n-90 rotate\n4.085938 4.085938 scale\n0 0 translate\n"
         "0.122371 setlinewidth\n/minr 0.856597 def\n/turn 90 def\n"},
        // Upright, centred left and right.
        {"a4",
         {-64, 32, 2, 4},
         "105 36 translate\n1.503906 1.503906 scale\n64 -32 translate\n"
         "0.332468 setlinewidth\n/minr 2.327273 def\n/turn 0 def\n"},
        {"600x800",
         {0, 0, 4, 2},
         "118 764 translate\n-90 rotate\n1.421875 1.421875 scale\n0 0 translate\n"
         "0.351648 setlinewidth\n/minr 2.461538 def\n/turn 90 def\n"},
        // Letter named: the same fit as without /P, but centred.
        {"letter",
         {0, 0, 1, 1},
         "36 666 translate\n-90 rotate\n4.218750 4.218750 scale\n0 0 translate\n"
         "0.118519 setlinewidth\n/minr 0.829630 def\n/turn 90 def\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.paper) + " " + c.setup);
        build::Level level = basic_level();
        level.blockmap = build::blockmap(c.blockmap);
        level.linedefs = {};
        const auto result = run_on(wad_with_level(level), {"/P", c.paper});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(between(result.out, "1 setlinecap\n", "\n\n") + "\n", "1 setlinecap\n" + c.setup);
    }
}

// Naming a paper turns the output into a structured document, with %% comments, a setup section
// and save/restore around the page. The single map and the atlas are both checked, as they differ
// in title, page count and bookmarks.
TEST(Paper, TheDocumentNamesAndSetsItsPaper) {
    const Bytes wad = wad_with_level(basic_level());
    const auto single = run_on(wad, {"/P", "A4", "/S3"});
    ASSERT_EQ(single.status, 0) << single.err;
    const std::string& doc = single.out;
    EXPECT_TRUE(doc.starts_with("%!PS-Adobe-3.0\n"
                                "%%Title: E1M1  DOOM.WAD\n"
                                "%%Creator: QUON: The Vellograph, Version RQX 1.3a\n"
                                "%%Pages: 1\n"
                                "%%BoundingBox: 0 0 595 842\n"
                                "%%DocumentMedia: A4 595 842 0 () ()\n"
                                "%%DocumentNeededResources: font Helvetica Helvetica-Bold\n"
                                "%%EndComments\n"
                                "%\n"
                                "%  Doom Map: DOOM.WAD Episode 1 Mission 1\n"))
        << doc.substr(0, 400);
    EXPECT_NE(doc.find("%    Draw player start positions.\n"
                       "%    Lay the page out for A4 paper, 595 x 842 points.\n%\n%%BeginProlog\n"),
              std::string::npos);
    // The << >> operators sit in a string that is run only where setpagedevice exists, so an
    // interpreter without them never scans them. Where pdfmark is unknown it is defined as
    // cleartomark, which discards everything back to the opening bracket and keeps the stack
    // balanced.
    const std::string setup =
        "%%EndProlog\n"
        "%%BeginSetup\n"
        "/setpagedevice where { pop (<< /PageSize [595 842] >> setpagedevice) cvx exec } if\n"
        "/pdfmark where { pop } { userdict /pdfmark /cleartomark load put } ifelse\n"
        "[ /Title (E1M1  DOOM.WAD) /Creator (QUON: The Vellograph, Version RQX 1.3a) /DOCINFO "
        "pdfmark\n"
        "%%EndSetup\n"
        "%%Page: E1M1 1\n"
        "save\n";
    EXPECT_NE(doc.find(setup), std::string::npos);
    // The caption sits at y = 18, inside the 36-point bottom margin, so it cannot overlap the map.
    EXPECT_NE(doc.find("/Helvetica findfont 8 scalefont setfont\n"
                       "36 18 moveto (E1M1  DOOM.WAD) show\n"
                       "currentscreen"),
              std::string::npos);
    EXPECT_TRUE(doc.ends_with(" l\nshowpage\nrestore\n%%Trailer\n%%EOF\n"));
    EXPECT_EQ(doc.find("/OUT pdfmark"), std::string::npos); // bookmarks are the atlas's

    // The atlas: its paper, and a bookmark on each page; the legend below the paper's top.
    build::Level keyed = basic_level();
    // Both levels need this line, since the legend entry checked at the end of the test depends on
    // it.
    keyed.linedefs = build::linedefs({{0, 1, 0, 0, 0xFFFF, 26}});
    const auto atlas = run_on(build::WadBuilder().level("E1M1", keyed).level("E1M2", keyed).build(),
                              {"/P", "a3", "/ALL", "/C", "/W", "maps/Pack.wad"});
    // An atlas defers its page count to the trailer with (atend), and its title is the WAD's file
    // name alone, without the directory and in upper case.
    ASSERT_EQ(atlas.status, 0) << atlas.err;
    EXPECT_NE(atlas.out.find("%%Pages: (atend)\n%%BoundingBox: 0 0 842 1191\n"
                             "%%DocumentMedia: A3 842 1191 0 () ()\n"),
              std::string::npos);
    EXPECT_NE(atlas.out.find("[ /Title (PACK.WAD) /Creator"), std::string::npos);
    EXPECT_NE(atlas.out.find("/PageSize [842 1191]"), std::string::npos);
    for (const char* level : {"E1M1 1", "E1M2 2"}) {
        SCOPED_TRACE(level);
        // Each entry holds the level name and page number as the %%Page comment prints them; the
        // first four characters alone make the bookmark's title.
        const std::string page = "%%Page: " + std::string(level) + "\nsave\n[ /Title (" +
                                 std::string(level).substr(0, 4) + ") /OUT pdfmark\n";
        EXPECT_NE(atlas.out.find(page), std::string::npos);
    }
    // The legend starts 22 points below the paper's top edge: 1191 - 22 = 1169 on A3.
    EXPECT_NE(atlas.out.find("\n(blue key) 36 1169 1.2 0 0.3 1 g\n"), std::string::npos);
}

TEST(Paper, AnUnknownPaperIsRefusedBeforeTheWadIsRead) {
    // One of each kind: a name not on the list, a size with a side below 144, a known name
    // followed by a control byte, and an empty value. The message shows the text through
    // printable, so control bytes do not reach the terminal.
    for (const char* text : {"B5", "600x100", "A4\x01", ""}) {
        SCOPED_TRACE(text);
        const auto result = run_on(wad_with_level(basic_level()), {"/P", text});
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, "Error: Unknown paper: " + printable(text) +
                                  ". Give LETTER, LEGAL, TABLOID, A5, A4, A3, A2, A1, A0 or a "
                                  "size WxH in points from 144 to 14400, such as 600x800.\n"
                                  "Type QUON /? for help.\n");
        EXPECT_EQ(result.status, 1);
    }
    // No WAD is supplied here, so getting the paper's error rather than one about the file proves
    // which check comes first.
    const auto missing = run_on({}, {"/W", "none.wad", "/P", "A9"});
    EXPECT_TRUE(missing.err.starts_with("Error: Unknown paper: A9."));
}

} // namespace
} // namespace quon
