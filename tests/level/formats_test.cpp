// The three level formats: what each reads, and that they agree on what they share.

#include <gtest/gtest.h>
#include <random>

#include "level/reader_parts.h"
#include "level_formats.h"
#include "support/test_wad.h"

namespace quon {
namespace {

using build::Bytes;
using test::basic_level;
using test::drawn_lines;
using test::run_on;

/// A Hexen thing record: id, x, y, height, angle, type, flags, special and arguments.
Bytes hexen_thing(int x, int y, int angle, int type, int flags) {
    Bytes out;
    for (int field : {7, x, y, 0, angle, type, flags}) {
        build::put_u16(out, field);
    }
    out.insert(out.end(), 6, 0);
    return out;
}

Bytes hexen_wad(const build::HexenLevel& level) {
    build::WadBuilder wad;
    build::add_hexen_level(wad, "MAP01", level);
    return wad.build();
}

Bytes udmf_wad(const std::string& textmap) {
    build::WadBuilder wad;
    build::add_udmf_level(wad, "MAP01", textmap);
    return wad.build();
}

const std::string udmf_walls = "vertex { x = 0; y = 0; } vertex { x = 64; y = 0; }\n"
                               "sidedef { sector = 0; }\n"
                               "linedef { v1 = 0; v2 = 1; sidefront = 0; }\n";

TEST(LevelFormats, ThingsByTheirFormatsGameModes) {
    enum class Format { doom, hexen, udmf };
    struct Case {
        Format format;
        int flags;               // binary formats
        std::string udmf_fields; // UDMF
        std::vector<std::string> args;
        bool drawn;
    };
    const std::vector<std::string> s1 = {"/L", "map01", "/S1"};
    const std::vector<std::string> s1_mul = {"/L", "map01", "/S1", "/MUL"};
    const Case cases[] = {
        {Format::doom, 0x0001, "", s1, true},
        {Format::doom, 0x0011, "", s1, false},
        {Format::doom, 0x0011, "", s1_mul, true},
        {Format::hexen, 0x0101, "", s1, true},
        {Format::hexen, 0x0111, "", s1, true}, // dormant, not multi-player only
        {Format::hexen, 0x0011, "", s1_mul, false},
        {Format::hexen, 0x0001, "", s1_mul, false},
        {Format::hexen, 0x0201, "", s1, false},
        {Format::hexen, 0x0201, "", s1_mul, true},
        {Format::hexen, 0x0401, "", s1_mul, true},
        {Format::hexen, 0x0702, "", s1_mul, false},
        {Format::udmf, 0, "skill1 = true; single = true;", s1, true},
        {Format::udmf, 0, "skill2 = true; single = true;", s1, true},
        {Format::udmf, 0, "skill2 = true; coop = true;", s1, false},
        {Format::udmf, 0, "skill2 = true; coop = true;", s1_mul, true},
        {Format::udmf, 0, "skill1 = true; dm = true;", s1_mul, true},
        {Format::udmf, 0, "skill3 = true; single = true; coop = true; dm = true;", s1_mul, false},
        {Format::udmf, 0, "skill5 = true; single = true;", {"/L", "map01", "/S4"}, true},
        {Format::udmf, 0, "skill4 = true; single = true;", {"/L", "map01", "/S3"}, false},
        {Format::udmf, 0, "skill3 = true; single = false;", {"/L", "map01", "/S3"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.format)) + " " + std::to_string(c.flags) +
                     " " + c.udmf_fields + " " + c.args.back());
        Bytes wad;
        if (c.format == Format::doom) {
            build::Level level = basic_level();
            level.things = build::things({{5, 6, 90, 3001, c.flags}});
            wad = test::wad_with_level(level, "MAP01");
        } else if (c.format == Format::hexen) {
            build::HexenLevel level = build::to_hexen(basic_level());
            level.things = hexen_thing(5, 6, 90, 3001, c.flags);
            wad = hexen_wad(level);
        } else {
            wad = udmf_wad(udmf_walls + "thing { x = 5; y = 6; angle = 90; type = 3001; " +
                           c.udmf_fields + " }");
        }
        const auto result = run_on(wad, c.args);
        ASSERT_EQ(result.status, 0) << result.err;
        const std::string lines = drawn_lines(result.out);
        EXPECT_EQ(lines.substr(lines.find('\n') + 1), c.drawn ? "(IM)  20 90 5 6 m\n" : "");
    }
}

TEST(LevelFormats, MultiPlayerStartsNeedMulInEveryFormat) {
    build::HexenLevel level = build::to_hexen(basic_level());
    level.things = hexen_thing(5, 6, 0, 2, 0x0701);
    for (const auto& [args, drawn] :
         {std::pair{std::vector<std::string>{"/L", "map01", "/S1"}, false},
          std::pair{std::vector<std::string>{"/L", "map01", "/S1", "/MUL"}, true}}) {
        const auto result = run_on(hexen_wad(level), args);
        const std::string lines = drawn_lines(result.out);
        EXPECT_EQ(lines.substr(lines.find('\n') + 1), drawn ? "(P2) 16 0 5 6 m\n" : "");
    }
}

TEST(LevelFormats, SecretSectorsByTheFormatsOwnMarking) {
    struct Case {
        const char* what;
        Bytes wad;
        bool gray;
    };
    const auto doom = [](int special) {
        build::Level level = basic_level();
        level.linedefs = build::linedefs({{0, 1, 0, 0}});
        level.sectors = build::sectors({{special}});
        return test::wad_with_level(level, "MAP01");
    };
    const auto hexen = [](int special) {
        build::Level doom_level = basic_level();
        doom_level.linedefs = build::linedefs({{0, 1, 0, 0}});
        build::HexenLevel level = build::to_hexen(doom_level);
        level.sectors = build::sectors({{special}});
        return hexen_wad(level);
    };
    const auto udmf = [](const std::string& space, const std::string& sector) {
        return udmf_wad(space + udmf_walls + "sector { " + sector + " }");
    };
    const Case cases[] = {
        {"Doom 9", doom(9), true},
        {"Doom, Boom's secret bit", doom(0x0080 | 3), true},
        {"Doom, bit 10", doom(0x0400), false},
        {"Doom 1033", doom(0x0409), false},
        {"Hexen bit 10", hexen(0x0400), true},
        {"Hexen bit 10 and 7", hexen(0x0480), true},
        {"Hexen 9", hexen(9), false},
        {"Hexen bit 7", hexen(0x0080), false},
        {"UDMF without namespace, 9", udmf("", "special = 9;"), true},
        {"UDMF doom, 137", udmf("namespace = \"doom\";", "special = 137;"), true},
        {"UDMF doom, 1024", udmf("namespace = \"doom\";", "special = 1024;"), false},
        {"UDMF zdoomtranslated, 9", udmf("namespace = \"zdoomtranslated\";", "special = 9;"), true},
        {"UDMF zdoom, 9", udmf("namespace = \"zdoom\";", "special = 9;"), false},
        {"UDMF ZDoom, 1024", udmf("namespace = \"ZDoom\";", "special = 1024;"), true},
        {"UDMF hexen, 1024", udmf("namespace = \"hexen\";", "special = 1024;"), true},
        {"UDMF vavoom, 1024", udmf("namespace = \"vavoom\";", "special = 1024;"), true},
        {"UDMF eternity, 1024", udmf("namespace = \"eternity\";", "special = 1024;"), true},
        {"UDMF dsda, 1024", udmf("namespace = \"dsda\";", "special = 1024;"), true},
        {"UDMF secret key", udmf("namespace = \"zdoom\";", "secret = true;"), true},
        {"UDMF secret key false", udmf("namespace = \"doom\";", "secret = false;"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto result = run_on(c.wad, {"/L", "map01"});
        ASSERT_EQ(result.status, 0) << result.err;
        const std::string lines = drawn_lines(result.out);
        EXPECT_EQ(lines.substr(lines.size() - 5), c.gray ? ".8 l\n" : " 0 l\n") << lines;
    }
}

TEST(LevelFormats, HexenRecordsAreReadAtTheirOwnOffsets) {
    build::Level doom_level = basic_level();
    doom_level.vertexes = build::vertexes({{0, 0}, {64, 0}, {-5, 7}});
    doom_level.sidedefs = build::sidedefs({{0}, {1}});
    doom_level.sectors = build::sectors({{0}, {0}});
    build::HexenLevel level = build::to_hexen(doom_level);
    // Start 2, end 1, blocking, a special and arguments that must not be taken for the
    // front side, then front side 1 (facing the secret sector) and no back side.
    level.linedefs = {2, 0, 1, 0, 0x01, 0, 80, 1, 1, 1, 1, 1, 1, 0, 0xFF, 0xFF};
    level.things = hexen_thing(-300, 400, 270, 3002, 0x0102);
    level.sectors = build::sectors({{0}, {0x0400}});
    const auto result = run_on(hexen_wad(level), {"/L", "map01", "/S3"});
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(drawn_lines(result.out), "64 0 -5 7 0.284444 .8 l\n(DM)  30 270 -300 400 m\n");
}

TEST(LevelFormats, OneWadMixesFormatsAndEachLevelIsReadInItsOwn) {
    build::Level doom_level = basic_level();
    doom_level.things = build::things({{1, 2, 0, 2011, 0x07}});
    build::WadBuilder wad;
    build::add_hexen_level(wad, "MAP01", build::to_hexen(doom_level));
    build::add_udmf_level(wad, "MAP02", build::to_udmf(doom_level, "zdoom"));
    wad.level("MAP03", doom_level);
    const Bytes bytes = wad.build();
    for (const char* level : {"map01", "map02", "map03"}) {
        SCOPED_TRACE(level);
        const auto result = run_on(bytes, {"/L", level, "/S1"});
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(drawn_lines(result.out), "64 0 0 0 0.284444 0 l\n(SM) 1 2 a\n");
    }
}

} // namespace
} // namespace quon

namespace quon {
namespace {

TEST(VertexBounds, OnePassOverTheLumpGivesWhatAddingEachVertexGives) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> coordinate(-32768, 32767);
    // Counts around the pass's blocks of four vertexes, and bytes after the last whole
    // record, which are no vertex.
    for (const std::size_t count : {0, 1, 2, 3, 4, 5, 7, 8, 9, 33, 1001}) {
        for (const std::size_t extra : {0, 3}) {
            SCOPED_TRACE(std::to_string(count) + " vertexes and " + std::to_string(extra));
            Bytes lump;
            VertexBounds added;
            for (std::size_t i = 0; i < count; ++i) {
                // The extremes of the format now and then, in either coordinate.
                const int x = i % 7 == 3 ? -32768 : coordinate(random);
                const int y = i % 5 == 4 ? 32767 : coordinate(random);
                build::put_u16(lump, x);
                build::put_u16(lump, y);
                added.add(x, y);
            }
            lump.insert(lump.end(), extra, 0x80);
            const VertexBounds bounds = vertex_bounds(lump);
            EXPECT_EQ(bounds, added);
            // Within an area exactly when each vertex is, as a line from it to itself.
            for (const MapExtent extent :
                 {added.any() ? added.extent() : MapExtent{}, MapExtent{-32768, -32768, 512, 512},
                  MapExtent{-1000, -1000, 16, 16}, MapExtent{0, 0, 1, 1}}) {
                std::vector<MapLine> points;
                for (std::size_t at = 0; at + 4 <= lump.size(); at += 4) {
                    const std::int16_t x = read_i16(lump.data() + at);
                    const std::int16_t y = read_i16(lump.data() + at + 2);
                    points.push_back(MapLine{x, y, x, y});
                }
                EXPECT_EQ(bounds.within(extent), holds_lines(extent, points));
            }
        }
    }
}

} // namespace
} // namespace quon
