// What the readers of the level formats share: the page fit's extent, the sectors' marks and
// the messages of a missing vertex.

#include <algorithm>

#include "../game/line_actions.h"
#include "reader_parts.h"
#include "records.h"

namespace quon {

std::uint8_t sector_mark(Game game, bool hexen_numbering, std::int64_t special,
                         std::string_view floor_flat) {
    const SectorMark mark =
        hexen_numbering ? hexen_sector_mark(game, special) : doom_sector_mark(game, special);
    // Hexen's lava hurts by its flat, whatever the special.
    const bool lava = game == Game::hexen && to_upper_ascii(floor_flat) == "X_001";
    return static_cast<std::uint8_t>((mark.hurts || lava ? sector_hurts : 0) |
                                     (mark.secret ? sector_secret : 0));
}

std::optional<MapExtent> blockmap_extent(std::span<const std::uint8_t> blockmap) {
    if (blockmap.size() < BlockmapHeader::size) {
        return std::nullopt;
    }
    const BlockmapHeader header(blockmap.data());
    if (header.columns() <= 0 || header.rows() <= 0) {
        return std::nullopt;
    }
    return MapExtent{header.origin_x(), header.origin_y(), header.columns(), header.rows()};
}

VertexBounds vertex_bounds(std::span<const std::uint8_t> vertexes) {
    // The lump read as 16-bit values, x and y by turns: lane j of a block of eight takes
    // value j, so even lanes gather x and odd ones y.
    constexpr std::size_t lanes = 8;
    const std::size_t values = vertexes.size() / 4 * 2; // whole records only
    if (values < 2) {
        return {};
    }
    std::int16_t low[lanes];
    std::int16_t high[lanes];
    for (std::size_t j = 0; j < lanes; ++j) {
        low[j] = high[j] = read_i16(vertexes.data() + 2 * (j % 2));
    }
    std::size_t i = 0;
    for (; i + lanes <= values; i += lanes) {
        for (std::size_t j = 0; j < lanes; ++j) {
            const std::int16_t value = read_i16(vertexes.data() + 2 * (i + j));
            low[j] = std::min(low[j], value);
            high[j] = std::max(high[j], value);
        }
    }
    for (; i < values; ++i) {
        const std::int16_t value = read_i16(vertexes.data() + 2 * i);
        low[i % 2] = std::min(low[i % 2], value);
        high[i % 2] = std::max(high[i % 2], value);
    }
    for (std::size_t j = 2; j < lanes; ++j) {
        low[j % 2] = std::min(low[j % 2], low[j]);
        high[j % 2] = std::max(high[j % 2], high[j]);
    }
    return VertexBounds(low[0], low[1], high[0], high[1]);
}

bool VertexBounds::within(const MapExtent& extent) const {
    // As holds_lines: a coordinate lies outside when its distance from the area's corner,
    // taken unsigned, is past the area's side.
    const auto width = static_cast<std::uint32_t>(extent.columns * block_size);
    const auto height = static_cast<std::uint32_t>(extent.rows * block_size);
    const auto from_x = [&](std::int32_t x) {
        return static_cast<std::uint32_t>(x - extent.origin_x);
    };
    const auto from_y = [&](std::int32_t y) {
        return static_cast<std::uint32_t>(y - extent.origin_y);
    };
    return !any_ || (from_x(min_x_) <= width && from_x(max_x_) <= width &&
                     from_y(min_y_) <= height && from_y(max_y_) <= height);
}

bool holds_lines(const MapExtent& extent, std::span<const MapLine> lines) {
    // A coordinate lies outside when its distance from the area's corner, taken unsigned,
    // is past the area's side: one test each, gathered without branches.
    const auto width = static_cast<std::uint32_t>(extent.columns * block_size);
    const auto height = static_cast<std::uint32_t>(extent.rows * block_size);
    const auto from_x = [&](int x) { return static_cast<std::uint32_t>(x - extent.origin_x); };
    const auto from_y = [&](int y) { return static_cast<std::uint32_t>(y - extent.origin_y); };
    bool outside = false;
    for (const MapLine& line : lines) {
        const bool x_outside = std::max(from_x(line.start_x), from_x(line.end_x)) > width;
        const bool y_outside = std::max(from_y(line.start_y), from_y(line.end_y)) > height;
        outside |= x_outside | y_outside;
    }
    return !outside;
}

Result<MapExtent> vertex_extent(const VertexBounds& bounds, const std::string& level_name) {
    if (!bounds.any()) {
        return Failure{FailureKind::input,
                       "Level " + printable(level_name) + " has no vertexes to fit to the page."};
    }
    return bounds.extent();
}

Failure missing_vertex(std::int64_t linedef, std::int64_t vertex, std::int64_t vertex_count,
                       const std::string& level_name) {
    return Failure{FailureKind::input, "Linedef " + std::to_string(linedef) + " of level " +
                                           printable(level_name) + " names vertex " +
                                           std::to_string(vertex) + ", but the level has " +
                                           std::to_string(vertex_count) + "."};
}

} // namespace quon
