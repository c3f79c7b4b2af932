#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "../game/game.h"
#include "io/version.h"

namespace quon {

/// The paper a page is laid out for: its name as the document gives it, and its size in
/// points.
struct Paper {
    std::string name;
    int width = 0;
    int height = 0;
};

/// The kind of document written: PostScript, PDF or SVG.
enum class Format : std::uint8_t { ps, pdf, svg };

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
    /// /T: what each trigger acts on, where each teleporter leads, every secret by number.
    bool links = false;
    /// The value of /P as typed, when given.
    std::optional<std::string> paper_text;
    /// The paper /P names, once known; without it the page is laid out for US Letter as
    /// it always was.
    std::optional<Paper> paper;
    /// The value of /G as typed, when given, and the game it names, once known: the game
    /// of every level's things and specials.
    std::optional<std::string> game_text;
    std::optional<Game> game;
    /// The value of /F as typed, when given, and the format of the document.
    std::optional<std::string> format_text;
    Format format = Format::ps;
    /// Where on the command line /P, /G and /F were last given, so that the first bad one is
    /// the one reported.
    std::size_t paper_at = 0;
    std::size_t game_at = 0;
    std::size_t format_at = 0;
    bool show_help = false;
};

} // namespace quon
