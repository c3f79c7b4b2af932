// Compares two renderings of one page, binary PPM images (P6, maxval 255), for the tests
// that draw a document in several formats:
//   compare_renderings A.ppm B.ppm LIMIT_PERCENT [WxH]
// Both images are cropped to their common size, or to WxH (at most that common size). A
// pixel is dark when any of its channels is below 97% of white. A dark pixel of one image
// differs when the other image has no dark pixel within one pixel of it (its 3x3
// neighbourhood), so that a line drawn a pixel over is no difference. The share is the
// differing pixels of both images over the pixels dark in either. Prints
//   dark 12345 differing 67 share 0.543%
// and exits 0 when the share is at most LIMIT_PERCENT, 1 when it is more, 2 on a bad
// argument or file.

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t max_side = 1 << 16;

struct Image {
    std::int64_t width = 0;
    std::int64_t height = 0;
    std::vector<unsigned char> rgb; // width * height * 3 bytes, row by row from the top
};

/// Skips the blanks and comments before a header field.
void skip_blanks(const std::vector<unsigned char>& data, std::size_t& at) {
    while (at < data.size()) {
        const unsigned char c = data[at];
        if (c == '#') {
            while (at < data.size() && data[at] != '\n' && data[at] != '\r') {
                ++at;
            }
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            ++at;
        } else {
            return;
        }
    }
}

/// A header field: a decimal number from 1 to max_side, or -1.
std::int64_t header_number(const std::vector<unsigned char>& data, std::size_t& at) {
    skip_blanks(data, at);
    std::int64_t value = 0;
    const std::size_t start = at;
    while (at < data.size() && data[at] >= '0' && data[at] <= '9') {
        value = value * 10 + (data[at] - '0');
        ++at;
        if (value > max_side) {
            return -1;
        }
    }
    return at == start || value == 0 ? -1 : value;
}

bool read_ppm(const char* path, Image& image, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot be read";
        return false;
    }
    const std::vector<unsigned char> data{std::istreambuf_iterator<char>(in), {}};
    if (data.size() < 2 || data[0] != 'P' || data[1] != '6') {
        error = "is not a binary PPM (P6)";
        return false;
    }
    std::size_t at = 2;
    image.width = header_number(data, at);
    image.height = header_number(data, at);
    const std::int64_t maxval = header_number(data, at);
    if (image.width < 0 || image.height < 0 || maxval < 0) {
        error = "has a malformed header";
        return false;
    }
    if (maxval != 255) {
        error = "has maxval " + std::to_string(maxval) + ", not 255";
        return false;
    }
    // One blank ends the header; the pixels follow.
    if (at >= data.size()) {
        error = "ends in its header";
        return false;
    }
    ++at;
    const std::uint64_t bytes =
        static_cast<std::uint64_t>(image.width) * static_cast<std::uint64_t>(image.height) * 3U;
    if (data.size() - at < bytes) {
        error = "holds " + std::to_string(data.size() - at) + " bytes of pixels, not " +
                std::to_string(bytes);
        return false;
    }
    image.rgb.assign(data.begin() + static_cast<std::ptrdiff_t>(at),
                     data.begin() + static_cast<std::ptrdiff_t>(at + bytes));
    return true;
}

/// Which pixels of the image's top-left width x height are dark.
std::vector<bool> dark_pixels(const Image& image, std::int64_t width, std::int64_t height) {
    std::vector<bool> dark(static_cast<std::size_t>(width * height));
    for (std::int64_t y = 0; y < height; ++y) {
        for (std::int64_t x = 0; x < width; ++x) {
            const std::size_t at = static_cast<std::size_t>((y * image.width + x) * 3);
            bool is_dark = false;
            for (std::size_t c = 0; c < 3; ++c) {
                // Below 0.97 * 255.
                is_dark = is_dark || image.rgb[at + c] * 100 < 97 * 255;
            }
            dark[static_cast<std::size_t>(y * width + x)] = is_dark;
        }
    }
    return dark;
}

/// Whether the image has a dark pixel within one pixel of (x, y).
bool dark_near(const std::vector<bool>& dark, std::int64_t width, std::int64_t height,
               std::int64_t x, std::int64_t y) {
    for (std::int64_t ny = y - 1; ny <= y + 1; ++ny) {
        for (std::int64_t nx = x - 1; nx <= x + 1; ++nx) {
            if (nx >= 0 && ny >= 0 && nx < width && ny < height &&
                dark[static_cast<std::size_t>(ny * width + nx)]) {
                return true;
            }
        }
    }
    return false;
}

bool parse_size(const std::string& text, std::int64_t& width, std::int64_t& height) {
    const std::size_t x = text.find('x');
    if (x == std::string::npos) {
        return false;
    }
    const std::string w = text.substr(0, x);
    const std::string h = text.substr(x + 1);
    if (w.empty() || h.empty() || w.find_first_not_of("0123456789") != std::string::npos ||
        h.find_first_not_of("0123456789") != std::string::npos || w.size() > 6 || h.size() > 6) {
        return false;
    }
    width = std::stoll(w);
    height = std::stoll(h);
    return width > 0 && height > 0;
}

bool parse_limit(const char* text, double& limit) {
    char* end = nullptr;
    errno = 0;
    limit = std::strtod(text, &end);
    return end != text && *end == '\0' && errno == 0 && limit >= 0;
}

} // namespace

int main(int argc, char** argv) {
    double limit = 0;
    if ((argc != 4 && argc != 5) || !parse_limit(argv[3], limit)) {
        std::fprintf(stderr, "usage: compare_renderings A.ppm B.ppm LIMIT_PERCENT [WxH]\n");
        return 2;
    }
    Image a;
    Image b;
    std::string error;
    for (int i = 1; i <= 2; ++i) {
        if (!read_ppm(argv[i], i == 1 ? a : b, error)) {
            std::fprintf(stderr, "compare_renderings: %s %s\n", argv[i], error.c_str());
            return 2;
        }
    }
    std::int64_t width = std::min(a.width, b.width);
    std::int64_t height = std::min(a.height, b.height);
    if (argc == 5) {
        std::int64_t w = 0;
        std::int64_t h = 0;
        if (!parse_size(argv[4], w, h)) {
            std::fprintf(stderr, "compare_renderings: %s is not a size WxH\n", argv[4]);
            return 2;
        }
        if (w > width || h > height) {
            std::fprintf(stderr, "compare_renderings: %s is larger than the images' %lldx%lld\n",
                         argv[4], static_cast<long long>(width), static_cast<long long>(height));
            return 2;
        }
        width = w;
        height = h;
    }
    const std::vector<bool> dark_a = dark_pixels(a, width, height);
    const std::vector<bool> dark_b = dark_pixels(b, width, height);
    std::int64_t dark = 0;
    std::int64_t differing = 0;
    for (std::int64_t y = 0; y < height; ++y) {
        for (std::int64_t x = 0; x < width; ++x) {
            const std::size_t at = static_cast<std::size_t>(y * width + x);
            dark += dark_a[at] || dark_b[at] ? 1 : 0;
            differing += dark_a[at] && !dark_near(dark_b, width, height, x, y) ? 1 : 0;
            differing += dark_b[at] && !dark_near(dark_a, width, height, x, y) ? 1 : 0;
        }
    }
    const double share =
        dark == 0 ? 0 : 100.0 * static_cast<double>(differing) / static_cast<double>(dark);
    std::printf("dark %lld differing %lld share %.3f%%\n", static_cast<long long>(dark),
                static_cast<long long>(differing), share);
    return share <= limit ? 0 : 1;
}
