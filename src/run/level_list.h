#pragma once

// What a run says of a WAD's levels: the hint after an unknown level, naming those there are,
// and the listing of /D /ALL.

#include <span>
#include <string>
#include <string_view>

#include "../io/output_sink.h"

namespace quon {

/// "FREEDOOM2.WAD has 32 levels: MAP01 to MAP32; give one with /L, or /ALL for all.\n": the
/// names in the atlas's order, runs of consecutive numbers (same prefix, same digit count)
/// as "FIRST to LAST", at most 20 items and then how many more levels.
std::string levels_hint(std::string_view shown_file, std::span<const std::string> names);

/// A level as /D /ALL lists it.
struct ListedLevel {
    std::string name;
    /// "Doom", "Hexen", "UDMF zdoom" ...
    std::string format;
    std::string_view game;
    /// Empty where no level-name source names it.
    std::string title;
    /// The archive entry it comes from; empty in a WAD.
    std::string entry;
};

/// One line a level, its fields tab-separated; the entry only for a level of an archive.
void write_level_list(std::span<const ListedLevel> levels, OutputSink& out);

} // namespace quon
