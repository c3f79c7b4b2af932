// What each line special does and to what, by numbering and game: spot cases, Boom's
// generalized bits, the rows a second source disputes, and the shared tables themselves.

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "game/line_actions.h"

namespace quon {
namespace {

using A = LineActionKind;
using T = LineTrigger;
using L = LineTarget;
using K = LineKind;
using Args = std::array<std::int64_t, 5>;

/// The tag of a Doom-format line, as the first of its arguments.
Args tagged(std::int64_t tag) {
    // Zeros fill the other four places, so a Doom-format line goes through the same argument
    // functions as a Hexen one.
    return {tag, 0, 0, 0, 0};
}

// One expected reading of a special in Doom numbering. The field tag is not a tag's value but what
// the line's tag refers to, compared with the action's first argument; back_sector there means
// that the line acts on the sector behind it instead.
struct DoomCase {
    Game game;
    std::int64_t special;
    LineActionKind kind;
    LineTrigger trigger;
    LineTarget tag;
    LineKind key;
};

// Looks up each case and compares it field by field. The checks are EXPECT, not ASSERT, so a wrong
// row doesn't hide those after it, and the trace puts the game's title and the special's number
// into the failure message.
void expect_doom_cases(std::span<const DoomCase> cases) {
    for (const DoomCase& c : cases) {
        SCOPED_TRACE(std::string(game_title(c.game)) + " " + std::to_string(c.special));
        const LineAction action = doom_line_action(c.game, c.special);
        EXPECT_EQ(action.kind, c.kind);
        EXPECT_EQ(action.trigger, c.trigger);
        EXPECT_EQ(action.arguments[0], c.tag);
        EXPECT_EQ(action.key, c.key);
        // A Doom-format line has one tag, so the places from 1 to 4 must come out as none. Without
        // this loop a target left in a later argument would pass unnoticed.
        for (std::size_t at = 1; at < action.arguments.size(); ++at) {
            EXPECT_EQ(action.arguments[at], L::none) << "argument " << at;
        }
    }
}

TEST(LineActions, DoomNumberingByGame) {
    // The same number can appear for several games with different answers, which is the point of
    // the list: 78 is a property change in Doom and nothing in Heretic or Strife, and 33 needs the
    // red key in Doom but the green one in Heretic. 0x2F7F is the last number before the
    // generalized ranges, so it must still give nothing.
    const DoomCase cases[] = {
        {Game::doom, 1, A::door, T::manual_repeat, L::back_sector, K::plain},
        {Game::doom, 31, A::door, T::manual_once, L::back_sector, K::plain},
        {Game::doom, 2, A::door, T::walk_once, L::sector_tag, K::plain},
        {Game::doom, 26, A::locked_door, T::manual_repeat, L::back_sector, K::blue_key},
        {Game::doom, 33, A::locked_door, T::manual_once, L::back_sector, K::red_key},
        {Game::doom, 133, A::locked_door, T::switch_once, L::sector_tag, K::blue_key},
        {Game::doom, 136, A::locked_door, T::switch_repeat, L::sector_tag, K::yellow_key},
        {Game::doom, 11, A::exit, T::switch_once, L::none, K::plain},
        {Game::doom, 24, A::floor, T::gun_once, L::sector_tag, K::plain},
        {Game::doom, 39, A::teleport, T::walk_once, L::destination_in_tag, K::plain},
        {Game::doom, 48, A::scroller, T::level_start, L::none, K::plain},
        {Game::doom, 54, A::lift, T::walk_once, L::sector_tag, K::plain},
        {Game::doom, 78, A::property, T::switch_repeat, L::sector_tag, K::plain},
        {Game::doom, 213, A::transfer, T::level_start, L::sector_tag, K::plain},
        {Game::doom, 227, A::elevator, T::walk_once, L::sector_tag, K::plain},
        {Game::doom, 243, A::teleport, T::walk_once, L::line_id, K::plain},
        {Game::doom, 260, A::property, T::level_start, L::line_id, K::plain},
        {Game::doom, 271, A::transfer, T::level_start, L::sector_tag, K::plain},
        {Game::doom, 1026, A::scroller, T::level_start, L::line_id, K::plain},
        // Numbers no table gives.
        {Game::doom, 0, A::none, T::none, L::none, K::plain},
        {Game::doom, 270, A::none, T::none, L::none, K::plain},
        {Game::doom, 273, A::none, T::none, L::none, K::plain},
        {Game::doom, 666, A::none, T::none, L::none, K::plain},
        {Game::doom, 1027, A::none, T::none, L::none, K::plain},
        {Game::doom, 0x2F7F, A::none, T::none, L::none, K::plain},
        {Game::doom, -1, A::none, T::none, L::none, K::plain},
        // Chex Quest, and Hexen in Doom format, read Doom's numbers.
        {Game::chex, 97, A::teleport, T::walk_repeat, L::destination_in_tag, K::plain},
        {Game::chex, 242, A::transfer, T::level_start, L::sector_tag, K::plain},
        {Game::hexen, 62, A::lift, T::switch_repeat, L::sector_tag, K::plain},
        // Heretic: its own over Doom's first 107, without Boom's 78 and 85.
        {Game::heretic, 26, A::locked_door, T::manual_repeat, L::back_sector, K::blue_key},
        {Game::heretic, 28, A::locked_door, T::manual_repeat, L::back_sector, K::green_key},
        {Game::heretic, 33, A::locked_door, T::manual_once, L::back_sector, K::green_key},
        {Game::heretic, 49, A::ceiling, T::switch_once, L::sector_tag, K::plain},
        {Game::heretic, 99, A::scroller, T::level_start, L::none, K::plain},
        {Game::heretic, 100, A::door, T::walk_repeat, L::sector_tag, K::plain},
        {Game::heretic, 105, A::exit, T::walk_once, L::none, K::plain},
        {Game::heretic, 107, A::stairs, T::switch_once, L::sector_tag, K::plain},
        {Game::heretic, 97, A::teleport, T::walk_repeat, L::destination_in_tag, K::plain},
        {Game::heretic, 78, A::none, T::none, L::none, K::plain},
        {Game::heretic, 85, A::none, T::none, L::none, K::plain},
        {Game::heretic, 108, A::none, T::none, L::none, K::plain},
        {Game::heretic, 133, A::none, T::none, L::none, K::plain},
        {Game::heretic, 243, A::none, T::none, L::none, K::plain},
        {Game::heretic, 0x3C02, A::none, T::none, L::none, K::plain},
        // Strife: its own over Doom's first 141; its keys have no colour.
        {Game::strife, 26, A::locked_door, T::manual_repeat, L::back_sector, K::several_keys},
        {Game::strife, 134, A::locked_door, T::switch_repeat, L::sector_tag, K::several_keys},
        {Game::strife, 154, A::lift, T::switch_repeat, L::sector_tag, K::several_keys},
        {Game::strife, 209, A::stairs, T::switch_once, L::sector_tag, K::several_keys},
        {Game::strife, 165, A::locked_door, T::manual_repeat, L::back_sector, K::several_keys},
        {Game::strife, 40, A::door, T::switch_once, L::sector_tag, K::plain},
        {Game::strife, 52, A::exit, T::walk_once, L::none, K::plain},
        {Game::strife, 141, A::crusher, T::walk_once, L::sector_tag, K::plain},
        {Game::strife, 142, A::scroller, T::level_start, L::none, K::plain},
        {Game::strife, 144, A::door, T::manual_repeat, L::back_sector, K::plain},
        {Game::strife, 150, A::other, T::walk_repeat, L::none, K::plain},
        {Game::strife, 185, A::teleport, T::walk_repeat, L::destination_in_tag, K::plain},
        {Game::strife, 666, A::other, T::switch_repeat, L::none, K::plain},
        {Game::strife, 78, A::none, T::none, L::none, K::plain},
        {Game::strife, 218, A::none, T::none, L::none, K::plain},
        {Game::strife, 242, A::none, T::none, L::none, K::plain},
        {Game::strife, 0x6000, A::none, T::none, L::none, K::plain},
    };
    expect_doom_cases(cases);
}

// Where a second source reads a row otherwise, the code's reading is kept.
TEST(LineActions, DisputedRowsAsTheCodeReadsThem) {
    // These rows pin choices that look like mistakes when compared with another reference. A
    // failure here means that the reading of a row has changed, so check the row itself before
    // changing the expected value to suit.
    const DoomCase cases[] = {
        // Teleports to the destination thing in the tagged sector, not line to line.
        {Game::doom, 207, A::teleport, T::walk_once, L::destination_in_tag, K::plain},
        {Game::doom, 210, A::teleport, T::switch_repeat, L::destination_in_tag, K::plain},
        // Scrollers of the lines with the tag.
        {Game::doom, 218, A::scroller, T::level_start, L::line_id, K::plain},
        {Game::doom, 249, A::scroller, T::level_start, L::line_id, K::plain},
        {Game::doom, 254, A::scroller, T::level_start, L::line_id, K::plain},
        // Words, not conflicts: a crusher, lifts, one-way plat raises, elevators.
        {Game::doom, 49, A::crusher, T::switch_once, L::sector_tag, K::plain},
        {Game::doom, 53, A::lift, T::walk_once, L::sector_tag, K::plain},
        {Game::doom, 143, A::floor, T::walk_once, L::sector_tag, K::plain},
        {Game::doom, 230, A::elevator, T::switch_repeat, L::sector_tag, K::plain},
        {Game::doom, 40, A::ceiling, T::walk_once, L::sector_tag, K::plain},
        // Strife: the force fields go by the tag; triggers as the code sets them.
        {Game::strife, 147, A::other, T::switch_once, L::sector_tag, K::plain},
        {Game::strife, 187, A::other, T::walk_once, L::sector_tag, K::plain},
        {Game::strife, 11, A::exit, T::switch_repeat, L::none, K::plain},
        {Game::strife, 148, A::other, T::switch_repeat, L::none, K::plain},
        {Game::strife, 175, A::other, T::walk_repeat, L::none, K::plain},
        {Game::strife, 201, A::other, T::walk_once, L::none, K::plain},
        {Game::strife, 205, A::locked_door, T::manual_repeat, L::back_sector, K::several_keys},
        {Game::strife, 211, A::other, T::switch_once, L::none, K::plain},
        {Game::strife, 212, A::floor, T::walk_once, L::sector_tag, K::plain},
        {Game::strife, 233, A::door, T::switch_repeat, L::sector_tag, K::plain},
        {Game::strife, 149, A::scroller, T::level_start, L::none, K::plain},
        {Game::strife, 219, A::floor, T::switch_once, L::sector_tag, K::several_keys},
        {Game::strife, 222, A::none, T::none, L::none, K::plain},
        {Game::strife, 196, A::floor, T::walk_once, L::sector_tag, K::plain},
    };
    expect_doom_cases(cases);
}

// The range gives the kind: crushers from 0x2F80, stairs from 0x3000, lifts from 0x3400, locked
// doors from 0x3800, doors from 0x3C00, ceilings from 0x4000, and floors from 0x6000 to 0x7FFF.
// The low three bits give the trigger, from 0 for walk once, through 2 and 3 for switches and 4
// and 5 for guns, to 6 and 7 for manual.
TEST(LineActions, GeneralizedBits) {
    // The cases sit at the ends of the ranges where an off-by-one would show. As a worked number,
    // 0x3800 | 4 << 6 | 1 << 9 | 1 is 0x3B01, since the shifts bind tighter than the bars: the low
    // bits are 1, so walk repeat, and bits 6 to 8 are 4, so the red key.
    const DoomCase cases[] = {
        {Game::doom, 0x2F80, A::crusher, T::walk_once, L::sector_tag, K::plain},
        {Game::doom, 0x2FFF, A::crusher, T::manual_repeat, L::back_sector, K::plain},
        {Game::doom, 0x3000 | 2, A::stairs, T::switch_once, L::sector_tag, K::plain},
        {Game::doom, 0x33FF & ~7, A::stairs, T::walk_once, L::sector_tag, K::plain},
        {Game::doom, 0x3400 | 5, A::lift, T::gun_repeat, L::sector_tag, K::plain},
        {Game::doom, 0x37FF, A::lift, T::manual_repeat, L::back_sector, K::plain},
        // The key in bits 6 to 8: any, the cards, the skulls, all; bit 9 changes no colour.
        {Game::doom, 0x3800 | 3, A::locked_door, T::switch_repeat, L::sector_tag, K::several_keys},
        {Game::doom, 0x3800 | 1 << 6 | 2, A::locked_door, T::switch_once, L::sector_tag,
         K::red_key},
        {Game::doom, 0x3800 | 2 << 6 | 4, A::locked_door, T::gun_once, L::sector_tag, K::blue_key},
        {Game::doom, 0x3800 | 3 << 6, A::locked_door, T::walk_once, L::sector_tag, K::yellow_key},
        {Game::doom, 0x3800 | 4 << 6 | 1 << 9 | 1, A::locked_door, T::walk_repeat, L::sector_tag,
         K::red_key},
        {Game::doom, 0x3800 | 5 << 6 | 6, A::locked_door, T::manual_once, L::back_sector,
         K::blue_key},
        {Game::doom, 0x3800 | 6 << 6 | 7, A::locked_door, T::manual_repeat, L::back_sector,
         K::yellow_key},
        {Game::doom, 0x3800 | 7 << 6 | 1 << 9, A::locked_door, T::walk_once, L::sector_tag,
         K::several_keys},
        {Game::doom, 0x3C00 | 4, A::door, T::gun_once, L::sector_tag, K::plain},
        {Game::doom, 0x3C00 | 7, A::door, T::manual_repeat, L::back_sector, K::plain},
        {Game::doom, 0x3FFF & ~1, A::door, T::manual_once, L::back_sector, K::plain},
        {Game::doom, 0x4000, A::ceiling, T::walk_once, L::sector_tag, K::plain},
        {Game::doom, 0x5FFF, A::ceiling, T::manual_repeat, L::back_sector, K::plain},
        {Game::doom, 0x6000 | 3, A::floor, T::switch_repeat, L::sector_tag, K::plain},
        {Game::doom, 0x7FFF, A::floor, T::manual_repeat, L::back_sector, K::plain},
        {Game::doom, 0x8000, A::none, T::none, L::none, K::plain},
        // Manual types of every range act on the sector behind the line, not only doors.
        {Game::doom, 0x6000 | 6, A::floor, T::manual_once, L::back_sector, K::plain},
        {Game::chex, 0x3C00 | 2, A::door, T::switch_once, L::sector_tag, K::plain},
        {Game::hexen, 0x3400 | 3, A::lift, T::switch_repeat, L::sector_tag, K::plain},
    };
    expect_doom_cases(cases);
}

// In this numbering an action can refer to several things at once, so the whole array of five
// targets is compared, not just the first. The trigger of an ordinary special is line_flags,
// because the line itself says how it is set off; level_start marks those that work when the map
// loads.
TEST(LineActions, HexenNumbering) {
    struct Case {
        std::int64_t special;
        LineActionKind kind;
        LineTrigger trigger;
        // Targets by argument position, counted from 0. A shorter list in a case leaves the rest
        // value-initialized, so the positions before the last one that matters have to be written
        // out as none.
        std::array<LineTarget, 5> arguments;
    };
    const Case cases[] = {
        // The doors' light tags.
        {10, A::door, T::line_flags, {L::sector_tag, L::none, L::light_tag}},
        {12, A::door, T::line_flags, {L::sector_tag, L::none, L::none, L::light_tag}},
        {13,
         A::locked_door,
         T::line_flags,
         {L::sector_tag, L::none, L::none, L::none, L::light_tag}},
        {105, A::door, T::line_flags, {L::sector_tag, L::none, L::none, L::none, L::light_tag}},
        {249, A::door, T::line_flags, {L::sector_tag, L::none, L::none, L::light_tag}},
        {14, A::door, T::line_flags, {L::sector_tag}},
        {7, A::door, T::line_flags, {L::polyobject}},
        {86, A::other, T::line_flags, {L::polyobject, L::none, L::thing_tid}},
        {70, A::teleport, T::line_flags, {L::thing_tid, L::sector_tag}},
        {78,
         A::teleport,
         T::line_flags,
         {L::sector_tag, L::thing_tid, L::thing_tid, L::none, L::thing_tid}},
        {215, A::teleport, T::line_flags, {L::none, L::line_id}},
        {51, A::other, T::line_flags, {L::sector_tag, L::sector_tag}},
        {48, A::other, T::level_start, {L::line_id, L::sector_tag}},
        {160, A::transfer, T::level_start, {L::sector_tag}},
        {118,
         A::transfer,
         T::level_start,
         {L::sector_tag, L::sector_tag, L::sector_tag, L::sector_tag}},
        {225, A::scroller, T::level_start, {L::none, L::line_id}},
        {301, A::other, T::level_start, {L::own_line_id}},
        {256, A::floor, T::line_flags, {L::sector_tag}},
        {284, A::crusher, T::line_flags, {L::sector_tag}},
        // Left out of the table: scripts, exits, definitions, the activator's own.
        {0, A::none, T::none, {}},
        {1, A::none, T::none, {}},
        {74, A::none, T::none, {}},
        {80, A::none, T::none, {}},
        {121, A::none, T::none, {}},
        {243, A::none, T::none, {}},
        {285, A::none, T::none, {}},
        {302, A::none, T::none, {}},
        {-1, A::none, T::none, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.special);
        const LineAction action = hexen_line_action(c.special);
        EXPECT_EQ(action.kind, c.kind);
        EXPECT_EQ(action.trigger, c.trigger);
        EXPECT_EQ(action.arguments, c.arguments);
        // The general lookup must go to the Hexen table when the flag is set, whatever the game.
        // Strife makes a good probe, as its own Doom-format numbers mean other things: 48 there
        // would not be read from this table.
        EXPECT_EQ(line_action(Game::strife, true, c.special), action);
    }
}

// Joins two steps: line_action says what each argument refers to, and link_tag_arguments uses the
// line's values to say which of them tie the line to sectors it moves or changes. Being a sector
// tag is not enough, since transfers, lights and teleports have one too and give 0.
TEST(LineActions, LinkTagArguments) {
    struct Case {
        Game game;
        bool hexen_numbering;
        std::int64_t special;
        Args args;
        // A set of bits in which bit n stands for argument n. Special 51 has sector tags in its
        // first two arguments, so values {3, 4} give 0b11, and {0, 4} give 0b10 because a tag of 0
        // makes no link.
        std::uint8_t links;
    };
    // Some Hexen rows are there for the light tag: special 11 with {0, 16, 9} must give 0 although
    // its third argument is set. Special 48 with {7, 9} gives 0b10, as the 7 is a line's id and
    // the 9 a sector's tag.
    const Case cases[] = {
        // Each action that moves or changes the tagged sectors.
        {Game::doom, false, 2, tagged(5), 1},
        {Game::doom, false, 133, tagged(5), 1},
        {Game::doom, false, 62, tagged(5), 1},
        {Game::doom, false, 5, tagged(5), 1},
        {Game::doom, false, 41, tagged(5), 1},
        {Game::doom, false, 6, tagged(5), 1},
        {Game::doom, false, 7, tagged(5), 1},
        {Game::doom, false, 227, tagged(5), 1},
        {Game::doom, false, 9, tagged(5), 1},
        {Game::doom, false, 57, tagged(5), 1}, // stopping a crusher
        {Game::strife, false, 147, tagged(5), 1},
        // No link: tag 0, a door where it stands (its tag names lights from MBF on),
        // lights, scrollers, transfers, properties, teleports, exits.
        {Game::doom, false, 2, tagged(0), 0},
        {Game::doom, false, 1, tagged(5), 0},
        {Game::doom, false, 26, tagged(5), 0},
        {Game::doom, false, 12, tagged(5), 0},
        {Game::doom, false, 214, tagged(5), 0},
        {Game::doom, false, 213, tagged(5), 0},
        {Game::doom, false, 223, tagged(5), 0},
        {Game::doom, false, 39, tagged(5), 0},
        {Game::doom, false, 243, tagged(5), 0},
        {Game::doom, false, 11, tagged(5), 0},
        {Game::strife, false, 150, tagged(5), 0},
        {Game::doom, false, 270, tagged(5), 0},
        // Generalized: by tag but for D1 and DR.
        {Game::doom, false, 0x3C00 | 2, tagged(3), 1},
        {Game::doom, false, 0x3C00 | 6, tagged(3), 0},
        {Game::doom, false, 0x3800 | 1 << 6 | 7, tagged(3), 0},
        {Game::doom, false, 0x3400 | 1, tagged(3), 1},
        {Game::doom, false, 0x6000 | 7, tagged(3), 0},
        // Hexen numbering: the tag's argument, not the light tag's.
        {Game::hexen, true, 11, {4, 16, 9}, 1},
        {Game::hexen, true, 11, {0, 16, 9}, 0},
        {Game::hexen, true, 12, {0, 16, 150, 7}, 0},
        {Game::hexen, true, 13, {3, 16, 150, 1, 8}, 1},
        {Game::hexen, true, 105, {2, 16, 0, 0, 9}, 1},
        {Game::hexen, true, 249, {0, 16, 0, 9}, 0},
        // Generic_Door: bit 128 of its third argument makes its tag a light tag.
        {Game::doom, true, 202, {5, 16, 1, 0, 0}, 1},
        {Game::doom, true, 202, {5, 16, 128 | 1, 0, 0}, 0},
        {Game::doom, true, 51, {3, 4}, 0b11},
        {Game::doom, true, 51, {0, 4}, 0b10},
        {Game::doom, true, 48, {7, 9}, 0b10},
        {Game::doom, true, 133, {1, 0, 6}, 0b100},
        {Game::strife, true, 34, {4}, 1},
        {Game::doom, true, 250, {4}, 1},
        // Polyobjects, lights, transfers, scrollers, teleports, scripts.
        {Game::hexen, true, 7, {1, 16, 90}, 0},
        {Game::hexen, true, 2, {1, 16, 90}, 0},
        {Game::hexen, true, 110, {4, 16}, 0},
        {Game::doom, true, 160, {4, 1}, 0},
        {Game::doom, true, 223, {4, 1}, 0},
        {Game::hexen, true, 70, {1, 2}, 0},
        {Game::hexen, true, 78, {3, 1, 2}, 0},
        {Game::hexen, true, 80, {1, 2, 3}, 0},
    };
    for (const Case& c : cases) {
        // The numbering belongs in the trace because several specials, such as 2, 7 and 133, are
        // listed under both with different meanings.
        SCOPED_TRACE(std::to_string(c.special) + (c.hexen_numbering ? " hexen" : " doom"));
        EXPECT_EQ(link_tag_arguments(line_action(c.game, c.hexen_numbering, c.special), c.args),
                  c.links);
    }
}

// Checks where a teleporter leads: the sort of target, its number and, for things in Hexen
// numbering, the sector tag that narrows the search. A special that is not a teleporter must give
// no target at all, which differs from a target numbered 0.
TEST(LineActions, TeleportTargets) {
    struct Case {
        Game game;
        bool hexen_numbering;
        std::int64_t special;
        Args args;
        std::optional<TeleportTarget> target;
    };
    // Both carry the number 7, so a case fails if the right number comes with the wrong sort of
    // target: a sector's tag in the first, a line's id in the second.
    const TeleportTarget in_tag{L::destination_in_tag, 7};
    const TeleportTarget to_line{L::line_id, 7};
    // The arguments aren't in the same place from one special to the next. With {5, 1, 3} special
    // 71 takes the sector tag from its third argument, while 70 takes it from its second. Special
    // 78 names things in three arguments, yet with {4, 2, 9, 0, 1} the answer is 9, the spot, so
    // the first thing found won't do. Doom's 97 with tag 0 still has a target.
    const Case cases[] = {
        {Game::doom, false, 39, tagged(7), in_tag},
        {Game::doom, false, 125, tagged(7), in_tag}, // monsters only
        {Game::doom, false, 208, tagged(7), in_tag},
        {Game::doom, false, 269, tagged(7), in_tag},
        {Game::doom, false, 243, tagged(7), to_line},
        {Game::doom, false, 263, tagged(7), to_line},
        {Game::doom, false, 97, tagged(0), TeleportTarget{L::destination_in_tag, 0}},
        {Game::heretic, false, 39, tagged(7), in_tag},
        {Game::strife, false, 195, tagged(7), in_tag},
        {Game::strife, false, 231, tagged(7), in_tag},
        {Game::heretic, false, 243, tagged(7), std::nullopt},
        {Game::doom, false, 11, tagged(7), std::nullopt},
        {Game::doom, false, 2, tagged(7), std::nullopt},
        // Hexen numbering: the destination's TID, and the sector tag that narrows it.
        {Game::hexen, true, 70, {5, 3}, TeleportTarget{L::thing_tid, 5, 3}},
        {Game::hexen, true, 71, {5, 1, 3}, TeleportTarget{L::thing_tid, 5, 3}},
        {Game::hexen, true, 39, {5, 2}, TeleportTarget{L::thing_tid, 5, 2}},
        {Game::hexen, true, 154, {6, 0, 1}, TeleportTarget{L::thing_tid, 6, 0}},
        // Sending other things: the spot they go to.
        {Game::hexen, true, 76, {1, 9}, TeleportTarget{L::thing_tid, 9}},
        {Game::hexen, true, 77, {1, 2, 9}, TeleportTarget{L::thing_tid, 9}},
        {Game::hexen, true, 78, {4, 2, 9, 0, 1}, TeleportTarget{L::thing_tid, 9}},
        {Game::hexen, true, 215, {3, 8}, TeleportTarget{L::line_id, 8}},
        {Game::hexen, true, 125, {1, 9}, std::nullopt},
        {Game::hexen, true, 74, {1}, std::nullopt},
        {Game::hexen, true, 97, {1}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.special) + (c.hexen_numbering ? " hexen" : " doom"));
        const LineAction action = line_action(c.game, c.hexen_numbering, c.special);
        EXPECT_EQ(teleport_target(action, c.args), c.target);
        // Ties the quick question to the full answer: the two functions must agree for each case,
        // those without a target included.
        EXPECT_EQ(is_teleporter(action), c.target.has_value());
    }
}

// In Doom numbering the special alone settles the key, and the tag has no say. In Hexen numbering
// the key is a lock number among the line's arguments, so the same line needs the game to be read:
// lock 1 is red in Doom, green in Heretic and several_keys in Hexen, and lock 0 is no key.
TEST(LineActions, TriggerKeys) {
    struct Case {
        Game game;
        bool hexen_numbering;
        std::int64_t special;
        Args args;
        LineKind key;
    };
    // Which argument holds the lock depends on the special. For 13 and 14 it is the fourth; for
    // 202 it is the fifth, where 129 still reads as lock 1. The fourth argument of 12 is a light
    // tag, so a 3 there must not turn into a key.
    const Case cases[] = {
        {Game::doom, false, 26, tagged(0), K::blue_key},
        {Game::doom, false, 135, tagged(3), K::red_key},
        {Game::heretic, false, 28, tagged(0), K::green_key},
        {Game::strife, false, 191, tagged(3), K::several_keys},
        {Game::doom, false, 2, tagged(3), K::plain},
        {Game::doom, false, 0x3800 | 2 << 6, tagged(3), K::blue_key},
        // Hexen numbering: the lock number by the game's keys.
        {Game::doom, true, 13, {0, 16, 150, 1}, K::red_key},
        {Game::heretic, true, 13, {0, 16, 150, 1}, K::green_key},
        {Game::hexen, true, 13, {0, 16, 150, 1}, K::several_keys},
        {Game::doom, true, 13, {0, 16, 150, 0}, K::plain},
        {Game::doom, true, 14, {4, 16, 150, 2}, K::blue_key},
        {Game::doom, true, 202, {0, 16, 0, 3, 129}, K::red_key},
        {Game::doom, true, 202, {0, 16, 0, 3, 0}, K::plain}, // the fourth is its delay
        {Game::doom, true, 12, {0, 16, 150, 3}, K::plain},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.special) + (c.hexen_numbering ? " hexen" : " doom"));
        EXPECT_EQ(trigger_key(c.game, line_action(c.game, c.hexen_numbering, c.special), c.args),
                  c.key);
    }
}

// The answer hangs on the numbering as much as on the number: 213 is a control special in Doom's
// and not in Hexen's, and 160 is the reverse. Heretic and Strife have no such specials among their
// Doom-format numbers tried here, so 242 and 213 are false for them.
TEST(LineActions, ControlSpecials) {
    struct Case {
        Game game;
        bool hexen_numbering;
        std::int64_t special;
        bool control;
    };
    // Hexen's 118 is a transfer by kind but still not a control special, so the kind can't stand
    // in for this check.
    const Case cases[] = {
        {Game::doom, false, 213, true},     {Game::doom, false, 242, true},
        {Game::doom, false, 261, true},     {Game::doom, false, 271, true},
        {Game::chex, false, 272, true},     {Game::doom, false, 160, false},
        {Game::doom, false, 223, false},    {Game::doom, false, 0x6000, false},
        {Game::heretic, false, 242, false}, {Game::strife, false, 213, false},
        {Game::doom, true, 50, true},       {Game::doom, true, 160, true},
        {Game::heretic, true, 209, true},   {Game::doom, true, 210, true},
        {Game::doom, true, 211, true},      {Game::doom, true, 16, false},
        {Game::doom, true, 118, false},     {Game::doom, true, 242, false},
        {Game::doom, true, 213, false},     {Game::doom, true, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.special) + (c.hexen_numbering ? " hexen" : " doom"));
        EXPECT_EQ(is_control_special(c.game, c.hexen_numbering, c.special), c.control);
    }
}

// The shared tables, where they are: every row carried, and no number that they lack.

const std::string shared_games = std::string(QUON_SOURCE_DIR) + "/../shared/games/";

/// The rows of a table of tab-separated columns, without its heading.
std::optional<std::vector<std::vector<std::string>>> read_rows(const std::string& name) {
    std::ifstream file(shared_games + name);
    // No value means that the file could not be opened, which the tests turn into a skip. An empty
    // list would mean a table with a heading and no rows.
    if (!file) {
        return std::nullopt;
    }
    std::vector<std::vector<std::string>> rows;
    std::string line;
    std::getline(file, line);
    while (std::getline(file, line)) {
        std::vector<std::string> row;
        std::istringstream fields(line);
        std::string field;
        // An empty column in the middle comes out as an empty string, but one at the end of the
        // line is dropped, and a blank line gives a row with no fields. Callers therefore check
        // the row's size before they index it.
        while (std::getline(fields, field, '\t')) {
            row.push_back(field);
        }
        rows.push_back(row);
    }
    return rows;
}

// Turns the kind column's words into the enum for both shared tables. A word that isn't in the map
// fails the test by name, and the function then returns none so that the remaining rows are still
// read. ASSERT can't be used here, since it returns without a value.
LineActionKind kind_named(const std::string& name) {
    static const std::map<std::string, LineActionKind> kinds = {
        {"door", A::door},       {"locked door", A::locked_door}, {"lift", A::lift},
        {"floor", A::floor},     {"ceiling", A::ceiling},         {"crusher", A::crusher},
        {"stairs", A::stairs},   {"elevator", A::elevator},       {"donut", A::donut},
        {"light", A::light},     {"teleport", A::teleport},       {"exit", A::exit},
        {"scroll", A::scroller}, {"transfer", A::transfer},       {"property", A::property},
        {"other", A::other},
    };
    const auto found = kinds.find(name);
    EXPECT_NE(found, kinds.end()) << name;
    return found == kinds.end() ? A::none : found->second;
}

// Rebuilds the expected answers from the shared file and compares them with the code's over the
// numbers below the generalized ranges, so a row missing from the code and a row it has in excess
// both fail.
TEST(LineActions, DoomNumberingAsTheSharedTable) {
    const auto rows = read_rows("line-actions-doom.tsv");
    // The shared folder lies outside this source tree, so a checkout without it skips the test and
    // still passes.
    if (!rows) {
        GTEST_SKIP() << "no " << shared_games << "line-actions-doom.tsv";
    }
    // These maps are read with at, which throws on a code they lack. GoogleTest reports that as a
    // failure, so a new code in the table can't slip through as a default value.
    const std::map<std::string, LineTrigger> triggers = {
        {"W1", T::walk_once},     {"WR", T::walk_repeat},   {"S1", T::switch_once},
        {"SR", T::switch_repeat}, {"G1", T::gun_once},      {"GR", T::gun_repeat},
        {"D1", T::manual_once},   {"DR", T::manual_repeat}, {"-", T::level_start},
    };
    const std::map<std::string, LineTarget> targets = {
        {"self", L::back_sector}, {"tag", L::sector_tag}, {"tag-tx", L::destination_in_tag},
        {"tag-line", L::line_id}, {"none", L::none},
    };
    const std::map<std::string, LineKind> keys = {{"-", K::plain},
                                                  {"red", K::red_key},
                                                  {"blue", K::blue_key},
                                                  {"yellow", K::yellow_key},
                                                  {"green", K::green_key}};
    // Each table's rows by special, the game's own first.
    std::map<std::string, std::map<std::int64_t, LineAction>> tables;
    for (const std::vector<std::string>& row : *rows) {
        // The columns used are the table's name, the special, the trigger, the target, the kind
        // and the key, in that order. ASSERT stops the test here, as the lines below would read
        // past the end of a shorter row.
        ASSERT_GE(row.size(), 6u);
        LineAction action;
        action.trigger = triggers.at(row[2]);
        action.arguments[0] = targets.at(row[3]);
        action.kind = kind_named(row[4]);
        const auto key = keys.find(row[5]);
        action.key = key != keys.end() ? key->second : K::several_keys; // Strife's keys
        // A Doom-format line has its tag as its one argument, so a teleport's destination can only
        // be argument 0. The expected action has to say so because whole actions are compared at
        // the end.
        if (action.kind == A::teleport) {
            action.destination_argument = 0;
        }
        tables[row[0]][std::stoll(row[1])] = action;
    }
    // The lookups below use operator[], which adds an empty table for a name it doesn't find, so
    // the number of tables is pinned first.
    ASSERT_EQ(tables.size(), 3u);
    // Heretic keeps Doom's first 107, Strife its first 141, neither Boom's 78 and 85.
    struct Rule {
        // How a game's numbers are put together: its own table by name, the last Doom number it
        // falls back on, and whether it leaves out 78 and 85. Doom, Chex Quest and Hexen have
        // Doom's table as their own, so the fallback adds nothing for them.
        Game game;
        std::string own;
        std::int64_t last;
        bool vanilla;
    };
    const Rule rules[] = {
        {Game::doom, "doom", 1026, false},   {Game::chex, "doom", 1026, false},
        {Game::hexen, "doom", 1026, false},  {Game::heretic, "heretic", 107, true},
        {Game::strife, "strife", 141, true},
    };
    for (const auto& [game, own, last, vanilla] : rules) {
        // Stops just short of 0x2F80, where a special is worked out from its bits and has no row.
        // That is 12160 numbers for each of the five games.
        for (std::int64_t special = 0; special < 0x2F80; ++special) {
            SCOPED_TRACE(std::string(game_title(game)) + " " + std::to_string(special));
            // Stays at its default when neither table has the number, which is what the code must
            // return for it.
            LineAction expected;
            // The game's own row wins even where Doom has one under the same number. For Heretic,
            // a number without a row of its own is taken from Doom up to 107, so 108 stays empty,
            // and so does 78 although it is below the limit.
            if (const auto row = tables[own].find(special); row != tables[own].end()) {
                expected = row->second;
            } else if (const auto doom = tables["doom"].find(special);
                       doom != tables["doom"].end() && special <= last &&
                       !(vanilla && (special == 78 || special == 85))) {
                expected = doom->second;
            }
            EXPECT_EQ(doom_line_action(game, special), expected);
        }
    }
}

TEST(LineActions, HexenNumberingAsTheSharedTable) {
    const auto rows = read_rows("line-actions-hexen.tsv");
    if (!rows) {
        GTEST_SKIP() << "no " << shared_games << "line-actions-hexen.tsv";
    }
    const std::map<std::string, LineTarget> targets = {
        {"tag", L::sector_tag},
        {"tid", L::thing_tid},
        {"lineid", L::line_id},
        {"po", L::polyobject},
    };
    std::map<std::int64_t, LineAction> table;
    for (const std::vector<std::string>& row : *rows) {
        ASSERT_GE(row.size(), 4u);
        const std::string& name = row[1];
        LineAction action;
        action.kind = kind_named(row[3]);
        // The table has no trigger column, so the mark in the special's name decides between
        // working at map load and being set off by the line's flags.
        action.trigger =
            name.find("[map load]") != std::string::npos ? T::level_start : T::line_flags;
        std::istringstream acts_on(row[2]);
        std::string word;
        while (acts_on >> word) {
            // The line's own id isn't passed in a numbered argument, so this word has no digit to
            // read and is recorded in place 0. It must be dealt with before the check for arg,
            // which it would fail.
            if (word == "id=lineid") {
                action.arguments[0] = L::own_line_id;
                continue;
            }
            ASSERT_EQ(word.substr(0, 3), "arg") << word;
            // For a word such as arg2=tag the digit at index 3 gives place 2 and the text from
            // index 5 gives the target. A character below 0 wraps to a huge unsigned number, so
            // the one upper limit catches bad characters on both sides.
            const std::size_t at = static_cast<std::size_t>(word[3] - '0');
            ASSERT_LT(at, 5u) << word;
            LineTarget target = targets.at(word.substr(5));
            // The name tells which tags are light tags.
            if (target == L::sector_tag &&
                name.find(word.substr(0, 4) + ": light tag") != std::string::npos) {
                target = L::light_tag;
            }
            action.arguments[at] = target;
        }
        table[std::stoll(row[0])] = action;
    }
    // Goes well past 301 and 302, checked above, so that numbers without a row are tried too.
    for (std::int64_t special = 0; special < 400; ++special) {
        SCOPED_TRACE(special);
        const LineAction carried = hexen_line_action(special);
        const auto row = table.find(special);
        if (row == table.end()) {
            // A number without a row must give an action at its defaults in every field; the
            // continue then keeps the lines below from using the end iterator.
            EXPECT_EQ(carried, LineAction{});
            continue;
        }
        // Compared field by field, not as a whole, because the table says nothing of a key or of
        // which argument is the destination, and the action built from it leaves those unset.
        EXPECT_EQ(carried.kind, row->second.kind);
        EXPECT_EQ(carried.trigger, row->second.trigger);
        EXPECT_EQ(carried.arguments, row->second.arguments);
        // The polyobjects' specials are never links.
        if (carried.arguments[0] == L::polyobject) {
            // Ones in all five places mean that no argument is passed over for being 0, so a
            // result of 0 shows that the special itself rules the links out.
            EXPECT_EQ(link_tag_arguments(carried, Args{1, 1, 1, 1, 1}), 0);
        }
    }
}

} // namespace
} // namespace quon
