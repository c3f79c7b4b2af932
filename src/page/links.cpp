#include "links.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <queue>
#include <unordered_map>

#include "../game/line_actions.h"
#include "../io/output_sink.h"
#include "page.h"
#include "text_metrics.h"

namespace quon {
namespace {

constexpr std::string_view black_rgb = "0 0 0";

/// Indexes of values by a key: built once a level, so that every link finds its targets in
/// constant time.
using Index = std::unordered_map<std::int64_t, std::vector<std::uint32_t>>;

const std::vector<std::uint32_t>& find_in(const Index& index, std::int64_t key) {
    static const std::vector<std::uint32_t> none;
    const auto found = index.find(key);
    return found == index.end() ? none : found->second;
}

/// A loop's points as a ring.
struct Ring {
    const AreaPoint* points;
    std::uint32_t count;
};

/// Whether (x, y) lies inside the ring, by the crossings of a ray towards +x.
bool inside_ring(const Ring& ring, double x, double y) {
    bool inside = false;
    for (std::uint32_t i = 0, j = ring.count - 1; i < ring.count; j = i++) {
        const double xi = ring.points[i].x;
        const double yi = ring.points[i].y;
        const double xj = ring.points[j].x;
        const double yj = ring.points[j].y;
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) {
            inside = !inside;
        }
    }
    return inside;
}

double segment_distance_squared(double x, double y, const AreaPoint& a, const AreaPoint& b) {
    double px = a.x;
    double py = a.y;
    const double dx = b.x - px;
    const double dy = b.y - py;
    if (dx != 0 || dy != 0) {
        const double t = ((x - px) * dx + (y - py) * dy) / (dx * dx + dy * dy);
        if (t > 1) {
            px = b.x;
            py = b.y;
        } else if (t > 0) {
            px += dx * t;
            py += dy * t;
        }
    }
    return (x - px) * (x - px) + (y - py) * (y - py);
}

/// The distance from (x, y) to the rings' edges, negative outside the area they bound (the
/// first ring less the others).
double signed_distance(std::span<const Ring> rings, double x, double y) {
    bool inside = false;
    double least = std::numeric_limits<double>::infinity();
    for (const Ring& ring : rings) {
        for (std::uint32_t i = 0, j = ring.count - 1; i < ring.count; j = i++) {
            const AreaPoint& a = ring.points[i];
            const AreaPoint& b = ring.points[j];
            if ((a.y > y) != (b.y > y) && x < double(b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x) {
                inside = !inside;
            }
            // An edge whose bounds lie farther than the nearest edge so far is passed over.
            const double low_x = std::min(a.x, b.x);
            const double high_x = std::max(a.x, b.x);
            const double low_y = std::min(a.y, b.y);
            const double high_y = std::max(a.y, b.y);
            const double gap_x = x < low_x ? low_x - x : x > high_x ? x - high_x : 0;
            const double gap_y = y < low_y ? low_y - y : y > high_y ? y - high_y : 0;
            if (gap_x * gap_x + gap_y * gap_y < least) {
                least = std::min(least, segment_distance_squared(x, y, a, b));
            }
        }
    }
    return (inside ? 1 : -1) * std::sqrt(least);
}

/// A point surely inside the area (the first ring less the others): the middle of the widest
/// stretch inside it along the line across the middle of its bounds, between two integer
/// heights so that the line meets no vertex. One pass over the edges.
std::optional<std::array<double, 2>> inside_on_middle_line(std::span<const Ring> rings,
                                                           double min_y, double max_y) {
    const double y = std::floor((min_y + max_y) / 2) + 0.5;
    std::vector<double> crossings;
    for (const Ring& ring : rings) {
        for (std::uint32_t i = 0, j = ring.count - 1; i < ring.count; j = i++) {
            const AreaPoint& a = ring.points[i];
            const AreaPoint& b = ring.points[j];
            if ((a.y > y) != (b.y > y)) {
                crossings.push_back(a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y));
            }
        }
    }
    std::sort(crossings.begin(), crossings.end());
    std::optional<std::array<double, 2>> widest;
    double width = 0;
    for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
        if (crossings[i + 1] - crossings[i] > width) {
            width = crossings[i + 1] - crossings[i];
            widest = std::array{(crossings[i] + crossings[i + 1]) / 2, y};
        }
    }
    return widest;
}

/// The point of the area (the first ring less the others) farthest from its edges, found by
/// refining square cells from the best first; the probes are bounded, fewer for rings of many
/// edges, so that a sector of any size costs a bounded number of edge distances.
std::array<double, 2> pole_of_inaccessibility(std::span<const Ring> rings) {
    const Ring& outer = rings.front();
    double min_x = outer.points[0].x;
    double max_x = min_x;
    double min_y = outer.points[0].y;
    double max_y = min_y;
    for (std::uint32_t i = 0; i < outer.count; ++i) {
        min_x = std::min<double>(min_x, outer.points[i].x);
        max_x = std::max<double>(max_x, outer.points[i].x);
        min_y = std::min<double>(min_y, outer.points[i].y);
        max_y = std::max<double>(max_y, outer.points[i].y);
    }
    const double width = max_x - min_x;
    const double height = max_y - min_y;
    std::uint64_t edges = 0;
    for (const Ring& ring : rings) {
        edges += ring.count;
    }
    // At most about 50,000 edge distances a sector, and 16 probes: a box is a few points
    // across, and the point need only lie well inside.
    std::int64_t probes = std::max<std::int64_t>(1, static_cast<std::int64_t>(50'000 / edges));
    probes = std::min<std::int64_t>(probes, 16);
    const double precision = std::max(1.0, std::max(width, height) / 64);
    struct Cell {
        double x;
        double y;
        double half;
        double distance;
        double reach() const { return distance + half * std::sqrt(2.0); }
    };
    const auto by_reach = [](const Cell& a, const Cell& b) { return a.reach() < b.reach(); };
    std::priority_queue<Cell, std::vector<Cell>, decltype(by_reach)> cells(by_reach);
    const auto probe = [&](double x, double y, double half) {
        --probes;
        return Cell{x, y, half, signed_distance(rings, x, y)};
    };
    double size = std::max(std::min(width, height), std::max(width, height) / 8);
    Cell best = probe(min_x + width / 2, min_y + height / 2, 0);
    // The first cells are within the probes left: coarser cells for a sector of many edges.
    if (size > 0 && std::ceil(width / size) * std::ceil(height / size) > double(probes)) {
        size = probes > 0 ? std::max(size, std::sqrt(width * height / double(probes))) : 0;
    }
    for (double x = min_x; size > 0 && x < max_x; x += size) {
        for (double y = min_y; y < max_y; y += size) {
            cells.push(probe(x + size / 2, y + size / 2, size / 2));
        }
    }
    while (!cells.empty()) {
        const Cell cell = cells.top();
        cells.pop();
        if (cell.distance > best.distance) {
            best = cell;
        }
        if (cell.reach() - best.distance <= precision || probes <= 0) {
            continue;
        }
        const double half = cell.half / 2;
        for (const double dx : {-half, half}) {
            for (const double dy : {-half, half}) {
                cells.push(probe(cell.x + dx, cell.y + dy, half));
            }
        }
    }
    // Few probes in a winding sector may all miss it: a box outside its sector would mislead.
    if (best.distance <= 0) {
        if (const auto inside = inside_on_middle_line(rings, min_y, max_y)) {
            return *inside;
        }
    }
    return {best.x, best.y};
}

/// What plan_links finds of the level's sectors and things, each found once.
class LevelIndex {
  public:
    explicit LevelIndex(const MapLevel& level) : level_(level) {
        const LevelLinks& links = level.links;
        const std::size_t sectors = links.sector_tags.size();
        // Each tag's sectors in the order of sectors, each once, its further tags with it.
        const std::vector<SectorTag>& more = links.more_sector_tags;
        std::size_t next_more = 0;
        const auto add_sector = [&](std::int64_t tag, std::uint32_t sector) {
            std::vector<std::uint32_t>& tagged = sectors_by_tag_[tag];
            if (tagged.empty() || tagged.back() != sector) {
                tagged.push_back(sector);
            }
        };
        for (std::size_t s = 0; s < sectors; ++s) {
            const auto sector = static_cast<std::uint32_t>(s);
            if (links.sector_tags[s] != 0) {
                add_sector(links.sector_tags[s], sector);
            }
            for (; next_more < more.size() && more[next_more].sector <= sector; ++next_more) {
                if (more[next_more].sector == sector && more[next_more].tag != 0) {
                    add_sector(more[next_more].tag, sector);
                }
            }
        }
        for (const SectorTag& control : links.left_out_controls) {
            std::vector<std::int32_t>& lent = tags_lent_by_[control.sector];
            if (std::find(lent.begin(), lent.end(), control.tag) == lent.end()) {
                lent.push_back(control.tag);
            }
        }
        // Each sector's loops, in the loops' order: its first outer loop is its largest.
        loop_start_.assign(sectors + 1, 0);
        for (const AreaLoops::Loop& loop : level.areas.loops) {
            if (loop.sector >= 0 && static_cast<std::size_t>(loop.sector) < sectors) {
                ++loop_start_[static_cast<std::size_t>(loop.sector) + 1];
            }
        }
        std::partial_sum(loop_start_.begin(), loop_start_.end(), loop_start_.begin());
        loop_order_.resize(loop_start_.back());
        std::vector<std::uint32_t> next(loop_start_.begin(), loop_start_.end() - 1);
        for (std::size_t i = 0; i < level.areas.loops.size(); ++i) {
            const std::int32_t sector = level.areas.loops[i].sector;
            if (sector >= 0 && static_cast<std::size_t>(sector) < sectors) {
                loop_order_[next[static_cast<std::size_t>(sector)]++] =
                    static_cast<std::uint32_t>(i);
            }
        }
        first_line_.assign(sectors, -1);
        for (std::size_t i = level.line_sectors.size(); i-- > 0;) {
            for (const std::int32_t side :
                 {level.line_sectors[i].back, level.line_sectors[i].front}) {
                if (side >= 0 && static_cast<std::size_t>(side) < sectors) {
                    first_line_[static_cast<std::size_t>(side)] = static_cast<std::int32_t>(i);
                }
            }
        }
    }

    const std::vector<std::uint32_t>& sectors_of_tag(std::int64_t tag) const {
        return find_in(sectors_by_tag_, tag);
    }
    // The things by TID and the lines by id, indexed when a teleporter first asks.
    const std::vector<std::uint32_t>& things_of_tid(std::int64_t tid) {
        if (!things_indexed_) {
            things_indexed_ = true;
            for (std::size_t t = 0; t < level_.links.things.size(); ++t) {
                if (level_.links.things[t].tid != 0) {
                    things_by_tid_[level_.links.things[t].tid].push_back(
                        static_cast<std::uint32_t>(t));
                }
            }
        }
        return find_in(things_by_tid_, tid);
    }
    const std::vector<std::uint32_t>& lines_of_id(std::int64_t id) {
        if (!lines_indexed_) {
            lines_indexed_ = true;
            for (const LinkLine& line : level_.links.lines) {
                if (line.id != 0) {
                    lines_by_id_[line.id].push_back(line.line);
                }
            }
        }
        return find_in(lines_by_id_, id);
    }
    /// Of a control sector the page leaves out, the tags its control lines name; none for
    /// any other sector.
    const std::vector<std::int32_t>& tags_lent_by(std::uint32_t sector) const {
        static const std::vector<std::int32_t> none;
        const auto found = tags_lent_by_.find(sector);
        return found == tags_lent_by_.end() ? none : found->second;
    }

    /// The sector's point: the pole of its largest loop less that loop's holes; for a sector
    /// without loops, the midpoint of its first line with the way inward.
    std::optional<LinkGroup::Anchor> sector_point(std::uint32_t sector) const {
        std::vector<Ring> rings;
        const auto ring_of = [&](const AreaLoops::Loop& loop) {
            return Ring{level_.areas.points.data() + loop.first, loop.count};
        };
        for (std::uint32_t k = loop_start_[sector]; k < loop_start_[sector + 1]; ++k) {
            const AreaLoops::Loop& loop = level_.areas.loops[loop_order_[k]];
            if (loop.count < 3) {
                continue;
            }
            if (rings.empty()) {
                if (!loop.hole) {
                    rings.push_back(ring_of(loop));
                }
            } else if (loop.hole) {
                const AreaPoint& p = level_.areas.points[loop.first];
                if (inside_ring(rings.front(), p.x, p.y)) {
                    rings.push_back(ring_of(loop));
                }
            }
        }
        if (!rings.empty()) {
            const auto [x, y] = pole_of_inaccessibility(rings);
            return LinkGroup::Anchor{x, y, {}, 0, 0};
        }
        const std::int32_t line = first_line_[sector];
        if (line < 0) {
            return std::nullopt;
        }
        const MapLine& l = level_.lines[static_cast<std::size_t>(line)];
        const double dx = l.end_x - l.start_x;
        const double dy = l.end_y - l.start_y;
        const double length = std::hypot(dx, dy);
        // A front side faces the right of start to end.
        const double way =
            level_.line_sectors[static_cast<std::size_t>(line)].front == std::int32_t(sector) ? 1
                                                                                              : -1;
        LinkGroup::Anchor anchor{
            (l.start_x + l.end_x) / 2.0, (l.start_y + l.end_y) / 2.0, {}, 0, 0};
        if (length > 0) {
            anchor.inward_x = way * dy / length;
            anchor.inward_y = -way * dx / length;
        }
        return anchor;
    }

    /// The sector holding each of the links' things (-1 for none): the last loop in the
    /// filling order that holds it, where that is not a hole.
    const std::vector<std::int32_t>& thing_sectors() {
        if (thing_sectors_.size() == level_.links.things.size()) {
            return thing_sectors_;
        }
        const AreaLoops& areas = level_.areas;
        struct Box {
            std::int32_t min_x, min_y, max_x, max_y;
        };
        std::vector<Box> boxes(areas.loops.size());
        for (std::size_t i = 0; i < areas.loops.size(); ++i) {
            const AreaLoops::Loop& loop = areas.loops[i];
            Box box{
                std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max(),
                std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min()};
            for (std::uint32_t k = 0; k < loop.count; ++k) {
                const AreaPoint& p = areas.points[loop.first + k];
                box = Box{std::min(box.min_x, p.x), std::min(box.min_y, p.y),
                          std::max(box.max_x, p.x), std::max(box.max_y, p.y)};
            }
            boxes[i] = box;
        }
        thing_sectors_.assign(level_.links.things.size(), -1);
        destinations_.clear();
        for (std::size_t t = 0; t < level_.links.things.size(); ++t) {
            const LinkThing& thing = level_.links.things[t];
            for (std::size_t i = areas.loops.size(); i-- > 0;) {
                const Box& box = boxes[i];
                const AreaLoops::Loop& loop = areas.loops[i];
                if (loop.count < 3 || thing.x < box.min_x || thing.x > box.max_x ||
                    thing.y < box.min_y || thing.y > box.max_y ||
                    !inside_ring(Ring{areas.points.data() + loop.first, loop.count}, thing.x,
                                 thing.y)) {
                    continue;
                }
                thing_sectors_[t] = loop.hole ? -1 : loop.sector;
                break;
            }
            if (thing.type == teleport_destination_type && thing_sectors_[t] >= 0) {
                destinations_[thing_sectors_[t]].push_back(static_cast<std::uint32_t>(t));
            }
        }
        return thing_sectors_;
    }

    /// The teleport destinations in the sector, in THINGS order.
    const std::vector<std::uint32_t>& destinations_in(std::uint32_t sector) {
        thing_sectors();
        return find_in(destinations_, sector);
    }

  private:
    const MapLevel& level_;
    Index sectors_by_tag_;
    bool things_indexed_ = false;
    Index things_by_tid_;
    bool lines_indexed_ = false;
    Index lines_by_id_;
    std::unordered_map<std::uint32_t, std::vector<std::int32_t>> tags_lent_by_;
    std::vector<std::uint32_t> loop_start_;
    std::vector<std::uint32_t> loop_order_;
    std::vector<std::int32_t> first_line_;
    std::vector<std::int32_t> thing_sectors_;
    Index destinations_;
};

std::array<double, 2> midpoint(const MapLine& line) {
    return {(line.start_x + line.end_x) / 2.0, (line.start_y + line.end_y) / 2.0};
}

/// Where a teleporter sends: its destinations' points; none where they are missing.
std::vector<std::array<double, 2>> destinations(const MapLevel& level, LevelIndex& index,
                                                const TeleportTarget& target, std::uint32_t own) {
    std::vector<std::array<double, 2>> points;
    const std::vector<LinkThing>& things = level.links.things;
    // A tag's sectors are in the order of sectors.
    const auto in_tag = [&](std::int32_t sector, std::int64_t tag) {
        const std::vector<std::uint32_t>& tagged = index.sectors_of_tag(tag);
        return sector >= 0 &&
               std::binary_search(tagged.begin(), tagged.end(), static_cast<std::uint32_t>(sector));
    };
    switch (target.kind) {
    case LineTarget::destination_in_tag: {
        // The engine's choice: the first sector of the tag holding a destination, the first
        // destination in it in THINGS order.
        if (target.id == 0) {
            break;
        }
        for (const std::uint32_t sector : index.sectors_of_tag(target.id)) {
            const std::vector<std::uint32_t>& held = index.destinations_in(sector);
            if (!held.empty()) {
                points.push_back({double(things[held.front()].x), double(things[held.front()].y)});
                return points;
            }
        }
        break;
    }
    case LineTarget::thing_tid: {
        const bool narrowed = target.sector_tag != 0;
        const std::vector<std::int32_t>* sectors = narrowed ? &index.thing_sectors() : nullptr;
        if (target.id != 0) {
            for (const std::uint32_t t : index.things_of_tid(target.id)) {
                if (!narrowed || in_tag((*sectors)[t], target.sector_tag)) {
                    points.push_back({double(things[t].x), double(things[t].y)});
                }
            }
        } else if (narrowed) {
            // No TID: the destinations in the sectors of the tag.
            for (const std::uint32_t sector : index.sectors_of_tag(target.sector_tag)) {
                for (const std::uint32_t t : index.destinations_in(sector)) {
                    points.push_back({double(things[t].x), double(things[t].y)});
                }
            }
        }
        break;
    }
    case LineTarget::line_id:
        if (target.id == 0) {
            break;
        }
        for (const std::uint32_t line : index.lines_of_id(target.id)) {
            if (line != own && line < level.lines.size()) {
                points.push_back(midpoint(level.lines[line]));
                break;
            }
        }
        break;
    default:
        break;
    }
    return points;
}

} // namespace

double written_scale(double scale) {
    return std::stod(format_fixed6(scale));
}

LinkPlan plan_links(const MapLevel& level, const MapOptions& options) {
    LinkPlan plan;
    plan.arrow_rgb = options.colour ? kind_style(LineKind::teleporter).rgb : black_rgb;
    const LevelLinks& links = level.links;
    if (!links.read) {
        return plan;
    }
    LevelIndex index(level);
    // The link of each tag, numbered in the order of its first link line; a run of lines of
    // one tag (a room of walk-over lines) finds it once.
    std::unordered_map<std::int64_t, std::size_t> group_of_tag;
    std::vector<std::int64_t> group_tags;
    std::int64_t last_tag = 0;
    std::size_t last_group = 0;
    // Lines of one special come in runs: each run looks its action up once.
    std::optional<std::int32_t> special;
    LineAction action;
    std::array<std::int64_t, 5> last_args{};
    std::uint8_t tag_bits = 0;
    for (const LinkLine& link : links.lines) {
        if (link.line >= level.lines.size()) {
            continue;
        }
        const bool same_special = special == link.special;
        if (!same_special) {
            special = link.special;
            action = line_action(level.game, links.hexen_numbering, link.special);
        }
        const std::span<const std::int64_t, 5> args(link.args);
        const auto [x, y] = midpoint(level.lines[link.line]);
        if (is_teleporter(action)) {
            if (const auto target = teleport_target(action, args)) {
                const auto points = destinations(level, index, *target, link.line);
                for (const auto& [to_x, to_y] : points) {
                    plan.arrows.push_back(LinkArrow{x, y, to_x, to_y});
                }
                if (points.empty()) {
                    plan.unknown.push_back({x, y});
                }
            }
            continue;
        }
        if (!same_special || link.args != last_args) {
            last_args = link.args;
            tag_bits = link_tag_arguments(action, args);
        }
        if (tag_bits == 0) {
            continue;
        }
        const LineKind key =
            options.colour ? trigger_key(level.game, action, args) : LineKind::plain;
        const std::string_view rgb = key != LineKind::plain ? kind_style(key).rgb : black_rgb;
        for (std::size_t at = 0; at < args.size(); ++at) {
            if ((tag_bits >> at & 1u) == 0) {
                continue;
            }
            if (args[at] != last_tag) {
                if (index.sectors_of_tag(args[at]).empty()) {
                    continue;
                }
                auto [found, added] = group_of_tag.try_emplace(args[at], plan.groups.size());
                if (added) {
                    plan.groups.push_back(
                        LinkGroup{std::to_string(plan.groups.size() + 1), black_rgb, {}, {}});
                    group_tags.push_back(args[at]);
                }
                last_tag = args[at];
                last_group = found->second;
            }
            LinkGroup& group = plan.groups[last_group];
            group.anchors.push_back(LinkGroup::Anchor{x, y, rgb, 0, 0});
            if (rgb != black_rgb && group.rgb == black_rgb) {
                group.rgb = rgb;
            }
        }
    }
    plan.link_count = plan.groups.size();
    std::vector<std::uint32_t> targets;
    for (std::size_t g = 0; g < plan.link_count; ++g) {
        LinkGroup& group = plan.groups[g];
        // A control sector the page leaves out is drawn as the sectors its lines lend to,
        // each sector once, in the order of sectors.
        targets.clear();
        bool lent = false;
        for (const std::uint32_t sector : index.sectors_of_tag(group_tags[g])) {
            const std::vector<std::int32_t>& tags = index.tags_lent_by(sector);
            lent = lent || !tags.empty();
            if (tags.empty()) {
                targets.push_back(sector);
            }
            for (const std::int32_t tag : tags) {
                const std::vector<std::uint32_t>& to = index.sectors_of_tag(tag);
                targets.insert(targets.end(), to.begin(), to.end());
            }
        }
        if (lent) {
            std::sort(targets.begin(), targets.end());
            targets.erase(std::unique(targets.begin(), targets.end()), targets.end());
        }
        for (const std::uint32_t sector : targets) {
            group.sectors.push_back(static_cast<std::int32_t>(sector));
            if (auto anchor = index.sector_point(sector)) {
                anchor->rgb = group.rgb;
                group.anchors.push_back(*anchor);
            }
        }
    }
    for (std::size_t s = 0; s < level.sector_marks.size() && s < links.sector_tags.size(); ++s) {
        if ((level.sector_marks[s] & sector_secret) == 0) {
            continue;
        }
        ++plan.secret_count;
        LinkGroup group{"S" + std::to_string(plan.secret_count), black_rgb, {}, {}};
        if (auto anchor = index.sector_point(static_cast<std::uint32_t>(s))) {
            anchor->rgb = black_rgb;
            group.anchors.push_back(*anchor);
        }
        plan.groups.push_back(std::move(group));
    }
    return plan;
}

PlacedLinks place_links(const LinkPlan& plan, const MapFrame& frame, double page_width,
                        double page_height) {
    PlacedLinks placed;
    std::vector<double> label_widths;
    std::size_t boxes = 0;
    for (const LinkGroup& group : plan.groups) {
        label_widths.push_back(helvetica_width(group.label, link_text_size));
        boxes += group.anchors.size();
    }
    const double question_width = helvetica_width("?", link_text_size);
    placed.boxes.reserve(boxes);
    const double inward = 1 / frame.scale;
    for (std::size_t g = 0; g < plan.groups.size(); ++g) {
        for (const LinkGroup::Anchor& anchor : plan.groups[g].anchors) {
            const auto [x, y] = frame.to_page(anchor.x + inward * anchor.inward_x,
                                              anchor.y + inward * anchor.inward_y);
            placed.boxes.push_back(PlacedLinkBox{g, x, y, label_widths[g] + 4, 0, 0, anchor.rgb});
        }
    }
    for (const auto& [x, y] : plan.unknown) {
        const auto [px, py] = frame.to_page(x, y);
        placed.unknown.push_back(
            PlacedLinkBox{0, px, py, question_width + 4, 0, 0, plan.arrow_rgb});
    }
    // Boxes at one point (to a hundredth of a point) stand side by side, centred on it. Most
    // points hold one box: those that share one are found through a table of the points, and
    // only they are sorted.
    const auto hundredths = rounded_hundredths;
    struct Keyed {
        std::int64_t x;
        std::int64_t y;
        std::size_t box;
        bool operator<(const Keyed& other) const {
            return x != other.x ? x < other.x : y != other.y ? y < other.y : box < other.box;
        }
    };
    const std::size_t count = placed.boxes.size();
    std::vector<Keyed> keys(count);
    for (std::size_t i = 0; i < count; ++i) {
        keys[i] = Keyed{hundredths(placed.boxes[i].x), hundredths(placed.boxes[i].y), i};
    }
    std::size_t slots = 1;
    while (slots < 2 * count) {
        slots <<= 1;
    }
    constexpr std::size_t empty = SIZE_MAX;
    std::vector<std::size_t> table(count > 0 ? slots : 0, empty);
    std::vector<std::uint8_t> shared(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        const auto hash = static_cast<std::uint64_t>(keys[i].x) * 0x9E3779B97F4A7C15u ^
                          static_cast<std::uint64_t>(keys[i].y) * 0xC2B2AE3D27D4EB4Fu;
        for (std::size_t slot = static_cast<std::size_t>(hash >> 20) & (slots - 1);;
             slot = (slot + 1) & (slots - 1)) {
            if (table[slot] == empty) {
                table[slot] = i;
                break;
            }
            const Keyed& other = keys[table[slot]];
            if (other.x == keys[i].x && other.y == keys[i].y) {
                shared[i] = 1;
                shared[table[slot]] = 1;
                break;
            }
        }
    }
    std::vector<Keyed> order;
    for (std::size_t i = 0; i < count; ++i) {
        if (shared[i]) {
            order.push_back(keys[i]);
        }
    }
    std::sort(order.begin(), order.end());
    constexpr double box_gap = 1;
    for (std::size_t run = 0; run < order.size();) {
        std::size_t end = run + 1;
        double total = placed.boxes[order[run].box].width;
        while (end < order.size() && order[end].x == order[run].x && order[end].y == order[run].y) {
            total += box_gap + placed.boxes[order[end].box].width;
            ++end;
        }
        if (end - run > 1) {
            double left = placed.boxes[order[run].box].x - total / 2;
            for (std::size_t k = run; k < end; ++k) {
                PlacedLinkBox& box = placed.boxes[order[k].box];
                box.x = left + box.width / 2;
                left += box.width + box_gap;
            }
        }
        run = end;
    }
    const auto finish = [&](PlacedLinkBox& box, double text_width) {
        if (page_width > 0) {
            constexpr double margin = 36;
            box.x =
                std::clamp(box.x, margin + box.width / 2,
                           std::max(margin + box.width / 2, page_width - margin - box.width / 2));
            box.y = std::clamp(
                box.y, margin + link_box_height / 2,
                std::max(margin + link_box_height / 2, page_height - margin - link_box_height / 2));
        }
        box.text_x = box.x - text_width / 2;
        box.baseline = box.y - 2.5;
    };
    for (PlacedLinkBox& box : placed.boxes) {
        finish(box, label_widths[box.group]);
    }
    for (PlacedLinkBox& box : placed.unknown) {
        finish(box, question_width);
    }
    for (const LinkArrow& arrow : plan.arrows) {
        const auto from = frame.to_page(arrow.from_x, arrow.from_y);
        const auto to = frame.to_page(arrow.to_x, arrow.to_y);
        if (from == to) {
            continue;
        }
        placed.arrows.push_back(
            arrow_to(from[0], from[1], to[0], to[1], link_arrow_head, link_arrow_half_width));
    }
    return placed;
}

Arrow legend_arrow_mark(double x, double y) {
    // A short arrow 14 points long at the mark's height, as a legend line is drawn.
    return arrow_to(x, y + 2.5, x + 14, y + 2.5, link_arrow_head, link_arrow_half_width);
}

} // namespace quon
