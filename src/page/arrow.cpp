/*
 * Builds an arrow's line and triangular head from the unit vector that points from tail to tip.
 */
#include "arrow.h"

#include <algorithm>
#include <cmath>

namespace quon {

Arrow arrow_to(double tail_x, double tail_y, double tip_x, double tip_y, double head_length,
               double half_width) {
    const double length = std::hypot(tip_x - tail_x, tip_y - tail_y);
    const double ux = (tip_x - tail_x) / length;
    const double uy = (tip_y - tail_y) / length;
    // A short arrow is all head: with length 3 and head_length 5, head is 3 and the base falls on
    // the tail.
    const double head = std::min(head_length, length);
    Arrow arrow;
    arrow.tail_x = tail_x;
    arrow.tail_y = tail_y;
    arrow.base_x = tip_x - ux * head;
    arrow.base_y = tip_y - uy * head;
    arrow.head = {{{tip_x, tip_y},
                   {arrow.base_x - uy * half_width, arrow.base_y + ux * half_width},
                   {arrow.base_x + uy * half_width, arrow.base_y - ux * half_width}}};
    return arrow;
}

} // namespace quon
