#pragma once

#include <string>

namespace quon {

inline constexpr const char* version_text = "RQX 1.3a";

/// The option state of one run.
struct MapOptions {
    std::string wad_file = "doom.wad";
    /// Upper-cased when given.
    std::string level_name = "E1M1";
    bool draw_objects = true;
    bool draw_monsters = true;
    bool draw_player_starts = true;
    bool skills_1_2 = false;
    bool skill_3 = false;
    bool skills_4_5 = false;
    bool multi_player = false;
    bool directory_listing = false;
    /// Every level of the WAD, a page each, in one document.
    bool all_levels = false;
    /// Keys, locked doors, exits, teleporters and doors in colour, with a legend.
    bool colour = false;
    bool show_help = false;
};

} // namespace quon
