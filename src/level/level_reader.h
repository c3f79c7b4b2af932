#pragma once

// Reading a WAD's levels: where they are, planning their reads, reading one, and what the
// WAD tells of their game.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "../game/game.h"
#include "../io/failure.h"
#include "../wad/wad.h"
#include "map_level.h"

namespace quon {

/// The markers of every level, in directory order; a level's own lumps are passed over.
std::vector<std::int32_t> level_markers(const WadDirectory& wad);

/// Tells the WAD's source which bytes the levels at these markers will be read from, after
/// the other reads of the run (its GAMEINFO, its level names), so that a stream keeps no
/// others. Gives the planned parts: also's, then each level's.
std::vector<PlannedPart> plan_level_reads(WadDirectory& wad, std::span<const std::int32_t> markers,
                                          const std::vector<std::vector<ByteRange>>& also = {});

/// The marker of the level of that name, or -1: a level lump's name never names a level.
std::int32_t find_level(const WadDirectory& wad, const std::string& level_name);

/// The read of the WAD's first GAMEINFO lump, if it has one.
std::vector<ByteRange> gameinfo_read(const WadDirectory& wad);

/// Reads the level whose marker is at index, its things and specials by its game, and then
/// releases its planned reads; level_name names it in messages. With areas,
/// also its sectors' marks and the loops of their areas. With hidden_out, as for a page on a
/// named paper, without the sectors leave_out_hidden_sectors leaves out.
/// With links, also what the links of /T are made of (and the areas' loops).
Result<MapLevel> read_level_at(WadDirectory& wad, std::int32_t marker, PlannedPart reads,
                               const std::string& level_name, const GameClues& clues = {},
                               bool areas = false, bool hidden_out = false, bool links = false);

/// The game whose own IWAD the WAD is.
std::optional<Game> iwad_game(const WadDirectory& wad);

/// Of a GAMEINFO, lump or archive entry, the most that is read: its IWAD key comes first.
inline constexpr std::int64_t gameinfo_limit = std::int64_t{64} * 1024;

/// What a WAD file tells of its levels' game: a game's own IWAD, else its GAMEINFO (read
/// either way).
std::optional<Game> wad_game(WadDirectory& wad);

} // namespace quon
