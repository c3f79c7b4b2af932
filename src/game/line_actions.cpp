// What each line special does and to what: one table per numbering of specials, carried
// from the shared tables of line actions (their trigger, acts_on, action and key columns).

#include "line_actions.h"

namespace quon {
namespace {

using A = LineActionKind;

// These short names keep each table row on one line: w walks over, s is a switch, g is gunfire and
// d is a manual line, then 1 for once and r for repeatable. The same eight fill
// generalized_triggers, where their order carries meaning.
constexpr LineTrigger w1 = LineTrigger::walk_once;
constexpr LineTrigger wr = LineTrigger::walk_repeat;
constexpr LineTrigger s1 = LineTrigger::switch_once;
constexpr LineTrigger sr = LineTrigger::switch_repeat;
constexpr LineTrigger g1 = LineTrigger::gun_once;
constexpr LineTrigger gr = LineTrigger::gun_repeat;
constexpr LineTrigger d1 = LineTrigger::manual_once;
constexpr LineTrigger dr = LineTrigger::manual_repeat;
// Rows with this trigger need nobody to set them off: scrollers, transfers and standing properties
// that hold from the start of the level.
constexpr LineTrigger at_start = LineTrigger::level_start;
// In Hexen's numbering the special's number does not settle the trigger, so its rows point to the
// line's flags. The Doom-format rows spell the trigger out, because there the number fixes it.
constexpr LineTrigger by_flags = LineTrigger::line_flags;

// In a Hexen row this keeps later arguments in their places, as in {sectors, nothing, lights},
// where the light tag is the third argument. Arguments left off the end of a row are
// value-initialized instead, so they take the LineTarget whose value is zero.
constexpr LineTarget nothing = LineTarget::none;
// The manual rows use this: they act on the sector behind the line, so a tag on such a line is not
// read as a sector link.
constexpr LineTarget back = LineTarget::back_sector;
// The one target that link_tag_arguments reports. Naming an argument with this rather than with
// lights or spot decides whether a line is linked to the tagged sectors.
constexpr LineTarget sectors = LineTarget::sector_tag;
// Also a sector tag, but for the lighting that goes along with a door. It is a separate target so
// that link_tag_arguments does not take the lit sectors for ones the door moves.
constexpr LineTarget lights = LineTarget::light_tag;
// A teleport tag names sectors in which to look for the destination, not sectors that move, so it
// is kept apart from the plain sector tag.
constexpr LineTarget spot = LineTarget::destination_in_tag;
constexpr LineTarget things = LineTarget::thing_tid;
// Besides Hexen specials that name lines, this serves the Doom-format teleporters whose
// destination is another line, such as 243, and the scrollers and the property that apply to
// tagged lines, such as 254 and 260.
constexpr LineTarget lines = LineTarget::line_id;
constexpr LineTarget po = LineTarget::polyobject;
// The line's own id rather than one it looks up. Special 301 is the row that uses it.
constexpr LineTarget own_id = LineTarget::own_line_id;

// The plain kind doubles as the absence of a key, so trigger_key can return a row's key as it
// stands, with no separate empty value.
constexpr LineKind no_key = LineKind::plain;
constexpr LineKind red = LineKind::red_key;
constexpr LineKind blue = LineKind::blue_key;
constexpr LineKind yellow = LineKind::yellow_key;
constexpr LineKind green = LineKind::green_key;
/// Strife's keys have no colour.
constexpr LineKind strife_lock = LineKind::several_keys;

/// A special of a Doom-format numbering: what its tag names.
struct DoomRow {
    // The number is the index at which make_doom_table stores the row, so it must lie from 0 to
    // doom_last. The order of rows does not matter, but a number repeated within one list would
    // let the later row win.
    std::int16_t special;
    LineTrigger trigger;
    // Doom-format lines have a single tag, which action_of puts in argument 0, so both numberings
    // can be read through the same five-argument shape.
    LineTarget tag;
    LineActionKind kind;
    // A key is not limited to locked doors: Strife's 154 is a lift, 209 stairs and 219 a floor,
    // each with a lock. The kind alone therefore does not tell whether a line needs a key.
    LineKind key;
};

// Doom's, Doom II's and Chex Quest's 1-141 (but for Boom's 78 and 85), Boom's 142-269,
// MBF's 271 and 272, MBF21's 1024-1026.
constexpr DoomRow doom_rows[] = {
    {1, dr, back, A::door, no_key},
    {2, w1, sectors, A::door, no_key},
    {3, w1, sectors, A::door, no_key},
    {4, w1, sectors, A::door, no_key},
    {5, w1, sectors, A::floor, no_key},
    {6, w1, sectors, A::crusher, no_key},
    {7, s1, sectors, A::stairs, no_key},
    {8, w1, sectors, A::stairs, no_key},
    {9, s1, sectors, A::donut, no_key},
    {10, w1, sectors, A::lift, no_key},
    {11, s1, nothing, A::exit, no_key},
    {12, w1, sectors, A::light, no_key},
    {13, w1, sectors, A::light, no_key},
    {14, s1, sectors, A::floor, no_key},
    {15, s1, sectors, A::floor, no_key},
    {16, w1, sectors, A::door, no_key},
    {17, w1, sectors, A::light, no_key},
    {18, s1, sectors, A::floor, no_key},
    {19, w1, sectors, A::floor, no_key},
    {20, s1, sectors, A::floor, no_key},
    {21, s1, sectors, A::lift, no_key},
    {22, w1, sectors, A::floor, no_key},
    {23, s1, sectors, A::floor, no_key},
    {24, g1, sectors, A::floor, no_key},
    {25, w1, sectors, A::crusher, no_key},
    {26, dr, back, A::locked_door, blue},
    {27, dr, back, A::locked_door, yellow},
    {28, dr, back, A::locked_door, red},
    {29, s1, sectors, A::door, no_key},
    {30, w1, sectors, A::floor, no_key},
    {31, d1, back, A::door, no_key},
    {32, d1, back, A::locked_door, blue},
    {33, d1, back, A::locked_door, red},
    {34, d1, back, A::locked_door, yellow},
    {35, w1, sectors, A::light, no_key},
    {36, w1, sectors, A::floor, no_key},
    {37, w1, sectors, A::floor, no_key},
    {38, w1, sectors, A::floor, no_key},
    {39, w1, spot, A::teleport, no_key},
    {40, w1, sectors, A::ceiling, no_key},
    {41, s1, sectors, A::ceiling, no_key},
    {42, sr, sectors, A::door, no_key},
    {43, sr, sectors, A::ceiling, no_key},
    {44, w1, sectors, A::ceiling, no_key},
    {45, sr, sectors, A::floor, no_key},
    {46, gr, sectors, A::door, no_key},
    {47, g1, sectors, A::floor, no_key},
    {48, at_start, nothing, A::scroller, no_key},
    {49, s1, sectors, A::crusher, no_key},
    {50, s1, sectors, A::door, no_key},
    {51, s1, nothing, A::exit, no_key},
    {52, w1, nothing, A::exit, no_key},
    {53, w1, sectors, A::lift, no_key},
    {54, w1, sectors, A::lift, no_key},
    {55, s1, sectors, A::floor, no_key},
    {56, w1, sectors, A::floor, no_key},
    {57, w1, sectors, A::crusher, no_key},
    {58, w1, sectors, A::floor, no_key},
    {59, w1, sectors, A::floor, no_key},
    {60, sr, sectors, A::floor, no_key},
    {61, sr, sectors, A::door, no_key},
    {62, sr, sectors, A::lift, no_key},
    {63, sr, sectors, A::door, no_key},
    {64, sr, sectors, A::floor, no_key},
    {65, sr, sectors, A::floor, no_key},
    {66, sr, sectors, A::floor, no_key},
    {67, sr, sectors, A::floor, no_key},
    {68, sr, sectors, A::floor, no_key},
    {69, sr, sectors, A::floor, no_key},
    {70, sr, sectors, A::floor, no_key},
    {71, s1, sectors, A::floor, no_key},
    {72, wr, sectors, A::ceiling, no_key},
    {73, wr, sectors, A::crusher, no_key},
    {74, wr, sectors, A::crusher, no_key},
    {75, wr, sectors, A::door, no_key},
    {76, wr, sectors, A::door, no_key},
    {77, wr, sectors, A::crusher, no_key},
    {78, sr, sectors, A::property, no_key},
    {79, wr, sectors, A::light, no_key},
    {80, wr, sectors, A::light, no_key},
    {81, wr, sectors, A::light, no_key},
    {82, wr, sectors, A::floor, no_key},
    {83, wr, sectors, A::floor, no_key},
    {84, wr, sectors, A::floor, no_key},
    {85, at_start, nothing, A::scroller, no_key},
    {86, wr, sectors, A::door, no_key},
    {87, wr, sectors, A::lift, no_key},
    {88, wr, sectors, A::lift, no_key},
    {89, wr, sectors, A::lift, no_key},
    {90, wr, sectors, A::door, no_key},
    {91, wr, sectors, A::floor, no_key},
    {92, wr, sectors, A::floor, no_key},
    {93, wr, sectors, A::floor, no_key},
    {94, wr, sectors, A::floor, no_key},
    {95, wr, sectors, A::floor, no_key},
    {96, wr, sectors, A::floor, no_key},
    {97, wr, spot, A::teleport, no_key},
    {98, wr, sectors, A::floor, no_key},
    {99, sr, sectors, A::locked_door, blue},
    {100, w1, sectors, A::stairs, no_key},
    {101, s1, sectors, A::floor, no_key},
    {102, s1, sectors, A::floor, no_key},
    {103, s1, sectors, A::door, no_key},
    {104, w1, sectors, A::light, no_key},
    {105, wr, sectors, A::door, no_key},
    {106, wr, sectors, A::door, no_key},
    {107, wr, sectors, A::door, no_key},
    {108, w1, sectors, A::door, no_key},
    {109, w1, sectors, A::door, no_key},
    {110, w1, sectors, A::door, no_key},
    {111, s1, sectors, A::door, no_key},
    {112, s1, sectors, A::door, no_key},
    {113, s1, sectors, A::door, no_key},
    {114, sr, sectors, A::door, no_key},
    {115, sr, sectors, A::door, no_key},
    {116, sr, sectors, A::door, no_key},
    {117, dr, back, A::door, no_key},
    {118, d1, back, A::door, no_key},
    {119, w1, sectors, A::floor, no_key},
    {120, wr, sectors, A::lift, no_key},
    {121, w1, sectors, A::lift, no_key},
    {122, s1, sectors, A::lift, no_key},
    {123, sr, sectors, A::lift, no_key},
    {124, w1, nothing, A::exit, no_key},
    {125, w1, spot, A::teleport, no_key},
    {126, wr, spot, A::teleport, no_key},
    {127, s1, sectors, A::stairs, no_key},
    {128, wr, sectors, A::floor, no_key},
    {129, wr, sectors, A::floor, no_key},
    {130, w1, sectors, A::floor, no_key},
    {131, s1, sectors, A::floor, no_key},
    {132, sr, sectors, A::floor, no_key},
    {133, s1, sectors, A::locked_door, blue},
    {134, sr, sectors, A::locked_door, red},
    {135, s1, sectors, A::locked_door, red},
    {136, sr, sectors, A::locked_door, yellow},
    {137, s1, sectors, A::locked_door, yellow},
    {138, sr, sectors, A::light, no_key},
    {139, sr, sectors, A::light, no_key},
    {140, s1, sectors, A::floor, no_key},
    {141, w1, sectors, A::crusher, no_key},
    {142, w1, sectors, A::floor, no_key},
    {143, w1, sectors, A::floor, no_key},
    {144, w1, sectors, A::floor, no_key},
    {145, w1, sectors, A::ceiling, no_key},
    {146, w1, sectors, A::donut, no_key},
    {147, wr, sectors, A::floor, no_key},
    {148, wr, sectors, A::floor, no_key},
    {149, wr, sectors, A::floor, no_key},
    {150, wr, sectors, A::crusher, no_key},
    {151, wr, sectors, A::ceiling, no_key},
    {152, wr, sectors, A::ceiling, no_key},
    {153, w1, sectors, A::property, no_key},
    {154, wr, sectors, A::property, no_key},
    {155, wr, sectors, A::donut, no_key},
    {156, wr, sectors, A::light, no_key},
    {157, wr, sectors, A::light, no_key},
    {158, s1, sectors, A::floor, no_key},
    {159, s1, sectors, A::floor, no_key},
    {160, s1, sectors, A::floor, no_key},
    {161, s1, sectors, A::floor, no_key},
    {162, s1, sectors, A::lift, no_key},
    {163, s1, sectors, A::lift, no_key},
    {164, s1, sectors, A::crusher, no_key},
    {165, s1, sectors, A::crusher, no_key},
    {166, s1, sectors, A::ceiling, no_key},
    {167, s1, sectors, A::ceiling, no_key},
    {168, s1, sectors, A::crusher, no_key},
    {169, s1, sectors, A::light, no_key},
    {170, s1, sectors, A::light, no_key},
    {171, s1, sectors, A::light, no_key},
    {172, s1, sectors, A::light, no_key},
    {173, s1, sectors, A::light, no_key},
    {174, s1, spot, A::teleport, no_key},
    {175, s1, sectors, A::door, no_key},
    {176, sr, sectors, A::floor, no_key},
    {177, sr, sectors, A::floor, no_key},
    {178, sr, sectors, A::floor, no_key},
    {179, sr, sectors, A::floor, no_key},
    {180, sr, sectors, A::floor, no_key},
    {181, sr, sectors, A::lift, no_key},
    {182, sr, sectors, A::lift, no_key},
    {183, sr, sectors, A::crusher, no_key},
    {184, sr, sectors, A::crusher, no_key},
    {185, sr, sectors, A::crusher, no_key},
    {186, sr, sectors, A::ceiling, no_key},
    {187, sr, sectors, A::ceiling, no_key},
    {188, sr, sectors, A::crusher, no_key},
    {189, s1, sectors, A::property, no_key},
    {190, sr, sectors, A::property, no_key},
    {191, sr, sectors, A::donut, no_key},
    {192, sr, sectors, A::light, no_key},
    {193, sr, sectors, A::light, no_key},
    {194, sr, sectors, A::light, no_key},
    {195, sr, spot, A::teleport, no_key},
    {196, sr, sectors, A::door, no_key},
    {197, g1, nothing, A::exit, no_key},
    {198, g1, nothing, A::exit, no_key},
    {199, w1, sectors, A::ceiling, no_key},
    {200, w1, sectors, A::ceiling, no_key},
    {201, wr, sectors, A::ceiling, no_key},
    {202, wr, sectors, A::ceiling, no_key},
    {203, s1, sectors, A::ceiling, no_key},
    {204, s1, sectors, A::ceiling, no_key},
    {205, sr, sectors, A::ceiling, no_key},
    {206, sr, sectors, A::ceiling, no_key},
    {207, w1, spot, A::teleport, no_key},
    {208, wr, spot, A::teleport, no_key},
    {209, s1, spot, A::teleport, no_key},
    {210, sr, spot, A::teleport, no_key},
    {211, sr, sectors, A::lift, no_key},
    {212, wr, sectors, A::lift, no_key},
    {213, at_start, sectors, A::transfer, no_key},
    {214, at_start, sectors, A::scroller, no_key},
    {215, at_start, sectors, A::scroller, no_key},
    {216, at_start, sectors, A::scroller, no_key},
    {217, at_start, sectors, A::scroller, no_key},
    {218, at_start, lines, A::scroller, no_key},
    {219, w1, sectors, A::floor, no_key},
    {220, wr, sectors, A::floor, no_key},
    {221, s1, sectors, A::floor, no_key},
    {222, sr, sectors, A::floor, no_key},
    {223, at_start, sectors, A::property, no_key},
    {224, at_start, sectors, A::property, no_key},
    {225, at_start, sectors, A::property, no_key},
    {226, at_start, sectors, A::property, no_key},
    {227, w1, sectors, A::elevator, no_key},
    {228, wr, sectors, A::elevator, no_key},
    {229, s1, sectors, A::elevator, no_key},
    {230, sr, sectors, A::elevator, no_key},
    {231, w1, sectors, A::elevator, no_key},
    {232, wr, sectors, A::elevator, no_key},
    {233, s1, sectors, A::elevator, no_key},
    {234, sr, sectors, A::elevator, no_key},
    {235, w1, sectors, A::elevator, no_key},
    {236, wr, sectors, A::elevator, no_key},
    {237, s1, sectors, A::elevator, no_key},
    {238, sr, sectors, A::elevator, no_key},
    {239, w1, sectors, A::property, no_key},
    {240, wr, sectors, A::property, no_key},
    {241, s1, sectors, A::property, no_key},
    {242, at_start, sectors, A::transfer, no_key},
    {243, w1, lines, A::teleport, no_key},
    {244, wr, lines, A::teleport, no_key},
    {245, at_start, sectors, A::scroller, no_key},
    {246, at_start, sectors, A::scroller, no_key},
    {247, at_start, sectors, A::scroller, no_key},
    {248, at_start, sectors, A::scroller, no_key},
    {249, at_start, lines, A::scroller, no_key},
    {250, at_start, sectors, A::scroller, no_key},
    {251, at_start, sectors, A::scroller, no_key},
    {252, at_start, sectors, A::scroller, no_key},
    {253, at_start, sectors, A::scroller, no_key},
    {254, at_start, lines, A::scroller, no_key},
    {255, at_start, nothing, A::scroller, no_key},
    {256, wr, sectors, A::stairs, no_key},
    {257, wr, sectors, A::stairs, no_key},
    {258, sr, sectors, A::stairs, no_key},
    {259, sr, sectors, A::stairs, no_key},
    {260, at_start, lines, A::property, no_key},
    {261, at_start, sectors, A::transfer, no_key},
    {262, w1, lines, A::teleport, no_key},
    {263, wr, lines, A::teleport, no_key},
    {264, w1, lines, A::teleport, no_key},
    {265, wr, lines, A::teleport, no_key},
    {266, w1, lines, A::teleport, no_key},
    {267, wr, lines, A::teleport, no_key},
    {268, w1, spot, A::teleport, no_key},
    {269, wr, spot, A::teleport, no_key},
    {271, at_start, sectors, A::transfer, no_key},
    {272, at_start, sectors, A::transfer, no_key},
    {1024, at_start, lines, A::scroller, no_key},
    {1025, at_start, lines, A::scroller, no_key},
    {1026, at_start, lines, A::scroller, no_key},
};

/// Heretic's own, over Doom's first 107 (Heretic has no type above 107).
constexpr DoomRow heretic_rows[] = {
    {28, dr, back, A::locked_door, green}, {33, d1, back, A::locked_door, green},
    {49, s1, sectors, A::ceiling, no_key}, {99, at_start, nothing, A::scroller, no_key},
    {100, wr, sectors, A::door, no_key},   {105, w1, nothing, A::exit, no_key},
    {106, w1, sectors, A::stairs, no_key}, {107, s1, sectors, A::stairs, no_key},
};

// Strife's own, over Doom's first 141. Its id badge doors (26, 32, 99, 133) and id card
// doors (28, 33, 134, 135) need the things their code names, not those their messages
// name; 149 scrolls down, as its code does.
constexpr DoomRow strife_rows[] = {
    {11, sr, nothing, A::exit, no_key},
    {26, dr, back, A::locked_door, strife_lock},
    {27, dr, back, A::locked_door, strife_lock},
    {28, dr, back, A::locked_door, strife_lock},
    {32, d1, back, A::locked_door, strife_lock},
    {33, d1, back, A::locked_door, strife_lock},
    {34, d1, back, A::locked_door, strife_lock},
    {40, s1, sectors, A::door, no_key},
    {51, s1, nothing, A::exit, no_key},
    {52, w1, nothing, A::exit, no_key},
    {58, w1, sectors, A::floor, no_key},
    {92, wr, sectors, A::floor, no_key},
    {99, sr, sectors, A::locked_door, strife_lock},
    {124, w1, nothing, A::exit, no_key},
    {133, s1, sectors, A::locked_door, strife_lock},
    {134, sr, sectors, A::locked_door, strife_lock},
    {135, s1, sectors, A::locked_door, strife_lock},
    {136, sr, sectors, A::locked_door, strife_lock},
    {137, s1, sectors, A::locked_door, strife_lock},
    {142, at_start, nothing, A::scroller, no_key},
    {143, at_start, nothing, A::scroller, no_key},
    {144, dr, back, A::door, no_key},
    {145, wr, nothing, A::exit, no_key},
    {146, s1, sectors, A::stairs, no_key},
    {147, s1, sectors, A::other, no_key},
    {148, sr, nothing, A::other, no_key},
    {149, at_start, nothing, A::scroller, no_key},
    {150, wr, nothing, A::other, no_key},
    {151, sr, sectors, A::locked_door, strife_lock},
    {152, sr, sectors, A::locked_door, strife_lock},
    {153, sr, sectors, A::locked_door, strife_lock},
    {154, sr, sectors, A::lift, strife_lock},
    {155, sr, sectors, A::lift, no_key},
    {156, d1, back, A::locked_door, strife_lock},
    {157, d1, back, A::locked_door, strife_lock},
    {158, d1, back, A::locked_door, strife_lock},
    {159, dr, back, A::locked_door, strife_lock},
    {160, dr, back, A::locked_door, strife_lock},
    {161, dr, back, A::locked_door, strife_lock},
    {162, s1, sectors, A::locked_door, strife_lock},
    {163, s1, sectors, A::locked_door, strife_lock},
    {164, s1, sectors, A::locked_door, strife_lock},
    {165, dr, back, A::locked_door, strife_lock},
    {166, dr, back, A::locked_door, strife_lock},
    {167, s1, sectors, A::locked_door, strife_lock},
    {168, sr, sectors, A::locked_door, strife_lock},
    {169, dr, back, A::locked_door, strife_lock},
    {170, dr, back, A::locked_door, strife_lock},
    {171, s1, sectors, A::locked_door, strife_lock},
    {172, sr, sectors, A::locked_door, strife_lock},
    {173, sr, sectors, A::locked_door, strife_lock},
    {174, w1, sectors, A::door, no_key},
    {175, wr, nothing, A::other, no_key},
    {176, sr, sectors, A::locked_door, strife_lock},
    {177, sr, sectors, A::lift, strife_lock},
    {178, w1, sectors, A::stairs, no_key},
    {179, w1, sectors, A::ceiling, no_key},
    {180, g1, sectors, A::floor, no_key},
    {181, s1, sectors, A::floor, no_key},
    {182, g1, nothing, A::other, no_key},
    {183, w1, sectors, A::door, no_key},
    {184, wr, sectors, A::lift, no_key},
    {185, wr, spot, A::teleport, no_key},
    {186, wr, nothing, A::exit, no_key},
    {187, w1, sectors, A::other, no_key},
    {188, w1, sectors, A::door, no_key},
    {189, s1, sectors, A::locked_door, strife_lock},
    {190, dr, back, A::locked_door, strife_lock},
    {191, sr, sectors, A::locked_door, strife_lock},
    {192, sr, sectors, A::locked_door, strife_lock},
    {193, w1, sectors, A::floor, no_key},
    {194, s1, sectors, A::door, no_key},
    {195, wr, spot, A::teleport, no_key},
    {196, w1, sectors, A::floor, no_key},
    {197, w1, sectors, A::door, no_key},
    {198, wr, nothing, A::other, no_key},
    {199, s1, sectors, A::ceiling, no_key},
    {200, w1, sectors, A::door, no_key},
    {201, w1, nothing, A::other, no_key},
    {202, w1, nothing, A::other, no_key},
    {203, wr, nothing, A::other, no_key},
    {204, w1, nothing, A::other, no_key},
    {205, dr, back, A::locked_door, strife_lock},
    {206, wr, nothing, A::other, no_key},
    {207, sr, sectors, A::door, no_key},
    {208, wr, nothing, A::other, no_key},
    {209, s1, sectors, A::stairs, strife_lock},
    {210, w1, nothing, A::other, no_key},
    {211, s1, nothing, A::other, no_key},
    {212, w1, sectors, A::floor, no_key},
    {213, dr, back, A::locked_door, strife_lock},
    {214, sr, sectors, A::lift, no_key},
    {215, w1, nothing, A::other, no_key},
    {216, wr, sectors, A::door, no_key},
    {217, dr, back, A::locked_door, strife_lock},
    {219, s1, sectors, A::floor, strife_lock},
    {220, s1, sectors, A::floor, strife_lock},
    {221, dr, back, A::locked_door, strife_lock},
    {223, sr, sectors, A::locked_door, strife_lock},
    {224, dr, back, A::locked_door, strife_lock},
    {225, dr, back, A::locked_door, strife_lock},
    {226, s1, sectors, A::floor, no_key},
    {227, w1, sectors, A::door, no_key},
    {228, w1, nothing, A::other, no_key},
    {229, sr, sectors, A::door, no_key},
    {230, w1, sectors, A::door, no_key},
    {231, wr, spot, A::teleport, no_key},
    {232, dr, back, A::locked_door, strife_lock},
    {233, sr, sectors, A::door, no_key},
    {234, sr, sectors, A::door, no_key},
    {235, s1, sectors, A::door, no_key},
    {666, sr, nothing, A::other, no_key},
};

/// A special of Hexen's numbering: what each argument names.
struct HexenRow {
    // Used as the index into hexen_table, so it must stay below hexen_table_size. A new row with a
    // higher number needs that size raised too.
    std::int16_t special;
    // Either by_flags or at_start in these rows, since the number cannot tell walking from pushing
    // here.
    LineTrigger trigger;
    LineActionKind kind;
    // The position is the argument number, counted from 0. For special 13, argument 0 is the
    // sector tag and argument 4 the light tag. Its argument 3 holds a lock number, which names
    // nothing on the map, so the row says nothing there and hexen_locks records it instead.
    std::array<LineTarget, 5> arguments;
};

// Every Hexen and ZDoom special with an argument that names something on the map. Left
// out: scripts (a script may do anything), exits and new-map teleports, specials that act
// only on their activator or their own line, and the lines that define polyobjects and
// line ids.
constexpr HexenRow hexen_rows[] = {
    {2, by_flags, A::other, {po}},
    {3, by_flags, A::other, {po}},
    {4, by_flags, A::other, {po}},
    {6, by_flags, A::other, {po}},
    {7, by_flags, A::door, {po}},
    {8, by_flags, A::door, {po}},
    {10, by_flags, A::door, {sectors, nothing, lights}},
    {11, by_flags, A::door, {sectors, nothing, lights}},
    {12, by_flags, A::door, {sectors, nothing, nothing, lights}},
    {13, by_flags, A::locked_door, {sectors, nothing, nothing, nothing, lights}},
    {14, by_flags, A::door, {sectors}},
    {16, at_start, A::transfer, {lines}},
    {17, by_flags, A::other, {things}},
    {18, by_flags, A::other, {things}},
    {19, by_flags, A::other, {things}},
    {20, by_flags, A::floor, {sectors}},
    {21, by_flags, A::floor, {sectors}},
    {22, by_flags, A::floor, {sectors}},
    {23, by_flags, A::floor, {sectors}},
    {24, by_flags, A::floor, {sectors}},
    {25, by_flags, A::floor, {sectors}},
    {26, by_flags, A::stairs, {sectors}},
    {27, by_flags, A::stairs, {sectors}},
    {28, by_flags, A::floor, {sectors}},
    {29, by_flags, A::floor, {sectors}},
    {30, by_flags, A::floor, {sectors}},
    {31, by_flags, A::stairs, {sectors}},
    {32, by_flags, A::stairs, {sectors}},
    {34, by_flags, A::other, {sectors}},
    {35, by_flags, A::floor, {sectors}},
    {36, by_flags, A::floor, {sectors}},
    {37, by_flags, A::floor, {sectors}},
    {38, by_flags, A::ceiling, {sectors}},
    {39, by_flags, A::teleport, {things, sectors}},
    {40, by_flags, A::ceiling, {sectors}},
    {41, by_flags, A::ceiling, {sectors}},
    {42, by_flags, A::crusher, {sectors}},
    {43, by_flags, A::ceiling, {sectors}},
    {44, by_flags, A::crusher, {sectors}},
    {45, by_flags, A::crusher, {sectors}},
    {46, by_flags, A::floor, {sectors}},
    {47, by_flags, A::ceiling, {sectors}},
    {48, at_start, A::other, {lines, sectors}},
    {50, at_start, A::transfer, {sectors}},
    {51, by_flags, A::other, {sectors, sectors}},
    {52, by_flags, A::scroller, {lines}},
    {53, by_flags, A::property, {lines}},
    {54, by_flags, A::property, {sectors}},
    {55, by_flags, A::property, {lines}},
    {56, by_flags, A::property, {lines}},
    {57, at_start, A::other, {sectors}},
    {58, at_start, A::scroller, {sectors}},
    {59, by_flags, A::other, {po, nothing, things}},
    {60, by_flags, A::lift, {sectors}},
    {61, by_flags, A::lift, {sectors}},
    {62, by_flags, A::lift, {sectors}},
    {63, by_flags, A::lift, {sectors}},
    {64, by_flags, A::lift, {sectors}},
    {65, by_flags, A::lift, {sectors}},
    {66, by_flags, A::floor, {sectors}},
    {67, by_flags, A::floor, {sectors}},
    {68, by_flags, A::floor, {sectors}},
    {69, by_flags, A::ceiling, {sectors}},
    {70, by_flags, A::teleport, {things, sectors}},
    {71, by_flags, A::teleport, {things, nothing, sectors}},
    {72, by_flags, A::other, {nothing, nothing, nothing, things}},
    {76, by_flags, A::teleport, {things, things}},
    {77, by_flags, A::teleport, {things, things, things}},
    {78, by_flags, A::teleport, {sectors, things, things, nothing, things}},
    {79, by_flags, A::other, {things}},
    {86, by_flags, A::other, {po, nothing, things}},
    {87, by_flags, A::other, {po}},
    {88, by_flags, A::other, {po}},
    {89, by_flags, A::other, {po}},
    {90, by_flags, A::other, {po}},
    {91, by_flags, A::other, {po}},
    {92, by_flags, A::other, {po}},
    {93, by_flags, A::other, {po}},
    {94, by_flags, A::floor, {sectors}},
    {95, by_flags, A::elevator, {sectors}},
    {96, by_flags, A::elevator, {sectors}},
    {97, by_flags, A::ceiling, {sectors}},
    {98, by_flags, A::property, {sectors}},
    {99, by_flags, A::floor, {sectors}},
    {104, by_flags, A::crusher, {sectors}},
    {105, by_flags, A::door, {sectors, nothing, nothing, nothing, lights}},
    {106, by_flags, A::door, {sectors, nothing, nothing, lights}},
    {107, by_flags, A::other, {lines, lines}},
    {110, by_flags, A::light, {sectors}},
    {111, by_flags, A::light, {sectors}},
    {112, by_flags, A::light, {sectors}},
    {113, by_flags, A::light, {sectors}},
    {114, by_flags, A::light, {sectors}},
    {115, by_flags, A::light, {sectors}},
    {116, by_flags, A::light, {sectors}},
    {117, by_flags, A::light, {sectors}},
    {118, at_start, A::transfer, {sectors, sectors, sectors, sectors}},
    {119, by_flags, A::other, {things}},
    {120, by_flags, A::other, {nothing, nothing, nothing, nothing, things}},
    {125, by_flags, A::teleport, {things, things}},
    {127, by_flags, A::other, {things}},
    {128, by_flags, A::other, {things}},
    {130, by_flags, A::other, {things}},
    {131, by_flags, A::other, {things}},
    {132, by_flags, A::other, {things}},
    {133, by_flags, A::other, {things, nothing, sectors}},
    {134, by_flags, A::other, {things}},
    {135, by_flags, A::other, {things}},
    {136, by_flags, A::other, {things}},
    {137, by_flags, A::other, {things}},
    {138, by_flags, A::floor, {sectors}},
    {139, by_flags, A::other, {things}},
    {140, by_flags, A::property, {sectors}},
    {150, by_flags, A::property, {lines}},
    {151, by_flags, A::property, {sectors}},
    {154, by_flags, A::teleport, {things, sectors}},
    {156, at_start, A::other, {lines}},
    {159, by_flags, A::property, {sectors}},
    {160, at_start, A::transfer, {sectors}},
    {168, by_flags, A::crusher, {sectors}},
    {169, by_flags, A::crusher, {sectors}},
    {170, by_flags, A::property, {sectors}},
    {171, by_flags, A::property, {sectors}},
    {172, by_flags, A::lift, {sectors}},
    {173, by_flags, A::other, {things, things}},
    {175, by_flags, A::other, {things, nothing, nothing, things}},
    {176, by_flags, A::other, {things}},
    {177, by_flags, A::other, {things, things}},
    {178, by_flags, A::other, {things, nothing, nothing, things}},
    {180, by_flags, A::other, {things}},
    {183, by_flags, A::property, {lines}},
    {184, by_flags, A::property, {lines}},
    {185, by_flags, A::property, {sectors}},
    {186, by_flags, A::property, {sectors}},
    {187, by_flags, A::property, {sectors}},
    {188, by_flags, A::property, {sectors}},
    {189, by_flags, A::property, {sectors}},
    {190, at_start, A::property, {sectors}},
    {192, by_flags, A::ceiling, {sectors}},
    {193, by_flags, A::ceiling, {sectors}},
    {194, by_flags, A::ceiling, {sectors}},
    {195, by_flags, A::crusher, {sectors}},
    {196, by_flags, A::crusher, {sectors}},
    {197, by_flags, A::crusher, {sectors}},
    {198, by_flags, A::ceiling, {sectors}},
    {199, by_flags, A::ceiling, {sectors}},
    {200, by_flags, A::floor, {sectors}},
    {201, by_flags, A::ceiling, {sectors}},
    {202, by_flags, A::door, {sectors}},
    {203, by_flags, A::lift, {sectors}},
    {204, by_flags, A::stairs, {sectors}},
    {205, by_flags, A::crusher, {sectors}},
    {206, by_flags, A::lift, {sectors}},
    {207, by_flags, A::lift, {sectors}},
    {208, by_flags, A::property, {lines}},
    {209, at_start, A::transfer, {sectors}},
    {210, at_start, A::transfer, {sectors}},
    {211, at_start, A::transfer, {sectors}},
    {212, by_flags, A::property, {sectors}},
    {213, by_flags, A::property, {sectors}},
    {214, by_flags, A::property, {sectors}},
    {215, by_flags, A::teleport, {nothing, lines}},
    {216, by_flags, A::property, {sectors}},
    {217, by_flags, A::stairs, {sectors}},
    {218, by_flags, A::property, {sectors}},
    {219, by_flags, A::property, {sectors}},
    {220, by_flags, A::property, {sectors}},
    {221, by_flags, A::scroller, {lines}},
    {222, at_start, A::scroller, {lines}},
    {223, by_flags, A::scroller, {sectors}},
    {224, by_flags, A::scroller, {sectors}},
    {225, at_start, A::scroller, {nothing, lines}},
    {227, at_start, A::property, {sectors, things}},
    {228, by_flags, A::floor, {sectors}},
    {229, by_flags, A::other, {things, things}},
    {230, by_flags, A::floor, {sectors}},
    {231, by_flags, A::lift, {sectors}},
    {232, by_flags, A::light, {sectors}},
    {233, by_flags, A::light, {sectors}},
    {234, by_flags, A::light, {sectors}},
    {235, by_flags, A::property, {sectors}},
    {236, by_flags, A::property, {sectors}},
    {237, by_flags, A::other, {things}},
    {238, by_flags, A::floor, {sectors}},
    {239, by_flags, A::floor, {sectors}},
    {240, by_flags, A::floor, {sectors}},
    {241, by_flags, A::floor, {sectors}},
    {242, by_flags, A::floor, {sectors}},
    {245, by_flags, A::elevator, {sectors}},
    {246, by_flags, A::elevator, {sectors}},
    {247, by_flags, A::elevator, {sectors}},
    {249, by_flags, A::door, {sectors, nothing, nothing, lights}},
    {250, by_flags, A::donut, {sectors}},
    {251, by_flags, A::ceiling, {sectors}},
    {252, by_flags, A::ceiling, {sectors}},
    {253, by_flags, A::ceiling, {sectors}},
    {254, by_flags, A::ceiling, {sectors}},
    {255, by_flags, A::crusher, {sectors}},
    {256, by_flags, A::floor, {sectors}},
    {257, by_flags, A::floor, {sectors}},
    {258, by_flags, A::floor, {sectors}},
    {259, by_flags, A::floor, {sectors}},
    {260, by_flags, A::floor, {sectors}},
    {261, by_flags, A::floor, {sectors}},
    {262, by_flags, A::ceiling, {sectors}},
    {263, by_flags, A::ceiling, {sectors}},
    {264, by_flags, A::ceiling, {sectors}},
    {265, by_flags, A::ceiling, {sectors}},
    {266, by_flags, A::ceiling, {sectors}},
    {267, by_flags, A::ceiling, {sectors}},
    {268, by_flags, A::ceiling, {sectors}},
    {269, by_flags, A::ceiling, {sectors}},
    {270, by_flags, A::stairs, {sectors}},
    {271, by_flags, A::stairs, {sectors}},
    {272, by_flags, A::stairs, {sectors}},
    {273, by_flags, A::stairs, {sectors}},
    {274, by_flags, A::door, {sectors}},
    {275, by_flags, A::floor, {sectors}},
    {276, by_flags, A::ceiling, {sectors}},
    {277, by_flags, A::property, {sectors}},
    {278, by_flags, A::property, {sectors}},
    {279, by_flags, A::floor, {sectors}},
    {280, by_flags, A::ceiling, {sectors}},
    {281, by_flags, A::property, {lines}},
    {282, by_flags, A::property, {lines}},
    {283, by_flags, A::other, {po}},
    {284, by_flags, A::crusher, {sectors}},
    {301, at_start, A::other, {own_id}},
};

// Widens a Doom-format row to the LineAction shared with Hexen's numbering. Only argument 0 gets a
// target; the lock, manual and sector arguments keep their defaults, as a Doom-format line has no
// further arguments to hold them.
constexpr LineAction action_of(const DoomRow& row) {
    LineAction action;
    action.kind = row.kind;
    action.trigger = row.trigger;
    action.arguments[0] = row.tag;
    action.key = row.key;
    // The tag names the destination whether the row says spot or lines, so one index serves both:
    // special 97 looks in tagged sectors and 244 for a tagged line. teleport_target later reads
    // the target kind from the same slot, which keeps the two cases apart.
    if (row.kind == A::teleport) {
        action.destination_argument = 0; // the tag
    }
    return action;
}

/// Doom's numbering ends at MBF21's last type.
constexpr std::int16_t doom_last = 1026;
// One more than the last special, so that 1026 itself is a valid index. The numbers between the
// listed ones, such as 273 to 1023, cost blank entries, in exchange for a lookup that is a plain
// index.
constexpr std::size_t doom_table_size = doom_last + 1;
using DoomTable = std::array<LineAction, doom_table_size>;

/// Doom's rows up to last (without Boom's 78 and 85 where vanilla), then the game's own
/// over them.
constexpr DoomTable make_doom_table(std::int16_t last, bool vanilla, std::span<const DoomRow> own) {
    // Value-initialization gives a number with no row the same LineAction as the early returns of
    // doom_line_action, so callers need not tell a gap in the table from a number outside it.
    DoomTable table{};
    for (const DoomRow& row : doom_rows) {
        // The limit cuts the shared rows down to the games' common part. With last at 107, row 107
        // is stored and row 108 skipped. With vanilla set, 78 and 85 stay blank unless the game's
        // own rows fill them.
        if (row.special <= last && !(vanilla && (row.special == 78 || row.special == 85))) {
            table[static_cast<std::size_t>(row.special)] = action_of(row);
        }
    }
    // This must run after the shared rows, because it overwrites them: Heretic's 28 first gets the
    // red key and then the green one. These rows are not held to last, which is how Strife gets
    // its 142 to 235 and 666 although its limit is 141.
    for (const DoomRow& row : own) {
        // The whole entry is replaced, so nothing of the shared row survives. Heretic's 99 becomes
        // a scroller with no key and keeps neither the blue key nor the switch trigger.
        table[static_cast<std::size_t>(row.special)] = action_of(row);
    }
    return table;
}

// Serves each game but Heretic and Strife. With vanilla false, Boom's 78 and 85 stay in, and there
// are no rows to lay over the shared ones.
constexpr DoomTable doom_table = make_doom_table(doom_last, false, {});
// The limit and the game's own rows work together: 105 is a repeatable door in the shared rows but
// ends as a walk-over exit here, while 108 and up stay blank.
constexpr DoomTable heretic_table = make_doom_table(107, true, heretic_rows);
// Above 141 the same numbers mean other things than in Boom, so the shared rows must stop there.
// Special 174 is a Boom teleporter but a walk-over door in Strife, and numbers such as 218 and
// 222, which have no Strife row, stay blank rather than showing Boom's action.
constexpr DoomTable strife_table = make_doom_table(141, true, strife_rows);

// Boom's generalized types, by their bits: the range names the action, bits 0 to 2 the
// trigger, and a D1 or DR type of any range acts on the sector behind the line.
struct GeneralizedRange {
    // The lowest special of the range. Its upper end is not stored: it is the first of the entry
    // before it, or generalized_end for the topmost entry.
    std::int64_t first;
    LineActionKind kind;
};
/// From the top down: a special belongs to the first range it is not below.
constexpr GeneralizedRange generalized_ranges[] = {
    {0x6000, A::floor}, {0x4000, A::ceiling}, {0x3C00, A::door},    {0x3800, A::locked_door},
    {0x3400, A::lift},  {0x3000, A::stairs},  {0x2F80, A::crusher},
};
// Must equal the lowest first in generalized_ranges. Were it lower, some specials would pass the
// check in doom_line_action yet match no range, and would keep the default kind along with a
// trigger and a target.
constexpr std::int64_t generalized_first = 0x2F80;
// Exclusive, so 0x7FFF is the last generalized floor type.
constexpr std::int64_t generalized_end = 0x8000;
// The order is that of the three trigger bits, not a matter of taste: value 0 is walk once, 3 is a
// repeatable switch and 7 a repeatable manual line. Moving an entry would change the trigger of
// each generalized special with those bits.
constexpr LineTrigger generalized_triggers[8] = {w1, wr, s1, sr, g1, gr, d1, dr};
/// A locked door's key, bits 6 to 8: any, the red, blue and yellow cards, skulls, all.
constexpr LineKind generalized_keys[8] = {
    LineKind::several_keys, red, blue, yellow, red, blue, yellow, LineKind::several_keys,
};

// Decodes a generalized special from its bits instead of a table. The caller must have checked
// that it lies from generalized_first up to generalized_end. For example, 0x38C6 falls in the
// locked door range; its low three bits are 6, so it is a manual line that works once on the back
// sector; bits 6 to 8 are 3, which gives the yellow key.
LineAction generalized_action(std::int64_t special) {
    LineAction action;
    // The search depends on the ranges being sorted from high to low and on stopping at the first
    // match. Without the break, 0x3C00 would go on to match each lower range too and end up as a
    // crusher.
    for (const GeneralizedRange& range : generalized_ranges) {
        if (special >= range.first) {
            action.kind = range.kind;
            break;
        }
    }
    // The mask keeps the index from 0 to 7, the exact size of the array, whatever the range.
    const LineTrigger trigger = generalized_triggers[special & 7];
    action.trigger = trigger;
    // A manual type works on the sector behind it, so 0x3C07 gets back and shows no tag link,
    // while 0x3C01, the same kind of door walked over, gets the sector tag.
    action.arguments[0] = trigger == d1 || trigger == dr ? back : sectors;
    // Bits 6 to 8 are read as a key only within the locked door range. The other ranges can have
    // those bits set as well, and reading them there would give a key to lines that need none.
    if (action.kind == A::locked_door) {
        action.key = generalized_keys[(special >> 6) & 7];
    }
    return action;
}

/// A special of Hexen's numbering and one of its arguments.
struct HexenArgument {
    std::int16_t special;
    // Counted from 0, so {13, 3} means the fourth argument. It is stored unchanged in LineAction
    // and later used as an index into the line's five values, so it must stay from 0 to 4.
    std::int8_t argument;
};

/// The arguments that hold a lock number.
constexpr HexenArgument hexen_locks[] = {{13, 3}, {14, 3}, {202, 4}};

/// Generic_Door: bit 128 of its third argument makes it a door where it stands.
constexpr HexenArgument hexen_manual_doors[] = {{202, 2}};

/// A teleporter: the argument that names its destination, and the one whose sector tag
/// narrows the destinations down (-1 for none).
struct HexenTeleport {
    std::int16_t special;
    // An argument number from 0 to 4. Unlike sector it has no value for none: hexen_extras_fit
    // uses it as an index without testing it first.
    int destination;
    // For special 71 this is 2, matching its row {things, nothing, sectors}: the TID is argument 0
    // and the tag that narrows it down is argument 2.
    int sector;
};

// The teleporters the colour key draws: those that send whoever sets them off (39, 70, 71,
// 154, 215), and 76-78, which send other things. TeleportInSector's tag names the sectors
// whose things it sends. Thing_Move (125) moves things and is drawn as no teleporter.
constexpr HexenTeleport hexen_teleports[] = {
    {39, 0, 1},  {70, 0, 1},  {71, 0, 2},  {76, 1, -1},
    {77, 2, -1}, {78, 2, -1}, {154, 0, 1}, {215, 1, -1},
};

/// Of Hexen numbering's transfers, those whose front sector is a control sector: 16 names
/// lines, and 118 copies slopes from the tagged sectors to its own line's.
constexpr std::int16_t hexen_controls[] = {50, 160, 209, 210, 211};

// One past 301, the highest special in hexen_rows. hexen_line_action uses it as its bound, so it
// also settles which specials can be looked up at all.
constexpr std::size_t hexen_table_size = 302;
using HexenTable = std::array<LineAction, hexen_table_size>;

// Joins the rows with the three short lists of extra facts. The rows set kind, trigger and
// arguments and the lists set other fields, so neither overwrites the other. No fixed key is set
// here: a lock comes from the line's arguments when trigger_key is called.
constexpr HexenTable make_hexen_table() {
    HexenTable table{};
    for (const HexenRow& row : hexen_rows) {
        // Must be a reference: a copy would take the three assignments and leave the table entry
        // blank.
        LineAction& action = table[static_cast<std::size_t>(row.special)];
        action.kind = row.kind;
        action.trigger = row.trigger;
        action.arguments = row.arguments;
    }
    // Recording where the lock is, rather than a key, lets one entry serve lines with different
    // locks: two lines with special 13 can need different keys. The kind is left alone, so 14 and
    // 202 remain plain doors even though they can carry a lock.
    for (const HexenArgument& lock : hexen_locks) {
        table[static_cast<std::size_t>(lock.special)].lock_argument = lock.argument;
    }
    for (const HexenArgument& manual : hexen_manual_doors) {
        table[static_cast<std::size_t>(manual.special)].manual_argument = manual.argument;
    }
    // Being of kind teleport is not enough to get a destination: Thing_Move's row has that kind
    // but no entry in this list, so its destination argument keeps its default.
    for (const HexenTeleport& teleport : hexen_teleports) {
        LineAction& action = table[static_cast<std::size_t>(teleport.special)];
        // Argument numbers, 0 to 4 (-1 for none).
        action.destination_argument = static_cast<std::int8_t>(teleport.destination);
        // The -1 is copied as it is, and teleport_target tests for it. For 78 it is -1 even though
        // argument 0 is a sector tag, since that tag tells what is sent, not where to.
        action.sector_argument = static_cast<std::int8_t>(teleport.sector);
    }
    return table;
}

// Built at compile time, which also guards the rows: a special outside the table would be an
// out-of-range index in a constant expression, and the build would stop instead of writing past
// the array.
constexpr HexenTable hexen_table = make_hexen_table();

/// Whether the extra facts fit the rows: locks and manual bits on doors, each teleporter's
/// destination a TID or a line id and its narrowing argument a sector tag.
constexpr bool hexen_extras_fit() {
    // The lists refer to rows by number alone, so each entry is looked up in the finished table
    // and compared with the row it is meant to extend. An entry whose special has no row fails
    // here as well, since the blank entry is not of the kind asked for.
    for (const HexenArgument& lock : hexen_locks) {
        const LineAction& action = hexen_table[static_cast<std::size_t>(lock.special)];
        // Both door kinds must pass: 13 is listed as a locked door, while 14 and 202 are plain
        // doors whose lock argument may be 0.
        if (action.kind != A::door && action.kind != A::locked_door) {
            return false;
        }
    }
    for (const HexenTeleport& teleport : hexen_teleports) {
        const LineAction& action = hexen_table[static_cast<std::size_t>(teleport.special)];
        // The target kind in the slot the list points to. For 77 that is slot 2 of {things,
        // things, things}, and for 215 slot 1 of {nothing, lines}. A slip by one in the list of
        // 215 would land on nothing and be caught.
        const LineTarget destination =
            action.arguments[static_cast<std::size_t>(teleport.destination)];
        // The test for sector >= 0 has to come before the lookup: cast to std::size_t, -1 would
        // become a huge index. The && skips the lookup for teleporters with no narrowing tag, such
        // as 76.
        if (action.kind != A::teleport || (destination != things && destination != lines) ||
            (teleport.sector >= 0 &&
             action.arguments[static_cast<std::size_t>(teleport.sector)] != sectors)) {
            return false;
        }
    }
    // is_control_special answers from this list without looking at the table, so this check is
    // what ties the two together when a row's kind changes.
    for (const std::int16_t special : hexen_controls) {
        if (hexen_table[static_cast<std::size_t>(special)].kind != A::transfer) {
            return false;
        }
    }
    // The manual bit of 202 matters because it takes back a sector link, so argument 0 has to be a
    // sector tag for link_tag_arguments to have something to hold back. That 202 is a door was
    // already checked in the first loop, since it is among the locks too.
    return hexen_table[202].arguments[0] == sectors;
}
// Turns a mismatch between the lists and the rows into a build error, so an edit to one that
// forgets the other cannot reach a running program.
static_assert(hexen_extras_fit());

// Decides which kinds link a line to the sectors it tags: those that move something, and other.
// Lights, properties, scrollers, transfers and teleporters also carry sector tags in the tables
// but give no link.
constexpr bool is_link_kind(LineActionKind kind) {
    switch (kind) {
    case A::door:
    case A::locked_door:
    case A::lift:
    case A::floor:
    case A::ceiling:
    case A::crusher:
    case A::stairs:
    case A::elevator:
    case A::donut:
    // This kind is included because some of its rows do name sectors, such as Hexen's 51 with two
    // tags. Those that name only things or polyobjects are no trouble, since link_tag_arguments
    // then finds no sector tag among their arguments.
    case A::other:
        return true;
    // A kind added to LineActionKind lands here and gives no links until it is listed above. The
    // default also keeps compilers from warning about the enumerator left out.
    default:
        return false;
    }
}

} // namespace

// Looks up a special in Doom-format numbering, where the same number can differ by game: 28 needs
// the green key in Heretic, some Strife key in Strife and the red key elsewhere. Listed numbers
// come from the game's table, and higher ones are decoded from their bits where the game has
// generalized types. A number with no meaning gives a default LineAction, not an error.
LineAction doom_line_action(Game game, std::int64_t special) {
    // Must come before the lookup, where a negative number cast to std::size_t would become a huge
    // index.
    if (special < 0) {
        return {};
    }
    // One bound serves the three tables because they share a size. A Heretic special such as 200
    // passes it and reads a blank entry, so the games need no limits of their own here.
    if (special < static_cast<std::int64_t>(doom_table_size)) {
        const DoomTable& table = game == Game::heretic  ? heretic_table
                                 : game == Game::strife ? strife_table
                                                        : doom_table;
        return table[static_cast<std::size_t>(special)];
    }
    // Without this, a high number on a Heretic or Strife line would be decoded as a Boom type and
    // show an action that the game does not have.
    if (game == Game::heretic || game == Game::strife) {
        return {}; // no generalized types
    }
    // Numbers from 1027 to 0x2F7F, and those from 0x8000 up, belong to neither the table nor the
    // generalized types and fall through to the default.
    if (special >= generalized_first && special < generalized_end) {
        return generalized_action(special);
    }
    return {};
}

// Takes no game, because one table serves the whole of Hexen's numbering. Specials below the bound
// that have no row, such as 1, return the same default LineAction as those outside it.
LineAction hexen_line_action(std::int64_t special) {
    // Both ends are tested on the signed 64-bit number, before the cast, so neither a negative nor
    // a very large special can turn into a valid index.
    if (special < 0 || special >= static_cast<std::int64_t>(hexen_table_size)) {
        return {};
    }
    return hexen_table[static_cast<std::size_t>(special)];
}

// Returns a set of bits, where bit n means that argument n holds a sector tag linking the line to
// sectors. Hexen's 51 with arguments 5, 9, 0, 0, 0 gives 3, and with 5, 0, 0, 0, 0 it gives 1. For
// a Doom-format action only bit 0 can be set, so the tag must be passed as the first of the five
// values.
std::uint8_t link_tag_arguments(const LineAction& action, std::span<const std::int64_t, 5> args) {
    // This comes before the arguments are read, so a teleporter such as Hexen's 39 gives 0 even
    // when its second argument is a sector tag other than 0.
    if (!is_link_kind(action.kind)) {
        return 0;
    }
    // The sign test must stay on the left: a negative manual argument means there is none, and
    // would be a bad index. For special 202, arguments 7, 16, 128, 0, 0 have the bit set and give
    // 0, while 7, 16, 16, 0, 0 go on to the loop and give 1.
    if (action.manual_argument >= 0 &&
        (args[static_cast<std::size_t>(action.manual_argument)] & 128) != 0) {
        return 0; // a door where it stands: its tag names lights
    }
    std::uint8_t found = 0;
    for (std::size_t at = 0; at < action.arguments.size(); ++at) {
        // Both conditions matter. The target must be a plain sector tag, so light tags and the
        // back sector are passed over, and the value must not be 0, which counts here as naming no
        // sectors.
        if (action.arguments[at] == sectors && args[at] != 0) {
            // The shift binds tighter than the |, so this adds the single bit for this argument.
            // The result is an unsigned int and is cast back to eight bits, which is enough for
            // bits 0 to 4.
            found = static_cast<std::uint8_t>(found | 1u << at);
        }
    }
    return found;
}

// Finds the key from one of two places: for a special with a lock argument, from the line's own
// values, and otherwise from the action, where Doom-format rows and generalized types have already
// put it.
LineKind trigger_key(Game game, const LineAction& action, std::span<const std::int64_t, 5> args) {
    if (action.lock_argument >= 0) {
        const std::int64_t lock = args[static_cast<std::size_t>(action.lock_argument)];
        // Lock 0 means the line names no lock, so the action's own key stands. Another number is
        // handed to lock_kind together with the game, because the number alone does not say which
        // key it is.
        return lock == 0 ? action.key : lock_kind(game, lock);
    }
    return action.key;
}

// Tells what a teleporter's destination is and which number to look for. Hexen's 71 with arguments
// 12, 0, 5, 0, 0 gives a TID of 12 narrowed to sector tag 5. Doom's 97 with tag 4 gives kind
// destination_in_tag and id 4, and no narrowing tag is set.
std::optional<TeleportTarget> teleport_target(const LineAction& action,
                                              std::span<const std::int64_t, 5> args) {
    // Has to come first: past this point the destination argument is used as an index with no
    // further test, and an action that is no teleporter need not have one.
    if (!is_teleporter(action)) {
        return std::nullopt;
    }
    // NOLINTNEXTLINE(bugprone-signed-char-misuse): a teleporter's destination is argument 0 to 4.
    const auto at = static_cast<std::size_t>(action.destination_argument);
    // The kind comes from the action and the id from the line, both at the same position, so the
    // id is always read together with the meaning the table gives it. An id of 0 is passed on as
    // it is, so the caller has to allow for it.
    TeleportTarget target{.kind = action.arguments[at], .id = args[at]};
    // When there is no narrowing argument, sector_tag keeps its default, so a special without one
    // is not treated as though its line had given a tag.
    if (action.sector_argument >= 0) {
        target.sector_tag = args[static_cast<std::size_t>(action.sector_argument)];
    }
    return target;
}

// Tells whether the line's front sector is a control sector, one that hands its properties to
// other sectors. In Doom-format numbering the kind alone settles it, and the game matters: 213 is
// a transfer in Boom but a locked door in Strife.
bool is_control_special(Game game, bool hexen_numbering, std::int64_t special) {
    if (!hexen_numbering) {
        return doom_line_action(game, special).kind == A::transfer;
    }
    // Here the kind is not enough: 16 and 118 are transfers in the table but have no control
    // sector in front, so this returns false for them. The comparison widens the listed number to
    // 64 bits rather than cutting the special down, so 65586 is not mistaken for 50.
    for (const std::int16_t control : hexen_controls) {
        if (control == special) {
            return true;
        }
    }
    return false;
}

} // namespace quon
