#pragma once

// The games whose levels quon draws, and how a level's game is known. A plain dictionary:
// the readers hand it facts (an option's text, a namespace, lump names, a GAMEINFO's text)
// and it names the game.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string_view>

#include "kinds.h"

namespace quon {

enum class Game : std::uint8_t { doom, heretic, hexen, strife, chex };

/// "Doom", "Heretic", "Hexen", "Strife", "Chex Quest".
std::string_view game_title(Game game);

/// The game a /G value names: DOOM, HERETIC, HEXEN, STRIFE or CHEX, in any case.
std::optional<Game> game_named(std::string_view text);

/// What is known of a level's game before its own text is read: the game the command line
/// names, and the game the WAD or archive it comes from tells.
struct GameClues {
    std::optional<Game> chosen;
    std::optional<Game> container;
};

/// The game of a level: the one chosen, else the one its UDMF namespace names (doom naming
/// Chex Quest where the container says so), else the container's, else Doom.
Game decide_game(const GameClues& clues, std::optional<std::string_view> udmf_namespace);

/// The game whose own IWAD holds these lumps; has_lump tells whether the WAD has a lump of
/// that name.
std::optional<Game> game_of_iwad(const std::function<bool(std::string_view)>& has_lump);

/// The game a GAMEINFO's IWAD key names (a file starting heretic, hexen, strife or chex).
std::optional<Game> game_of_gameinfo(std::string_view text);

enum class ThingGroup : std::uint8_t { monster, player_start, object };

/// A thing a player sees or picks up, as its game's table gives it.
struct ThingInfo {
    std::int32_t type;
    ThingGroup group;
    /// Map units: a monster's or a player start's disc; objects are drawn at 20.
    std::int16_t radius;
    /// The two letters in its disc.
    std::string_view tag;
    std::string_view name;
    /// The key it is, or plain.
    LineKind key;
    /// Drawn only with the multi-player things: the starts of players 2 to 8 and
    /// deathmatch starts.
    bool multi_player_only;
};

/// A game's table of things with its index by type.
struct ThingIndex {
    std::span<const ThingInfo> table;
    /// For each type below limit, one more than its entry's place in the table; 0 for none.
    const std::uint8_t* index;
    std::uint32_t limit;

    /// One more than the place of the type's entry in the table; 0 when the game draws no
    /// such thing.
    std::uint32_t place(std::int32_t type) const {
        // A negative type turns into a number far above every limit.
        const auto at = static_cast<std::uint32_t>(type);
        return at < limit ? index[at] : 0;
    }

    /// The entry for the type, or null when the game draws no such thing.
    const ThingInfo* find(std::int32_t type) const {
        const std::uint32_t entry = place(type);
        return entry == 0 ? nullptr : &table[entry - 1u];
    }
};

/// Each game's ThingIndex, in the order of Game.
extern const ThingIndex thing_indexes[static_cast<std::size_t>(Game::chex) + 1];

inline const ThingIndex& thing_index(Game game) {
    return thing_indexes[static_cast<std::size_t>(game)];
}

/// The game's entry for a thing's type, or null when the game draws no such thing.
inline const ThingInfo* find_thing(Game game, std::int32_t type) {
    return thing_index(game).find(type);
}

/// Every thing the game draws: its monsters, player starts and objects, in that order.
std::span<const ThingInfo> thing_table(Game game);

/// The kind of a line by its special in the game's Doom-format numbering: Doom's (with
/// Boom's and MBF's additions) for Doom, Chex Quest and Hexen, Heretic's and Strife's own.
LineKind doom_line_kind(Game game, std::int64_t special);

/// The kind of a line by its special and arguments in Hexen's numbering, its locks by the
/// game's keys.
LineKind hexen_line_kind(Game game, std::int64_t special, std::span<const std::int64_t, 5> args);

/// The key of a lock number (not 0) in Hexen-format and UDMF levels, by the game's keys.
LineKind lock_kind(Game game, std::int64_t lock);

// Sector specials: which sectors hurt the player and which are secret.

/// What a sector's special makes it, for drawing.
struct SectorMark {
    bool hurts = false;
    bool secret = false;
    bool operator==(const SectorMark&) const = default;
};

/// By the Doom-format numbering of the level's game (Doom, Chex Quest and Hexen: Doom's
/// with Boom's generalized bits; Heretic's; Strife's), the special read as 16 bits.
SectorMark doom_sector_mark(Game game, std::int64_t special);

/// By Hexen's (ZDoom's) numbering, used by Hexen-format levels and UDMF namespaces with
/// Hexen numbering. In a level of the game Hexen, 9 is secret too and no special hurts.
SectorMark hexen_sector_mark(Game game, std::int64_t special);

// End of sector specials.

} // namespace quon
