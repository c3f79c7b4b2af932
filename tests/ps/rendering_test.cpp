// Documents rendered by Ghostscript, without anti-aliasing: the keys level drawn in colour,
// where the middle of each line has its kind's colour over the floor, each key's disc its
// key's colour, each sector's floor its colour, the void and a pillar white, and the legend's
// second row its first square, the same pixels in all three formats; and a page title outside
// ASCII. Skipped when Ghostscript is missing.

#include <gtest/gtest.h>

#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "support/rendering.h"

namespace {

using quon::test::Image;
using quon::test::map_pixel;
using quon::test::near;
using quon::test::Placement;
using quon::test::placement;
using quon::test::read_ppm;
using quon::test::rgb;

namespace fs = std::filesystem;

constexpr int resolution = 144;

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(Rendering, KeysLevelInColourInEveryFormat) {
    if (std::system("gs --version >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "Ghostscript is not installed";
    }
    const fs::path work = fs::temp_directory_path() / ("quon-render-" + std::to_string(getpid()));
    fs::create_directories(work);
    // The lines of the keys level, bottom to top, and its keys.
    const std::array<int, 3> lines[] = {
        rgb(.6, .6, .6), rgb(0.85, 0, 0),  rgb(0, 0.3, 1), rgb(0.9, 0.65, 0),  rgb(0.6, 0, 0.8),
        rgb(0, 0.65, 0), rgb(0, 0.6, 0.6), rgb(1, 0, 0.6), rgb(0.6, 0.4, 0.2),
    };
    const std::array<int, 3> keys[] = {rgb(0.85, 0, 0), rgb(0.85, 0, 0),   rgb(0, 0.3, 1),
                                       rgb(0, 0.3, 1),  rgb(0.9, 0.65, 0), rgb(0.9, 0.65, 0)};
    const std::string legend = "(secret) 0.5 .6 .6 .6 g\n(red key) 1.2 0.85 0 0 g\n"
                               "(blue key) 1.2 0 0.3 1 g\n(yellow key) 1.2 0.9 0.65 0 g\n"
                               "(several keys) 1.2 0.6 0 0.8 g\n(exit) 1.2 0 0.65 0 g\n"
                               "(secret exit) 1.2 0 0.6 0.6 g\n(teleporter) 1.2 1 0 0.6 g\n"
                               "(door) 1.2 0.6 0.4 0.2 g\n(damaging floor) 1 0.8 0.6 q\n"
                               "(secret area) 0.88 0.8 1 q\ngrestore\n";
    const std::array<int, 3> white = rgb(1, 1, 1);
    const std::array<int, 3> floor = rgb(0.94, 0.93, 0.9);
    const std::array<int, 3> hazard = rgb(1, 0.8, 0.6);
    const struct {
        const char* what;
        int x, y;
        std::array<int, 3> colour;
    } floors[] = {
        {"the room", 192, 672, floor},
        {"the hellslime pool inside the room", 192, 160, hazard},
        {"the secret room", 640, 128, rgb(0.88, 0.8, 1)},
        {"the secret room that hurts", 640, 384, hazard},
        {"the pillar, a hole in the room", 192, 288, white},
        {"the void beside the room, outside every sector", 640, 900, white},
        {"the secret room's wall", 768, 128, rgb(.6, .6, .6)},
    };
    Image first;
    for (const char* wad : {"keys.wad", "keys-hexen.wad", "keys-udmf.wad"}) {
        SCOPED_TRACE(wad);
        const fs::path document = work / "keys.ps";
        const fs::path image_file = work / "keys.ppm";
        const std::string draw = "'" QUON_EXECUTABLE "' /W '" +
                                 (fs::path(QUON_SOURCE_DIR) / "examples" / wad).string() +
                                 "' /S3 /C > '" + document.string() + "'";
        ASSERT_EQ(std::system(draw.c_str()), 0);
        const std::string text = read_file(document);
        EXPECT_NE(text.find("36 770 moveto\n" + legend), std::string::npos);
        const std::string render =
            "gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=letter -sDEVICE=ppmraw -r" +
            std::to_string(resolution) + " -dTextAlphaBits=1 -dGraphicsAlphaBits=1 -sOutputFile='" +
            image_file.string() + "' '" + document.string() + "'";
        ASSERT_EQ(std::system(render.c_str()), 0);
        const Image image = read_ppm(read_file(image_file));
        ASSERT_EQ(image.width, 612 * resolution / 72);
        const Placement place = placement(text);
        ASSERT_GT(place.scale, 0);
        const auto pixel = [&](double map_x, double map_y) {
            return map_pixel(image, place, resolution, map_x, map_y);
        };
        for (int i = 0; i < 9; ++i) {
            SCOPED_TRACE("line " + std::to_string(i));
            const auto seen = pixel(192, 96 + 128 * i);
            EXPECT_TRUE(near(seen, lines[i])) << seen[0] << " " << seen[1] << " " << seen[2];
        }
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE("key " + std::to_string(i));
            // Below the tag, which stays white, inside the disc of radius 20.
            const auto seen = pixel(420, 96 + 192 * i - 16);
            EXPECT_TRUE(near(seen, keys[i])) << seen[0] << " " << seen[1] << " " << seen[2];
        }
        // The walls around stay black.
        EXPECT_TRUE(near(pixel(0, 640), rgb(0, 0, 0)));
        for (const auto& probe : floors) {
            SCOPED_TRACE(probe.what);
            const auto seen = pixel(probe.x, probe.y);
            EXPECT_TRUE(near(seen, probe.colour)) << seen[0] << " " << seen[1] << " " << seen[2];
        }
        // The legend's entries pass the printable area's right edge: the damaging floor's
        // square begins the second row, 11 points below the first, at the left margin.
        const auto square = image.at(43 * resolution / 72, (792 - 763) * resolution / 72);
        EXPECT_TRUE(near(square, hazard)) << square[0] << " " << square[1] << " " << square[2];
        if (first.width == 0) {
            first = image;
        } else {
            EXPECT_TRUE(image.pixels == first.pixels) << "not the pixels of keys.wad";
        }
    }
    fs::remove_all(work);
}

TEST(Rendering, ATitleOutsideAsciiShowsItsLatin1Letters) {
    if (std::system("gs --version >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "Ghostscript is not installed";
    }
    const fs::path work = fs::temp_directory_path() / ("quon-latin1-" + std::to_string(getpid()));
    fs::create_directories(work);
    const fs::path wad = work / "\xC3\xA9 \xC3\xBC.wad";
    fs::copy_file(fs::path(QUON_SOURCE_DIR) / "examples" / "sample.wad", wad);
    const fs::path document = work / "map.ps";
    const std::string draw =
        "'" QUON_EXECUTABLE "' /W '" + wad.string() + "' /P A4 > '" + document.string() + "'";
    ASSERT_EQ(std::system(draw.c_str()), 0);
    // The same title through Ghostscript's own Latin-1 encoding.
    const fs::path reference = work / "reference.ps";
    std::ofstream(reference) << "/Helvetica findfont dup length dict begin\n"
                                "{ 1 index /FID ne { def } { pop pop } ifelse } forall\n"
                                "/Encoding ISOLatin1Encoding def currentdict end\n"
                                "/Reference exch definefont 8 scalefont setfont\n"
                                "36 18 moveto (E1M1  \\351 \\374.WAD) show showpage\n";
    // The bottom margin alone: a strip 300 by 24 points from the page's lower-left corner.
    const auto strip = [&](const fs::path& from) {
        const fs::path image = work / "strip.ppm";
        const std::string render = "gs -q -dSAFER -dBATCH -dNOPAUSE -dFIXEDMEDIA -sDEVICE=ppmraw "
                                   "-r144 -g600x48 -dTextAlphaBits=1 -dGraphicsAlphaBits=1 "
                                   "-sOutputFile='" +
                                   image.string() + "' '" + from.string() + "'";
        EXPECT_EQ(std::system(render.c_str()), 0);
        return read_ppm(read_file(image));
    };
    const Image drawn = strip(document);
    const Image expected = strip(reference);
    ASSERT_EQ(drawn.width, 600);
    ASSERT_EQ(expected.width, 600);
    EXPECT_NE(expected.pixels.find('\0'), std::string::npos); // the title has ink
    EXPECT_TRUE(drawn.pixels == expected.pixels);
    fs::remove_all(work);
}

} // namespace
