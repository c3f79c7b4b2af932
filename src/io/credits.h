#pragma once

namespace quon {

/// The three credit lines of the usage screen and the document header:
/// each text holds one "%s", filled with its date.
struct Credit {
    const char* before;
    const char* date;
    const char* after;
};

inline constexpr Credit credits[3] = {
    {"First release of this program: ", "22 December 2026", "."},
    {"Draws the level format of Doom, released ", "10 December 1993", "."},
    {"Page layout for PostScript Level 1, defined ", "1985", "."},
};

} // namespace quon
