// Writes the project's sample level, E1M1 of examples/sample.wad, in Doom format or, with
// the same walls and things, in Hexen format or UDMF (namespace zdoom, no BLOCKMAP):
//   make_sample_wad examples/sample.wad [doom|hexen|udmf] [keys]
// Three rooms: a hall with a pillar, a gallery through a two-sided doorway, and a
// secret room (sector special 9) behind a secret line. Things of every group at
// different skills, some for multi-player only. Drawn by quon; not meant to be played.
// With "keys", the level of examples/keys.wad instead: one room with a line of each kind
// that colour draws (secret, the three keys, several keys, exit, secret exit, teleporter,
// door) and the six keys, a damaging pool and a pillar in it, and two secret rooms beside
// it, one of them damaging.

#include <cstdio>
#include <string>
#include <vector>

#include "level_formats.h"

using namespace quon::build;

namespace {

constexpr int blocking = 0x0001;
constexpr int two_sided = 0x0004;
constexpr int secret = 0x0020;
constexpr int not_on_automap = 0x0080;
constexpr int no_side = 0xFFFF;

enum Sector { hall, gallery, secret_room };

Level sample_level() {
    const std::vector<VertexRec> vertex_list = {
        {0, 0},      {768, 0},    {768, 256},  {768, 512},  {768, 768},  {0, 768},    {768, 128},
        {1536, 128}, {1536, 256}, {1536, 512}, {1536, 640}, {768, 640},  {1792, 256}, {1792, 512},
        {256, 256},  {384, 256},  {384, 384},  {256, 384},  {1536, 384},
    };
    struct Wall {
        int from, to, flags, front, back;
    };
    const std::vector<Wall> walls = {
        {0, 5, blocking, hall, -1},
        {5, 4, blocking, hall, -1},
        {4, 3, blocking, hall, -1},
        {3, 2, two_sided, hall, gallery},
        {2, 1, blocking, hall, -1},
        {1, 0, blocking, hall, -1},
        {6, 2, blocking, gallery, -1},
        {3, 11, blocking, gallery, -1},
        {11, 10, blocking, gallery, -1},
        {10, 9, blocking, gallery, -1},
        {9, 18, two_sided, gallery, secret_room},
        {18, 8, two_sided | secret, gallery, secret_room},
        {8, 7, blocking, gallery, -1},
        {7, 6, blocking, gallery, -1},
        {9, 13, blocking, secret_room, -1},
        {13, 12, blocking | secret, secret_room, -1},
        {12, 8, blocking, secret_room, -1},
        {14, 15, blocking | not_on_automap, hall, -1},
        {15, 16, blocking, hall, -1},
        {16, 17, blocking, hall, -1},
        {17, 14, blocking, hall, -1},
    };
    std::vector<LinedefRec> line_list;
    std::vector<SidedefRec> side_list;
    for (const Wall& wall : walls) {
        LinedefRec line{wall.from, wall.to, wall.flags};
        line.front_side = static_cast<int>(side_list.size());
        side_list.push_back({wall.front, "STARTAN3"});
        line.back_side = no_side;
        if (wall.back >= 0) {
            line.back_side = static_cast<int>(side_list.size());
            side_list.push_back({wall.back, "-"});
        }
        line_list.push_back(line);
    }
    const std::vector<SectorRec> sector_list = {{0}, {0, 0, 160}, {9, 0, 128, 96}};
    const std::vector<ThingRec> thing_list = {
        {128, 128, 90, 1, 0x07},      {192, 128, 90, 2, 0x07},      {128, 192, 90, 3, 0x07},
        {192, 192, 90, 4, 0x07},      {600, 600, 180, 11, 0x07},    {1200, 500, 0, 14, 0x07},
        {1100, 300, 180, 3001, 0x07}, {1300, 400, 270, 3002, 0x06}, {1000, 550, 45, 9, 0x04},
        {600, 150, 90, 3004, 0x01},   {1650, 384, 180, 3005, 0x17}, {1000, 200, 135, 3003, 0x0C},
        {400, 600, 0, 2001, 0x07},    {500, 500, 0, 2011, 0x03},    {1700, 300, 0, 5, 0x07},
        {1700, 450, 0, 2013, 0x06},   {200, 650, 0, 2048, 0x11},    {1400, 200, 0, 2006, 0x04},
        {700, 700, 0, 2035, 0x07},    {320, 700, 0, 2012, 0x00},
    };
    return level_from(vertex_list, line_list, side_list, sector_list, thing_list, {-8, -8, 15, 7});
}

/// The room of the keys level: lines of each kind, one above the other, from (64, y) to
/// (320, y) with y = 96, 224, ...; the six keys at x 420, y = 96, 288, ... Between the first
/// two lines a hellslime pool (96, 128) to (288, 192), a sector inside the room, and above
/// the second a pillar (160, 256) to (224, 320), a hole in the room. To the right, behind
/// two doorways, a secret room (512, 0) to (768, 256) and above it a secret room that hurts
/// (Boom's bits), up to y 512; the rest of that side, up to y 1280, is the void. The
/// BLOCKMAP's area is the one the engines build for a level without one, so that every
/// format gives the same page.
Level keys_level() {
    enum KeysSector { room, pool, side_secret_room, hurting_secret_room };
    std::vector<VertexRec> vertex_list = {{0, 0}, {512, 0}, {512, 1280}, {0, 1280}};
    // Sidedef n faces sector n, and is shared by every side that faces it.
    const std::vector<SidedefRec> side_list = {{room, "STARTAN3"},
                                               {pool, "-"},
                                               {side_secret_room, "STARTAN3"},
                                               {hurting_secret_room, "-"}};
    // The room's left, top and bottom walls, clockwise, so that the room lies on their
    // front; its right wall comes with the rooms beside it.
    std::vector<LinedefRec> line_list = {
        {0, 3, blocking, room}, {3, 2, blocking, room}, {1, 0, blocking, room}};
    struct Kind {
        int flags;
        int special;
    };
    const Kind kinds[] = {{secret, 0}, {0, 28}, {0, 26}, {0, 27}, {0, 0x3800},
                          {0, 11},     {0, 51}, {0, 97}, {0, 1}};
    int y = 96;
    for (const Kind& kind : kinds) {
        const int first = static_cast<int>(vertex_list.size());
        vertex_list.push_back({64, y});
        vertex_list.push_back({320, y});
        line_list.push_back({first, first + 1, kind.flags, room, no_side, kind.special, 0});
        y += 128;
    }
    // Each wall from the previous point to the next, the front on its right. Each call adds
    // vertexes of its own, so that walls meet by their ends' positions alone.
    const auto walls = [&](const std::vector<VertexRec>& points, int flags, int front, int back) {
        const int first = static_cast<int>(vertex_list.size());
        vertex_list.insert(vertex_list.end(), points.begin(), points.end());
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            line_list.push_back({first + static_cast<int>(i), first + static_cast<int>(i) + 1,
                                 flags, front, back < 0 ? no_side : back, 0, 0});
        }
    };
    // Counter-clockwise around the pool and the pillar: the room lies outside them.
    walls({{96, 128}, {288, 128}, {288, 192}, {96, 192}, {96, 128}}, two_sided, room, pool);
    walls({{160, 256}, {224, 256}, {224, 320}, {160, 320}, {160, 256}}, blocking, room, -1);
    walls({{512, 1280}, {512, 512}}, blocking, room, -1);
    walls({{512, 512}, {512, 256}}, two_sided, room, hurting_secret_room);
    walls({{512, 256}, {512, 0}}, two_sided, room, side_secret_room);
    walls({{768, 0}, {512, 0}}, blocking, side_secret_room, -1);
    walls({{768, 256}, {768, 0}}, blocking, side_secret_room, -1);
    walls({{512, 256}, {768, 256}}, two_sided, side_secret_room, hurting_secret_room);
    walls({{768, 512}, {768, 256}}, blocking, hurting_secret_room, -1);
    walls({{512, 512}, {768, 512}}, blocking, hurting_secret_room, -1);
    std::vector<ThingRec> thing_list;
    y = 96;
    for (const int key : {13, 38, 5, 40, 6, 39}) {
        thing_list.push_back({420, y, 0, key, 0x07});
        y += 192;
    }
    thing_list.push_back({160, 32, 90, 1, 0x07});
    // Hellslime (5), a secret (9), and Boom's lightest damage (0x20) with its secret bit.
    const std::vector<SectorRec> sector_list = {{0}, {5, -8}, {9}, {0x20 | 0x80}};
    return level_from(vertex_list, line_list, side_list, sector_list, thing_list, {0, 0, 7, 11});
}

} // namespace

int main(int argc, char** argv) {
    const std::string format = argc >= 3 ? argv[2] : "doom";
    const bool keys = argc == 4 && std::string(argv[3]) == "keys";
    if (argc < 2 || argc > 4 || (argc == 4 && !keys) ||
        (format != "doom" && format != "hexen" && format != "udmf")) {
        std::fprintf(stderr, "usage: make_sample_wad OUTPUT.wad [doom|hexen|udmf] [keys]\n");
        return 2;
    }
    const Level level = keys ? keys_level() : sample_level();
    WadBuilder builder;
    if (format == "hexen") {
        add_hexen_level(builder, "E1M1", to_hexen(level));
    } else if (format == "udmf") {
        add_udmf_level(builder, "E1M1", to_udmf(level, "zdoom"));
    } else {
        builder.level("E1M1", level);
    }
    return write_wad_file(argv[1], builder.build()) ? 0 : 1;
}
