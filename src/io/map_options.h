#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quon {

/// The game of a level's things and specials (game/game.h): io needs only its name.
enum class Game : std::uint8_t;

/// A credit line of the usage screen and the document header: its text before the date,
/// the date, and after it.
struct Credit {
    const char* before;
    const char* date;
    const char* after;
};

/// What the program tells of itself in a document's header: its version and its credits.
struct ProgramText {
    std::string_view version;
    std::span<const Credit> credits;
};

/// The paper a page is laid out for: its name as the document gives it, and its size in
/// points.
struct Paper {
    std::string name;
    int width = 0;
    int height = 0;
};

/// What the writers draw and tell: the document's file and level names, the things drawn,
/// the paper, the game and the program's own text.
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
    /// Keys, locked doors, exits, teleporters and doors in colour, with a legend.
    bool colour = false;
    /// /T: what each trigger acts on, where each teleporter leads, every secret by number.
    bool links = false;
    /// The paper /P names, once known; without it the page is laid out for US Letter as
    /// it always was.
    std::optional<Paper> paper;
    /// The game of every level's things and specials, where given.
    std::optional<Game> game;
    /// The program's version and credits, as the run hands them over.
    ProgramText program;
};

} // namespace quon
