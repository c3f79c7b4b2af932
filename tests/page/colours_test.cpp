/*
 * Checks that the colours of the map can be told apart, by distance in CIELAB instead of in RGB,
 * whose steps do not match what the eye sees. Colour texts go through lab_of, and delta_e gives
 * the distance that every pair must reach.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "page/page.h"

namespace quon {
namespace {

struct Lab {
    double l, a, b;
};

/// An "r g b" text of sRGB components as CIELAB (D65).
Lab lab_of(std::string_view rgb) {
    std::istringstream in{std::string(rgb)};
    double c[3] = {};
    in >> c[0] >> c[1] >> c[2];
    // Undoes the sRGB transfer curve, since the matrix below holds for linear light only.
    for (double& v : c) {
        v = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    }
    // Divided by the white point, so white gives about 1 for x, y and z.
    const double x = (0.4124 * c[0] + 0.3576 * c[1] + 0.1805 * c[2]) / 0.95047;
    const double y = 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
    const double z = (0.0193 * c[0] + 0.1192 * c[1] + 0.9505 * c[2]) / 1.08883;
    const auto f = [](double t) {
        constexpr double d = 6.0 / 29;
        // The straight piece near black meets the cube root at d cubed; for t = 0 it gives 4/29,
        // and so a lightness of 116 * 4/29 - 16 = 0.
        return t > d * d * d ? std::cbrt(t) : t / (3 * d * d) + 4.0 / 29;
    };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

double delta_e(std::string_view first, std::string_view second) {
    const Lab p = lab_of(first);
    const Lab q = lab_of(second);
    // The plain Euclidean distance, in which black and white are 100 apart.
    return std::hypot(p.l - q.l, p.a - q.a, p.b - q.b);
}

TEST(Colours, EveryLineKindStandsApartFromTheOthersAndFromTheFillsUnderIt) {
    // The colours as the documents write them: the legend's, the lines', the fills'.
    std::vector<std::pair<std::string, std::string>> lines;
    for (std::size_t k = 0; k < line_kind_count; ++k) {
        const auto kind = static_cast<LineKind>(k);
        const LegendEntry entry = legend_line(kind);
        if (!entry.rgb.empty()) {
            lines.emplace_back(entry.name, entry.rgb);
        }
    }
    EXPECT_EQ(legend_line(LineKind::secret).rgb, std::string(secret_line_gray(true)) + " " +
                                                     std::string(secret_line_gray(true)) + " " +
                                                     std::string(secret_line_gray(true)));
    MapLevel level;
    level.sector_marks = {0};
    const AreaLoops::Loop floor{0, 0, 0, false};
    const std::vector<std::pair<std::string, std::string_view>> fills = {
        {"floor", loop_rgb(level, floor)},
        {"damaging floor", area_rgb(true)},
        {"secret area", area_rgb(false)}};
    // Exactly one kind may lack a legend colour; a second would otherwise drop out of the
    // comparison unnoticed.
    ASSERT_EQ(lines.size(), line_kind_count - 1);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        for (std::size_t j = i + 1; j < lines.size(); ++j) {
            SCOPED_TRACE(lines[i].first + " against " + lines[j].first);
            EXPECT_GE(delta_e(lines[i].second, lines[j].second), 25);
        }
        for (const auto& [name, rgb] : fills) {
            SCOPED_TRACE(lines[i].first + " on " + name);
            EXPECT_GE(delta_e(lines[i].second, rgb), 25);
        }
    }
}

} // namespace
} // namespace quon
