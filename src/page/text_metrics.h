#pragma once

#include <string>
#include <string_view>

namespace quon {

/// Width in points of Latin-1 bytes shown in Helvetica at size points, unkerned as show sets
/// them; a byte with no glyph counts as nothing.
double helvetica_width(std::string_view text, double size);

/// The text when it fits in width points of Helvetica at size; else its longest start that
/// fits with "..." after it, or "" when "..." alone does not fit.
std::string fit_text(std::string_view text, double size, double width);

} // namespace quon
