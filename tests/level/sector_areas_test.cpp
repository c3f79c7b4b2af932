// Sectors' areas as loops to fill: how edges join, which are left out, the fill order, and
// inputs built to be slow or to overflow.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "crowded_points.h"
#include "level/sector_areas.h"

namespace quon {
namespace {

// Feeds directed sides, each with its sector on the right, to build_area_loops and checks the
// loops that come back as ranges of one shared point array. Small scenes are written as Lines,
// turned into sides by sides_of, and their loops compared as text through described, since a loop
// may start at any of its points. expect_well_formed checks what a result must keep whatever the
// input, such as direction and falling area. The larger scenes mostly check loop and point counts,
// and there slow joining would show as a long run.
constexpr std::int32_t none = -1;

// Filled by position, so a line without a sixth number is one-sided. The front may be none
// instead: {0, 64, 0, 0, none, 0} gives a single side from 0,0 to 0,64 for sector 0, the same as
// {0, 0, 0, 64, 0} does.
struct Line {
    std::int32_t x1, y1, x2, y2;
    std::int32_t front;
    std::int32_t back = none;
};

/// The sides of lines as a level gives them: the front side faces its sector from the
/// right of start -> end, the back side from the right of end -> start. Unlike the readers,
/// this keeps a line with one sector on both sides and sides of unknown sectors.
std::vector<AreaSide> sides_of(const std::vector<Line>& lines) {
    std::vector<AreaSide> sides;
    for (const Line& line : lines) {
        // Only none means that there is no side. Other numbers out of range, such as -7, go
        // through, so that build_area_loops is the one to drop them.
        if (line.front != none) {
            sides.push_back({line.x1, line.y1, line.x2, line.y2, line.front});
        }
        // The ends are swapped: {64, 64, 64, 0, 0, 1} gives 64,64 to 64,0 for sector 0 and 64,0 to
        // 64,64 for sector 1. Two sectors sharing a line thus run along it in opposite directions,
        // and so do the two sides of a line with one sector on both.
        if (line.back != none) {
            sides.push_back({line.x2, line.y2, line.x1, line.y1, line.back});
        }
    }
    return sides;
}

/// One-sided lines round the points in turn, facing the sector from their right.
std::vector<Line> ring(const std::vector<AreaPoint>& points, std::int32_t sector) {
    std::vector<Line> lines;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // The last point leads back to the first, which closes the ring: with four points, i = 3
        // gives (3 + 1) % 4 = 0. Without points the loop body doesn't run, so there is no modulo
        // by zero.
        const AreaPoint& to = points[(i + 1) % points.size()];
        lines.push_back({points[i].x, points[i].y, to.x, to.y, sector});
    }
    return lines;
}

/// A rectangle's corners clockwise (y up) from its lower-left one: as a ring, its area.
std::vector<AreaPoint> box(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2) {
    return {{x1, y1}, {x1, y2}, {x2, y2}, {x2, y1}};
}

// Works on its own copy. A ring of the result runs counter-clockwise for a box, so the sector lies
// outside it: this is how the cases cut a hole into a sector.
std::vector<AreaPoint> reversed(std::vector<AreaPoint> points) {
    std::reverse(points.begin(), points.end());
    return points;
}

// Joins scenes in the order written. The left operand is a copy that grows, so a chain of sums
// leaves its operands as they were.
std::vector<Line> operator+(std::vector<Line> a, const std::vector<Line>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

/// Twice the loop's signed area, y up: negative for a clockwise loop.
double twice_area(const AreaLoops& areas, const AreaLoops::Loop& loop) {
    double sum = 0;
    for (std::uint32_t i = 0; i < loop.count; ++i) {
        const AreaPoint& a = areas.points[loop.first + i];
        const AreaPoint& b = areas.points[loop.first + (i + 1) % loop.count];
        // The cast comes before the product, as two 32-bit coordinates near their limits would
        // overflow an integer product. For box(0, 0, 64, 64) the four terms are 0, -4096, -4096
        // and 0: -8192, twice the area of 4096 and negative for clockwise.
        sum += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
    }
    return sum;
}

/// Each loop in fill order as "sector outer|hole x,y x,y ...", its points in their order
/// along the loop from the point that makes the text smallest.
std::vector<std::string> described(const AreaLoops& areas) {
    std::vector<std::string> out;
    for (const AreaLoops::Loop& loop : areas.loops) {
        std::vector<std::pair<std::int32_t, std::int32_t>> points;
        for (std::uint32_t i = 0; i < loop.count; ++i) {
            const AreaPoint& p = areas.points[loop.first + i];
            points.emplace_back(p.x, p.y);
        }
        // Pairs compare as numbers, x before y, not as digits: a loop with a corner at -20,-30
        // starts there rather than at 0,0. The loop must have at least one point, or there is no
        // smallest to read.
        const auto smallest = *std::min_element(points.begin(), points.end());
        std::vector<std::pair<std::int32_t, std::int32_t>> best;
        for (std::size_t i = 0; i < points.size(); ++i) {
            // A loop that touches itself passes the same point more than once, so the smallest
            // point alone doesn't settle the start. The pillar touching the wall passes 0,0 twice:
            // one turn goes on with 0,256 and the other with 40,10, and the first wins because 0
            // is less than 40.
            if (points[i] == smallest) {
                std::vector<std::pair<std::int32_t, std::int32_t>> turned(points);
                std::rotate(turned.begin(), turned.begin() + static_cast<std::ptrdiff_t>(i),
                            turned.end());
                // An empty best means that no turn has been tried yet. Without that test the empty
                // list would win each comparison, as it sorts before any list of points.
                best = best.empty() ? turned : std::min(best, turned);
            }
        }
        std::string text = std::to_string(loop.sector) + (loop.hole ? " hole" : " outer");
        for (const auto& [x, y] : best) {
            text += " " + std::to_string(x) + "," + std::to_string(y);
        }
        out.push_back(text);
    }
    return out;
}

/// What holds for any result: loops lie within the points, outer loops run clockwise and
/// holes counter-clockwise, and no loop encloses more than one before it.
void expect_well_formed(const AreaLoops& areas, std::int32_t sector_count) {
    // Infinity lets the first loop have any area; from then on each loop is held against the one
    // before it.
    double last = std::numeric_limits<double>::infinity();
    std::size_t points = 0;
    for (const AreaLoops::Loop& loop : areas.loops) {
        // Must stop the function, as twice_area below indexes the points by this range. The sum is
        // widened first, so that a large first and count can't wrap round 32 bits and pass.
        ASSERT_LE(std::size_t{loop.first} + loop.count, areas.points.size());
        EXPECT_GE(loop.count, 3u);
        EXPECT_GE(loop.sector, 0);
        EXPECT_LT(loop.sector, sector_count);
        const double area = twice_area(areas, loop);
        EXPECT_EQ(loop.hole, area > 0);
        // The slack is relative and covers rounding: loops of equal area, such as a hole and the
        // sector filling it, may sum to slightly different doubles when their points start at
        // different places or run the other way.
        EXPECT_LE(std::abs(area), last * (1 + 1e-12));
        last = std::abs(area);
        points += loop.count;
    }
    // The counts must add up to the whole array, so a result that keeps the points of a dropped
    // loop fails here.
    EXPECT_EQ(points, areas.points.size());
}

TEST(SectorAreas, LoopsInFillOrder) {
    // The ends of the 32-bit range serve as coordinates, where differences and products no longer
    // fit in 32 bits, and big also as the number of a sector that doesn't exist.
    constexpr std::int32_t big = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t small = std::numeric_limits<std::int32_t>::min();
    // The expected texts give the loops in fill order, so a change of order fails as much as a
    // change of shape. An empty list means that nothing of the input encloses an area.
    struct Case {
        const char* what;
        std::vector<Line> lines;
        std::vector<std::string> expected;
    };
    // Loops come by falling area, so that a later one is painted over an earlier one: the pillar's
    // sector covers 256 * 256 = 65536 and its hole 128 * 64 = 8192. At equal areas the hole comes
    // first, whatever the sector numbers: in the last case the hole of sector 2 precedes the same
    // rectangle of sector 1. Opposite sides of one sector cancel by number, and what is left
    // counts once: the wall drawn over and over has four sides upwards and one downwards, which
    // leaves one wall, not none.
    const Case cases[] = {
        {"a square, its lines clockwise facing in",
         ring(box(0, 0, 64, 64), 0),
         {"0 outer 0,0 0,64 64,64 64,0"}},
        {"a square whose lines face out: a hole with nothing round it",
         ring(reversed(box(0, 0, 64, 64)), 0),
         {"0 hole 0,0 64,0 64,64 0,64"}},
        {"the lines in any order, each end a vertex of its own",
         {{64, 64, 64, 0, 0}, {0, 0, 0, 64, 0}, {64, 0, 0, 0, 0}, {0, 64, 64, 64, 0}},
         {"0 outer 0,0 0,64 64,64 64,0"}},
        {"lines drawn either way round, their sides swapped",
         {{0, 64, 0, 0, none, 0}, {0, 64, 64, 64, 0}, {64, 0, 64, 64, none, 0}, {64, 0, 0, 0, 0}},
         {"0 outer 0,0 0,64 64,64 64,0"}},
        {"a pillar: the void is filled after the sector round it",
         ring(box(0, 0, 256, 256), 0) + ring(reversed(box(64, 64, 192, 128)), 0),
         {"0 outer 0,0 0,256 256,256 256,0", "0 hole 64,64 192,64 192,128 64,128"}},
        {"a sector in a sector: its place as a hole, then the sector",
         ring(box(0, 0, 256, 256), 0) + std::vector<Line>{{64, 64, 64, 192, 1, 0},
                                                          {64, 192, 192, 192, 1, 0},
                                                          {192, 192, 192, 64, 1, 0},
                                                          {192, 64, 64, 64, 1, 0}},
         {"0 outer 0,0 0,256 256,256 256,0", "0 hole 64,64 192,64 192,192 64,192",
          "1 outer 64,64 64,192 192,192 192,64"}},
        {"three sectors nested, the inner ones' lines drawn the other way round",
         ring(box(0, 0, 300, 300), 0) + std::vector<Line>{{10, 10, 290, 10, 0, 1},
                                                          {290, 10, 290, 290, 0, 1},
                                                          {290, 290, 10, 290, 0, 1},
                                                          {10, 290, 10, 10, 0, 1},
                                                          {20, 20, 280, 20, 1, 2},
                                                          {280, 20, 280, 280, 1, 2},
                                                          {280, 280, 20, 280, 1, 2},
                                                          {20, 280, 20, 20, 1, 2}},
         {"0 outer 0,0 0,300 300,300 300,0", "0 hole 10,10 290,10 290,290 10,290",
          "1 outer 10,10 10,290 290,290 290,10", "1 hole 20,20 280,20 280,280 20,280",
          "2 outer 20,20 20,280 280,280 280,20"}},
        {"two sectors sharing a line, the larger first",
         {{0, 0, 0, 64, 0},
          {0, 64, 64, 64, 0},
          {64, 64, 64, 0, 0, 1},
          {64, 0, 0, 0, 0},
          {64, 64, 192, 64, 1},
          {192, 64, 192, 0, 1},
          {192, 0, 64, 0, 1}},
         {"1 outer 64,0 64,64 192,64 192,0", "0 outer 0,0 0,64 64,64 64,0"}},
        {"two sectors' squares whose corners differ only where the sector is mixed into a "
         "point's key: told apart",
         ring(box(0, 0, 64, 64), 0) + ring(box(0, 0x10000, 64, 0x10040), 1),
         {"0 outer 0,0 0,64 64,64 64,0", "1 outer 0,65536 0,65600 64,65600 64,65536"}},
        {"a line with the sector on both sides is no boundary",
         ring(box(0, 0, 64, 64), 0) + std::vector<Line>{{0, 0, 64, 64, 0, 0}},
         {"0 outer 0,0 0,64 64,64 64,0"}},
        {"a wall drawn twice, and again the other way round with the void behind it",
         ring(box(0, 0, 64, 64), 0) +
             std::vector<Line>{{0, 0, 0, 64, 0}, {0, 64, 0, 0, none, 0}, {0, 0, 0, 64, 0, 0}},
         {"0 outer 0,0 0,64 64,64 64,0"}},
        {"a wall and its reverse in the same sector, nothing more: no area",
         {{0, 0, 0, 64, 0}, {0, 64, 0, 0, 0}},
         {}},
        {"an unclosed sector is left out, the closed one beside it kept",
         std::vector<Line>{{0, 0, 0, 64, 0}, {0, 64, 64, 64, 0}, {64, 64, 64, 0, 0}} +
             ring(box(100, 0, 120, 20), 1),
         {"1 outer 100,0 100,20 120,20 120,0"}},
        {"a closed loop of a sector kept, the broken one of the same sector left out",
         ring(box(0, 0, 64, 64), 0) +
             std::vector<Line>{{100, 0, 100, 64, 0}, {100, 64, 164, 64, 0}, {164, 0, 100, 0, 0}},
         {"0 outer 0,0 0,64 64,64 64,0"}},
        {"dangling lines into the sector and out of it, alone, in chains and branching",
         ring(box(0, 0, 64, 64), 0) + std::vector<Line>{{0, 0, 32, 32, 0},
                                                        {32, 32, 40, 20, 0},
                                                        {40, 20, 44, 10, 0},
                                                        {40, 20, 50, 30, 0},
                                                        {64, 64, 96, 96, none, 0},
                                                        {0, 0, -32, -32, 0},
                                                        {-40, -32, -32, -32, 0},
                                                        {10, 54, 0, 64, 0},
                                                        {64, 0, 32, 16, 0, 0}},
         {"0 outer 0,0 0,64 64,64 64,0"}},
        {"dangling lines at two corners, one leaving and one arriving",
         ring(box(0, 0, 64, 64), 0) +
             std::vector<Line>{{0, 0, 20, 10, 0}, {40, 60, 64, 64, 0}, {0, 64, 10, 70, 0}},
         {"0 outer 0,0 0,64 64,64 64,0"}},
        {"zero-length lines and sides of sectors the level does not have",
         ring(box(0, 0, 64, 64), 0) + std::vector<Line>{{0, 0, 0, 0, 0},
                                                        {32, 32, 32, 32, 0, 0},
                                                        {0, 0, 0, 64, 5},
                                                        {0, 64, 0, 0, -7},
                                                        {0, 64, 0, 0, big}},
         {"0 outer 0,0 0,64 64,64 64,0"}},
        {"four sectors meeting at a point",
         ring(box(0, 0, 10, 10), 0) + ring(box(-20, 0, 0, 10), 1) + ring(box(-20, -30, 0, 0), 2) +
             ring(box(0, -30, 10, 0), 3),
         {"2 outer -20,-30 -20,0 0,0 0,-30", "3 outer 0,-30 0,0 10,0 10,-30",
          "1 outer -20,0 -20,10 0,10 0,0", "0 outer 0,0 0,10 10,10 10,0"}},
        {"two sectors of two squares each, all four meeting at a point",
         {{0, 0, 0, 20, 0, 1},
          {0, 0, 20, 0, 1, 0},
          {0, 0, 0, -30, 0, 1},
          {0, 0, -10, 0, 1, 0},
          {0, 20, 20, 20, 0},
          {20, 20, 20, 0, 0},
          {20, 0, 20, -30, 1},
          {20, -30, 0, -30, 1},
          {0, -30, -10, -30, 0},
          {-10, -30, -10, 0, 0},
          {-10, 0, -10, 20, 1},
          {-10, 20, 0, 20, 1}},
         {"1 outer 0,-30 0,0 20,0 20,-30", "0 outer 0,0 0,20 20,20 20,0",
          "0 outer -10,-30 -10,0 0,0 0,-30", "1 outer -10,0 -10,20 0,20 0,0"}},
        {"a figure eight: two loops touching at a vertex",
         ring(box(0, 0, 64, 64), 0) + ring(box(64, 64, 96, 96), 0),
         {"0 outer 0,0 0,64 64,64 64,0", "0 outer 64,64 64,96 96,96 96,64"}},
        {"two pillars touching at a vertex: one hole round both, the sharpest turns",
         ring(box(0, 0, 256, 256), 0) + ring(reversed(box(64, 64, 128, 128)), 0) +
             ring(reversed(box(128, 128, 160, 160)), 0),
         {"0 outer 0,0 0,256 256,256 256,0",
          "0 hole 64,64 128,64 128,128 160,128 160,160 128,160 128,128 64,128"}},
        {"a pillar touching the wall: one loop round the sector and the pillar",
         ring(box(0, 0, 256, 256), 0) + ring({{0, 0}, {40, 10}, {10, 40}}, 0),
         {"0 outer 0,0 0,256 256,256 256,0 0,0 40,10 10,40"}},
        {"three loops of a sector at one point",
         ring(box(0, 0, 10, 10), 0) + ring({{0, 0}, {-10, -30}, {-10, 0}}, 0) +
             ring({{0, 0}, {30, -10}, {30, -30}}, 0),
         {"0 outer 0,0 30,-10 30,-30", "0 outer -10,-30 -10,0 0,0", "0 outer 0,0 0,10 10,10 10,0"}},
        {"a loop along one straight line encloses nothing",
         {{0, 0, 64, 0, 0}, {64, 0, 128, 0, 0}, {128, 0, 0, 0, 0}},
         {}},
        {"the largest coordinates",
         ring(box(small, small, big, big), 0) + ring(reversed(box(0, 0, 1, 1)), 0) +
             std::vector<Line>{{small, small, big, big, 0, 0}},
         {"0 outer -2147483648,-2147483648 -2147483648,2147483647 2147483647,2147483647 "
          "2147483647,-2147483648",
          "0 hole 0,0 1,0 1,1 0,1"}},
        {"the largest coordinates, areas one apart",
         ring(box(small, small, big, big), 0) + ring(box(small, small, big, big - 1), 1) +
             ring(reversed(box(small, small, big, big - 1)), 2),
         {"0 outer -2147483648,-2147483648 -2147483648,2147483647 2147483647,2147483647 "
          "2147483647,-2147483648",
          "2 hole -2147483648,-2147483648 2147483647,-2147483648 2147483647,2147483646 "
          "-2147483648,2147483646",
          "1 outer -2147483648,-2147483648 -2147483648,2147483646 2147483647,2147483646 "
          "2147483647,-2147483648"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Sectors 0 to 3 exist for each case, so sides numbered 5, -7 or big have to be ignored
        // rather than used as an index.
        const AreaLoops areas = build_area_loops(sides_of(c.lines), 4);
        EXPECT_EQ(described(areas), c.expected);
        // Checks what the text can't show, such as ranges within the point array and no points
        // left over. Both checks carry on after a failure, so one run reports on all the cases.
        expect_well_formed(areas, 4);
    }
}

/// Chains of edges between points where more than two of a sector's edges meet: a point
/// left with no way on takes away the chains to and from it, which can leave the point at
/// their other end with none.
TEST(SectorAreas, ChainsBetweenJunctions) {
    struct Case {
        const char* what;
        std::vector<Line> lines;
        std::vector<std::string> expected;
    };
    // In the first case nothing leads into 100,10 and 120,10, so the chains from them go. That
    // leaves 110,50 with no way in, so the chain to 130,90 goes, and after it both chains into the
    // corner. The second case works backwards from ends such as 70,130 and 100,110, which have no
    // way out. In the third, two ways lead on from 0,0; the turn onto the diagonal is the sharper,
    // so the triangle closes and the walls through 0,256 have nothing left to close with.
    const Case cases[] = {
        {"a tree led into a corner from dead ends, through two junctions with no way in left",
         ring(box(0, 0, 256, 256), 0) + ring({{256, 256}, {256, 300}, {300, 300}}, 0) +
             std::vector<Line>{// Dead ends into the first junction, (110, 50).
                               {100, 10, 100, 30, 0},
                               {100, 30, 110, 50, 0},
                               {120, 10, 110, 50, 0},
                               // On to the second, (130, 90).
                               {110, 50, 120, 70, 0},
                               {120, 70, 130, 90, 0},
                               // Two chains from there into the corner, where six ends meet.
                               {130, 90, 160, 150, 0},
                               {160, 150, 256, 256, 0},
                               {130, 90, 200, 120, 0},
                               {200, 120, 230, 200, 0},
                               {230, 200, 256, 256, 0}},
         {"0 outer 0,0 0,256 256,256 256,0", "0 outer 256,256 256,300 300,300"}},
        {"a tree led out of a corner to dead ends, through two junctions with no way out left, "
         "the second also fed from dead ends",
         ring(box(0, 0, 256, 256), 0) +
             std::vector<Line>{// Out of the corner to (40, 60).
                               {0, 0, 20, 40, 0},
                               {20, 40, 40, 60, 0},
                               {40, 60, 60, 60, 0},
                               // On to (60, 100).
                               {40, 60, 50, 80, 0},
                               {50, 80, 60, 100, 0},
                               {60, 100, 70, 130, 0},
                               {60, 100, 90, 100, 0},
                               {90, 100, 100, 110, 0},
                               // Dead ends into (160, 50), on to it.
                               {150, 20, 160, 50, 0},
                               {170, 20, 160, 50, 0},
                               {160, 50, 120, 90, 0},
                               {120, 90, 60, 100, 0}},
         {"0 outer 0,0 0,256 256,256 256,0"}},
        {"a one-sided line across a sector: the sharpest turns take it, the wall it cuts off is "
         "left over",
         ring(box(0, 0, 256, 256), 0) + std::vector<Line>{{0, 0, 256, 256, 0}},
         {"0 outer 0,0 256,256 256,0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The scenes use sector 0 alone, so each junction is made of edges of the same sector and
        // the number can't tell them apart.
        const AreaLoops areas = build_area_loops(sides_of(c.lines), 1);
        EXPECT_EQ(described(areas), c.expected);
        expect_well_formed(areas, 1);
    }
}

TEST(SectorAreas, PolygonOfManyVertexes) {
    constexpr int count = 5000;
    constexpr double pi = 3.14159265358979323846;
    std::vector<AreaPoint> circle;
    // The circumference is about 188496, so neighbours lie some 38 units apart and rounding to
    // whole coordinates can't merge them. A merged pair would give a zero-length side and a loop
    // of fewer than 5000 points.
    for (int i = 0; i < count; ++i) {
        // Clockwise, at a radius where no two vertexes round to one point.
        const double angle = -2 * pi * i / count;
        circle.push_back({static_cast<std::int32_t>(std::lround(30000 * std::cos(angle))),
                          static_cast<std::int32_t>(std::lround(30000 * std::sin(angle)))});
    }
    // The small box appears twice, as the area of sector 1 and, reversed, as a hole in sector 0.
    // The long loop thus has to come out whole beside others.
    const AreaLoops areas = build_area_loops(sides_of(ring(circle, 0) + ring(box(-8, -8, 8, 8), 1) +
                                                      ring(reversed(box(-8, -8, 8, 8)), 0)),
                                             2);
    expect_well_formed(areas, 2);
    ASSERT_EQ(areas.loops.size(), 3u);
    // The circle has by far the largest area, so fill order puts it first. The hole and the box
    // inside it, equal in area, follow with the hole ahead.
    const AreaLoops::Loop& loop = areas.loops[0];
    EXPECT_EQ(loop.sector, 0);
    EXPECT_FALSE(loop.hole);
    ASSERT_EQ(loop.count, static_cast<std::uint32_t>(count));
    // The points in the circle's order, from wherever the loop starts.
    const AreaPoint& start = areas.points[loop.first];
    // Where the loop starts is up to build_area_loops, so its first point is looked up in the
    // circle. If it isn't there, offset is 5000, the index below wraps to circle[0], and the
    // comparison fails at point 0 without reading past the end.
    const auto offset =
        std::find_if(circle.begin(), circle.end(),
                     [&](const AreaPoint& p) { return p.x == start.x && p.y == start.y; }) -
        circle.begin();
    for (int i = 0; i < count; ++i) {
        const AreaPoint& expected = circle[static_cast<std::size_t>((offset + i) % count)];
        const AreaPoint& got = areas.points[loop.first + static_cast<std::uint32_t>(i)];
        // Stops at the first wrong point, as a loop in the wrong order would otherwise report
        // thousands of them.
        ASSERT_TRUE(got.x == expected.x && got.y == expected.y) << "point " << i;
    }
    EXPECT_EQ(described(areas)[1], "0 hole -8,-8 8,-8 8,8 -8,8");
    EXPECT_EQ(described(areas)[2], "1 outer -8,-8 -8,8 8,8 8,-8");
}

/// Inputs that would take quadratic time, or hours, where edges at one point were joined
/// pair by pair, or where edges between the same two points were compared with each other.
TEST(SectorAreas, ManyEdgesAtOnePoint) {
    constexpr int many = 100000;
    constexpr double pi = 3.14159265358979323846;
    // Takes a fraction of a full turn, counter-clockwise from the x axis. The radius of 1e9 fits
    // in 32 bits, and 100000 points round the circle lie about 62800 units apart, so that none of
    // them round to the same place.
    const auto on_circle = [&](double turn) {
        return AreaPoint{static_cast<std::int32_t>(std::lround(1e9 * std::cos(2 * pi * turn))),
                         static_cast<std::int32_t>(std::lround(1e9 * std::sin(2 * pi * turn)))};
    };
    struct Case {
        const char* what;
        std::vector<AreaSide> sides;
        // With no loops expected, the points below aren't looked at, hence the 0 beside them.
        std::size_t loops;
        /// Points of each loop.
        std::uint32_t points;
    };
    std::vector<AreaSide> fan;      // thin triangles of one sector round the origin
    std::vector<AreaSide> pie;      // slices of one sector: the spokes between them cancel
    std::vector<AreaSide> spokes;   // lines out from the origin, closing nothing
    std::vector<AreaSide> copies;   // one wall many times over, both ways, with a square
    std::vector<AreaSide> dots;     // zero-length lines at one point
    std::vector<AreaSide> sectors;  // triangles of many sectors round the origin
    std::vector<AreaSide> dangling; // lines out from a corner of a square, closing nothing
    std::vector<AreaSide> chain;    // a line of many edges out from a corner of a square
    // Each triangle spans half a step and the next half stays empty: the first runs from turn 0 to
    // 0.5 / 50000, the second starts at 1 / 50000. No two share a spoke, so nothing cancels and
    // the origin keeps 50000 edges in and 50000 out.
    for (int i = 0; i < many / 2; ++i) {
        const AreaPoint a = on_circle(i / (many / 2.0));
        const AreaPoint b = on_circle((i + 0.5) / (many / 2.0));
        // From the origin to b and back by a, with b further round counter-clockwise, so the
        // triangle runs clockwise and comes out as an outer loop, not a hole.
        fan.push_back({0, 0, b.x, b.y, 0});
        fan.push_back({b.x, b.y, a.x, a.y, 0});
        fan.push_back({a.x, a.y, 0, 0, 0});
        sectors.push_back({0, 0, b.x, b.y, i});
        sectors.push_back({b.x, b.y, a.x, a.y, i});
        sectors.push_back({a.x, a.y, 0, 0, i});
    }
    for (int i = 0; i < many; ++i) {
        const AreaPoint a = on_circle(static_cast<double>(i) / many);
        // Computed just as the next slice computes its a, so the two are the same point. The last
        // slice ends at a full turn, which rounds back to the point at turn 0 and closes the rim.
        const AreaPoint b = on_circle(static_cast<double>(i + 1) / many);
        // The spoke out to b is the reverse of the next slice's spoke in from its a. All the
        // spokes cancel and only the 100000 edges of the rim are left, as one loop that doesn't
        // pass the origin.
        pie.push_back({0, 0, b.x, b.y, 0});
        pie.push_back({b.x, b.y, a.x, a.y, 0});
        pie.push_back({a.x, a.y, 0, 0, 0});
        spokes.push_back({0, 0, a.x, a.y, i % 3});
        // Sector 0 gets 100000 sides upwards here and 50000 downwards, when i is even. With the
        // square's own wall added below, 50001 upwards are left over, which count as one wall. The
        // 50000 of sector 1 all run downwards and close nothing.
        copies.push_back({0, 0, 0, 64, 0});
        copies.push_back({0, 64, 0, 0, i % 2});
        dots.push_back({5, 5, 5, 5, 0});
        dangling.push_back({0, 0, a.x, a.y, 0});
        // A zigzag that joins end to end: 64,64 to 65,65, then 65,65 to 66,64, and so on to
        // 100064,64, where nothing leads on. Dropping that last edge leaves the one before it
        // without a way on, and so back to the square, which has to work without deep recursion or
        // repeated scans.
        chain.push_back({64 + i, 64 + i % 2, 65 + i, 64 + (i + 1) % 2, 0});
    }
    for (const Line& line : ring(box(0, 0, 64, 64), 0)) {
        // The square goes into three of the inputs, so they expect one loop of 4 points in spite
        // of the clutter. Pointers are needed here: a braced list of the vectors would hold
        // copies, and the sides would be added to those.
        for (std::vector<AreaSide>* sides : {&copies, &dangling, &chain}) {
            sides->push_back({line.x1, line.y1, line.x2, line.y2, line.front});
        }
    }
    const Case cases[] = {
        {"thin triangles of one sector at one point", fan, many / 2, 3},
        {"thin triangles of as many sectors at one point", sectors, many / 2, 3},
        {"slices of a pie", pie, 1, many},
        {"spokes", spokes, 0, 0},
        {"one wall over and over", copies, 1, 4},
        {"zero-length lines at one point", dots, 0, 0},
        {"dangling lines at one corner", dangling, 1, 4},
        {"a dangling chain of edges", chain, 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The count covers the highest sector used, 49999 in the triangles of many sectors.
        const AreaLoops areas = build_area_loops(c.sides, many);
        // Fatal, like the checks in the loop below, as a wrong join could otherwise report a
        // failure for each of 50000 loops.
        ASSERT_EQ(areas.loops.size(), c.loops);
        for (const AreaLoops::Loop& loop : areas.loops) {
            ASSERT_EQ(loop.count, c.points);
            ASSERT_FALSE(loop.hole);
        }
    }
}

/// Points placed so that the start points' table would put them all in one run of slots:
/// the loops are what the same sides give where the points spread, and come in n log n.
TEST(SectorAreas, PointsPlacedToCrowdTheTable) {
    constexpr int crowd_sectors = 16384;
    std::vector<AreaSide> crowd;
    std::size_t with_area = 0;
    for (const build::CrowdedQuad& quad : build::crowded_quads(crowd_sectors)) {
        // Read before the four sides are added, so that each quad gets the next number: after two
        // quads there are 8 sides, and 8 / 4 = 2.
        const auto sector = static_cast<std::int32_t>(crowd.size() / 4);
        double twice = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const auto& a = quad.corners[i];
            const auto& b = quad.corners[(i + 1) % 4];
            crowd.push_back({a[0], a[1], b[0], b[1], sector});
            twice += static_cast<double>(a[0]) * b[1] - static_cast<double>(b[0]) * a[1];
        }
        // Quads without area give no loop, so the number of loops to expect is counted here by the
        // same sum as in twice_area. The cast there and here keeps the products from overflowing.
        with_area += twice != 0 ? 1 : 0;
    }
    // Also confirms that the helper gave as many quads as asked for, so that the sector numbers
    // run from 0 to crowd_sectors - 1.
    ASSERT_EQ(crowd.size(), 4 * std::size_t{crowd_sectors});
    {
        const AreaLoops areas = build_area_loops(crowd, crowd_sectors);
        expect_well_formed(areas, crowd_sectors);
        EXPECT_EQ(areas.loops.size(), with_area);
        for (const AreaLoops::Loop& loop : areas.loops) {
            // Each quad has a sector to itself, so its loop must hold its own 4 corners. A mix-up
            // between points in the crowded table would join or lose some of them.
            ASSERT_EQ(loop.count, 4u);
            ASSERT_FALSE(loop.hole);
        }
    }
    // Junctions, opposite edges and holes of a sector beyond the crowd's, with the crowd
    // and without: the same loops.
    constexpr std::int32_t own = crowd_sectors;
    // Gives four loops: the box of 300 by 300, the triangle that the diagonal cuts from the first
    // box, the hole of 100 by 100, and sector own + 1 filling that hole. The last line runs along
    // the wall at x = 300 with own on both sides, so its two sides cancel and the wall stays.
    const std::vector<AreaSide> scene = sides_of(
        ring(box(0, 0, 256, 256), own) + std::vector<Line>{{0, 0, 256, 256, own}} +
        ring(box(300, 0, 600, 300), own) + ring(reversed(box(400, 100, 500, 200)), own) +
        ring(box(400, 100, 500, 200), own + 1) + std::vector<Line>{{300, 0, 300, 300, own, own}});
    std::vector<AreaSide> crowded = scene;
    crowded.insert(crowded.end(), crowd.begin(), crowd.end());
    const AreaLoops alone = build_area_loops(scene, own + 2);
    AreaLoops among = build_area_loops(crowded, own + 2);
    // Takes away the crowd's loops but leaves all the points, so the ranges of the loops that stay
    // are still right and their order is kept. The total checked by expect_well_formed no longer
    // adds up after this, so that check isn't for this result.
    std::erase_if(among.loops, [](const AreaLoops::Loop& loop) { return loop.sector < own; });
    // Compared as text because the same loop lies at another place in the larger point array and
    // may start at another of its points.
    EXPECT_EQ(described(among), described(alone));
    // Two empty results would be equal as well, so the number is checked on its own.
    EXPECT_EQ(alone.loops.size(), 4u);
}

} // namespace
} // namespace quon
