// Sectors' areas as loops. Every edge has two ends: it leaves the point at its start and
// arrives at the point at its end, a point being a position in one sector. At most points
// one of the sector's edges arrives and one leaves, and there the two are joined at once,
// unless the one leads straight back along the other (then both are passed over): a table
// of the points edges leave finds, for each edge, the edges that leave where it arrives.
// The few points where more edges meet (junctions) are solved on their own:
//  - their ends are sorted by point and direction, counter-clockwise;
//  - opposite and repeated edges of a sector between the same two points are passed over;
//  - a junction left with one way in and one way out is joined like any other point, one
//    left with no way in or out is dead, as are the chains of joined edges that lead to or
//    come from a dead point;
//  - the chains between junctions are taken away while some junction has no way on;
//  - at each junction each arriving chain is joined to the chain that leaves next
//    counter-clockwise from the way it came, its sharpest right turn, no two joins crossing.
// Then chains of joins that do not close are dropped, and the loops are read off the rest.

#include "sector_areas.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

#include "inlining.h"

namespace quon {
namespace {

/// An end of an edge: the edge's index times two, plus one where the edge arrives at the
/// point (rather than leaves it).
using End = std::uint32_t;

/// No edge, or no group.
constexpr std::uint32_t none = 0xFFFFFFFF;

/// Edges beyond this many are not read, so that ends fit in 32 bits below none, and an
/// edge's index with head_of set below at_junction.
constexpr std::size_t most_edges = 0x7FFFFFFE;

/// A search of the start points' table that went past its pass's budget.
constexpr std::uint32_t too_far = 0xFFFFFFFD;

// While links are made, an edge's entry in next is the edge that follows it, none, or:
/// The edge arrives at a junction, and the chain it ends has no known start.
constexpr std::uint32_t at_junction = 0xFFFFFFFE;
/// Set with the index of the edge that starts the chain this edge ends: both ends of the
/// chain are at junctions.
constexpr std::uint32_t head_of = 0x80000000;

// Flags of an edge.
/// The edge bounds an area: its sector is known and it has a length.
constexpr std::uint8_t bounds = 1;
/// The first edge found leaving its start point; it counts the point's edges.
constexpr std::uint8_t first_leaving = 2;
/// (With first_leaving.) More edges leave the point.
constexpr std::uint8_t more_leaving = 4;
/// (With first_leaving.) Edges that arrive at the point: one, or two and more.
constexpr std::uint8_t one_arriving = 8;
constexpr std::uint8_t arriving_mask = 24;
/// The edge leaves a junction.
constexpr std::uint8_t leaves_junction = 32;

std::uint32_t edge_of(End end) {
    return end >> 1;
}

bool arrives(End end) {
    return (end & 1) != 0;
}

/// Whether the point the first leaving edge counts for has more than one edge arriving or
/// leaving, given that it has both.
bool junction(std::uint8_t flags) {
    return (flags & more_leaving) != 0 || (flags & arriving_mask) > one_arriving;
}

/// A point's position as one word: x in the low half, y in the high, as they lie in an
/// AreaSide, so that the compiler reads the two at once.
std::uint64_t position_of(std::int32_t x, std::int32_t y) {
    return std::uint64_t{static_cast<std::uint32_t>(y)} << 32 | static_cast<std::uint32_t>(x);
}

/// The points edges leave, by open addressing: each slot holds one more than the index of
/// the first edge found leaving its point, or 0. The slots are a power of two, 1.375 to 2.75
/// of them an edge, so that most searches look at one or two and a hash's top bits pick the
/// slot. The passes over every edge take the table's parts as locals: a write to a flag (a
/// char) would otherwise make the compiler read them again.
struct StartPoints {
    const AreaSide* sides;
    std::uint32_t* slots;
    /// One less than the number of slots.
    std::uint64_t mask;
    /// 64 less the bits of a slot's index.
    int shift;

    std::size_t slot_of(std::int32_t sector, std::uint64_t position) const {
        // The sector goes into the top 16 bits of y, which 16-bit coordinates only
        // sign-extend: for them and sectors below 2^16 no two points share a key.
        const std::uint64_t sector_bits = std::uint64_t{static_cast<std::uint32_t>(sector)} << 48;
        return static_cast<std::size_t>(((position ^ sector_bits) * 0x9E3779B97F4A7C15) >> shift);
    }

    std::size_t after(std::size_t slot) const { return (slot + 1) & mask; }

    static bool leaves(const AreaSide& side, std::int32_t sector, std::uint64_t position) {
        return position_of(side.x1, side.y1) == position && side.sector == sector;
    }

    /// The first edge found leaving the point, or none; too_far once the pass has used up
    /// the slots it may look at past the first of each search.
    std::uint32_t find(std::int32_t sector, std::uint64_t position, std::size_t& probes) const {
        for (std::size_t slot = slot_of(sector, position);; slot = after(slot)) {
            const std::uint32_t first = slots[slot] - 1;
            if (first == none || leaves(sides[first], sector, position)) {
                return first;
            }
            if (--probes == 0) {
                return too_far;
            }
        }
    }
};

/// The slots a pass over n edges may look at past the first of each search before the
/// table is given up for SortedStartPoints: many times what points of any level take, yet
/// few enough that points placed to share a run of slots cost no more than a sort.
std::size_t probe_budget(std::size_t n) {
    return 16 * n + 4096;
}

/// The points edges leave, as the edges that bound an area sorted by sector, start point
/// and index: what the table gives, in n log n whatever the points, for levels whose points
/// crowd the table.
class SortedStartPoints {
  public:
    /// Flags every edge as enter_start_points does. Writes every entry of flags.
    SortedStartPoints(std::span<const AreaSide> sides, std::int32_t sector_count,
                      std::uint8_t* flags)
        : sides_(sides.data()) {
        const auto known = static_cast<std::uint32_t>(std::max(sector_count, 0));
        for (std::size_t i = 0; i < sides.size(); ++i) {
            const AreaSide& side = sides[i];
            flags[i] = 0;
            if (static_cast<std::uint32_t>(side.sector) < known &&
                position_of(side.x1, side.y1) != position_of(side.x2, side.y2)) {
                flags[i] = bounds;
                order_.push_back(static_cast<std::uint32_t>(i));
            }
        }
        std::sort(order_.begin(), order_.end(), [this](std::uint32_t a, std::uint32_t b) {
            const Key u = key(a);
            const Key v = key(b);
            return u != v ? u < v : a < b;
        });
        for (std::size_t run = 0; run < order_.size();) {
            std::size_t run_end = run + 1;
            while (run_end < order_.size() && key(order_[run_end]) == key(order_[run])) {
                ++run_end;
            }
            flags[order_[run]] |= run_end - run > 1 ? first_leaving | more_leaving : first_leaving;
            run = run_end;
        }
    }

    /// The first edge found leaving the point, or none; probes is not needed.
    std::uint32_t find(std::int32_t sector, std::uint64_t position, std::size_t&) const {
        const Key wanted{sector, position};
        const auto at =
            std::lower_bound(order_.begin(), order_.end(), wanted,
                             [this](std::uint32_t e, const Key& k) { return key(e) < k; });
        return at != order_.end() && key(*at) == wanted ? *at : none;
    }

  private:
    using Key = std::pair<std::int32_t, std::uint64_t>;

    Key key(std::uint32_t edge) const {
        return {sides_[edge].sector, position_of(sides_[edge].x1, sides_[edge].y1)};
    }

    const AreaSide* sides_;
    std::vector<std::uint32_t> order_;
};

/// Frees what std::calloc gave.
struct FreeSlots {
    void operator()(std::uint32_t* slots) const { std::free(slots); }
};

/// An end as it is sorted: its sector, its point, and the direction away from the point
/// along its edge.
struct EndView {
    std::int32_t sector;
    std::int32_t x;
    std::int32_t y;
    std::int64_t dx;
    std::int64_t dy;
};

EndView view(std::span<const AreaSide> sides, End end) {
    const AreaSide& side = sides[edge_of(end)];
    if (arrives(end)) {
        return {side.sector, side.x2, side.y2, std::int64_t{side.x1} - side.x2,
                std::int64_t{side.y1} - side.y2};
    }
    return {side.sector, side.x1, side.y1, std::int64_t{side.x2} - side.x1,
            std::int64_t{side.y2} - side.y1};
}

bool same_point(const EndView& a, const EndView& b) {
    return a.sector == b.sector && a.x == b.x && a.y == b.y;
}

bool point_before(const EndView& a, const EndView& b) {
    if (a.sector != b.sector) {
        return a.sector < b.sector;
    }
    return a.x != b.x ? a.x < b.x : a.y < b.y;
}

/// 0 for directions at angles [0, 180) degrees from the x axis, 1 for [180, 360).
int half_turn(const EndView& v) {
    return v.dy > 0 || (v.dy == 0 && v.dx > 0) ? 0 : 1;
}

int sign(std::int64_t v) {
    return (v > 0) - (v < 0);
}

/// The size of v, which is below 2^32 in size.
std::uint64_t size_of(std::int64_t v) {
    return v < 0 ? 0 - static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v);
}

/// The sign of a * b - c * d, exactly, for factors below 2^32 in size (whose products fit
/// in 64 bits unsigned, not signed).
int product_order(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d) {
    const int ab = sign(a) * sign(b);
    const int cd = sign(c) * sign(d);
    if (ab != cd) {
        return ab < cd ? -1 : 1;
    }
    const std::uint64_t size_ab = size_of(a) * size_of(b);
    const std::uint64_t size_cd = size_of(c) * size_of(d);
    if (ab == 0 || size_ab == size_cd) {
        return 0;
    }
    return (size_ab < size_cd) == (ab > 0) ? -1 : 1;
}

bool same_direction(const EndView& a, const EndView& b) {
    return half_turn(a) == half_turn(b) && product_order(a.dx, b.dy, a.dy, b.dx) == 0;
}

std::uint64_t length_of(const EndView& v) {
    return size_of(v.dx) + size_of(v.dy);
}

/// Sector, then point, then direction counter-clockwise from the x axis; of one direction,
/// leaving ends before arriving ones (a loop turns back along its way last), then the
/// shorter edge, then the lower index.
struct EndOrder {
    std::span<const AreaSide> sides;

    bool operator()(End a, End b) const {
        const EndView u = view(sides, a);
        const EndView v = view(sides, b);
        if (!same_point(u, v)) {
            return point_before(u, v);
        }
        if (half_turn(u) != half_turn(v)) {
            return half_turn(u) < half_turn(v);
        }
        // u comes first where v lies counter-clockwise of it: u.dx * v.dy > u.dy * v.dx.
        if (const int turn = product_order(u.dx, v.dy, u.dy, v.dx); turn != 0) {
            return turn > 0;
        }
        if (arrives(a) != arrives(b)) {
            return arrives(b);
        }
        if (length_of(u) != length_of(v)) {
            return length_of(u) < length_of(v);
        }
        return a < b;
    }
};

/// How a pass holds the start points: the table as a copy of its own, the sorted edges by
/// reference.
template <class Points>
struct Held {
    using Type = const Points&;
};
template <>
struct Held<StartPoints> {
    using Type = const StartPoints;
};

/// What the first passes found.
struct WaysOn {
    /// Edges that arrive where an edge leaves.
    std::size_t found = 0;
    /// Whether more than two edges meet at some point where edges both arrive and leave.
    bool junctions = false;
    /// Whether the pass used up its probes, so that what it found is to be thrown away.
    bool crowded = false;
};

/// Flags every edge, entering the start point of each that bounds an area in the table.
/// Writes every entry of flags, unless it uses up its probes: then it returns false.
QUON_OUT_OF_LINE bool enter_start_points(std::span<const AreaSide> sides, std::int32_t sector_count,
                                         StartPoints points, std::uint8_t* flags) {
    const std::size_t count = sides.size();
    const AreaSide* side_data = sides.data();
    const auto known = static_cast<std::uint32_t>(std::max(sector_count, 0));
    std::size_t probes = probe_budget(count);
    for (std::size_t i = 0; i < count; ++i) {
        const AreaSide& side = side_data[i];
        const std::uint64_t position = position_of(side.x1, side.y1);
        if (static_cast<std::uint32_t>(side.sector) >= known ||
            position == position_of(side.x2, side.y2)) {
            flags[i] = 0;
            continue;
        }
        std::uint8_t flag = bounds;
        for (std::size_t slot = points.slot_of(side.sector, position);; slot = points.after(slot)) {
            const std::uint32_t first = points.slots[slot] - 1;
            if (first == none) {
                points.slots[slot] = static_cast<std::uint32_t>(i + 1);
                flag |= first_leaving;
                break;
            }
            if (StartPoints::leaves(side_data[first], side.sector, position)) {
                flags[first] |= more_leaving;
                break;
            }
            if (--probes == 0) {
                return false;
            }
        }
        flags[i] = flag;
    }
    return true;
}

/// Sets each edge's entry in next to the first edge found leaving where it arrives, or
/// none, counting the arrivals there. Writes every entry of next, unless it uses up its
/// probes.
template <class Points>
QUON_OUT_OF_LINE WaysOn find_ways_on(std::span<const AreaSide> sides, const Points& shared_points,
                                     std::uint32_t* next, std::uint8_t* flags) {
    // The table's parts held in registers, which no store to a flag can change.
    typename Held<Points>::Type points = shared_points;
    const std::size_t count = sides.size();
    const AreaSide* side_data = sides.data();
    std::size_t probes = probe_budget(count);
    std::size_t found = 0;
    // Every point's counts once arrivals reach it, ored: an edge already arrives at each,
    // so a junction among them shows as more_leaving or two arriving.
    unsigned seen = 0;
    for (std::size_t e = 0; e < count; ++e) {
        next[e] = none;
        if (flags[e] == 0) {
            continue;
        }
        const AreaSide& side = side_data[e];
        const std::uint32_t first = points.find(side.sector, position_of(side.x2, side.y2), probes);
        if (first == too_far) {
            return {found, false, true};
        }
        if (first != none) {
            next[e] = first;
            ++found;
            std::uint8_t counts = flags[first];
            counts = static_cast<std::uint8_t>(
                counts + ((counts & arriving_mask) < 2 * one_arriving ? one_arriving : 0));
            flags[first] = counts;
            seen |= counts;
        }
    }
    return {found, (seen & (more_leaving | 2 * one_arriving)) != 0, false};
}

/// Whether the edge that follows this one leads straight back to where it came from: then
/// both are passed over, at either point.
bool leads_back(const AreaSide* sides, std::uint32_t edge, std::uint32_t way_on) {
    return sides[way_on].x2 == sides[edge].x1 && sides[way_on].y2 == sides[edge].y1;
}

/// Where more than two edges meet: sets the entry in next of each edge that arrives there to
/// at_junction, flags each that leaves there, and returns the number of those ends, or none
/// where it uses up its probes. Elsewhere an edge stays joined to the one leaving where it
/// arrives, unless that leads straight back.
template <class Points>
std::size_t mark_junction_ends(std::span<const AreaSide> sides, const Points& shared_points,
                               std::uint32_t* next, std::uint8_t* flags) {
    typename Held<Points>::Type points = shared_points;
    const std::size_t count = sides.size();
    const AreaSide* side_data = sides.data();
    std::size_t probes = probe_budget(count);
    std::size_t junction_ends = 0;
    for (std::size_t e = 0; e < count; ++e) {
        const std::uint32_t first = next[e];
        if (first == none) {
            continue;
        }
        if (junction(flags[first])) {
            next[e] = at_junction;
            ++junction_ends;
        } else if (leads_back(side_data, static_cast<std::uint32_t>(e), first)) {
            next[e] = none;
        }
    }
    for (std::size_t d = 0; d < count; ++d) {
        if (flags[d] == 0) {
            continue;
        }
        const AreaSide& side = side_data[d];
        const std::uint32_t first =
            (flags[d] & first_leaving) != 0
                ? static_cast<std::uint32_t>(d)
                : points.find(side.sector, position_of(side.x1, side.y1), probes);
        if (first == too_far) {
            return none;
        }
        if ((flags[first] & arriving_mask) != 0 && junction(flags[first])) {
            flags[d] |= leaves_junction;
            ++junction_ends;
        }
    }
    return junction_ends;
}

/// Of the ends at one point in one direction, leaving ones then arriving ones, each by
/// length: where edges of the sector join the same two points, keeps the one with the
/// lowest index of the way that has more of them (none where both have as many) and leaves
/// out the rest. Both points of those edges decide alike.
void pass_over_opposites(std::span<const AreaSide> sides, std::span<const End> ends,
                         std::vector<bool>& out) {
    const std::size_t last = ends.size();
    std::size_t leave = 0;
    std::size_t arrive = 0;
    while (arrive < last && !arrives(ends[arrive])) {
        ++arrive;
    }
    const std::size_t arriving = arrive;
    const auto length_at = [&](std::size_t i) { return length_of(view(sides, ends[i])); };
    while (leave < arriving || arrive < last) {
        const std::uint64_t length = std::min(leave < arriving ? length_at(leave) : UINT64_MAX,
                                              arrive < last ? length_at(arrive) : UINT64_MAX);
        std::size_t leave_end = leave;
        while (leave_end < arriving && length_at(leave_end) == length) {
            ++leave_end;
        }
        std::size_t arrive_end = arrive;
        while (arrive_end < last && length_at(arrive_end) == length) {
            ++arrive_end;
        }
        const std::size_t leaving = leave_end - leave;
        const std::size_t arriving_here = arrive_end - arrive;
        const std::size_t kept = leaving > arriving_here   ? leave
                                 : arriving_here > leaving ? arrive
                                                           : last;
        for (std::size_t i = leave; i < leave_end; ++i) {
            out[edge_of(ends[i])] = out[edge_of(ends[i])] || i != kept;
        }
        for (std::size_t i = arrive; i < arrive_end; ++i) {
            out[edge_of(ends[i])] = out[edge_of(ends[i])] || i != kept;
        }
        leave = leave_end;
        arrive = arrive_end;
    }
}

/// The ends at junctions, in buckets by their points, each bucket sorted by EndOrder: the
/// ends at one point, a group, lie together in their bucket. A bucket's few sides stay in
/// the cache while it is sorted, as all the ends' sides would not. A bucket holds eight to
/// sixteen ends where the points differ; however many ends share a bucket, it is sorted in
/// n log n.
class Junctions {
  public:
    Junctions(std::span<const AreaSide> sides, std::span<std::uint32_t> next,
              std::span<const std::uint8_t> flags, std::size_t end_count)
        : sides_(sides), next_(next), out_(next.size(), false), followed_(next.size(), false) {
        while (bucket_bits_ < 30 && (std::size_t{32} << bucket_bits_) < end_count) {
            ++bucket_bits_;
        }
        // bucket_ends_[b] is where bucket b begins, then, once its ends are placed, where it
        // ends.
        bucket_ends_.assign((std::size_t{1} << bucket_bits_) + 1, 0);
        const auto each_end = [&](const auto& take) {
            for (std::size_t e = 0; e < next.size(); ++e) {
                if (next[e] == at_junction) {
                    take(static_cast<End>(2 * e + 1));
                }
                if ((flags[e] & leaves_junction) != 0) {
                    take(static_cast<End>(2 * e));
                }
            }
        };
        each_end([&](End end) { ++bucket_ends_[bucket(end) + 1]; });
        for (std::size_t b = 1; b < bucket_ends_.size(); ++b) {
            bucket_ends_[b] += bucket_ends_[b - 1];
        }
        ends_.resize(end_count);
        each_end([&](End end) { ends_[bucket_ends_[bucket(end)]++] = end; });
        bucket_ends_.pop_back();
        std::uint32_t begin = 0;
        for (const std::uint32_t end : bucket_ends_) {
            std::sort(ends_.begin() + begin, ends_.begin() + end, EndOrder{sides});
            begin = end;
        }
    }

    /// Passes over opposite edges; joins or leaves out the groups that are left with one way
    /// in and one out or with no way in or out, and keeps the live ends of the rest.
    void settle() {
        std::uint32_t kept = 0;
        std::size_t first = 0;
        for (std::uint32_t& bucket_end : bucket_ends_) {
            while (first < bucket_end) {
                first = settle_group(first, kept);
            }
            bucket_end = kept;
        }
        ends_.resize(kept);
    }

    /// Follows each chain that leaves a junction: one that ends at a junction is noted at
    /// its last edge, one that does not is left out, as is an arriving one no such chain
    /// ends in.
    void follow_chains() {
        for (const End end : ends_) {
            if (arrives(end)) {
                continue;
            }
            const std::uint32_t head = edge_of(end);
            std::uint32_t at = head;
            while (next_[at] < head_of) {
                at = next_[at];
            }
            if (next_[at] == at_junction) {
                next_[at] = head_of | head;
            } else {
                out_[head] = true;
            }
        }
        for (const End end : ends_) {
            if (arrives(end) && next_[edge_of(end)] == at_junction) {
                out_[edge_of(end)] = true;
                next_[edge_of(end)] = none;
            }
        }
    }

    std::span<const End> ends() const { return ends_; }
    std::span<std::uint32_t> next() { return next_; }
    /// Takes the edge away.
    void leave_out(std::uint32_t edge) { out_[edge] = true; }
    bool live(End end) const { return !out_[edge_of(end)]; }
    void follow(std::uint32_t edge) { followed_[edge] = true; }
    bool followed(std::uint32_t edge) const { return followed_[edge]; }

    /// The position just past the group that starts at first.
    std::size_t group_end(std::size_t first) const {
        const EndView point = at(first);
        std::size_t end = first + 1;
        while (end < ends_.size() && same_point(at(end), point)) {
            ++end;
        }
        return end;
    }

    /// Where the group of the end's point starts.
    std::size_t group_of(End end) const {
        const std::size_t b = bucket(end);
        const auto first = ends_.begin() + (b == 0 ? 0 : bucket_ends_[b - 1]);
        const EndView point = view(sides_, end);
        return static_cast<std::size_t>(
            std::partition_point(first, ends_.begin() + bucket_ends_[b],
                                 [&](End e) { return point_before(view(sides_, e), point); }) -
            ends_.begin());
    }

  private:
    EndView at(std::size_t position) const { return view(sides_, ends_[position]); }

    /// The bucket of the end's point: the top bits of a mix of its sector and position.
    std::size_t bucket(End end) const {
        const EndView v = view(sides_, end);
        std::uint64_t h =
            (std::uint64_t{static_cast<std::uint32_t>(v.x)} << 32 |
             static_cast<std::uint32_t>(v.y)) ^
            (std::uint64_t{static_cast<std::uint32_t>(v.sector)} * 0x9E3779B97F4A7C15);
        h = (h ^ (h >> 31)) * 0xBF58476D1CE4E5B9;
        h = (h ^ (h >> 27)) * 0x94D049BB133111EB;
        h ^= h >> 31;
        return bucket_bits_ == 0 ? 0 : static_cast<std::size_t>(h >> (64 - bucket_bits_));
    }

    /// Passes over opposite edges in the group that starts at first, then joins the group,
    /// leaves it out, or moves its live ends to kept on. Returns where the next group starts.
    std::size_t settle_group(std::size_t first, std::uint32_t& kept) {
        const std::size_t last = group_end(first);
        for (std::size_t run = first; run < last;) {
            std::size_t run_end = run + 1;
            while (run_end < last && same_direction(at(run_end), at(run))) {
                ++run_end;
            }
            if (run_end - run > 1) {
                pass_over_opposites(sides_, std::span(ends_).subspan(run, run_end - run), out_);
            }
            run = run_end;
        }
        std::size_t leaving = 0;
        std::size_t arriving = 0;
        End way_in = none;
        End way_out = none;
        for (std::size_t i = first; i < last; ++i) {
            const End end = ends_[i];
            if (!live(end)) {
                if (arrives(end)) {
                    next_[edge_of(end)] = none;
                }
            } else if (arrives(end)) {
                ++arriving;
                way_in = end;
            } else {
                ++leaving;
                way_out = end;
            }
        }
        if (leaving == 1 && arriving == 1) {
            next_[edge_of(way_in)] = edge_of(way_out);
        } else if (leaving == 0 || arriving == 0) {
            for (std::size_t i = first; i < last; ++i) {
                if (arrives(ends_[i])) {
                    next_[edge_of(ends_[i])] = none;
                }
            }
        } else {
            for (std::size_t i = first; i < last; ++i) {
                if (live(ends_[i])) {
                    ends_[kept++] = ends_[i];
                }
            }
        }
        return last;
    }

    std::span<const AreaSide> sides_;
    std::span<std::uint32_t> next_;
    /// Edges passed over or taken away.
    std::vector<bool> out_;
    /// Edges another is joined to at a junction.
    std::vector<bool> followed_;
    std::vector<End> ends_;
    int bucket_bits_ = 0;
    /// Where each bucket's ends end.
    std::vector<std::uint32_t> bucket_ends_;
};

/// Takes away the chains between junctions until every junction left has a live way in and
/// a live way out. A group has at least three ends, so the word counts_[first / 3] is its
/// own: it holds the counts of its live leaving and arriving ends, 16 bits each, or for a
/// group of six ends or more (wide) the leaving count, the arriving one in the next word,
/// which is its own too. A group with no way on is pushed onto a stack linked through its
/// first word.
class Pruning {
  public:
    explicit Pruning(Junctions& junctions)
        : junctions_(junctions), counts_(junctions.ends().size() / 3 + 1, 0),
          wide_(counts_.size(), false), queued_(counts_.size(), false) {
        const std::span<const End> ends = junctions.ends();
        for (std::size_t first = 0; first < ends.size();) {
            const std::size_t last = junctions.group_end(first);
            std::uint32_t leaving = 0;
            std::uint32_t arriving = 0;
            for (std::size_t i = first; i < last; ++i) {
                if (junctions.live(ends[i])) {
                    ++(arrives(ends[i]) ? arriving : leaving);
                }
            }
            const std::size_t word = first / 3;
            wide_[word] = last - first >= 6;
            if (wide_[word]) {
                counts_[word] = leaving;
                counts_[word + 1] = arriving;
            } else {
                counts_[word] = leaving | arriving << 16;
            }
            if ((leaving == 0) != (arriving == 0)) {
                push(first);
            }
            first = last;
        }
    }

    void run() {
        const std::span<const End> ends = junctions_.ends();
        const std::span<std::uint32_t> next = junctions_.next();
        while (stack_ != none) {
            const std::size_t first = stack_;
            stack_ = counts_[first / 3];
            const std::size_t last = junctions_.group_end(first);
            for (std::size_t i = first; i < last; ++i) {
                const End end = ends[i];
                if (!junctions_.live(end)) {
                    continue;
                }
                std::uint32_t head = edge_of(end);
                std::uint32_t tail = head;
                if (arrives(end)) {
                    head = next[tail] & ~head_of;
                } else {
                    while (next[tail] < head_of) {
                        tail = next[tail];
                    }
                }
                junctions_.leave_out(head);
                junctions_.leave_out(tail);
                // The chain's other end.
                lose(arrives(end) ? static_cast<End>(2 * head) : static_cast<End>(2 * tail + 1));
            }
        }
    }

  private:
    std::uint32_t count(std::size_t word, bool arriving) const {
        if (wide_[word]) {
            return counts_[word + (arriving ? 1 : 0)];
        }
        return arriving ? counts_[word] >> 16 : counts_[word] & 0xFFFF;
    }

    void push(std::size_t first) {
        counts_[first / 3] = stack_;
        queued_[first / 3] = true;
        stack_ = static_cast<std::uint32_t>(first);
    }

    /// Counts out a live end taken away at a group not yet queued, and queues the group where
    /// that leaves it no way on.
    void lose(End end) {
        const std::size_t first = junctions_.group_of(end);
        const std::size_t word = first / 3;
        if (queued_[word]) {
            return;
        }
        const bool arriving = arrives(end);
        if (wide_[word]) {
            --counts_[word + (arriving ? 1 : 0)];
        } else {
            counts_[word] -= arriving ? 0x10000 : 1;
        }
        if (count(word, arriving) == 0 && count(word, !arriving) > 0) {
            push(first);
        }
    }

    Junctions& junctions_;
    std::vector<std::uint32_t> counts_;
    std::vector<bool> wide_;
    std::vector<bool> queued_;
    std::uint32_t stack_ = none;
};

/// Joins the live ends of the group [first, last), in counter-clockwise order: each
/// arriving chain to the next leaving one counter-clockwise from it that no nearer arriving
/// chain takes, round the point, so that no two joins cross. Arriving edges not yet joined
/// are kept on a stack linked through their entries in next.
void join_at_junction(Junctions& junctions, std::size_t first, std::size_t last) {
    const std::span<const End> ends = junctions.ends();
    const std::span<std::uint32_t> next = junctions.next();
    const auto join = [&](std::uint32_t arriving, std::uint32_t leaving) {
        junctions.follow(leaving);
        return std::exchange(next[arriving], leaving);
    };
    std::uint32_t waiting = none;
    for (std::size_t i = first; i < last; ++i) {
        const End end = ends[i];
        if (!junctions.live(end)) {
            continue;
        }
        if (arrives(end)) {
            next[edge_of(end)] = waiting;
            waiting = edge_of(end);
        } else if (waiting != none) {
            waiting = join(waiting, edge_of(end));
        }
    }
    // Arrivals left over turn round past the x axis to the leaving edges before them.
    for (std::size_t i = first; i < last && waiting != none; ++i) {
        const End end = ends[i];
        if (junctions.live(end) && !arrives(end) && !junctions.followed(edge_of(end))) {
            waiting = join(waiting, edge_of(end));
        }
    }
    while (waiting != none) {
        waiting = std::exchange(next[waiting], none);
    }
}

void solve_junctions(Junctions& junctions) {
    junctions.settle();
    if (junctions.ends().empty()) {
        return;
    }
    junctions.follow_chains();
    {
        Pruning pruning(junctions);
        pruning.run();
    }
    const std::span<const End> ends = junctions.ends();
    for (const End end : ends) {
        if (arrives(end) && !junctions.live(end)) {
            junctions.next()[edge_of(end)] = none;
        }
    }
    for (std::size_t first = 0; first < ends.size();) {
        const std::size_t last = junctions.group_end(first);
        join_at_junction(junctions, first, last);
        first = last;
    }
}

/// For each edge the edge that follows it, or none: the loops, and chains that do not
/// close.
struct Joins {
    std::unique_ptr<std::uint32_t[]> next;
    /// Whether any edge may be followed at all.
    bool any = true;
    /// Where no point is a junction the joins are not looked over: an edge may still be
    /// followed by the one that leads straight back.
    bool opposites_left = false;
};

/// Finds each edge's way on from the start points, and the ends at junctions; returns
/// whether the joins are made (then joins has them and junction_ends is the number of those
/// ends), false where the points used up their probes.
template <class Points>
bool find_joins(std::span<const AreaSide> sides, const Points& points, std::uint8_t* flags,
                Joins& joins, std::size_t& junction_ends) {
    const WaysOn ways = find_ways_on(sides, points, joins.next.get(), flags);
    if (ways.crowded) {
        return false;
    }
    if (!ways.junctions) {
        joins.any = ways.found > 0;
        joins.opposites_left = joins.any;
        junction_ends = 0;
        return true;
    }
    junction_ends = mark_junction_ends(sides, points, joins.next.get(), flags);
    return junction_ends != none;
}

Joins loop_joins(std::span<const AreaSide> sides, std::int32_t sector_count) {
    const std::size_t count = sides.size();
    Joins joins{std::make_unique_for_overwrite<std::uint32_t[]>(count)};
    auto flags = std::make_unique_for_overwrite<std::uint8_t[]>(count);
    std::size_t junction_ends = 0;
    bool joined = false;
    {
        // From calloc, which can take zeroed pages from the system rather than clear them.
        int bits = 1;
        while (bits < 62 && (std::size_t{1} << bits) < count + count / 2 - count / 8) {
            ++bits;
        }
        const std::unique_ptr<std::uint32_t[], FreeSlots> slots(static_cast<std::uint32_t*>(
            std::calloc(std::size_t{1} << bits, sizeof(std::uint32_t))));
        if (!slots) {
            throw std::bad_alloc();
        }
        const StartPoints points{sides.data(), slots.get(), (std::uint64_t{1} << bits) - 1,
                                 64 - bits};
        joined = enter_start_points(sides, sector_count, points, flags.get()) &&
                 find_joins(sides, points, flags.get(), joins, junction_ends);
    }
    if (!joined) {
        // Points that crowd the table, as points placed to share a run of its slots do.
        const SortedStartPoints points(sides, sector_count, flags.get());
        find_joins(sides, points, flags.get(), joins, junction_ends);
    }
    if (junction_ends > 0) {
        Junctions junctions(sides, std::span(joins.next.get(), count),
                            std::span(flags.get(), count), junction_ends);
        flags.reset();
        solve_junctions(junctions);
    }
    return joins;
}

/// Twice a loop's signed area, in 128-bit two's complement: a loop of 32-bit points may
/// enclose more than 64 bits hold.
class TwiceArea {
  public:
    /// Adds a * b, factors below 2^32 in size.
    void add_product(std::int64_t a, std::int64_t b) {
        const std::uint64_t size = size_of(a) * size_of(b);
        if (sign(a) * sign(b) >= 0) {
            low_ += size;
            high_ += low_ < size ? 1 : 0;
        } else {
            high_ -= low_ < size ? 1 : 0;
            low_ -= size;
        }
    }

    bool negative() const { return (high_ >> 63) != 0; }
    bool zero() const { return high_ == 0 && low_ == 0; }

    /// The size of the area: its high and low 64 bits.
    std::pair<std::uint64_t, std::uint64_t> size() const {
        if (!negative()) {
            return {high_, low_};
        }
        const std::uint64_t low = ~low_ + 1;
        return {~high_ + (low == 0 ? 1 : 0), low};
    }

  private:
    std::uint64_t high_ = 0;
    std::uint64_t low_ = 0;
};

/// A loop's place in AreaLoops::loops and the size of its area, to be sorted into fill
/// order; twice an area of 32-bit points is below 2^66.
struct LoopKey {
    std::uint64_t area_low;
    std::uint32_t area_high;
    std::uint32_t loop;
};

/// Marks an entry of next whose loop has been counted.
constexpr std::uint32_t counted = 0x80000000;

} // namespace

AreaLoops build_area_loops(std::span<const AreaSide> sides, std::int32_t sector_count) {
    sides = sides.first(std::min(sides.size(), most_edges));
    const Joins joins = loop_joins(sides, sector_count);
    if (!joins.any) {
        return {};
    }
    const std::span<std::uint32_t> next(joins.next.get(), sides.size());

    // Each edge is followed by at most one other, so a walk along the joins either comes
    // back to where it started, round a loop first met at its lowest edge, or ends: then it
    // is on a chain that does not close, which is taken apart. The loops are counted first,
    // so that they and their points take no more room than they need.
    std::vector<std::uint32_t> starts;
    std::size_t point_count = 0;
    for (std::size_t start = 0; start < next.size(); ++start) {
        if (next[start] == none || (next[start] & counted) != 0) {
            continue;
        }
        std::size_t length = 0;
        std::uint32_t at = static_cast<std::uint32_t>(start);
        while (at != start || length == 0) {
            const std::uint32_t way_on = next[at];
            if (way_on != none && joins.opposites_left && leads_back(sides.data(), at, way_on)) {
                next[at] = none;
                break;
            }
            if (way_on == none) {
                break;
            }
            next[at] = way_on | counted;
            at = way_on;
            ++length;
        }
        if (at == start && length > 0) {
            starts.push_back(static_cast<std::uint32_t>(start));
            point_count += length;
            continue;
        }
        for (at = static_cast<std::uint32_t>(start); at != none;) {
            const std::uint32_t way_on = std::exchange(next[at], none);
            at = way_on == none ? none : way_on & ~counted;
        }
    }
    const std::size_t loop_count = starts.size();
    AreaLoops result;
    result.points.resize(point_count);
    result.loops.reserve(loop_count);
    std::vector<LoopKey> keys;
    keys.reserve(loop_count);
    AreaPoint* points = result.points.data();
    std::size_t point_end = 0;
    for (const std::uint32_t start : starts) {
        const std::size_t first = point_end;
        const AreaSide& origin = sides[start];
        // Twice the area, summed modulo 2^64 relative to the loop's first point; each edge ends
        // where the next one starts, so every difference is one of a point's. That sum is
        // exact where the differences are small enough for it to stay below 2^63 in size, as
        // they are for 16-bit points.
        std::uint64_t sum = 0;
        std::uint64_t reach = 0;
        std::uint32_t at = start;
        do {
            const AreaSide& edge = sides[at];
            points[point_end++] = AreaPoint{edge.x1, edge.y1};
            const std::int64_t x1 = std::int64_t{edge.x1} - origin.x1;
            const std::int64_t y1 = std::int64_t{edge.y1} - origin.y1;
            const auto x2 = static_cast<std::uint64_t>(std::int64_t{edge.x2} - origin.x1);
            const auto y2 = static_cast<std::uint64_t>(std::int64_t{edge.y2} - origin.y1);
            sum += static_cast<std::uint64_t>(x1) * y2 - static_cast<std::uint64_t>(y1) * x2;
            reach |= static_cast<std::uint64_t>(x1 ^ (x1 >> 63)) |
                     static_cast<std::uint64_t>(y1 ^ (y1 >> 63));
            at = std::exchange(next[at], none) & ~counted;
        } while (at != start);
        const std::size_t length = point_end - first;
        std::uint64_t area_low = 0;
        std::uint32_t area_high = 0;
        bool negative = false;
        // Every difference is at most 2^bits in size, so each edge adds less than
        // 2^(2 bits + 2) in size.
        const int bits = static_cast<int>(std::bit_width(reach));
        if (2 * bits + 2 + static_cast<int>(std::bit_width(length)) <= 63) {
            negative = static_cast<std::int64_t>(sum) < 0;
            area_low = negative ? 0 - sum : sum;
        } else {
            TwiceArea area;
            for (std::size_t i = first; i < point_end; ++i) {
                const AreaPoint& from = points[i];
                const AreaPoint& to = points[i + 1 < point_end ? i + 1 : first];
                area.add_product(std::int64_t{from.x} - origin.x1, std::int64_t{to.y} - origin.y1);
                area.add_product(std::int64_t{origin.y1} - from.y, std::int64_t{to.x} - origin.x1);
            }
            negative = area.negative();
            const auto [high, low] = area.size();
            area_low = low;
            area_high = static_cast<std::uint32_t>(high);
        }
        if (area_low == 0 && area_high == 0) {
            point_end = first;
            continue;
        }
        keys.push_back({area_low, area_high, static_cast<std::uint32_t>(result.loops.size())});
        result.loops.push_back({static_cast<std::uint32_t>(first),
                                static_cast<std::uint32_t>(length), origin.sector, !negative});
    }
    result.points.resize(point_end);

    // Larger areas first; of equal areas holes first; then as the loops were found.
    std::vector<AreaLoops::Loop>& loops = result.loops;
    constexpr int area_bits = 33;
    constexpr int loop_bits = 30;
    const bool small = keys.size() < (std::size_t{1} << loop_bits) &&
                       std::all_of(keys.begin(), keys.end(), [](const LoopKey& key) {
                           return key.area_high == 0 && key.area_low >> area_bits == 0;
                       });
    if (small) {
        // As the areas of 16-bit points are: the order in one word each, the area taken from
        // its largest value, then 0 for a hole, then the loop.
        std::vector<std::uint64_t> order(keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const LoopKey& key = keys[i];
            const std::uint64_t from_largest = (std::uint64_t{1} << area_bits) - 1 - key.area_low;
            order[i] = from_largest << (loop_bits + 1) |
                       std::uint64_t{loops[key.loop].hole ? 0u : 1u} << loop_bits | key.loop;
        }
        std::sort(order.begin(), order.end());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            keys[i].loop = static_cast<std::uint32_t>(order[i] & ((1u << loop_bits) - 1));
        }
    } else {
        std::sort(keys.begin(), keys.end(), [&](const LoopKey& a, const LoopKey& b) {
            if (a.area_high != b.area_high || a.area_low != b.area_low) {
                return a.area_high != b.area_high ? a.area_high > b.area_high
                                                  : a.area_low > b.area_low;
            }
            if (loops[a.loop].hole != loops[b.loop].hole) {
                return loops[a.loop].hole;
            }
            return a.loop < b.loop;
        });
    }
    // Moves each loop to its place in that order, cycle by cycle: place i takes the loop
    // keys[i] names, and a place once filled is marked by none.
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (keys[i].loop == none) {
            continue;
        }
        const AreaLoops::Loop held = loops[i];
        std::size_t place = i;
        while (keys[place].loop != i) {
            const std::size_t from = keys[place].loop;
            loops[place] = loops[from];
            keys[place].loop = none;
            place = from;
        }
        loops[place] = held;
        keys[place].loop = none;
    }
    return result;
}

} // namespace quon
