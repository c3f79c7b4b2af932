#pragma once

// A level as the pages draw it, whatever file and format it was read from.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "../game/game.h"
#include "sector_areas.h"

namespace quon {

/// One wall line as it is drawn, whatever format it was read from.
struct MapLine {
    std::int16_t start_x = 0;
    std::int16_t start_y = 0;
    std::int16_t end_x = 0;
    std::int16_t end_y = 0;
    bool blocking = false;
    LineKind kind = LineKind::plain;
};

/// Bits of MapThing::presence: the skills and game modes a thing appears in.
namespace presence {
inline constexpr std::uint8_t skills_1_2 = 0x01;
inline constexpr std::uint8_t skill_3 = 0x02;
inline constexpr std::uint8_t skills_4_5 = 0x04;
inline constexpr std::uint8_t single_player = 0x08;
inline constexpr std::uint8_t multi_player = 0x10;
} // namespace presence

/// A thing its game draws.
/// MapThing::kind of a thing whose info is not from its game's table.
inline constexpr std::uint16_t no_thing_kind = 0xFFFF;

struct MapThing {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t angle = 0;
    /// The place of its info in its game's thing_table, or no_thing_kind where info is not from
    /// it: the writers make the fixed parts of a thing's text once for each.
    std::uint16_t kind = no_thing_kind;
    /// Its game's number for it; UDMF may hold numbers beyond 16 bits.
    std::int32_t type = 0;
    std::uint8_t presence = 0;
    /// What its game's table says of its type: group, radius, tag, name, key.
    const ThingInfo* info = nullptr;
};

/// Bits of a sector's mark: its floor hurts a player standing on it; it is a secret.
inline constexpr std::uint8_t sector_hurts = 0x01;
inline constexpr std::uint8_t sector_secret = 0x02;

/// Bits of a sector's role, read for a page on a named paper: UDMF's hidden (its author
/// hid it from the automap); the front sector of a line whose special makes it a control
/// sector.
inline constexpr std::uint8_t sector_hidden = 0x01;
inline constexpr std::uint8_t sector_controls = 0x02;

/// The sectors a line's front and back sides face; -1 for a side it lacks or a sector the
/// level lacks.
struct LineSectors {
    std::int32_t front = -1;
    std::int32_t back = -1;
};

/// Map units on a side of a BLOCKMAP's block.
inline constexpr std::int64_t block_size = 128;

/// The area the page is fitted to: its lower-left corner and its size in blocks of 128
/// map units, as a BLOCKMAP header gives it.
struct MapExtent {
    std::int32_t origin_x = 0;
    std::int32_t origin_y = 0;
    std::int32_t columns = 1;
    std::int32_t rows = 1;
};

enum class LevelFormat { doom, hexen, udmf };

/// A line a link may start or end at, read for /T: a line with a special or an id.
struct LinkLine {
    /// Its index in the level's lines.
    std::uint32_t line = 0;
    std::int32_t special = 0;
    /// Its arguments; in Doom format its tag as the first, the rest 0.
    std::array<std::int64_t, 5> args{};
    /// The id other lines name it by: a Doom-format line's tag, Hexen format's
    /// Line_SetIdentification or Teleport_Line's own, UDMF's id. Each of a UDMF line's
    /// moreids is a LinkLine of its own, of no special.
    std::int64_t id = 0;
};

/// A further tag of a sector: one of UDMF's moreids.
struct SectorTag {
    std::uint32_t sector = 0;
    std::int32_t tag = 0;
};

/// A thing a teleporter may send to: one with a TID, or of the teleport destination's type.
struct LinkThing {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int32_t type = 0;
    std::int64_t tid = 0;
};

/// What the links of /T are made of, read where they were asked for.
struct LevelLinks {
    bool read = false;
    /// The level's specials are in Hexen's numbering.
    bool hexen_numbering = false;
    /// In the order of lines.
    std::vector<LinkLine> lines;
    /// Each sector's tag (UDMF: its id).
    std::vector<std::int32_t> sector_tags;
    /// The sectors' further tags (UDMF's moreids), in the order of sectors.
    std::vector<SectorTag> more_sector_tags;
    /// In THINGS order.
    std::vector<LinkThing> things;
    /// Where a page leaves sectors out: each one left out that is the front sector of a
    /// control line, with the tag that line names, in the order of lines; a link to it is
    /// drawn in the sectors of that tag instead.
    std::vector<SectorTag> left_out_controls;
};

/// The teleport destination's type, in every game quon reads.
inline constexpr std::int32_t teleport_destination_type = 14;

/// A level as the writer draws it.
struct MapLevel {
    LevelFormat format = LevelFormat::doom;
    Game game = Game::doom;
    /// Of a UDMF level, the namespace its TEXTMAP gives; empty otherwise.
    std::string udmf_namespace;
    /// The level's own title as its WAD or mod names it ("MAP12: Railroads"); empty where
    /// none does.
    std::string title;
    /// Where the areas were asked for: each sector's marks (sector_hurts, sector_secret),
    /// and the loops of the sectors' areas in the order they are filled.
    std::vector<std::uint8_t> sector_marks;
    AreaLoops areas;
    MapExtent extent;
    std::vector<MapLine> lines;
    std::vector<MapThing> things;
    /// Where the sectors' roles were asked for: each line's sectors, in the order of lines,
    /// and each sector's role bits (sector_hidden, sector_controls). Empty otherwise.
    std::vector<LineSectors> line_sectors;
    std::vector<std::uint8_t> sector_roles;
    /// Where links were asked for: lines' specials and ids, sectors' tags, things' TIDs.
    LevelLinks links;
};
} // namespace quon
