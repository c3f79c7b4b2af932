// The sectors a page on a named paper leaves out: those the author hid from the automap, and
// the control sectors (of 3D floors, height and light transfers) that no player walks in.

#include <algorithm>
#include <limits>
#include <numeric>
#include <vector>

#include "../game/line_actions.h"
#include "reader_parts.h"

namespace quon {
namespace {

/// What leave_out_hidden_sectors finds of each sector, bit by bit.
enum : std::uint8_t {
    /// A control sector joined by a two-sided line to one that is no control sector, or
    /// holding a thing; on a group's representative, the group is kept.
    joined = 0x01,
    /// Left out unless a thing lies in it.
    tentative = 0x02,
    holds_thing = 0x04,
    left_out = 0x08,
};

/// The group's representative, halving the path to it on the way.
std::uint32_t find_group(std::vector<std::uint32_t>& parent, std::uint32_t sector) {
    while (parent[sector] != sector) {
        parent[sector] = parent[parent[sector]];
        sector = parent[sector];
    }
    return sector;
}

/// Whether the ray from (x, y) towards +x crosses the line, its ends taken half-open in y so
/// that a ray through a vertex crosses one of the two lines that meet there.
bool crosses(const MapLine& line, std::int64_t x, std::int64_t y) {
    const std::int64_t x1 = line.start_x;
    const std::int64_t y1 = line.start_y;
    const std::int64_t x2 = line.end_x;
    const std::int64_t y2 = line.end_y;
    if ((y1 > y) == (y2 > y)) {
        return false;
    }
    // x lies left of where the line meets the ray: (x - x1) / (x2 - x1) < (y - y1) / (y2 - y1),
    // multiplied out by y2 - y1, whose sign turns the comparison.
    const std::int64_t left = (x - x1) * (y2 - y1);
    const std::int64_t right = (y - y1) * (x2 - x1);
    return y2 > y1 ? left < right : left > right;
}

} // namespace

std::optional<Failure> leave_out_hidden_sectors(MapLevel& level) {
    const std::vector<std::uint8_t>& roles = level.sector_roles;
    const std::size_t sector_count = roles.size();
    if (level.line_sectors.size() != level.lines.size() ||
        std::none_of(roles.begin(), roles.end(), [](std::uint8_t role) { return role != 0; })) {
        return std::nullopt;
    }
    const auto known = [&](std::int32_t sector) {
        return sector >= 0 && static_cast<std::size_t>(sector) < sector_count;
    };
    const auto controls = [&](std::int32_t sector) {
        return known(sector) && (roles[static_cast<std::size_t>(sector)] & sector_controls) != 0;
    };
    std::vector<std::uint8_t> state;
    std::vector<std::uint32_t> parent;
    if (auto failure = resize_records(state, sector_count)) {
        return failure;
    }
    if (auto failure = resize_records(parent, sector_count)) {
        return failure;
    }
    std::iota(parent.begin(), parent.end(), std::uint32_t{0});

    // Adjacent control sectors make one group; one joined to any other sector is kept.
    for (const LineSectors& sides : level.line_sectors) {
        if (!known(sides.front) || !known(sides.back) || sides.front == sides.back) {
            continue;
        }
        const bool front = controls(sides.front);
        const bool back = controls(sides.back);
        if (front && back) {
            const std::uint32_t a = find_group(parent, static_cast<std::uint32_t>(sides.front));
            const std::uint32_t b = find_group(parent, static_cast<std::uint32_t>(sides.back));
            parent[std::max(a, b)] = std::min(a, b);
        } else if (front) {
            state[static_cast<std::size_t>(sides.front)] |= joined;
        } else if (back) {
            state[static_cast<std::size_t>(sides.back)] |= joined;
        }
    }
    for (std::uint32_t s = 0; s < sector_count; ++s) {
        if ((state[s] & joined) != 0) {
            state[find_group(parent, s)] |= joined;
        }
    }
    std::size_t tentative_count = 0;
    for (std::uint32_t s = 0; s < sector_count; ++s) {
        const bool hidden = (roles[s] & sector_hidden) != 0;
        const bool loose =
            (roles[s] & sector_controls) != 0 && (state[find_group(parent, s)] & joined) == 0;
        if (hidden || loose) {
            state[s] |= tentative;
            ++tentative_count;
        }
    }
    if (tentative_count == 0) {
        return std::nullopt;
    }

    // The lines that bound each tentative sector, sector by sector: offsets[s] to
    // offsets[s + 1] - 1 in bounding. A line with one sector on both sides bounds none.
    const auto bounds = [&](const LineSectors& sides, std::int32_t sector) {
        return known(sector) && (state[static_cast<std::size_t>(sector)] & tentative) != 0 &&
               sides.front != sides.back;
    };
    std::vector<std::uint32_t> offsets;
    if (auto failure = resize_records(offsets, sector_count + 1)) {
        return failure;
    }
    for (const LineSectors& sides : level.line_sectors) {
        for (const std::int32_t sector : {sides.front, sides.back}) {
            if (bounds(sides, sector)) {
                ++offsets[static_cast<std::size_t>(sector) + 1];
            }
        }
    }
    std::partial_sum(offsets.begin(), offsets.end(), offsets.begin());
    std::vector<std::uint32_t> bounding;
    if (auto failure = resize_records(bounding, offsets.back())) {
        return failure;
    }
    {
        std::vector<std::uint32_t> next(offsets.begin(), offsets.end() - 1);
        for (std::uint32_t i = 0; i < level.line_sectors.size(); ++i) {
            const LineSectors& sides = level.line_sectors[i];
            for (const std::int32_t sector : {sides.front, sides.back}) {
                if (bounds(sides, sector)) {
                    bounding[next[static_cast<std::size_t>(sector)]++] = i;
                }
            }
        }
    }

    // A thing lies in a sector when a ray from it crosses the sector's bounds an odd number
    // of times. Only the things within a sector's box are tried: by y, through the things
    // sorted by it.
    std::vector<std::uint32_t> by_y;
    if (auto failure = resize_records(by_y, level.things.size())) {
        return failure;
    }
    std::iota(by_y.begin(), by_y.end(), std::uint32_t{0});
    std::sort(by_y.begin(), by_y.end(), [&](std::uint32_t a, std::uint32_t b) {
        return level.things[a].y < level.things[b].y;
    });
    for (std::uint32_t s = 0; s < sector_count; ++s) {
        if (offsets[s] == offsets[s + 1]) {
            continue;
        }
        std::int32_t min_x = std::numeric_limits<std::int32_t>::max();
        std::int32_t min_y = min_x;
        std::int32_t max_x = std::numeric_limits<std::int32_t>::min();
        std::int32_t max_y = max_x;
        for (std::uint32_t k = offsets[s]; k < offsets[s + 1]; ++k) {
            const MapLine& line = level.lines[bounding[k]];
            min_x = std::min({min_x, std::int32_t{line.start_x}, std::int32_t{line.end_x}});
            max_x = std::max({max_x, std::int32_t{line.start_x}, std::int32_t{line.end_x}});
            min_y = std::min({min_y, std::int32_t{line.start_y}, std::int32_t{line.end_y}});
            max_y = std::max({max_y, std::int32_t{line.start_y}, std::int32_t{line.end_y}});
        }
        auto it = std::lower_bound(by_y.begin(), by_y.end(), min_y,
                                   [&](std::uint32_t t, int y) { return level.things[t].y < y; });
        for (; it != by_y.end() && level.things[*it].y <= max_y; ++it) {
            const MapThing& thing = level.things[*it];
            if (thing.x < min_x || thing.x > max_x) {
                continue;
            }
            bool inside = false;
            for (std::uint32_t k = offsets[s]; k < offsets[s + 1]; ++k) {
                inside ^= crosses(level.lines[bounding[k]], thing.x, thing.y);
            }
            if (inside) {
                state[s] |= holds_thing;
                break;
            }
        }
    }

    // A thing keeps its own sector if hidden, and its whole group if a control sector.
    for (std::uint32_t s = 0; s < sector_count; ++s) {
        if ((state[s] & holds_thing) != 0 && (roles[s] & sector_controls) != 0) {
            state[find_group(parent, s)] |= joined;
        }
    }
    for (std::uint32_t s = 0; s < sector_count; ++s) {
        const bool hidden = (roles[s] & sector_hidden) != 0 && (state[s] & holds_thing) == 0;
        const bool loose = (state[s] & tentative) != 0 && (roles[s] & sector_controls) != 0 &&
                           (state[find_group(parent, s)] & joined) == 0;
        if (hidden || loose) {
            state[s] |= left_out;
        }
    }

    // A line goes when each side it has faces a sector left out.
    const auto out = [&](std::int32_t sector) {
        return known(sector) && (state[static_cast<std::size_t>(sector)] & left_out) != 0;
    };
    const auto gone = [&](std::int32_t sector) { return !known(sector) || out(sector); };
    // A control line names the sectors it lends to by its first argument (a Doom-format
    // line's tag) in either numbering: kept for the links to its front sector, left out.
    std::vector<LinkLine>& link_lines = level.links.lines;
    if (level.links.read) {
        const auto control_tag = [&](const LinkLine& link) -> std::int32_t {
            if (link.line >= level.line_sectors.size() ||
                !out(level.line_sectors[link.line].front) || link.args[0] == 0 ||
                link.args[0] != static_cast<std::int32_t>(link.args[0]) ||
                !is_control_special(level.game, level.links.hexen_numbering, link.special)) {
                return 0;
            }
            return static_cast<std::int32_t>(link.args[0]);
        };
        std::size_t count = 0;
        for (const LinkLine& link : link_lines) {
            count += control_tag(link) != 0 ? 1 : 0;
        }
        std::vector<SectorTag>& left_out = level.links.left_out_controls;
        if (auto failure = reserve_records(left_out, count)) {
            return failure;
        }
        for (const LinkLine& link : link_lines) {
            if (const std::int32_t tag = control_tag(link); tag != 0) {
                left_out.push_back(SectorTag{
                    static_cast<std::uint32_t>(level.line_sectors[link.line].front), tag});
            }
        }
    }
    // The links' lines follow their lines to where they are kept; those of lines left out go.
    std::size_t link = 0;
    std::size_t links_kept = 0;
    std::size_t kept = 0;
    for (std::size_t i = 0; i < level.lines.size(); ++i) {
        const LineSectors sides = level.line_sectors[i];
        const bool left =
            (out(sides.front) || out(sides.back)) && gone(sides.front) && gone(sides.back);
        for (; link < link_lines.size() && link_lines[link].line == i; ++link) {
            if (!left) {
                link_lines[links_kept] = link_lines[link];
                link_lines[links_kept++].line = static_cast<std::uint32_t>(kept);
            }
        }
        if (left) {
            continue;
        }
        level.lines[kept] = level.lines[i];
        level.line_sectors[kept++] = sides;
    }
    link_lines.resize(links_kept);
    level.lines.resize(kept);
    level.line_sectors.resize(kept);
    std::erase_if(level.areas.loops, [&](const AreaLoops::Loop& loop) { return out(loop.sector); });
    return std::nullopt;
}

} // namespace quon
