#include "text_metrics.h"

#include <array>
#include <cstdint>

namespace quon {
namespace {

/// Advance widths in 1/1000 em of Helvetica's glyphs (Adobe's Core 14 metrics), by the byte that
/// shows them in Helvetica-Latin1 (the prologue's encoding); 0 where no glyph is encoded.
constexpr std::array<std::uint16_t, 256> helvetica_units = {
    0,    0,   0,   0,   0,   0,   0,    0,   0,   0,   0,   0,   0,   0,   0,   0,   // 0x00
    0,    0,   0,   0,   0,   0,   0,    0,   0,   0,   0,   0,   0,   0,   0,   0,   // 0x10
    278,  278, 355, 556, 556, 889, 667,  191, 333, 333, 389, 584, 278, 333, 278, 278, // 0x20
    556,  556, 556, 556, 556, 556, 556,  556, 556, 556, 278, 278, 584, 584, 584, 556, // 0x30
    1015, 667, 667, 722, 722, 667, 611,  778, 722, 278, 500, 667, 556, 833, 722, 778, // 0x40
    667,  778, 722, 667, 611, 722, 667,  944, 667, 667, 611, 278, 278, 278, 469, 556, // 0x50
    333,  556, 556, 500, 556, 556, 278,  556, 556, 222, 222, 500, 222, 833, 556, 556, // 0x60
    556,  556, 333, 500, 278, 556, 500,  722, 500, 500, 500, 334, 260, 334, 584, 0,   // 0x70
    0,    0,   0,   0,   0,   0,   0,    0,   0,   0,   0,   0,   0,   0,   0,   0,   // 0x80
    0,    0,   0,   0,   0,   0,   0,    0,   0,   0,   0,   0,   0,   0,   0,   0,   // 0x90
    278,  333, 556, 556, 556, 556, 260,  556, 333, 737, 370, 556, 584, 333, 737, 333, // 0xA0
    400,  584, 333, 333, 333, 556, 537,  278, 333, 333, 365, 556, 834, 834, 834, 611, // 0xB0
    667,  667, 667, 667, 667, 667, 1000, 722, 667, 667, 667, 667, 278, 278, 278, 278, // 0xC0
    722,  722, 778, 778, 778, 778, 778,  584, 778, 722, 722, 722, 722, 667, 667, 611, // 0xD0
    556,  556, 556, 556, 556, 556, 889,  500, 556, 556, 556, 556, 278, 278, 278, 278, // 0xE0
    556,  556, 556, 556, 556, 556, 556,  584, 611, 556, 556, 556, 556, 500, 556, 500, // 0xF0
};

constexpr std::string_view ellipsis = "...";

/// Room for rounding in the caller's sums of widths: far below a printed difference.
constexpr double slack = 1e-9;

long units_of(std::string_view text) {
    long units = 0;
    for (const char c : text) {
        units += helvetica_units[static_cast<unsigned char>(c)];
    }
    return units;
}

double points(long units, double size) {
    return static_cast<double>(units) * size / 1000.0;
}

} // namespace

double helvetica_width(std::string_view text, double size) {
    return points(units_of(text), size);
}

std::string fit_text(std::string_view text, double size, double width) {
    if (points(units_of(text), size) <= width + slack) {
        return std::string(text);
    }
    long units = units_of(ellipsis);
    if (points(units, size) > width + slack) {
        return "";
    }
    std::size_t kept = 0;
    while (kept < text.size()) {
        const long next = units + helvetica_units[static_cast<unsigned char>(text[kept])];
        if (points(next, size) > width + slack) {
            break;
        }
        units = next;
        ++kept;
    }
    return std::string(text.substr(0, kept)) + std::string(ellipsis);
}

} // namespace quon
