#pragma once

// What the program tells of itself: its version and its credits, on the usage screen and,
// handed to the writers, in every document's header.

#include "../io/map_options.h"
#include "io/version.h"

namespace quon {

/// The three credit lines, each with its date.
inline constexpr Credit credits[3] = {
    {"First release of this program: ", "22 December 2026", "."},
    {"Draws the level format of Doom, released ", "10 December 1993", "."},
    {"Page layout for PostScript Level 1, defined ", "1985", "."},
};

inline constexpr ProgramText program_text{version_text, credits};

} // namespace quon
