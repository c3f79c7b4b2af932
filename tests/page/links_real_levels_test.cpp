// The links of /T over every level of the Freedoom and FreeDM IWADs and of the real levels
// beside the project (each skipped where absent), against the levels' own geometry: each
// target's and secret's point lies inside its sector, each trigger's box at its line's
// midpoint, numbers in the order of the tags' first lines, every teleporter an arrow to a
// destination of its own or a "?", and every box on the paper.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>

#include "../../src/game/line_actions.h"
#include "../../src/level/level_source.h"
#include "../../src/level/map_level.h"
#include "../../src/page/links.h"

namespace quon {
namespace {

namespace fs = std::filesystem;

/// Whether (x, y) lies inside the sector, by the crossings of a ray towards +x with the lines
/// that have the sector on one side only: its own geometry, not the areas' loops.
bool inside_sector(const MapLevel& level, std::int32_t sector, double x, double y) {
    bool inside = false;
    for (std::size_t i = 0; i < level.lines.size(); ++i) {
        const LineSectors& sides = level.line_sectors[i];
        if ((sides.front == sector) == (sides.back == sector)) {
            continue;
        }
        const MapLine& l = level.lines[i];
        const double x1 = l.start_x, y1 = l.start_y, x2 = l.end_x, y2 = l.end_y;
        if ((y1 > y) != (y2 > y) && x < (x2 - x1) * (y - y1) / (y2 - y1) + x1) {
            inside = !inside;
        }
    }
    return inside;
}

/// The distance from (x, y) to the nearest of the sector's one-sided lines.
double clearance(const MapLevel& level, std::int32_t sector, double x, double y) {
    double least = 1e300;
    for (std::size_t i = 0; i < level.lines.size(); ++i) {
        const LineSectors& sides = level.line_sectors[i];
        if ((sides.front == sector) == (sides.back == sector)) {
            continue;
        }
        const MapLine& l = level.lines[i];
        const double dx = l.end_x - l.start_x;
        const double dy = l.end_y - l.start_y;
        const double length = dx * dx + dy * dy;
        const double t =
            length > 0
                ? std::clamp(((x - l.start_x) * dx + (y - l.start_y) * dy) / length, 0.0, 1.0)
                : 0.0;
        least = std::min(least, std::hypot(x - (l.start_x + t * dx), y - (l.start_y + t * dy)));
    }
    return least;
}

/// Whether the sector's one-sided boundary closes: every vertex met an even number of times.
bool sector_closes(const MapLevel& level, std::int32_t sector) {
    std::map<std::pair<int, int>, int> ends;
    for (std::size_t i = 0; i < level.lines.size(); ++i) {
        const LineSectors& sides = level.line_sectors[i];
        if ((sides.front == sector) != (sides.back == sector)) {
            ++ends[{level.lines[i].start_x, level.lines[i].start_y}];
            ++ends[{level.lines[i].end_x, level.lines[i].end_y}];
        }
    }
    return !ends.empty() && std::all_of(ends.begin(), ends.end(),
                                        [](const auto& end) { return end.second % 2 == 0; });
}

std::array<double, 2> midpoint(const MapLine& line) {
    return {(line.start_x + line.end_x) / 2.0, (line.start_y + line.end_y) / 2.0};
}

struct Tally {
    std::size_t levels = 0;
    std::size_t targets = 0;
    std::size_t open_targets = 0;
    std::size_t triggers = 0;
    std::size_t arrows = 0;
    /// The targets' and secrets' points' distances from their sectors' walls, summed.
    double clearance = 0;
};

void check_level(const MapLevel& level, const std::string& name, Tally& tally) {
    SCOPED_TRACE(name);
    MapOptions options;
    options.colour = true;
    options.links = true;
    const LinkPlan plan = plan_links(level, options);
    ++tally.levels;

    // Each link line of a tag that has sectors, its box at its midpoint in its tag's group;
    // groups numbered by their tags' first lines.
    std::map<std::int64_t, std::size_t> first_line_of_tag;
    std::map<std::int64_t, std::size_t> triggers_of_tag;
    std::vector<std::int64_t> tag_order;
    std::set<std::int64_t> tags_with_sectors(level.links.sector_tags.begin(),
                                             level.links.sector_tags.end());
    for (const SectorTag& more : level.links.more_sector_tags) {
        tags_with_sectors.insert(more.tag);
    }
    for (const LinkLine& link : level.links.lines) {
        const LineAction action =
            line_action(level.game, level.links.hexen_numbering, link.special);
        if (is_teleporter(action)) {
            continue;
        }
        const std::uint8_t tags =
            link_tag_arguments(action, std::span<const std::int64_t, 5>(link.args));
        for (std::size_t at = 0; at < link.args.size(); ++at) {
            const std::int64_t tag = link.args[at];
            if ((tags >> at & 1u) == 0 || tag == 0 || tags_with_sectors.count(tag) == 0) {
                continue;
            }
            if (first_line_of_tag.emplace(tag, link.line).second) {
                tag_order.push_back(tag);
            }
            ++triggers_of_tag[tag];
        }
    }
    ASSERT_EQ(plan.link_count, tag_order.size());
    for (std::size_t g = 0; g < plan.link_count; ++g) {
        const LinkGroup& group = plan.groups[g];
        SCOPED_TRACE("link " + group.label);
        EXPECT_EQ(group.label, std::to_string(g + 1));
        const std::size_t triggers = triggers_of_tag[tag_order[g]];
        ASSERT_GE(group.anchors.size(), triggers);
        EXPECT_EQ(group.anchors[0].x, midpoint(level.lines[first_line_of_tag[tag_order[g]]])[0]);
        EXPECT_EQ(group.anchors[0].y, midpoint(level.lines[first_line_of_tag[tag_order[g]]])[1]);
        tally.triggers += triggers;
        // The rest are the targets' points, one a target sector in order.
        ASSERT_EQ(group.anchors.size() - triggers, group.sectors.size());
        for (std::size_t k = 0; k < group.sectors.size(); ++k) {
            const LinkGroup::Anchor& anchor = group.anchors[triggers + k];
            if (!sector_closes(level, group.sectors[k])) {
                ++tally.open_targets;
                continue;
            }
            ++tally.targets;
            tally.clearance += clearance(level, group.sectors[k], anchor.x, anchor.y);
            EXPECT_TRUE(inside_sector(level, group.sectors[k], anchor.x, anchor.y))
                << "sector " << group.sectors[k] << " point " << anchor.x << ", " << anchor.y;
        }
    }
    // Secrets: S1, S2 ... in the order of sectors, each point inside its sector.
    std::size_t secret = 0;
    for (std::size_t s = 0; s < level.sector_marks.size(); ++s) {
        if ((level.sector_marks[s] & sector_secret) == 0) {
            continue;
        }
        ++secret;
        const LinkGroup& group = plan.groups[plan.link_count + secret - 1];
        EXPECT_EQ(group.label, "S" + std::to_string(secret));
        if (group.anchors.empty() || !sector_closes(level, std::int32_t(s))) {
            continue;
        }
        ++tally.targets;
        tally.clearance +=
            clearance(level, std::int32_t(s), group.anchors[0].x, group.anchors[0].y);
        EXPECT_TRUE(inside_sector(level, std::int32_t(s), group.anchors[0].x, group.anchors[0].y))
            << "secret sector " << s;
    }
    EXPECT_EQ(plan.secret_count, secret);

    // Every teleporter: an arrow from its midpoint to a thing at a destination, or a "?".
    std::set<std::pair<double, double>> destinations;
    for (const LinkThing& thing : level.links.things) {
        destinations.insert({thing.x, thing.y});
    }
    for (const LinkLine& link : level.links.lines) {
        const LineAction action =
            line_action(level.game, level.links.hexen_numbering, link.special);
        if (!is_teleporter(action) ||
            !teleport_target(action, std::span<const std::int64_t, 5>(link.args))) {
            continue;
        }
        const std::array<double, 2> mid = midpoint(level.lines[link.line]);
        const double x = mid[0];
        const double y = mid[1];
        const auto from_here = [&](const auto& arrow) {
            return arrow.from_x == x && arrow.from_y == y;
        };
        const bool unknown = std::any_of(plan.unknown.begin(), plan.unknown.end(),
                                         [&](const auto& at) { return at[0] == x && at[1] == y; });
        EXPECT_TRUE(unknown || std::any_of(plan.arrows.begin(), plan.arrows.end(), from_here))
            << "teleporter line " << link.line;
    }
    for (const LinkArrow& arrow : plan.arrows) {
        ++tally.arrows;
        const bool to_thing = destinations.count({arrow.to_x, arrow.to_y}) > 0;
        const bool to_line =
            std::any_of(level.lines.begin(), level.lines.end(), [&](const MapLine& l) {
                return midpoint(l) == std::array{arrow.to_x, arrow.to_y};
            });
        EXPECT_TRUE(to_thing || to_line) << "arrow to " << arrow.to_x << ", " << arrow.to_y;
    }

    // On A4, every box inside the printable area.
    const MapFrame frame{
        36, 36, 0.05, false, double(level.extent.origin_x), double(level.extent.origin_y)};
    const PlacedLinks placed = place_links(plan, frame, 595, 842);
    for (const PlacedLinkBox& box : placed.boxes) {
        EXPECT_GE(box.x - box.width / 2, 36 - 1e-9);
        EXPECT_LE(box.x + box.width / 2, 595 - 36 + 1e-9);
        EXPECT_GE(box.y - link_box_height / 2, 36 - 1e-9);
        EXPECT_LE(box.y + link_box_height / 2, 842 - 36 + 1e-9);
    }
}

std::vector<fs::path> real_wads() {
    std::vector<fs::path> wads;
    for (const char* name : {"freedoom1.wad", "freedoom2.wad", "freedm.wad"}) {
        const fs::path path = fs::path("/usr/share/games/doom") / name;
        if (fs::exists(path)) {
            wads.push_back(path);
        }
    }
    for (const char* folder : {"realworld/src", "realworld/rebuilt-udmf"}) {
        const fs::path path = fs::path(QUON_SOURCE_DIR) / ".." / "shared" / folder;
        if (fs::is_directory(path)) {
            std::vector<fs::path> found;
            for (const auto& entry : fs::directory_iterator(path)) {
                found.push_back(entry.path());
            }
            std::sort(found.begin(), found.end());
            wads.insert(wads.end(), found.begin(), found.end());
        }
    }
    return wads;
}

TEST(LinksOfRealLevels, LieWhereTheLevelsPutThem) {
    const std::vector<fs::path> wads = real_wads();
    if (wads.empty()) {
        GTEST_SKIP() << "no Freedoom, FreeDM or real levels here";
    }
    Tally tally;
    for (const fs::path& path : wads) {
        auto wad = open_wad(path.string());
        ASSERT_TRUE(wad.ok()) << path;
        LevelReading reading;
        reading.areas = reading.hidden_out = reading.links = true;
        const auto levels = wad_levels(std::move(wad.value()), path.filename().string(), reading);
        if (levels->choose_all()) {
            continue;
        }
        for (std::size_t i = 0; i < levels->levels().size(); ++i) {
            auto level = levels->read(i);
            if (level.ok()) {
                check_level(level.value(),
                            path.filename().string() + " " + levels->levels()[i].name, tally);
            }
        }
    }
    std::printf("%zu levels: %zu target and secret points inside their sectors (%zu targets "
                "whose sides close no loop passed over), %.1f map units from their walls on "
                "average, %zu trigger boxes, %zu arrows\n",
                tally.levels, tally.targets, tally.open_targets,
                tally.targets > 0 ? tally.clearance / double(tally.targets) : 0.0, tally.triggers,
                tally.arrows);
}

} // namespace
} // namespace quon
