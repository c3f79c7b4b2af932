#pragma once

// Reading back what Ghostscript renders: its PPM images, and where a document put the map.

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace quon::test {

/// A binary PPM image as Ghostscript's ppmraw device writes it.
struct Image {
    int width = 0;
    int height = 0;
    std::string pixels;
    std::array<int, 3> at(int column, int row) const {
        if (column < 0 || row < 0 || column >= width || row >= height) {
            return {-1, -1, -1};
        }
        const auto i = (static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                        static_cast<std::size_t>(column)) *
                       3;
        return {static_cast<unsigned char>(pixels[i]), static_cast<unsigned char>(pixels[i + 1]),
                static_cast<unsigned char>(pixels[i + 2])};
    }
};

inline Image read_ppm(const std::string& bytes) {
    // Four header fields, each after blanks or "#" comments, then one blank.
    Image image;
    std::size_t at = 0;
    std::string fields[4];
    for (std::string& field : fields) {
        while (at < bytes.size() &&
               (std::isspace(static_cast<unsigned char>(bytes[at])) || bytes[at] == '#')) {
            at = bytes[at] == '#' ? bytes.find('\n', at) : at + 1;
        }
        while (at < bytes.size() && !std::isspace(static_cast<unsigned char>(bytes[at]))) {
            field += bytes[at++];
        }
    }
    if (fields[0] != "P6" || fields[3] != "255" || at >= bytes.size()) {
        return image;
    }
    image.width = std::atoi(fields[1].c_str());
    image.height = std::atoi(fields[2].c_str());
    image.pixels = bytes.substr(at + 1);
    if (image.pixels.size() < static_cast<std::size_t>(image.width) * image.height * 3) {
        image.width = image.height = 0;
    }
    return image;
}

/// The map's scale and origin as the document's page set-up gives them (not turned).
struct Placement {
    double scale = 0;
    double origin_x = 0;
    double origin_y = 0;
};

inline Placement placement(const std::string& document) {
    Placement place;
    const std::string upright = "\n36.000000 36.000000 translate\n";
    const auto at = document.find(upright);
    if (at == std::string::npos) {
        return place;
    }
    double scale_y = 0;
    std::sscanf(document.c_str() + at + upright.size(), "%lf %lf scale\n%lf %lf translate",
                &place.scale, &scale_y, &place.origin_x, &place.origin_y);
    place.origin_x = -place.origin_x;
    place.origin_y = -place.origin_y;
    return place;
}

inline std::array<int, 3> rgb(double red, double green, double blue) {
    return {static_cast<int>(std::lround(red * 255)), static_cast<int>(std::lround(green * 255)),
            static_cast<int>(std::lround(blue * 255))};
}

/// The pixel at a map point of a Letter page (upright, in its printable area's corner)
/// rendered at that resolution.
inline std::array<int, 3> map_pixel(const Image& image, const Placement& place, int resolution,
                                    double map_x, double map_y) {
    const double page_x = 36 + (map_x - place.origin_x) * place.scale;
    const double page_y = 36 + (map_y - place.origin_y) * place.scale;
    return image.at(static_cast<int>(page_x * resolution / 72),
                    static_cast<int>((792 - page_y) * resolution / 72));
}

/// Whether two colours differ by at most 2 in each channel.
inline bool near(std::array<int, 3> a, std::array<int, 3> b) {
    for (int i = 0; i < 3; ++i) {
        if (std::abs(a[i] - b[i]) > 2) {
            return false;
        }
    }
    return true;
}

} // namespace quon::test
