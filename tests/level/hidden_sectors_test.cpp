// The sectors a page on a named paper leaves out, in every level format: control sectors far
// off, alone or in groups, and sectors hidden from the automap; those that stay, and that
// without a named paper every line is drawn.

#include <gtest/gtest.h>

#include "level_formats.h"
#include "support/test_wad.h"

namespace quon {
namespace {

using build::Bytes;
using test::run_on;

enum class Format { doom, hexen, udmf_doom, udmf_zdoom };

/// A room 256 square holding a player start and, with a box, a 64-unit box far off at
/// (4000, 4000) whose first line has box_special; with a neighbour, a second box east of it
/// sharing a two-sided line, whose top line has neighbour_special. Every line faces its own
/// sector; the room is sector 0, the box 1, the neighbour 2.
struct Layout {
    bool box = true;
    int box_special = 242;
    bool neighbour = false;
    int neighbour_special = 0;
    std::vector<build::ThingRec> things = {};
};

build::Level level_of(const Layout& layout) {
    std::vector<build::VertexRec> vertexes = {{0, 0}, {0, 256}, {256, 256}, {256, 0}};
    std::vector<build::LinedefRec> lines = {
        {0, 1, 0x0001, 0}, {1, 2, 0x0001, 0}, {2, 3, 0x0001, 0}, {3, 0, 0x0001, 0}};
    std::vector<build::SidedefRec> sides = {{0}};
    std::vector<build::SectorRec> sectors = {{}};
    std::vector<build::ThingRec> things = {{128, 128, 90, 1, 0x0007}};
    if (layout.box) {
        vertexes.insert(vertexes.end(), {{4000, 4000}, {4000, 4064}, {4064, 4064}, {4064, 4000}});
        sides.push_back({1});
        sectors.push_back({});
        lines.push_back({4, 5, 0x0001, 1, 0xFFFF, layout.box_special});
        lines.push_back({5, 6, 0x0001, 1});
        lines.push_back(
            {6, 7, layout.neighbour ? 0x0004 : 0x0001, 1, layout.neighbour ? 2 : 0xFFFF});
        lines.push_back({7, 4, 0x0001, 1});
    }
    if (layout.neighbour) {
        vertexes.insert(vertexes.end(), {{4128, 4064}, {4128, 4000}});
        sides.push_back({2});
        sectors.push_back({});
        lines.push_back({6, 8, 0x0001, 2, 0xFFFF, layout.neighbour_special});
        lines.push_back({8, 9, 0x0001, 2});
        lines.push_back({9, 7, 0x0001, 2});
    }
    things.insert(things.end(), layout.things.begin(), layout.things.end());
    return build::level_from(vertexes, lines, sides, sectors, things, {0, 0, 33, 33});
}

/// The WAD of the level in the format; a 3D floor puts Hexen's Sector_Set3dFloor (160) where
/// the conversion gives the box Transfer_Heights (209), and hidden is the value of the box's
/// sector's hidden key in UDMF.
Bytes wad_of(const Layout& layout, Format format, bool three_d_floor = false,
             std::string_view hidden = {}) {
    const build::Level level = level_of(layout);
    build::WadBuilder wad;
    switch (format) {
    case Format::doom:
        return test::wad_with_level(level, "MAP01");
    case Format::hexen: {
        build::HexenLevel hexen = build::to_hexen(level);
        if (three_d_floor && layout.box) {
            hexen.linedefs[4 * 16 + 6] = 160; // the box's first line
        }
        build::add_hexen_level(wad, "MAP01", hexen);
        return wad.build();
    }
    case Format::udmf_doom:
    case Format::udmf_zdoom:
        break;
    }
    std::string text = build::to_udmf(level, format == Format::udmf_zdoom ? "zdoom" : "doom");
    if (three_d_floor) {
        const auto at = text.find("special = 209;");
        text.replace(at, 14, "special = 160; arg1 = 1;");
    }
    if (!hidden.empty()) {
        // The sectors come last, in order: the box's is the second.
        const auto at = text.find("sector {", text.find("sector {") + 1);
        text.insert(at + 8, " hidden = " + std::string(hidden) + ";");
    }
    build::add_udmf_level(wad, "MAP01", text);
    return wad.build();
}

/// The walls a PostScript document draws.
int wall_count(const std::string& document) {
    int count = 0;
    for (std::size_t at = document.find(" l\n"); at != std::string::npos;
         at = document.find(" l\n", at + 1)) {
        ++count;
    }
    return count;
}

const std::vector<std::string> on_a4 = {"/L", "MAP01", "/S3", "/C", "/P", "A4"};
const std::vector<std::string> on_letter = {"/L", "MAP01", "/S3", "/C"};

TEST(HiddenSectors, LeftOutOfANamedPaperInEveryFormat) {
    const Layout two_boxes{true, 242, true, 213, {}};
    const Layout hidden_box{true, 0, false, 0, {}};
    struct Case {
        const char* what;
        Layout layout;
        Format format;
        bool three_d_floor = false;
        const char* hidden = "";
    };
    const Case cases[] = {
        {"Doom's 242", {}, Format::doom},
        {"Hexen's Transfer_Heights", {}, Format::hexen},
        {"Hexen's 3D floor", {}, Format::hexen, true},
        {"UDMF's 242 in namespace doom", {}, Format::udmf_doom},
        {"UDMF's Transfer_Heights", {}, Format::udmf_zdoom},
        {"UDMF's 3D floor", {}, Format::udmf_zdoom, true},
        {"UDMF's hidden sector", hidden_box, Format::udmf_zdoom, false, "true"},
        {"two adjacent control boxes", two_boxes, Format::doom},
        {"two adjacent control boxes in Hexen format", two_boxes, Format::hexen},
        {"two adjacent control boxes in UDMF", two_boxes, Format::udmf_zdoom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes wad = wad_of(c.layout, c.format, c.three_d_floor, c.hidden);
        // The room alone: what the page must be, its fit the room's.
        const Bytes room = wad_of(Layout{false}, c.format);
        const auto page = run_on(wad, on_a4);
        ASSERT_EQ(page.status, 0) << page.err;
        EXPECT_EQ(page.out, run_on(room, on_a4).out);
        // Without a named paper every line is drawn.
        const auto letter = run_on(wad, on_letter);
        ASSERT_EQ(letter.status, 0) << letter.err;
        EXPECT_EQ(wall_count(letter.out), c.layout.neighbour ? 11 : 8);
    }
}

TEST(HiddenSectors, PdfAndSvgPagesLeaveThemOutAlike) {
    const Bytes wad = wad_of({}, Format::udmf_zdoom, true);
    const Bytes room = wad_of(Layout{false}, Format::udmf_zdoom);
    for (const char* format : {"PDF", "SVG"}) {
        SCOPED_TRACE(format);
        std::vector<std::string> args = on_a4;
        args.insert(args.end(), {"/F", format});
        const auto page = run_on(wad, args);
        ASSERT_EQ(page.status, 0) << page.err;
        EXPECT_EQ(page.out, run_on(room, args).out);
        EXPECT_NE(page.out, run_on(wad, {"/L", "MAP01", "/S3", "/C", "/F", format}).out);
    }
}

TEST(HiddenSectors, KeptWhereAPlayerCanReachThemOrAThingLiesInThem) {
    const build::ThingRec teleport_destination{4032, 4032, 0, 14, 0x0007};
    const build::ThingRec object_in_neighbour{4096, 4032, 0, 2011, 0x0007};
    struct Case {
        const char* what;
        Layout layout;
        Format format;
        std::vector<std::string> extra_args = {};
        const char* hidden = "";
    };
    const Case cases[] = {
        {"joined to a sector that is no control sector", {true, 242, true, 0, {}}, Format::doom},
        {"joined to one in UDMF", {true, 242, true, 0, {}}, Format::udmf_zdoom},
        {"a teleport destination in it",
         {true, 242, false, 0, {teleport_destination}},
         Format::doom},
        {"a thing in the other box of its group",
         {true, 242, true, 213, {object_in_neighbour}},
         Format::hexen},
        {"a hidden sector holding a thing",
         {true, 0, false, 0, {teleport_destination}},
         Format::udmf_zdoom,
         {},
         "true"},
        // Read only for the page: any other value is passed over, as it was before.
        {"hidden as a number", {true, 0, false, 0, {}}, Format::udmf_zdoom, {}, "1"},
        {"hidden as a string", {true, 0, false, 0, {}}, Format::udmf_zdoom, {}, "\"true\""},
        {"in a game without Boom's specials", {}, Format::doom, {"/G", "HERETIC"}},
        {"a special that controls no sector", {true, 48, false, 0, {}}, Format::doom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes wad = wad_of(c.layout, c.format, false, c.hidden);
        std::vector<std::string> args = on_a4;
        args.insert(args.end(), c.extra_args.begin(), c.extra_args.end());
        const auto page = run_on(wad, args);
        ASSERT_EQ(page.status, 0) << page.err;
        EXPECT_EQ(wall_count(page.out), c.layout.neighbour ? 11 : 8);
    }
}

} // namespace
} // namespace quon
