#pragma once

// What each line special does and to what, by the numbering of specials: a plain
// dictionary for drawing which trigger acts on which sectors, things and lines.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "game.h"

namespace quon {

/// How a line's special is set off.
enum class LineTrigger : std::uint8_t {
    /// No such special.
    none,
    walk_once,
    walk_repeat,
    switch_once,
    switch_repeat,
    gun_once,
    gun_repeat,
    /// Used where it stands (D1): a door that opens where it stands.
    manual_once,
    /// Used where it stands, again and again (DR).
    manual_repeat,
    /// Read once as the level loads, whoever crosses or uses the line.
    level_start,
    /// Hexen numbering: the line's flags tell.
    line_flags,
};

/// What a special does.
enum class LineActionKind : std::uint8_t {
    /// No such special.
    none,
    door,
    /// A door that opens only with a key.
    locked_door,
    /// A floor that goes down, waits and comes up, runs up and down, or stops doing so.
    lift,
    floor,
    ceiling,
    crusher,
    stairs,
    /// Floor and ceiling moved together.
    elevator,
    donut,
    light,
    teleport,
    exit,
    scroller,
    /// A property of this line's front sector or texture copied to the tagged sectors.
    transfer,
    /// Friction, wind, current, push and pull, translucency, texture and type changes.
    property,
    other,
};

/// What the line's tag (Doom numbering) or one of its arguments (Hexen numbering) names.
enum class LineTarget : std::uint8_t {
    none,
    /// The sector on the line's back side, whatever its tag: a door that opens where it
    /// stands.
    back_sector,
    sector_tag,
    /// Sectors whose light follows the door: no link.
    light_tag,
    /// The teleport destination thing in a sector of the tag.
    destination_in_tag,
    thing_tid,
    /// Lines of the id; a Doom-format line's tag is its id.
    line_id,
    polyobject,
    /// The other line that has this line's own id.
    own_line_id,
};

/// A special's trigger, action and targets, as its numbering's table gives them.
struct LineAction {
    LineActionKind kind = LineActionKind::none;
    LineTrigger trigger = LineTrigger::none;
    /// What each argument names; in Doom numbering the line's tag stands as the first.
    std::array<LineTarget, 5> arguments{};
    /// Doom numbering: the key a locked trigger needs; plain where none.
    LineKind key = LineKind::plain;
    /// Hexen numbering: the argument that holds a lock number, or -1.
    std::int8_t lock_argument = -1;
    /// Teleporters: the argument naming where it sends (a tag, TID or line id), or -1.
    std::int8_t destination_argument = -1;
    /// Hexen numbering's teleporters to things: the argument whose sector tag, where not 0,
    /// holds the destinations; -1 for none.
    std::int8_t sector_argument = -1;
    /// Hexen numbering: the argument whose bit 128 makes the special act where it stands,
    /// its tag then naming lights; -1 for none.
    std::int8_t manual_argument = -1;

    bool operator==(const LineAction&) const = default;
};

/// A special in the Doom-format numbering of the game: Doom's with Boom's, MBF's and
/// MBF21's numbers and Boom's generalized types for Doom, Chex Quest and Hexen; Heretic's
/// and Strife's own over the part of Doom's that they keep.
LineAction doom_line_action(Game game, std::int64_t special);

/// A special in Hexen's (ZDoom's) numbering, used by Hexen-format levels and UDMF
/// namespaces with Hexen numbering.
LineAction hexen_line_action(std::int64_t special);

inline LineAction line_action(Game game, bool hexen_numbering, std::int64_t special) {
    return hexen_numbering ? hexen_line_action(special) : doom_line_action(game, special);
}

/// The arguments (Doom numbering: the tag as the first, the rest 0) whose tags make the
/// line a link, as bits 1 << index: a tag that is not 0 naming sectors that a door, lift,
/// floor, ceiling, crusher, stairs, elevator, donut or other action moves or changes. None
/// for lights, scrollers, transfers, properties and teleporters, light tags, polyobjects,
/// and doors that open where they stand.
std::uint8_t link_tag_arguments(const LineAction& action, std::span<const std::int64_t, 5> args);

/// The key a locked trigger needs: by its lock argument in Hexen numbering, by the game's
/// keys; plain where none.
LineKind trigger_key(Game game, const LineAction& action, std::span<const std::int64_t, 5> args);

/// Where a teleporter sends.
struct TeleportTarget {
    /// destination_in_tag, thing_tid or line_id.
    LineTarget kind = LineTarget::none;
    /// The tag, TID or line id, as the line gives it (0 included).
    std::int64_t id = 0;
    /// Hexen numbering: where not 0, the tag of the sectors that hold the destinations.
    std::int64_t sector_tag = 0;

    bool operator==(const TeleportTarget&) const = default;
};

/// Whether the special sends the player, or other things, elsewhere in the level.
inline bool is_teleporter(const LineAction& action) {
    return action.destination_argument >= 0;
}

/// Where a teleporter sends; nothing for a line that is no teleporter.
std::optional<TeleportTarget> teleport_target(const LineAction& action,
                                              std::span<const std::int64_t, 5> args);

/// Whether the line's front sector lends a property to the tagged sectors (3D floors, fake
/// heights, light and sky transfers): a Doom-numbering transfer, or Hexen numbering's 50,
/// 160, 209, 210 and 211.
bool is_control_special(Game game, bool hexen_numbering, std::int64_t special);

} // namespace quon
