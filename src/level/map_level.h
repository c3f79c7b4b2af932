#pragma once

#include <array>
#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "../game/game.h"
#include "../io/failure.h"
#include "../wad/wad.h"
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
struct MapThing {
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t angle = 0;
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

/// A level's place in the directory: its marker and the entries that are its own lumps.
struct LevelEntries {
    std::int32_t marker = -1;
    /// The level's own lumps are the entries first to end - 1.
    std::int32_t first = 0;
    std::int32_t end = 0;
    LevelFormat format = LevelFormat::doom;

    /// Index of the first own lump of that name, or -1.
    std::int32_t find(const WadDirectory& wad, std::string_view name) const;
};

/// Whether the entry at index is a level marker: directly followed by TEXTMAP or by a
/// level lump (THINGS, LINEDEFS, ... BEHAVIOR, and the console formats' lumps).
bool is_level_marker(const WadDirectory& wad, std::int32_t index);

/// The markers of every level, in directory order; a level's own lumps are passed over.
std::vector<std::int32_t> level_markers(const WadDirectory& wad);

/// The level's own lumps and format, from the marker at index.
Result<LevelEntries> level_entries(const WadDirectory& wad, std::int32_t marker,
                                   const std::string& level_name);

/// Tells the WAD's source which bytes the levels at these markers will be read from, after
/// the other reads of the run (its GAMEINFO, its level names), so that a stream keeps no
/// others. Gives the planned parts: also's, then each level's.
std::vector<PlannedPart> plan_level_reads(WadDirectory& wad, std::span<const std::int32_t> markers,
                                          std::vector<std::vector<ByteRange>> also = {});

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

/// Takes out of the level, read with its sectors' roles, the sectors a page leaves out: those
/// UDMF hides, and groups of adjacent control sectors that no two-sided line joins to any
/// other sector; a sector in which a thing of the game's table lies is kept. Out go the
/// lines with no side left in a kept sector, and the sectors' area loops; with links read,
/// the control lines' tags of the sectors left out are kept in left_out_controls. Fails
/// only when memory runs out.
std::optional<Failure> leave_out_hidden_sectors(MapLevel& level);

/// The game whose own IWAD the WAD is.
std::optional<Game> iwad_game(const WadDirectory& wad);

/// Of a GAMEINFO, lump or archive entry, the most that is read: its IWAD key comes first.
inline constexpr std::int64_t gameinfo_limit = 64 * 1024;

/// The game the WAD's first GAMEINFO lump names, read as planned by plan_level_reads.
std::optional<Game> gameinfo_game(WadDirectory& wad);

/// What a WAD file tells of its levels' game: a game's own IWAD, else its GAMEINFO (read
/// either way).
std::optional<Game> wad_game(WadDirectory& wad);

/// Smallest and largest vertex coordinates, for a page fit without a BLOCKMAP.
class VertexBounds {
  public:
    VertexBounds() = default;
    /// Bounds of at least one point.
    VertexBounds(std::int32_t min_x, std::int32_t min_y, std::int32_t max_x, std::int32_t max_y)
        : any_(true), min_x_(min_x), min_y_(min_y), max_x_(max_x), max_y_(max_y) {}
    void add(std::int32_t x, std::int32_t y) {
        if (!any_) {
            min_x_ = max_x_ = x;
            min_y_ = max_y_ = y;
            any_ = true;
            return;
        }
        min_x_ = x < min_x_ ? x : min_x_;
        max_x_ = x > max_x_ ? x : max_x_;
        min_y_ = y < min_y_ ? y : min_y_;
        max_y_ = y > max_y_ ? y : max_y_;
    }
    bool any() const { return any_; }
    /// As the engines make their own block map: origin at the smallest corner, one block
    /// per 128 units begun.
    MapExtent extent() const {
        return MapExtent{min_x_, min_y_, ((max_x_ - min_x_) >> 7) + 1,
                         ((max_y_ - min_y_) >> 7) + 1};
    }
    /// Whether every point lies within the extent's area, as holds_lines tests a line's
    /// ends: then so does every line between them.
    bool within(const MapExtent& extent) const;
    bool operator==(const VertexBounds&) const = default;

  private:
    bool any_ = false;
    std::int32_t min_x_ = 0;
    std::int32_t min_y_ = 0;
    std::int32_t max_x_ = 0;
    std::int32_t max_y_ = 0;
};

/// The bounds of a VERTEXES lump's records, in one pass the compiler vectorises.
VertexBounds vertex_bounds(std::span<const std::uint8_t> vertexes);

/// The extent a BLOCKMAP header gives, when the lump holds one with an area.
std::optional<MapExtent> blockmap_extent(std::span<const std::uint8_t> blockmap);

/// Whether both ends of every line lie within the extent's area.
bool holds_lines(const MapExtent& extent, std::span<const MapLine> lines);

/// The extent computed from the vertexes; fails when the level has none.
Result<MapExtent> vertex_extent(const VertexBounds& bounds, const std::string& level_name);

/// NUL bytes after a TEXTMAP's text: they end the reader's scan, and let it compare names
/// eight bytes at a time.
inline constexpr std::size_t text_padding = 8;

/// Reads a UDMF level from its TEXTMAP: the text and text_padding NUL bytes after it.
/// blockmap is the level's BLOCKMAP, if it has one. With roles, also each line's sectors
/// and each sector's roles.
Result<MapLevel> read_udmf(LumpBytes textmap, std::span<const std::uint8_t> blockmap,
                           const std::string& level_name, const GameClues& clues = {},
                           bool areas = false, bool roles = false, bool links = false);

/// The sector's mark by its special in the numbering the level uses, and by its floor.
std::uint8_t sector_mark(Game game, bool hexen_numbering, std::int64_t special,
                         std::string_view floor_flat);

/// The loops of the sectors' areas from the lines' sides: sides facing a sector the level
/// lacks are left out.
inline void add_area_side(std::vector<AreaSide>& sides, const MapLine& line, std::int64_t front,
                          std::int64_t back, std::size_t sector_count) {
    const auto known = [&](std::int64_t sector) {
        return sector >= 0 && sector < static_cast<std::int64_t>(sector_count);
    };
    // A line with one sector on both sides bounds no area.
    if (known(front) && front != back) {
        sides.push_back(AreaSide{line.start_x, line.start_y, line.end_x, line.end_y,
                                 static_cast<std::int32_t>(front)});
    }
    if (known(back) && back != front) {
        sides.push_back(AreaSide{line.end_x, line.end_y, line.start_x, line.start_y,
                                 static_cast<std::int32_t>(back)});
    }
}

/// Resizes the records, or gives the allocation message with the bytes they need.
template <class T>
std::optional<Failure> resize_records(std::vector<T>& records, std::size_t count) {
    try {
        records.resize(count);
    } catch (const std::bad_alloc&) {
        return lump_allocation_failure(static_cast<std::int64_t>(count * sizeof(T)));
    }
    return std::nullopt;
}

/// Reserves room for the records, or gives the allocation message with the bytes they
/// need: they are then added without first being cleared.
template <class T>
std::optional<Failure> reserve_records(std::vector<T>& records, std::size_t count) {
    try {
        records.reserve(count);
    } catch (const std::bad_alloc&) {
        return lump_allocation_failure(static_cast<std::int64_t>(count * sizeof(T)));
    }
    return std::nullopt;
}

/// The message for a linedef whose vertex the level lacks.
Failure missing_vertex(std::int64_t linedef, std::int64_t vertex, std::int64_t vertex_count,
                       const std::string& level_name);

} // namespace quon
