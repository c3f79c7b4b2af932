// The links of /T, in every level format: each link's boxes at its trigger lines and inside
// each of its tag's sectors, numbered in the order of the tags' first lines; teleporters'
// arrows to their destination things and lines, a "?" where the destination is missing;
// secrets by number; bad tags and specials left out; and a tag on 1,000 lines.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "level_formats.h"
#include "support/rendering.h"
#include "support/test_wad.h"

namespace quon {
namespace {

namespace fs = std::filesystem;
using build::Bytes;
using test::Image;
using test::map_pixel;
using test::near;
using test::Placement;
using test::placement;
using test::read_ppm;
using test::rgb;

enum class Format { doom, hexen, udmf };

/// A sector: a box 128 units square at (x, y), inside the room.
struct Box {
    int x;
    int y;
    int tag = 0;
    bool secret = false;
    /// UDMF: its moreids.
    std::string more_ids = {};
    /// Where not 0, it is a 3D floor's control sector, apart from the room (its lines
    /// one-sided), whose first line lends it to the sectors of this tag.
    int lends_to = 0;
};

/// A free-standing two-sided line from (x, y) to (x + 64, y) in the room, with its special
/// by each numbering.
struct Trigger {
    int x;
    int y;
    int doom_special = 0;
    int tag = 0;
    std::array<int, 6> hexen = {};
    /// UDMF: the line's id and its moreids.
    int id = 0;
    std::string more_ids = {};
};

struct Destination {
    int x;
    int y;
    int tid;
};

struct Plan {
    std::vector<Box> boxes;
    std::vector<Trigger> triggers;
    std::vector<Destination> destinations;
};

/// The room (0, 0) to (2048, 2560), upright on the page, is sector 0; box k is sector k + 1, its
/// lines two-sided with the room behind them.
Bytes wad_of(const Plan& plan, Format format) {
    std::vector<build::VertexRec> vertexes = {{0, 0}, {0, 2560}, {2048, 2560}, {2048, 0}};
    struct Line {
        int v1, v2, front, back;
        const Trigger* trigger;
    };
    std::vector<Line> lines = {{0, 1, 0, -1, nullptr},
                               {1, 2, 0, -1, nullptr},
                               {2, 3, 0, -1, nullptr},
                               {3, 0, 0, -1, nullptr}};
    // The control lines: Boom's 242 and Sector_Set3dFloor.
    std::vector<Trigger> controls;
    controls.reserve(plan.boxes.size());
    for (std::size_t k = 0; k < plan.boxes.size(); ++k) {
        const Box& box = plan.boxes[k];
        const int v = static_cast<int>(vertexes.size());
        vertexes.insert(vertexes.end(), {{box.x, box.y},
                                         {box.x, box.y + 128},
                                         {box.x + 128, box.y + 128},
                                         {box.x + 128, box.y}});
        const int sector = static_cast<int>(k) + 1;
        const Trigger* control = nullptr;
        if (box.lends_to != 0) {
            controls.push_back({0, 0, 242, box.lends_to, {160, box.lends_to, 1}});
            control = &controls.back();
        }
        for (int i = 0; i < 4; ++i) {
            lines.push_back({v + i, v + (i + 1) % 4, sector, box.lends_to != 0 ? -1 : 0,
                             i == 0 ? control : nullptr});
        }
    }
    for (const Trigger& trigger : plan.triggers) {
        const int v = static_cast<int>(vertexes.size());
        vertexes.insert(vertexes.end(), {{trigger.x, trigger.y}, {trigger.x + 64, trigger.y}});
        lines.push_back({v, v + 1, 0, 0, &trigger});
    }
    const auto sector_tag = [&](std::size_t s) { return s == 0 ? 0 : plan.boxes[s - 1].tag; };
    const auto secret = [&](std::size_t s) { return s > 0 && plan.boxes[s - 1].secret; };
    const std::size_t sector_count = plan.boxes.size() + 1;
    build::WadBuilder wad;
    if (format == Format::udmf) {
        std::ostringstream text;
        text << "namespace = \"zdoom\";\n";
        for (const auto& v : vertexes) {
            text << "vertex { x = " << v.x << "; y = " << v.y << "; }\n";
        }
        int side = 0;
        for (const Line& line : lines) {
            text << "linedef { v1 = " << line.v1 << "; v2 = " << line.v2
                 << "; sidefront = " << side++ << ";";
            if (line.back >= 0) {
                text << " sideback = " << side++ << ";";
            }
            if (line.trigger != nullptr) {
                const Trigger& t = *line.trigger;
                if (t.hexen[0] != 0) {
                    text << " special = " << t.hexen[0] << ";";
                }
                for (int a = 0; a < 5; ++a) {
                    if (t.hexen[1 + a] != 0) {
                        text << " arg" << a << " = " << t.hexen[1 + a] << ";";
                    }
                }
                if (t.id != 0) {
                    text << " id = " << t.id << ";";
                }
                if (!t.more_ids.empty()) {
                    text << " moreids = \"" << t.more_ids << "\";";
                }
            }
            text << " }\n";
        }
        for (const Line& line : lines) {
            text << "sidedef { sector = " << line.front << "; }\n";
            if (line.back >= 0) {
                text << "sidedef { sector = " << line.back << "; }\n";
            }
        }
        for (std::size_t s = 0; s < sector_count; ++s) {
            text << "sector { texturefloor = \"F\"; textureceiling = \"C\"; id = " << sector_tag(s)
                 << ";" << (secret(s) ? " secret = true;" : "");
            if (s > 0 && !plan.boxes[s - 1].more_ids.empty()) {
                text << " moreids = \"" << plan.boxes[s - 1].more_ids << "\";";
            }
            text << " }\n";
        }
        text << "thing { x = 1000; y = 1000; type = 1; skill3 = true; single = true; }\n";
        for (const Destination& d : plan.destinations) {
            text << "thing { x = " << d.x << "; y = " << d.y << "; type = 14; id = " << d.tid
                 << "; }\n";
        }
        build::add_udmf_level(wad, "MAP01", text.str());
        return wad.build();
    }
    std::vector<build::SidedefRec> sides;
    std::vector<build::LinedefRec> doom_lines;
    Bytes hexen_lines;
    for (const Line& line : lines) {
        const int front = static_cast<int>(sides.size());
        sides.push_back({line.front});
        int back = 0xFFFF;
        if (line.back >= 0) {
            back = static_cast<int>(sides.size());
            sides.push_back({line.back});
        }
        const Trigger none{0, 0};
        const Trigger& t = line.trigger != nullptr ? *line.trigger : none;
        const int flags = line.back >= 0 ? 0x0004 : 0x0001;
        doom_lines.push_back({line.v1, line.v2, flags, front, back, t.doom_special, t.tag});
        build::put_u16(hexen_lines, line.v1);
        build::put_u16(hexen_lines, line.v2);
        build::put_u16(hexen_lines, flags);
        for (const int value : t.hexen) {
            hexen_lines.push_back(static_cast<std::uint8_t>(value));
        }
        build::put_u16(hexen_lines, front);
        build::put_u16(hexen_lines, back);
    }
    std::vector<build::SectorRec> sectors;
    for (std::size_t s = 0; s < sector_count; ++s) {
        const int special = secret(s) ? 9 : 0;
        sectors.push_back({format == Format::hexen ? build::hexen_sector_special(special) : special,
                           0, 128, 160, sector_tag(s)});
    }
    std::vector<build::ThingRec> things = {{1000, 1000, 90, 1, 0x0007}};
    for (const Destination& d : plan.destinations) {
        things.push_back({d.x, d.y, 0, 14, 0x0007});
    }
    build::Level level =
        build::level_from(vertexes, doom_lines, sides, sectors, things, {0, 0, 17, 21});
    if (format == Format::doom) {
        return wad.level("MAP01", level).build();
    }
    build::HexenLevel hexen;
    static_cast<build::Level&>(hexen) = level;
    hexen.linedefs = hexen_lines;
    hexen.things.clear();
    const auto put_thing = [&](int tid, int x, int y, int type, int flags) {
        build::put_u16(hexen.things, tid);
        build::put_u16(hexen.things, x);
        build::put_u16(hexen.things, y);
        build::put_u16(hexen.things, 0);
        build::put_u16(hexen.things, 90);
        build::put_u16(hexen.things, type);
        build::put_u16(hexen.things, flags);
        hexen.things.insert(hexen.things.end(), 6, 0);
    };
    put_thing(0, 1000, 1000, 1, 0x0107);
    for (const Destination& d : plan.destinations) {
        put_thing(d.tid, d.x, d.y, 14, 0x0107);
    }
    return build::add_hexen_level(wad, "MAP01", hexen).build();
}

/// A box of the document: its text and its centre in map units.
struct FoundBox {
    std::string text;
    double x;
    double y;
    std::string rgb;
};

/// The boxes and arrow heads of an upright page's links, in map units, in the order drawn.
struct Found {
    std::vector<FoundBox> boxes;
    std::vector<std::array<double, 2>> tips;
    Placement place;
};

Found found_links(const std::string& document) {
    Found found;
    found.place = placement(document);
    // The map's corner on the page: the printable area's on Letter, centred on a named paper.
    double corner_x = 36;
    double corner_y = 36;
    if (const auto named = document.find("\nnewpath\n1 setlinecap\n");
        found.place.scale <= 0 && named != std::string::npos) {
        std::sscanf(document.c_str() + named + 22, "%lf %lf translate\n%lf %*f scale\n%lf %lf",
                    &corner_x, &corner_y, &found.place.scale, &found.place.origin_x,
                    &found.place.origin_y);
        found.place.origin_x = -found.place.origin_x;
        found.place.origin_y = -found.place.origin_y;
    }
    const auto at = document.find("pm setmatrix\n");
    if (at == std::string::npos || found.place.scale <= 0) {
        return found;
    }
    const auto to_map = [&](double px, double py) {
        return std::array{(px - corner_x) / found.place.scale + found.place.origin_x,
                          (py - corner_y) / found.place.scale + found.place.origin_y};
    };
    std::istringstream lines(document.substr(at));
    std::string line;
    // "(text) width r g b ls" sets the text and colour of the "x y lb" boxes after it; "(text)
    // width x y r g b lk" is a box of its own.
    std::string text;
    std::string colour;
    while (std::getline(lines, line) && line != "grestore") {
        const auto close = line.find(") ");
        if (line.ends_with(" lk") || line.ends_with(" ls")) {
            double width = 0, x = 0, y = 0;
            char rgb[64] = {};
            const bool own = line.ends_with(" lk");
            if (own) {
                std::sscanf(line.c_str() + close + 2, "%lf %lf %lf %63[^l]", &width, &x, &y, rgb);
            } else {
                std::sscanf(line.c_str() + close + 2, "%lf %63[^l]", &width, rgb);
            }
            std::string shade = rgb;
            shade.pop_back();
            if (own) {
                const auto point = to_map(x, y);
                found.boxes.push_back({line.substr(1, close - 1), point[0], point[1], shade});
            } else {
                text = line.substr(1, close - 1);
                colour = shade;
            }
        } else if (line.ends_with(" lb")) {
            double x = 0, y = 0;
            std::sscanf(line.c_str(), "%lf %lf", &x, &y);
            const auto point = to_map(x, y);
            found.boxes.push_back({text, point[0], point[1], colour});
        } else if (line.ends_with(" la")) {
            double x = 0, y = 0;
            std::sscanf(line.c_str(), "%lf %lf", &x, &y);
            found.tips.push_back(to_map(x, y));
        }
    }
    return found;
}

/// The level of every case: a switch and its two doors, a walk-over lift, a lift and a locked
/// door (Boom's generalized types in Doom format), a teleporter to a destination thing, one to
/// a line, one whose destination is missing, three secrets, and in Doom format a special the
/// table lacks and a tag no sector has, which make no link.
Plan every_case() {
    Plan plan;
    plan.boxes = {
        {100, 100, 1},        {400, 100, 1},        {700, 100, 2},
        {1000, 100, 3},       {1300, 100, 4},       {1600, 100, 6},
        {100, 1500, 0, true}, {400, 1500, 0, true}, {700, 1500, 0, true},
    };
    plan.triggers = {
        {100, 800, 103, 1, {11, 1, 16}},            // S1 door / Door_Open
        {300, 800, 88, 2, {62, 2, 32, 105}},        // WR lift / Plat_DownWaitUpStay
        {500, 800, 0x3400, 3, {21, 3, 8}},          // generalized lift / Floor_LowerToLowest
        {700, 800, 0x3882, 4, {13, 4, 16, 150, 2}}, // generalized blue door / Door_LockedRaise
        {900, 800, 97, 6, {70, 10}},                // WR teleport / Teleport by TID
        {1100, 800, 243, 7, {215, 0, 7}},           // line to line / Teleport_Line
        {1300, 800, 0, 7, {121, 7}, 7},             // the line it sends to
        {1500, 800, 97, 8, {70, 99}},               // no destination
        {1700, 800, 9999, 1, {}},                   // a special the table lacks
        {1700, 1000, 103, 50, {11, 50, 16}},        // a tag of no sector
    };
    plan.destinations = {{1664, 164, 10}};
    return plan;
}

bool inside_box(const Box& box, const FoundBox& found) {
    return found.x > box.x + 1 && found.x < box.x + 127 && found.y > box.y + 1 &&
           found.y < box.y + 127;
}

TEST(Links, BoxesAtTriggersAndInsideTargetsInEveryFormat) {
    const Plan plan = every_case();
    for (const Format format : {Format::doom, Format::hexen, Format::udmf}) {
        SCOPED_TRACE(static_cast<int>(format));
        const auto run =
            test::run_on(wad_of(plan, format), {"/W", "x.wad", "/L", "MAP01", "/T", "/C"});
        ASSERT_EQ(run.status, 0) << run.err;
        const Found found = found_links(run.out);
        // The missing destination's "?", then each link's trigger and targets, then secrets.
        std::vector<std::string> texts;
        for (const FoundBox& box : found.boxes) {
            texts.push_back(box.text);
        }
        const std::vector<std::string> expected = {"?", "1", "1", "1",  "2",  "2", "3",
                                                   "3", "4", "4", "S1", "S2", "S3"};
        ASSERT_EQ(texts, expected);
        const auto at_line = [&](const FoundBox& box, const Trigger& trigger) {
            return std::abs(box.x - (trigger.x + 32)) < 0.5 && std::abs(box.y - trigger.y) < 0.5;
        };
        EXPECT_TRUE(at_line(found.boxes[0], plan.triggers[7]));
        EXPECT_TRUE(at_line(found.boxes[1], plan.triggers[0]));
        EXPECT_TRUE(inside_box(plan.boxes[0], found.boxes[2]));
        EXPECT_TRUE(inside_box(plan.boxes[1], found.boxes[3]));
        EXPECT_TRUE(at_line(found.boxes[4], plan.triggers[1]));
        EXPECT_TRUE(inside_box(plan.boxes[2], found.boxes[5]));
        EXPECT_TRUE(at_line(found.boxes[6], plan.triggers[2]));
        EXPECT_TRUE(inside_box(plan.boxes[3], found.boxes[7]));
        EXPECT_TRUE(at_line(found.boxes[8], plan.triggers[3]));
        EXPECT_TRUE(inside_box(plan.boxes[4], found.boxes[9]));
        for (int s = 0; s < 3; ++s) {
            EXPECT_TRUE(inside_box(plan.boxes[6 + static_cast<std::size_t>(s)],
                                   found.boxes[10 + static_cast<std::size_t>(s)]));
        }
        // A box's point is the middle of its square sector, the farthest from its sides.
        EXPECT_NEAR(found.boxes[2].x, 164, 2);
        EXPECT_NEAR(found.boxes[2].y, 164, 2);
        // The locked door's trigger and target in the blue key's colour.
        EXPECT_EQ(found.boxes[8].rgb, "0 0.3 1");
        EXPECT_EQ(found.boxes[9].rgb, "0 0.3 1");
        EXPECT_EQ(found.boxes[1].rgb, "0 0 0");
        // The arrows end at the destination thing and at the midpoint of the line of the id.
        ASSERT_EQ(found.tips.size(), 2u);
        EXPECT_NEAR(found.tips[0][0], 1664, 0.5);
        EXPECT_NEAR(found.tips[0][1], 164, 0.5);
        EXPECT_NEAR(found.tips[1][0], 1332, 0.5);
        EXPECT_NEAR(found.tips[1][1], 800, 0.5);
    }
}

TEST(Links, WithoutTheOptionNothingOfThemIsDrawn) {
    const auto run =
        test::run_on(wad_of(every_case(), Format::doom), {"/W", "x.wad", "/L", "MAP01", "/C"});
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(run.out.find(" lk\n"), std::string::npos);
    EXPECT_EQ(run.out.find("Show what triggers act on."), std::string::npos);
    const auto with =
        test::run_on(wad_of(every_case(), Format::doom), {"/W", "x.wad", "/L", "MAP01", "/T"});
    EXPECT_NE(with.out.find("%    Show what triggers act on.\n"), std::string::npos);
    EXPECT_NE(with.out.find("(4 links) lg\n"), std::string::npos);
    EXPECT_NE(with.out.find("(teleporter arrows) 0 0 0 lh\n"), std::string::npos);
    EXPECT_NE(with.out.find("(3 secrets) lg\n"), std::string::npos);
}

TEST(Links, InAnSvgEachLinkIsAGroupOfItsOwnClass) {
    const auto run = test::run_on(wad_of(every_case(), Format::doom),
                                  {"/W", "x.wad", "/L", "MAP01", "/T", "/F", "SVG"});
    ASSERT_EQ(run.status, 0);
    std::size_t at = 0;
    for (const std::string group :
         {"link link-1", "link link-2", "link link-3", "link link-4", "secret secret-1",
          "secret secret-2", "secret secret-3", "teleporter-arrows", "missing-destinations"}) {
        SCOPED_TRACE(group);
        at = run.out.find("<g class=\"" + group + "\"", at);
        ASSERT_NE(at, std::string::npos);
    }
    // Link 1's group holds its outline of two sectors and its three boxes.
    const auto start = run.out.find("<g class=\"link link-1\">");
    const std::string one = run.out.substr(start, run.out.find("<g class=\"link link-2\"") - start);
    EXPECT_NE(one.find("stroke-dasharray"), std::string::npos);
    std::size_t rects = 0;
    for (auto r = one.find("<rect"); r != std::string::npos; r = one.find("<rect", r + 1)) {
        ++rects;
    }
    EXPECT_EQ(rects, 3u);
    EXPECT_NE(run.out.find("  Show what triggers act on."), std::string::npos);
}

TEST(Links, ATagOnAThousandLinesHasABoxAtEachLine) {
    Plan plan;
    plan.boxes = {{1800, 1800, 1}};
    for (int i = 0; i < 1000; ++i) {
        plan.triggers.push_back({64 + (i % 20) * 80, 64 + (i / 20) * 32, 88, 1, {62, 1, 32, 105}});
    }
    for (const Format format : {Format::doom, Format::udmf}) {
        SCOPED_TRACE(static_cast<int>(format));
        const auto run = test::run_on(wad_of(plan, format), {"/W", "x.wad", "/L", "MAP01", "/T"});
        ASSERT_EQ(run.status, 0) << run.err;
        const Found found = found_links(run.out);
        ASSERT_EQ(found.boxes.size(), 1001u);
        for (std::size_t i = 0; i < 1000; ++i) {
            EXPECT_EQ(found.boxes[i].text, "1");
            EXPECT_NEAR(found.boxes[i].x, plan.triggers[i].x + 32, 0.5);
            EXPECT_NEAR(found.boxes[i].y, plan.triggers[i].y, 0.5);
        }
        EXPECT_TRUE(inside_box(plan.boxes[0], found.boxes[1000]));
    }
}

TEST(Links, UdmfMoreIdsNameSectorsAndLinesToo) {
    Plan plan;
    // Ids 100 to 169: those past the 64th are not read.
    std::string many;
    for (int id = 100; id < 170; ++id) {
        many += std::to_string(id) + " ";
    }
    plan.boxes = {{100, 100, 0, false, "3 4 4"},
                  {400, 100, 4, false, " x 0 99999999999 0x4\t4 "},
                  {700, 100, 0, false, many}};
    plan.triggers = {
        {100, 800, 0, 0, {11, 3, 16}},   // Door_Open of a further tag only
        {300, 800, 0, 0, {11, 4, 16}},   // of one sector's id and another's further tag
        {500, 800, 0, 0, {11, 163, 16}}, // the 64th further id
        {700, 800, 0, 0, {11, 164, 16}}, // the 65th: no sector has it
        {900, 800, 0, 0, {215, 0, 9}},   // Teleport_Line to a further line id
        {1100, 800, 0, 0, {}, 0, "12 9"},
    };
    const auto run = test::run_on(wad_of(plan, Format::udmf), {"/W", "x.wad", "/L", "MAP01", "/T"});
    ASSERT_EQ(run.status, 0) << run.err;
    const Found found = found_links(run.out);
    std::vector<std::string> texts;
    for (const FoundBox& box : found.boxes) {
        texts.push_back(box.text);
    }
    // Each sector once in a link, though its tag is given twice.
    ASSERT_EQ(texts, (std::vector<std::string>{"1", "1", "2", "2", "2", "3", "3"}));
    EXPECT_TRUE(inside_box(plan.boxes[0], found.boxes[1]));
    EXPECT_TRUE(inside_box(plan.boxes[0], found.boxes[3]));
    EXPECT_TRUE(inside_box(plan.boxes[1], found.boxes[4]));
    EXPECT_TRUE(inside_box(plan.boxes[2], found.boxes[6]));
    ASSERT_EQ(found.tips.size(), 1u);
    EXPECT_NEAR(found.tips[0][0], 1132, 0.5);
    EXPECT_NEAR(found.tips[0][1], 800, 0.5);
}

TEST(Links, ATargetLeftOffTheNamedPaperIsDrawnInTheSectorsItLendsTo) {
    // A switch raises a 3D floor's control sector, far off to the north; the floor is in the
    // sector of tag 7.
    Plan plan;
    plan.boxes = {{100, 100, 7}, {400, 100, 8}, {1700, 3000, 5, false, {}, 7}};
    plan.triggers = {{100, 800, 103, 5, {11, 5, 16}}};
    for (const Format format : {Format::doom, Format::hexen, Format::udmf}) {
        for (const bool named : {false, true}) {
            SCOPED_TRACE(std::to_string(static_cast<int>(format)) + (named ? " /P" : ""));
            std::vector<std::string> options = {"/W", "x.wad", "/L", "MAP01", "/T"};
            if (named) {
                options.insert(options.end(), {"/P", "LETTER"});
            }
            const auto run = test::run_on(wad_of(plan, format), options);
            ASSERT_EQ(run.status, 0) << run.err;
            const Found found = found_links(run.out);
            ASSERT_EQ(found.boxes.size(), 2u);
            // Off a named paper the control sector is drawn, and its box in it.
            EXPECT_TRUE(inside_box(plan.boxes[named ? 0 : 2], found.boxes[1]));
        }
    }
}

TEST(Links, BoxesAtOnePointStandSideBySide) {
    // Two trigger lines in one place, of two tags.
    Plan plan;
    plan.boxes = {{100, 100, 1}, {400, 100, 2}};
    plan.triggers = {{500, 800, 103, 1, {11, 1, 16}}, {500, 800, 88, 2, {62, 2, 32, 105}}};
    const auto run = test::run_on(wad_of(plan, Format::doom), {"/W", "x.wad", "/L", "MAP01", "/T"});
    ASSERT_EQ(run.status, 0);
    const Found found = found_links(run.out);
    ASSERT_EQ(found.boxes.size(), 4u);
    const FoundBox& first = found.boxes[0];
    const FoundBox& second = found.boxes[2];
    EXPECT_EQ(first.text, "1");
    EXPECT_EQ(second.text, "2");
    // Each 7.89 points wide ("1" and "2" in 7-point Helvetica, 2 points each side), 1 apart,
    // centred on the lines' midpoint.
    EXPECT_NEAR((second.x - first.x) * found.place.scale, 8.89, 0.02);
    EXPECT_NEAR(first.y, second.y, 1e-9);
    EXPECT_NEAR((first.x + second.x) / 2, 532, 0.5);
}

TEST(Links, OnANamedPaperBoxesStayInsideThePrintableArea) {
    // A trigger in the map's corner: its box would cross the margin.
    Plan plan;
    plan.boxes = {{100, 100, 1}};
    plan.triggers = {{0, 0, 103, 1, {11, 1, 16}}, {1984, 2560, 103, 1, {11, 1, 16}}};
    for (const std::string paper : {"A4", "LETTER", "144x144"}) {
        SCOPED_TRACE(paper);
        const auto run = test::run_on(wad_of(plan, Format::doom),
                                      {"/W", "x.wad", "/L", "MAP01", "/T", "/P", paper});
        ASSERT_EQ(run.status, 0);
        const auto media = run.out.find("%%DocumentMedia: ");
        ASSERT_NE(media, std::string::npos);
        double width = 0;
        double height = 0;
        std::sscanf(run.out.c_str() + run.out.find(' ', media + 17), "%lf %lf", &width, &height);
        std::istringstream lines(run.out.substr(run.out.find("pm setmatrix\n")));
        std::string line;
        int boxes = 0;
        while (std::getline(lines, line) && line != "grestore") {
            if (!line.ends_with(" lb")) {
                continue;
            }
            double x = 0;
            double y = 0;
            std::sscanf(line.c_str(), "%lf %lf", &x, &y);
            ++boxes;
            EXPECT_GE(x - 3.95, 36 - 0.01);
            EXPECT_LE(x + 3.95, width - 36 + 0.01);
            EXPECT_GE(y - 4.5, 36 - 0.01);
            EXPECT_LE(y + 4.5, height - 36 + 0.01);
        }
        EXPECT_EQ(boxes, 3);
    }
}

TEST(Links, BoxesCoverTheLinesUnderThemOnThePage) {
    if (std::system("gs --version >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "Ghostscript is not installed";
    }
    const fs::path work = fs::temp_directory_path() / "quon_links_test";
    fs::create_directories(work);
    const auto run =
        test::run_on(wad_of(every_case(), Format::doom), {"/W", "x.wad", "/L", "MAP01", "/T"});
    ASSERT_EQ(run.status, 0);
    const fs::path document = work / "links.ps";
    const fs::path image_file = work / "links.ppm";
    std::ofstream(document) << run.out;
    constexpr int resolution = 144;
    const std::string render =
        "gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=letter -sDEVICE=ppmraw -r" +
        std::to_string(resolution) + " -dTextAlphaBits=1 -dGraphicsAlphaBits=1 -sOutputFile='" +
        image_file.string() + "' '" + document.string() + "'";
    ASSERT_EQ(std::system(render.c_str()), 0);
    std::ifstream in(image_file, std::ios::binary);
    const Image image = read_ppm(std::string(std::istreambuf_iterator<char>(in), {}));
    const Found found = found_links(run.out);
    ASSERT_FALSE(found.boxes.empty());
    const auto pixel = [&](double map_x, double map_y) {
        return map_pixel(image, found.place, resolution, map_x, map_y);
    };
    const double point = 1 / found.place.scale; // a point in map units
    // The switch's box at its line's midpoint: white where the line runs under it, a black
    // border at its ends; the line itself black beyond the box.
    const FoundBox& box = found.boxes[1];
    EXPECT_TRUE(near(pixel(box.x - 3 * point, box.y), rgb(1, 1, 1)));
    EXPECT_TRUE(near(pixel(box.x + 2.5 * point, box.y), rgb(1, 1, 1)));
    const auto dark = [](std::array<int, 3> c) { return c[0] + c[1] + c[2] < 3 * 128; };
    bool border = false;
    for (double dx = 3.5; dx <= 4.5; dx += 0.125) {
        border = border || dark(pixel(box.x - dx * point, box.y + 2 * point));
    }
    EXPECT_TRUE(border);
    EXPECT_TRUE(dark(pixel(box.x + 24, box.y)));
    fs::remove_all(work);
}

} // namespace
} // namespace quon
