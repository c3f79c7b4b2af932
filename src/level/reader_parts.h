#pragma once

// What the readers of the level formats share, and no one else.

#include <cstdint>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "../io/failure.h"
#include "../wad/wad.h"
#include "map_level.h"

namespace quon {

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

/// The level's own lumps and format, from the marker at index.
Result<LevelEntries> level_entries(const WadDirectory& wad, std::int32_t marker,
                                   const std::string& level_name);

/// The game the WAD's first GAMEINFO lump names, read as planned by plan_level_reads.
std::optional<Game> gameinfo_game(WadDirectory& wad);

/// Takes out of the level, read with its sectors' roles, the sectors a page leaves out: those
/// UDMF hides, and groups of adjacent control sectors that no two-sided line joins to any
/// other sector; a sector in which a thing of the game's table lies is kept. Out go the
/// lines with no side left in a kept sector, and the sectors' area loops; with links read,
/// the control lines' tags of the sectors left out are kept in left_out_controls. Fails
/// only when memory runs out.
std::optional<Failure> leave_out_hidden_sectors(MapLevel& level);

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
