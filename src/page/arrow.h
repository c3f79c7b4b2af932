#pragma once

#include <array>

namespace quon {

/// An arrow on the page: its line from the tail to its head's base, and its head.
struct Arrow {
    double tail_x = 0;
    double tail_y = 0;
    double base_x = 0;
    double base_y = 0;
    /// The head: its tip, then the two corners of its base.
    std::array<std::array<double, 2>, 3> head{};
};

/// The arrow from a tail to a tip (apart), its head head_length long (at most the arrow's
/// length) and twice half_width across.
Arrow arrow_to(double tail_x, double tail_y, double tip_x, double tip_y, double head_length,
               double half_width);

} // namespace quon
