#pragma once

#include <span>
#include <string>
#include <vector>

#include "../io/output_sink.h"
#include "../wad/wad.h"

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
    bool show_help = false;
};

/// Reads the arguments (the first, the program's name, is skipped); never fails.
MapOptions parse_command_line(std::span<const std::string> args);

/// Writes the usage screen.
void print_usage(OutputSink& err);

/// The whole run: options, then usage, listing or map. Returns the exit status.
int run_quon(std::span<const std::string> args, OutputSink& out, OutputSink& err,
             const SourceOpener& open = open_file_source);

} // namespace quon
