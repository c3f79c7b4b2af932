#pragma once

#include <span>
#include <string>
#include <vector>

#include "../io/map_options.h"
#include "../io/output_sink.h"
#include "../wad/wad.h"

namespace quon {

/// The kind of document written: PostScript, PDF or SVG.
enum class Format : std::uint8_t { ps, pdf, svg };

/// The option state of one run: what the writers draw, and what the run itself does with
/// the file (list it, draw one level or every one, or only show the usage screen), with the
/// values of /P, /G and /F as typed and where they stood.
struct RunOptions : MapOptions {
    bool directory_listing = false;
    /// Every level of the WAD, a page each, in one document.
    bool all_levels = false;
    bool show_help = false;
    /// The values of /P, /G and /F as typed, when given.
    std::optional<std::string> paper_text;
    std::optional<std::string> game_text;
    std::optional<std::string> format_text;
    Format format = Format::ps;
    /// Where on the command line /P, /G and /F were last given, so that the first bad one is
    /// the one reported.
    std::size_t paper_at = 0;
    std::size_t game_at = 0;
    std::size_t format_at = 0;
};

/// Reads the arguments (the first, the program's name, is skipped); never fails.
RunOptions parse_command_line(std::span<const std::string> args);

/// The paper a /P value names: a name in any case, or a size "WxH" in whole points from
/// 144 to 14400.
std::optional<Paper> find_paper(std::string_view text);

/// The format /F names: PS, PDF or SVG, in any case.
std::optional<Format> format_named(std::string_view text);

/// Writes the usage screen.
void print_usage(OutputSink& err);

/// The whole run: options, then usage, listing or map. Returns the exit status.
int run_quon(std::span<const std::string> args, OutputSink& out, OutputSink& err,
             const SourceOpener& open = open_file_source);

} // namespace quon
