// The kind of each line, by each numbering of specials and by the readers of each format.

#include <gtest/gtest.h>

#include <array>

#include "game/line_actions.h"
#include "level/level_source.h"
#include "level_formats.h"
#include "support/test_wad.h"

namespace quon {
namespace {

using K = LineKind;

TEST(LineKinds, DoomNumbering) {
    struct Case {
        std::int64_t special;
        LineKind kind;
    };
    const Case cases[] = {
        {0, K::plain},
        {28, K::red_key},
        {33, K::red_key},
        {134, K::red_key},
        {135, K::red_key},
        {26, K::blue_key},
        {32, K::blue_key},
        {99, K::blue_key},
        {133, K::blue_key},
        {27, K::yellow_key},
        {34, K::yellow_key},
        {136, K::yellow_key},
        {137, K::yellow_key},
        {11, K::exit},
        {52, K::exit},
        {197, K::exit},
        {51, K::secret_exit},
        {124, K::secret_exit},
        {198, K::secret_exit},
        {39, K::teleporter},
        {97, K::teleporter},
        {125, K::teleporter},
        {126, K::teleporter},
        {174, K::teleporter},
        {195, K::teleporter},
        {207, K::teleporter},
        {210, K::teleporter},
        {243, K::teleporter},
        {244, K::teleporter},
        {262, K::teleporter},
        {269, K::teleporter},
        {270, K::plain},
        {1, K::door},
        {31, K::door},
        {117, K::door},
        {118, K::door},
        // Doors opened from elsewhere: the line is a switch or a trigger, not the door.
        {63, K::plain},
        {2, K::plain},
        {103, K::plain},
        {9, K::plain},
        {-1, K::plain},
        {70000, K::plain},
        // Boom's generalized locked doors: the key in bits 6 to 8.
        {0x3800, K::several_keys},
        {0x3800 | 1 << 6, K::red_key},
        {0x3800 | 4 << 6, K::red_key},
        {0x3800 | 2 << 6, K::blue_key},
        {0x3800 | 5 << 6, K::blue_key},
        {0x3800 | 3 << 6, K::yellow_key},
        {(0x3BFF & ~(7 << 6)) | 6 << 6, K::yellow_key},
        {0x3800 | 7 << 6, K::several_keys},
        {0x37FF, K::plain},
        // Boom's generalized doors: a door where the trigger is D1 or DR.
        {0x3C00 | 6, K::door},
        {0x3C00 | 7, K::door},
        {0x3FFF, K::door},
        {0x3C00 | 1, K::plain},
        {0x3C00 | 3, K::plain},
        {0x4000, K::plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.special);
        EXPECT_EQ(doom_line_kind(Game::doom, c.special), c.kind);
    }
}

TEST(LineKinds, HexenNumbering) {
    struct Case {
        std::int64_t special;
        std::array<std::int64_t, 5> args;
        LineKind kind;
    };
    const Case cases[] = {
        {0, {}, K::plain},
        // Doors opened where they stand: the sector tag is 0.
        {10, {}, K::door},
        {11, {}, K::door},
        {12, {0, 16, 150}, K::door},
        {12, {5, 16, 150}, K::plain}, // a door elsewhere, by tag
        {13, {}, K::door},
        {14, {}, K::door},
        {202, {}, K::door},
        // The lock argument: the fourth of 13 and 14, the fifth of 83, 85 and 202.
        {13, {0, 16, 150, 1}, K::red_key},
        {13, {7, 16, 150, 2}, K::blue_key}, // locked wins over a door elsewhere
        {14, {0, 16, 150, 3}, K::yellow_key},
        {83, {1, 0, 0, 0, 4}, K::red_key},
        {83, {1, 0, 0, 5, 0}, K::plain},
        {85, {1, 0, 0, 0, 6}, K::yellow_key},
        {202, {0, 16, 0, 150, 129}, K::red_key},
        {202, {0, 16, 0, 3, 0}, K::door}, // the fourth is its delay, not its lock
        {13, {0, 0, 0, 100}, K::several_keys},
        {243, {}, K::exit},
        {74, {}, K::exit},
        {75, {}, K::exit},
        {244, {}, K::secret_exit},
        {70, {}, K::teleporter},
        {71, {}, K::teleporter},
        {39, {}, K::teleporter},
        {76, {}, K::teleporter},
        {77, {}, K::teleporter},
        {78, {}, K::teleporter},
        {154, {}, K::teleporter},
        {215, {}, K::teleporter},
        // Doom's numbers mean other things here.
        {1, {}, K::plain},
        {26, {}, K::plain},
        {97, {}, K::plain},
        {256, {}, K::plain},
        {-5, {}, K::plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.special);
        EXPECT_EQ(hexen_line_kind(Game::doom, c.special, c.args), c.kind);
    }
}

TEST(LineKinds, ControlSpecialsByNumbering) {
    struct Case {
        Game game;
        bool hexen_numbering;
        std::int64_t special;
        bool controls;
    };
    const Case cases[] = {
        // Boom's and MBF's transfers, in the games that have them.
        {Game::doom, false, 242, true},
        {Game::doom, false, 213, true},
        {Game::doom, false, 261, true},
        {Game::doom, false, 271, true},
        {Game::chex, false, 272, true},
        {Game::hexen, false, 242, true},
        {Game::heretic, false, 242, false},
        {Game::strife, false, 213, false},
        // Doom's 209 and 210 are teleporters; 160 and 50 are nothing of the kind.
        {Game::doom, false, 209, false},
        {Game::doom, false, 160, false},
        {Game::doom, false, 50, false},
        {Game::doom, false, 0, false},
        // Hexen's numbering, in every game.
        {Game::heretic, true, 160, true},
        {Game::doom, true, 50, true},
        {Game::doom, true, 209, true},
        {Game::hexen, true, 210, true},
        {Game::strife, true, 211, true},
        {Game::doom, true, 242, false},
        {Game::doom, true, 212, false},
        {Game::doom, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.game)) + " " +
                     std::to_string(c.hexen_numbering) + " " + std::to_string(c.special));
        EXPECT_EQ(is_control_special(c.game, c.hexen_numbering, c.special), c.controls);
    }
}

TEST(LineKinds, LockNumbers) {
    const std::pair<std::int64_t, LineKind> cases[] = {
        {1, K::red_key},       {4, K::red_key},        {129, K::red_key},
        {132, K::red_key},     {2, K::blue_key},       {5, K::blue_key},
        {130, K::blue_key},    {133, K::blue_key},     {3, K::yellow_key},
        {6, K::yellow_key},    {131, K::yellow_key},   {134, K::yellow_key},
        {7, K::several_keys},  {100, K::several_keys}, {101, K::several_keys},
        {-1, K::several_keys}, {255, K::several_keys},
    };
    for (const auto& [lock, kind] : cases) {
        SCOPED_TRACE(lock);
        EXPECT_EQ(lock_kind(Game::doom, lock), kind);
    }
}

/// The kind and thickness of the level's only line, as its format's reader gives them.
std::pair<LineKind, bool> read_line(const build::Bytes& wad) {
    auto opened = open_wad("k.wad", test::memory_opener(wad));
    if (!opened.ok()) {
        ADD_FAILURE() << opened.failure().text;
        return {K::plain, false};
    }
    const auto levels = wad_levels(std::move(opened.value()), "K.WAD", {});
    const auto chosen = levels->choose("MAP01");
    const auto read = chosen ? Result<MapLevel>(*chosen) : levels->read(0);
    if (!read.ok() || read.value().lines.size() != 1) {
        ADD_FAILURE() << (read.ok() ? "not one line" : read.failure().text);
        return {K::plain, false};
    }
    return {read.value().lines[0].kind, read.value().lines[0].blocking};
}

TEST(LineKinds, EachReaderTakesItsFormatsNumberingAndFlags) {
    const auto doom = [](int flags, int special, int sector_special = 0) {
        build::Level level = test::basic_level();
        level.linedefs = build::linedefs({{0, 1, flags, 0, 0xFFFF, special, 0}});
        level.sectors = build::sectors({{sector_special}});
        return test::wad_with_level(level, "MAP01");
    };
    const auto hexen = [](int flags, std::array<int, 6> special_and_args) {
        build::HexenLevel level = build::to_hexen(test::basic_level());
        level.linedefs.clear();
        for (const int field : {0, 1, flags}) {
            build::put_u16(level.linedefs, field);
        }
        for (const int byte : special_and_args) {
            level.linedefs.push_back(static_cast<std::uint8_t>(byte));
        }
        build::put_u16(level.linedefs, 0);
        build::put_u16(level.linedefs, 0xFFFF);
        build::WadBuilder wad;
        build::add_hexen_level(wad, "MAP01", level);
        return wad.build();
    };
    const auto udmf = [](const std::string& space, const std::string& fields) {
        build::WadBuilder wad;
        build::add_udmf_level(wad, "MAP01",
                              "namespace = \"" + space +
                                  "\"; vertex { x = 0; y = 0; } vertex { x = 64; y = 0; }\n"
                                  "sidedef { sector = 0; } sector { special = 0; }\n"
                                  "linedef { v1 = 0; v2 = 1; sidefront = 0; " +
                                  fields + " }");
        return wad.build();
    };
    struct Case {
        const char* what;
        build::Bytes wad;
        LineKind kind;
        bool blocking;
    };
    const Case cases[] = {
        {"Doom, blue door", doom(0, 26), K::blue_key, false},
        {"Doom, secret first", doom(0x0020, 26), K::secret, false},
        {"Doom, facing a secret sector", doom(1, 11, 9), K::secret, true},
        {"Doom, 243 teleports", doom(0, 243), K::teleporter, false},
        {"Doom, ZDoom's flag bits block nothing", doom(0xC000, 0), K::plain, false},
        {"Hexen, locked door", hexen(0, {13, 0, 16, 150, 2, 0}), K::blue_key, false},
        {"Hexen, 243 exits", hexen(0, {243, 0, 0, 0, 0, 0}), K::exit, false},
        {"Hexen, secret first", hexen(0x0020, {243, 0, 0, 0, 0, 0}), K::secret, false},
        {"Hexen, blocks players", hexen(0x4000, {}), K::plain, true},
        {"Hexen, blocks everything", hexen(0x8000, {}), K::plain, true},
        {"Hexen, other high flags", hexen(0x3E00, {}), K::plain, false},
        {"UDMF doom, Doom's numbering", udmf("doom", "special = 243;"), K::teleporter, false},
        {"UDMF zdoom, Hexen's numbering", udmf("zdoom", "special = 243;"), K::exit, false},
        {"UDMF, locknumber wins", udmf("zdoom", "special = 243; locknumber = 3;"), K::yellow_key,
         false},
        {"UDMF doom, locknumber too", udmf("doom", "special = 1; locknumber = 1;"), K::red_key,
         false},
        {"UDMF, locknumber over the argument",
         udmf("zdoom", "special = 13; arg3 = 1; locknumber = 2;"), K::blue_key, false},
        // The namespace hexen names the game Hexen, whose keys have no colour.
        {"UDMF hexen, a lock", udmf("hexen", "special = 13; arg3 = 1;"), K::several_keys, false},
        {"UDMF, lock argument", udmf("zdoom", "special = 202; arg4 = 130;"), K::blue_key, false},
        {"UDMF, tagged door", udmf("zdoom", "special = 12; arg0 = 4;"), K::plain, false},
        {"UDMF, locknumber 0", udmf("zdoom", "special = 12; locknumber = 0;"), K::door, false},
        {"UDMF, secret first", udmf("doom", "special = 11; secret = true;"), K::secret, false},
        {"UDMF, blockplayers", udmf("doom", "blockplayers = true;"), K::plain, true},
        {"UDMF, blockeverything", udmf("zdoom", "BlockEverything = true;"), K::plain, true},
        {"UDMF, neither", udmf("zdoom", "blockplayers = false; blockeverything = false;"), K::plain,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(read_line(c.wad), std::pair(c.kind, c.blocking));
    }
}

TEST(LineKinds, UdmfKeysOfTheWrongKindAreErrors) {
    const std::string walls = "vertex { x = 0; y = 0; } vertex { x = 64; y = 0; }\n";
    const std::pair<std::string, std::string> cases[] = {
        {"special = 1.5;", "special = 1.5, which is not an integer"},
        {"arg2 = \"x\";", "arg2 = \"x\", which is not an integer"},
        {"locknumber = true;", "locknumber = true, which is not an integer"},
        {"blockplayers = 1;", "blockplayers = 1, which is not true or false"},
        {"blockeverything = \"true\";", "blockeverything = \"true\", which is not true or false"},
    };
    for (const auto& [fields, why] : cases) {
        SCOPED_TRACE(fields);
        build::WadBuilder wad;
        std::string text = walls + "linedef { v1 = 0; v2 = 1; ";
        text.append(fields).append(" }");
        build::add_udmf_level(wad, "MAP01", text);
        const auto result = test::run_on(wad.build(), {"/L", "MAP01"});
        EXPECT_EQ(result.err, "Error: Linedef 0 of level MAP01 has " + why + ".\n");
        EXPECT_EQ(result.status, 1);
    }
}

} // namespace
} // namespace quon
