// What each line special means for drawing, one table per numbering of specials.

#include <array>

#include "game.h"

namespace quon {
namespace {

struct Listed {
    std::int16_t special;
    LineKind kind;
};

// Doom's numbering, with Boom's and MBF's additions: locked doors by key, exits, and
// the teleporters. Of the doors only those opened where they stand (D1, DR): a door
// opened from a switch or a walk-over line is somewhere else.
constexpr Listed doom_listed[] = {
    {28, LineKind::red_key},     {33, LineKind::red_key},      {134, LineKind::red_key},
    {135, LineKind::red_key},    {26, LineKind::blue_key},     {32, LineKind::blue_key},
    {99, LineKind::blue_key},    {133, LineKind::blue_key},    {27, LineKind::yellow_key},
    {34, LineKind::yellow_key},  {136, LineKind::yellow_key},  {137, LineKind::yellow_key},
    {11, LineKind::exit},        {52, LineKind::exit},         {197, LineKind::exit},
    {51, LineKind::secret_exit}, {124, LineKind::secret_exit}, {198, LineKind::secret_exit},
    {39, LineKind::teleporter},  {97, LineKind::teleporter},   {125, LineKind::teleporter},
    {126, LineKind::teleporter}, {174, LineKind::teleporter},  {195, LineKind::teleporter},
    {207, LineKind::teleporter}, {208, LineKind::teleporter},  {209, LineKind::teleporter},
    {210, LineKind::teleporter}, {243, LineKind::teleporter},  {244, LineKind::teleporter},
    {262, LineKind::teleporter}, {263, LineKind::teleporter},  {264, LineKind::teleporter},
    {265, LineKind::teleporter}, {266, LineKind::teleporter},  {267, LineKind::teleporter},
    {268, LineKind::teleporter}, {269, LineKind::teleporter},  {1, LineKind::door},
    {31, LineKind::door},        {117, LineKind::door},        {118, LineKind::door},
};

constexpr std::size_t doom_table_size = 270;
/// Boom's and MBF's specials are numbered from here on.
constexpr std::int16_t boom_first = 142;

/// Heretic's own: its green key where Doom's red one is, its second secret exit, and
/// none of Doom II's locked blazing doors.
constexpr Listed heretic_listed[] = {
    {28, LineKind::green_key}, {33, LineKind::green_key}, {105, LineKind::secret_exit},
    {99, LineKind::plain},     {133, LineKind::plain},    {134, LineKind::plain},
    {135, LineKind::plain},    {136, LineKind::plain},    {137, LineKind::plain},
};

// Strife's own: every locked door and switch (its keys have no colour), its exits, and
// its finale.
constexpr LineKind strife_lock = LineKind::several_keys;
constexpr Listed strife_listed[] = {
    {26, strife_lock},     {27, strife_lock},     {28, strife_lock},     {32, strife_lock},
    {33, strife_lock},     {34, strife_lock},     {156, strife_lock},    {157, strife_lock},
    {158, strife_lock},    {159, strife_lock},    {160, strife_lock},    {161, strife_lock},
    {165, strife_lock},    {166, strife_lock},    {169, strife_lock},    {170, strife_lock},
    {190, strife_lock},    {205, strife_lock},    {213, strife_lock},    {217, strife_lock},
    {221, strife_lock},    {224, strife_lock},    {225, strife_lock},    {232, strife_lock},
    {99, strife_lock},     {133, strife_lock},    {134, strife_lock},    {135, strife_lock},
    {136, strife_lock},    {137, strife_lock},    {151, strife_lock},    {152, strife_lock},
    {153, strife_lock},    {162, strife_lock},    {163, strife_lock},    {164, strife_lock},
    {167, strife_lock},    {168, strife_lock},    {171, strife_lock},    {172, strife_lock},
    {173, strife_lock},    {176, strife_lock},    {189, strife_lock},    {191, strife_lock},
    {192, strife_lock},    {223, strife_lock},    {154, strife_lock},    {177, strife_lock},
    {219, strife_lock},    {220, strife_lock},    {11, LineKind::exit},  {52, LineKind::exit},
    {145, LineKind::exit}, {186, LineKind::exit}, {124, LineKind::exit},
};

using DoomTable = std::array<LineKind, doom_table_size>;

/// Doom's table, without Boom's and MBF's additions where vanilla_only, then the game's
/// own entries over it.
template <std::size_t N>
constexpr DoomTable make_doom_table(bool vanilla_only, const Listed (&own)[N]) {
    DoomTable table{};
    for (const Listed& listed : doom_listed) {
        if (!vanilla_only || listed.special < boom_first) {
            table[static_cast<std::size_t>(listed.special)] = listed.kind;
        }
    }
    for (const Listed& listed : own) {
        table[static_cast<std::size_t>(listed.special)] = listed.kind;
    }
    return table;
}

constexpr Listed none_of_its_own[] = {{0, LineKind::plain}};
constexpr DoomTable doom_table = make_doom_table(false, none_of_its_own);
constexpr DoomTable heretic_table = make_doom_table(true, heretic_listed);
constexpr DoomTable strife_table = make_doom_table(true, strife_listed);

// Boom's generalized locked doors and doors: the key in bits 6 to 8, the trigger in bits
// 0 to 2.
constexpr std::int64_t generalized_locked_first = 0x3800;
constexpr std::int64_t generalized_door_first = 0x3C00;
constexpr std::int64_t generalized_door_end = 0x4000;
constexpr LineKind generalized_keys[8] = {
    LineKind::several_keys, LineKind::red_key,  LineKind::blue_key,   LineKind::yellow_key,
    LineKind::red_key,      LineKind::blue_key, LineKind::yellow_key, LineKind::several_keys,
};
constexpr std::int64_t trigger_d1 = 6;
constexpr std::int64_t trigger_dr = 7;

/// A special of Hexen's numbering: its kind, the argument that holds its lock (-1 for
/// none), and whether it is a door only when its first argument, the sector tag, is 0
/// (the door the line stands in).
struct HexenRule {
    std::uint8_t special;
    LineKind kind;
    std::int8_t lock_argument = -1;
    bool door_in_place = false;
};

constexpr HexenRule hexen_rules[] = {
    {10, LineKind::door, -1, true}, // Door_Close
    {11, LineKind::door, -1, true}, // Door_Open
    {12, LineKind::door, -1, true}, // Door_Raise
    {13, LineKind::door, 3, true},  // Door_LockedRaise
    {14, LineKind::door, 3, true},  // Door_Animated
    {202, LineKind::door, 4, true}, // Generic_Door
    {83, LineKind::plain, 4},       // ACS_LockedExecute
    {85, LineKind::plain, 4},       // ACS_LockedExecuteDoor
    {243, LineKind::exit},          // Exit_Normal
    {74, LineKind::exit},           // Teleport_NewMap
    {75, LineKind::exit},           // Teleport_EndGame
    {244, LineKind::secret_exit},   // Exit_Secret
    {70, LineKind::teleporter},     // Teleport
    {71, LineKind::teleporter},     // Teleport_NoFog
    {39, LineKind::teleporter},     // Teleport_ZombieChanger
    {76, LineKind::teleporter},     // TeleportOther
    {77, LineKind::teleporter},     // TeleportGroup
    {78, LineKind::teleporter},     // TeleportInSector
    {154, LineKind::teleporter},    // Teleport_NoStop
    {215, LineKind::teleporter},    // Teleport_Line
};

constexpr std::array<HexenRule, 256> make_hexen_table() {
    std::array<HexenRule, 256> table{};
    for (const HexenRule& rule : hexen_rules) {
        table[rule.special] = rule;
    }
    return table;
}

constexpr std::array<HexenRule, 256> hexen_table = make_hexen_table();

} // namespace

LineKind doom_line_kind(Game game, std::int64_t special) {
    const bool vanilla = game == Game::heretic || game == Game::strife;
    if (special >= 0 && special < static_cast<std::int64_t>(doom_table_size)) {
        const DoomTable& table = game == Game::heretic  ? heretic_table
                                 : game == Game::strife ? strife_table
                                                        : doom_table;
        return table[static_cast<std::size_t>(special)];
    }
    if (vanilla) {
        return LineKind::plain; // no generalized specials
    }
    if (special >= generalized_locked_first && special < generalized_door_first) {
        return generalized_keys[(special >> 6) & 7];
    }
    if (special >= generalized_door_first && special < generalized_door_end) {
        const std::int64_t trigger = special & 7;
        return trigger == trigger_d1 || trigger == trigger_dr ? LineKind::door : LineKind::plain;
    }
    return LineKind::plain;
}

LineKind hexen_line_kind(Game game, std::int64_t special, std::span<const std::int64_t, 5> args) {
    if (special < 0 || special >= static_cast<std::int64_t>(hexen_table.size())) {
        return LineKind::plain;
    }
    const HexenRule& rule = hexen_table[static_cast<std::size_t>(special)];
    if (rule.lock_argument >= 0) {
        const std::int64_t lock = args[static_cast<std::size_t>(rule.lock_argument)];
        if (lock != 0) {
            return lock_kind(game, lock);
        }
    }
    if (rule.door_in_place && args[0] != 0) {
        return LineKind::plain; // the door is the tagged sector, not this line's
    }
    return rule.kind;
}

LineKind lock_kind(Game game, std::int64_t lock) {
    switch (game) {
    case Game::heretic:
        // Heretic's keys, in its order: green, blue, yellow.
        switch (lock) {
        case 1:
        case 129:
            return LineKind::green_key;
        case 2:
        case 130:
            return LineKind::blue_key;
        case 3:
        case 131:
            return LineKind::yellow_key;
        default:
            return LineKind::several_keys;
        }
    case Game::hexen:
    case Game::strife:
        return LineKind::several_keys; // keys without a colour
    case Game::doom:
    case Game::chex:
        break;
    }
    switch (lock) {
    case 1:
    case 4:
    case 129:
    case 132:
        return LineKind::red_key;
    case 2:
    case 5:
    case 130:
    case 133:
        return LineKind::blue_key;
    case 3:
    case 6:
    case 131:
    case 134:
        return LineKind::yellow_key;
    default:
        return LineKind::several_keys;
    }
}

} // namespace quon
