#include <gtest/gtest.h>

#include "level_formats.h"
#include "support/test_wad.h"

namespace quon {
namespace {

using test::basic_level;
using test::drawn_lines;
using test::run_on;
using test::wad_with_level;

/// The lines the things give, after the level's one wall line.
std::string thing_lines(const std::vector<build::ThingRec>& things,
                        const std::vector<std::string>& args) {
    build::Level level = basic_level();
    level.linedefs = std::vector<std::uint8_t>(13, 0);
    level.things = build::things(things);
    const auto result = run_on(wad_with_level(level), args);
    EXPECT_EQ(result.status, 0) << result.err;
    return drawn_lines(result.out);
}

TEST(Things, WorkedExample) {
    EXPECT_EQ(thing_lines({{640, -352, 90, 3001, 0x0007},
                           {640, -352, 90, 1, 0x0007},
                           {640, -352, 90, 2011, 0x0007}},
                          {"/S3"}),
              "(IM)  20 90 640 -352 m\n"
              "(P1) 16 90 640 -352 m\n"
              "(SM) 640 -352 a\n");
}

TEST(Things, SelectionBySkillAndMultiPlayer) {
    struct Case {
        int flags;
        std::vector<std::string> args;
        bool drawn;
    };
    const std::vector<std::string> all = {"/S1", "/S3", "/S4", "/MUL"};
    const Case cases[] = {
        {0x0007, {}, false},
        {0x0007, {"/MUL", "/NO"}, false},
        {0x0000, all, false},
        {0x0010, all, false},
        {0x0001, {"/S1"}, true},
        {0x0001, {"/S3", "/S4", "/MUL"}, false},
        {0x0002, {"/S3"}, true},
        {0x0002, {"/S1", "/S4"}, false},
        {0x0004, {"/S4"}, true},
        {0x0011, {"/S1"}, false},
        {0x0011, {"/S1", "/MUL"}, true},
        {0x0017, {"/S3"}, false},
        {0x0017, {"/S3", "/MUL"}, true},
        {0xFFE8, all, false}, // every bit but the four read
        {0xFFEF, {"/S3"}, true},
        {0x0008, all, false},
    };
    for (const Case& c : cases) {
        std::string trace = std::to_string(c.flags);
        for (const auto& arg : c.args) {
            trace += " " + arg;
        }
        SCOPED_TRACE(trace);
        const std::string lines = thing_lines({{1, 2, 3, 3001, c.flags}}, c.args);
        EXPECT_EQ(lines, c.drawn ? "(IM)  20 3 1 2 m\n" : "");
    }
}

TEST(Things, EveryTypeOfTheThreeTables) {
    struct Case {
        int type;
        std::string line;
    };
    const Case cases[] = {
        {7, "(SP) 128 45 -8 9 m"},
        {9, "(SR)  20 45 -8 9 m"},
        {16, "(CD)  40 45 -8 9 m"},
        {58, "(SE)  30 45 -8 9 m"},
        {3001, "(IM)  20 45 -8 9 m"},
        {3002, "(DM)  30 45 -8 9 m"},
        {3003, "(BR)  24 45 -8 9 m"},
        {3004, "(HM)  20 45 -8 9 m"},
        {3005, "(TM)  31 45 -8 9 m"},
        {3006, "(LS)  16 45 -8 9 m"},
        {64, "(AV)  20 45 -8 9 m"},
        {65, "(CN)  20 45 -8 9 m"},
        {66, "(RV)  20 45 -8 9 m"},
        {67, "(MC)  48 45 -8 9 m"},
        {68, "(AR)  64 45 -8 9 m"},
        {69, "(HK)  24 45 -8 9 m"},
        {71, "(PE)  31 45 -8 9 m"},
        {72, "(CK)  16 45 -8 9 m"},
        {84, "(WS)  20 45 -8 9 m"},
        {88, "(IC)  16 45 -8 9 m"},
        {888, "(DG)  12 45 -8 9 m"},
        {1, "(P1) 16 45 -8 9 m"},
        {2, "(P2) 16 45 -8 9 m"},
        {3, "(P3) 16 45 -8 9 m"},
        {4, "(P4) 16 45 -8 9 m"},
        {11, "(DS) 16 45 -8 9 m"},
        {14, "(TX) 16 45 -8 9 m"},
        {5, "(BK) -8 9 a"},
        {6, "(YK) -8 9 a"},
        {8, "(BP) -8 9 a"},
        {13, "(RK) -8 9 a"},
        {17, "(CL) -8 9 a"},
        {38, "(RK) -8 9 a"},
        {39, "(YK) -8 9 a"},
        {40, "(BK) -8 9 a"},
        {2001, "(SG) -8 9 a"},
        {2002, "(CG) -8 9 a"},
        {2003, "(RL) -8 9 a"},
        {2004, "(PG) -8 9 a"},
        {2005, "(CH) -8 9 a"},
        {2006, "(BG) -8 9 a"},
        {2007, "(CP) -8 9 a"},
        {2008, "(SH) -8 9 a"},
        {2010, "(RT) -8 9 a"},
        {2011, "(SM) -8 9 a"},
        {2012, "(MK) -8 9 a"},
        {2013, "(SS) -8 9 a"},
        {2014, "(HL) -8 9 a"},
        {2015, "(AM) -8 9 a"},
        {2018, "(GA) -8 9 a"},
        {2019, "(BA) -8 9 a"},
        {2022, "(IL) -8 9 a"},
        {2023, "(BR) -8 9 a"},
        {2024, "(IS) -8 9 a"},
        {2025, "(RD) -8 9 a"},
        {2026, "(MP) -8 9 a"},
        {2045, "(LT) -8 9 a"},
        {2046, "(BT) -8 9 a"},
        {2047, "(CC) -8 9 a"},
        {2048, "(BB) -8 9 a"},
        {2049, "(BH) -8 9 a"},
        {82, "(DB) -8 9 a"},
        {83, "(MS) -8 9 a"},
        // In no table.
        {0, ""},
        {10, ""},
        {-1, ""},
        {12, ""},
        {2009, ""},
        {87, ""}, // the boss spawner's spots and the spawner: mechanics no player sees
        {89, ""},
        {70, ""},
        {2035, ""},
        {3007, ""},
        {4096, ""},
        {-32768, ""},
        {32767, ""},
    };
    std::vector<build::ThingRec> things;
    std::string expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const std::string line = c.line.empty() ? "" : c.line + "\n";
        EXPECT_EQ(thing_lines({{-8, 9, 45, c.type, 0x07}}, {"/S3", "/MUL"}), line);
        things.push_back({-8, 9, 45, c.type, 0x07});
        expected += line;
    }
    // All of them in one lump keep its order.
    EXPECT_EQ(thing_lines(things, {"/S3", "/MUL"}), expected);
}

TEST(Things, DoomTwoThingsInEveryFormatAndGroup) {
    // One thing of each Doom II type (and MBF's dog), at every skill, in every mode.
    const int types[] = {64, 65, 66, 67, 68, 69, 71, 72, 84, 88, 888, 82, 83};
    build::Level level = basic_level();
    std::vector<build::ThingRec> things;
    things.reserve(std::size(types));
    for (int i = 0; i < static_cast<int>(std::size(types)); ++i) {
        things.push_back({static_cast<int>(i * 64), -32, i * 45 % 360, types[i], 0x07});
    }
    level.things = build::things(things);
    const std::string monsters = "(AV)  20 0 0 -32 m\n"
                                 "(CN)  20 45 64 -32 m\n"
                                 "(RV)  20 90 128 -32 m\n"
                                 "(MC)  48 135 192 -32 m\n"
                                 "(AR)  64 180 256 -32 m\n"
                                 "(HK)  24 225 320 -32 m\n"
                                 "(PE)  31 270 384 -32 m\n"
                                 "(CK)  16 315 448 -32 m\n"
                                 "(WS)  20 0 512 -32 m\n"
                                 "(IC)  16 45 576 -32 m\n"
                                 "(DG)  12 90 640 -32 m\n";
    const std::string objects = "(DB) 704 -32 a\n"
                                "(MS) 768 -32 a\n";
    build::WadBuilder doom;
    doom.level("MAP01", level);
    build::WadBuilder hexen;
    build::add_hexen_level(hexen, "MAP01", build::to_hexen(level));
    build::WadBuilder udmf;
    build::add_udmf_level(udmf, "MAP01", build::to_udmf(level, "zdoom"));
    struct Case {
        std::vector<std::string> args;
        std::string lines;
    };
    const Case cases[] = {
        {{"/S3"}, monsters + objects},
        {{"/S1", "/MUL", "/NM"}, objects},
        {{"/S4", "/NO"}, monsters},
    };
    for (const auto& [format, wad] :
         {std::pair{"Doom", doom.build()}, std::pair{"Hexen", hexen.build()},
          std::pair{"UDMF", udmf.build()}}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(format) + " " + c.args[0] + " " + c.args.back());
            std::vector<std::string> args = {"/L", "MAP01"};
            args.insert(args.end(), c.args.begin(), c.args.end());
            const auto result = run_on(wad, args);
            ASSERT_EQ(result.status, 0) << result.err;
            const std::string lines = drawn_lines(result.out);
            EXPECT_EQ(lines.substr(lines.find('\n') + 1), c.lines);
        }
    }
}

TEST(Things, KeysInTheirColours) {
    const std::vector<build::ThingRec> keys = {
        {1, 2, 0, 5, 7},  {1, 2, 0, 40, 7}, {1, 2, 0, 6, 7},   {1, 2, 0, 39, 7},
        {1, 2, 0, 13, 7}, {1, 2, 0, 38, 7}, {1, 2, 0, 2011, 7}};
    EXPECT_EQ(thing_lines(keys, {"/S3", "/C"}), "(BK) 1 2 0 0.3 1 k\n"
                                                "(BK) 1 2 0 0.3 1 k\n"
                                                "(YK) 1 2 0.9 0.65 0 k\n"
                                                "(YK) 1 2 0.9 0.65 0 k\n"
                                                "(RK) 1 2 0.85 0 0 k\n"
                                                "(RK) 1 2 0.85 0 0 k\n"
                                                "(SM) 1 2 a\n");
    EXPECT_EQ(thing_lines(keys, {"/S3"}), "(BK) 1 2 a\n(BK) 1 2 a\n(YK) 1 2 a\n(YK) 1 2 a\n"
                                          "(RK) 1 2 a\n(RK) 1 2 a\n(SM) 1 2 a\n");
    EXPECT_EQ(thing_lines(keys, {"/S3", "/C", "/NO"}), "");
}

TEST(Things, MultiPlayerStartsNeedMul) {
    const std::vector<build::ThingRec> starts = {{0, 0, 0, 1, 7},  {0, 0, 0, 2, 7},
                                                 {0, 0, 0, 3, 7},  {0, 0, 0, 4, 7},
                                                 {0, 0, 0, 11, 7}, {0, 0, 0, 14, 7}};
    EXPECT_EQ(thing_lines(starts, {"/S3"}), "(P1) 16 0 0 0 m\n(TX) 16 0 0 0 m\n");
    EXPECT_EQ(thing_lines(starts, {"/S3", "/MUL"}),
              "(P1) 16 0 0 0 m\n(P2) 16 0 0 0 m\n(P3) 16 0 0 0 m\n(P4) 16 0 0 0 m\n"
              "(DS) 16 0 0 0 m\n(TX) 16 0 0 0 m\n");
}

TEST(Things, DrawFlagsRemoveTheirGroupOnly) {
    // An object stored before a monster is written before it.
    const std::vector<build::ThingRec> things = {{1, 1, 0, 2001, 7},
                                                 {2, 2, 90, 3001, 7},
                                                 {3, 3, 180, 1, 7},
                                                 {4, 4, 0, 2023, 7},
                                                 {5, 5, 270, 3003, 7}};
    const std::string object_1 = "(SG) 1 1 a\n", monster_1 = "(IM)  20 90 2 2 m\n",
                      start = "(P1) 16 180 3 3 m\n", object_2 = "(BR) 4 4 a\n",
                      monster_2 = "(BR)  24 270 5 5 m\n";
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    };
    const Case cases[] = {
        {{"/S1"}, object_1 + monster_1 + start + object_2 + monster_2},
        {{"/S1", "/NM"}, object_1 + start + object_2},
        {{"/S1", "/NS"}, object_1 + monster_1 + object_2 + monster_2},
        {{"/S1", "/NO"}, monster_1 + start + monster_2},
        {{"/S1", "/NO", "/NM", "/NS"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        EXPECT_EQ(thing_lines(things, c.args), c.expected);
    }
}

TEST(Things, NumbersAsStored) {
    EXPECT_EQ(
        thing_lines(
            {{-32768, 32767, -45, 3004, 1}, {32767, -32768, 720, 1, 1}, {-1, -1, -32768, 2014, 1}},
            {"/S1"}),
        "(HM)  20 -45 -32768 32767 m\n"
        "(P1) 16 720 32767 -32768 m\n"
        "(HL) -1 -1 a\n");
}

TEST(Things, ThingsLumpOver64KilobytesIsDrawnWhole) {
    std::vector<build::ThingRec> things(7000, build::ThingRec{1, 2, 0, 2011, 1});
    things.back() = {9, 9, 0, 2014, 1};
    const std::string lines = thing_lines(things, {"/S1"});
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 7000);
    EXPECT_EQ(lines.substr(lines.size() - 11), "(HL) 9 9 a\n");
}

TEST(Things, ShortThingsLumpDrawsNothing) {
    build::Level level = basic_level();
    level.things = std::vector<std::uint8_t>(9, 7);
    const auto result = run_on(wad_with_level(level), {"/S1", "/S3", "/S4", "/MUL"});
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(drawn_lines(result.out), "64 0 0 0 0.284444 0 l\n");
}

} // namespace
} // namespace quon
