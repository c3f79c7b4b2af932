#pragma once

#include <span>
#include <string>
#include <vector>

#include "../io/map_options.h"
#include "../io/output_sink.h"
#include "../wad/wad.h"

namespace quon {

/// Reads the arguments (the first, the program's name, is skipped); never fails.
MapOptions parse_command_line(std::span<const std::string> args);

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
