#include <array>
#include <cstring>

#include "map_writer.h"

namespace quon {
namespace {

enum class Group : std::uint8_t { none, monster, player_start, object };

struct ThingEntry {
    std::int16_t type;
    std::string_view text;
    bool multi_player_only = false;
};

// The entry text starts the thing's line: the tag, and for monsters the radius. The first
// game's things come first, then Doom II's (and MBF's helper dog).
constexpr ThingEntry monsters[] = {
    {7, "(SP) 128"},    {9, "(SR)  20"},    {16, "(CD)  40"},   {58, "(SE)  30"},
    {3001, "(IM)  20"}, {3002, "(DM)  30"}, {3003, "(BR)  24"}, {3004, "(HM)  20"},
    {3005, "(TM)  31"}, {3006, "(LS)  16"}, {64, "(AV)  20"},   {65, "(CN)  20"},
    {66, "(RV)  20"},   {67, "(MC)  48"},   {68, "(AR)  64"},   {69, "(HK)  24"},
    {71, "(PE)  31"},   {72, "(CK)  16"},   {84, "(WS)  20"},   {88, "(IC)  16"},
    {888, "(DG)  12"},
};

constexpr ThingEntry player_starts[] = {
    {1, "(P1)"},       {2, "(P2)", true},  {3, "(P3)", true},
    {4, "(P4)", true}, {11, "(DS)", true}, {14, "(TX)"},
};

constexpr ThingEntry objects[] = {
    {5, "(BK)"},    {6, "(YK)"},    {8, "(BP)"},    {13, "(RK)"},   {17, "(CL)"},   {38, "(RK)"},
    {39, "(YK)"},   {40, "(BK)"},   {2001, "(SG)"}, {2002, "(CG)"}, {2003, "(RL)"}, {2004, "(PG)"},
    {2005, "(CH)"}, {2006, "(BG)"}, {2007, "(CP)"}, {2008, "(SH)"}, {2010, "(RT)"}, {2011, "(SM)"},
    {2012, "(MK)"}, {2013, "(SS)"}, {2014, "(HL)"}, {2015, "(AM)"}, {2018, "(GA)"}, {2019, "(BA)"},
    {2022, "(IL)"}, {2023, "(BR)"}, {2024, "(IS)"}, {2025, "(RD)"}, {2026, "(MP)"}, {2045, "(LT)"},
    {2046, "(BT)"}, {2047, "(CC)"}, {2048, "(BB)"}, {2049, "(BH)"}, {82, "(DB)"},   {83, "(MS)"},
};

/// The key objects, whose disc is filled in their key's colour when drawn in colour.
constexpr struct {
    std::int16_t type;
    LineKind key;
} keys[] = {
    {5, LineKind::blue_key},    {40, LineKind::blue_key}, {6, LineKind::yellow_key},
    {39, LineKind::yellow_key}, {13, LineKind::red_key},  {38, LineKind::red_key},
};

/// Every listed type is below this, so a type finds its entry with one index.
constexpr int type_limit = 4096;

struct Slot {
    Group group = Group::none;
    LineKind key = LineKind::plain;
    const ThingEntry* entry = nullptr;
};

template <std::size_t N>
constexpr void fill(std::array<Slot, type_limit>& slots, Group group,
                    const ThingEntry (&table)[N]) {
    for (const ThingEntry& entry : table) {
        slots[static_cast<std::size_t>(entry.type)] = Slot{group, LineKind::plain, &entry};
    }
}

constexpr std::array<Slot, type_limit> make_slots() {
    std::array<Slot, type_limit> slots{};
    fill(slots, Group::monster, monsters);
    fill(slots, Group::player_start, player_starts);
    fill(slots, Group::object, objects);
    for (const auto& key : keys) {
        slots[static_cast<std::size_t>(key.type)].key = key.key;
    }
    return slots;
}

constexpr std::array<Slot, type_limit> slots = make_slots();

/// Present at a chosen skill, and in single player or, with /MUL, in a multi-player mode.
bool is_selected(std::uint8_t bits, std::uint8_t skills, std::uint8_t modes) {
    return (bits & skills) != 0 && (bits & modes) != 0;
}

char* put_text(char* p, std::string_view text) {
    std::memcpy(p, text.data(), text.size());
    return p + text.size();
}

} // namespace

void write_things(const MapLevel& level, const MapOptions& options, OutputSink& out) {
    constexpr std::size_t longest_line = 8 + 4 + 3 * 7 + 3 + 16;
    const auto skills = static_cast<std::uint8_t>((options.skills_1_2 ? presence::skills_1_2 : 0) |
                                                  (options.skill_3 ? presence::skill_3 : 0) |
                                                  (options.skills_4_5 ? presence::skills_4_5 : 0));
    const auto modes = static_cast<std::uint8_t>(
        presence::single_player | (options.multi_player ? presence::multi_player : 0));
    for (const MapThing& thing : level.things) {
        if (!is_selected(thing.presence, skills, modes)) {
            continue;
        }
        const std::int32_t type = thing.type;
        if (type < 0 || type >= type_limit) {
            continue;
        }
        const Slot slot = slots[static_cast<std::size_t>(type)];
        const bool drawn = (slot.group == Group::monster && options.draw_monsters) ||
                           (slot.group == Group::player_start && options.draw_player_starts &&
                            (!slot.entry->multi_player_only || options.multi_player)) ||
                           (slot.group == Group::object && options.draw_objects);
        if (!drawn) {
            continue;
        }
        char* p = put_text(out.reserve(longest_line), slot.entry->text);
        if (slot.group == Group::player_start) {
            p = put_text(p, " 16");
        }
        *p++ = ' ';
        if (slot.group != Group::object) {
            p = write_short_int(p, thing.angle);
            *p++ = ' ';
        }
        p = write_short_int(p, thing.x);
        *p++ = ' ';
        p = write_short_int(p, thing.y);
        if (options.colour && slot.key != LineKind::plain) {
            *p++ = ' ';
            p = put_text(p, kind_style(slot.key).rgb);
            p = put_text(p, " k\n");
        } else {
            p = put_text(p, slot.group == Group::object ? " a\n" : " m\n");
        }
        out.commit(p);
    }
}

} // namespace quon
