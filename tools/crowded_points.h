#pragma once

// Sectors whose corners are placed to crowd a hash table of points: the worst case of the
// area loops' start points, for the tests, the benchmark and the fuzzer's seeds.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace quon::build {

/// A sector's four corners, clockwise (y up) round their centre.
struct CrowdedQuad {
    std::array<std::array<int, 2>, 4> corners;
};

/// One quad for each of sectors 0 to count - 1 (count at most 65,536), corners from 0 to
/// 32,767, placed so that a point's key (sector << 48 | y << 32 | x) times the golden-ratio
/// multiplier has its top 16 bits zero: every corner falls in the first slots of a
/// multiply-shift table of any size up to 2^16 slots, and within the first 2^(b - 16)
/// slots of one of 2^b.
inline std::vector<CrowdedQuad> crowded_quads(int count) {
    constexpr std::uint64_t multiplier = 0x9E3779B97F4A7C15;
    // The inverse of the multiplier's low 16 bits, modulo 2^16, by Newton's steps.
    const std::uint32_t low = multiplier & 0xFFFF;
    std::uint32_t inverse = low;
    for (int i = 0; i < 4; ++i) {
        inverse = inverse * (2 - low * inverse) & 0xFFFF;
    }
    std::vector<std::vector<std::array<int, 2>>> found(static_cast<std::size_t>(count));
    int full = 0;
    for (int y = 0; y < 32768 && full < count; ++y) {
        for (int x = 0; x < 32768 && full < count; ++x) {
            const std::uint64_t key = std::uint64_t(y) << 32 | std::uint64_t(x);
            const auto top = static_cast<std::uint16_t>((key * multiplier) >> 48);
            // The sector whose bits cancel the top ones: (s * low + top) % 2^16 == 0.
            const std::uint32_t sector = (0x10000 - top) * inverse & 0xFFFF;
            if (sector >= static_cast<std::uint32_t>(count) || found[sector].size() == 4) {
                continue;
            }
            found[sector].push_back({x, y});
            full += found[sector].size() == 4 ? 1 : 0;
        }
    }
    std::vector<CrowdedQuad> quads;
    for (auto& corners : found) {
        double cx = 0;
        double cy = 0;
        for (const auto& c : corners) {
            cx += c[0] / 4.0;
            cy += c[1] / 4.0;
        }
        // Clockwise: by angle round the centre, largest first.
        std::sort(corners.begin(), corners.end(), [&](const auto& a, const auto& b) {
            return std::atan2(a[1] - cy, a[0] - cx) > std::atan2(b[1] - cy, b[0] - cx);
        });
        CrowdedQuad quad{};
        std::copy(corners.begin(), corners.end(), quad.corners.begin());
        quads.push_back(quad);
    }
    return quads;
}

/// A UDMF TEXTMAP of the quads: each its sector, its four one-sided lines facing it.
inline std::string crowded_textmap(const std::vector<CrowdedQuad>& quads) {
    std::string text = "namespace = \"doom\";\n";
    for (const CrowdedQuad& quad : quads) {
        for (const auto& c : quad.corners) {
            text += "vertex{x=" + std::to_string(c[0]) + ";y=" + std::to_string(c[1]) + ";}\n";
        }
    }
    for (std::size_t q = 0; q < quads.size(); ++q) {
        for (std::size_t i = 0; i < 4; ++i) {
            text += "linedef{v1=" + std::to_string(4 * q + i) +
                    ";v2=" + std::to_string(4 * q + (i + 1) % 4) +
                    ";sidefront=" + std::to_string(4 * q + i) + ";blocking=true;}\n";
        }
    }
    for (std::size_t q = 0; q < quads.size(); ++q) {
        for (int i = 0; i < 4; ++i) {
            text += "sidedef{sector=" + std::to_string(q) + ";}\n";
        }
    }
    for (std::size_t q = 0; q < quads.size(); ++q) {
        text += "sector{}\n";
    }
    return text;
}

} // namespace quon::build
