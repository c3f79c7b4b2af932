// Writes the WADs that tests/integration/mod_archives.sh packs into mods with zip and 7z:
//   make_mod_fixtures DIR BIG_BYTES
// Each level is one room of its own shape, so that a document shows which level it is.
//   hall.wad, cave.wad   one level each, both MAP01
//   mymod.wad            MAP03 (UDMF), then MAP02: a mod's own WAD, levels not in name order
//   mymod-iwad.wad       the same levels, signed IWAD
//   whole.wad            hall's MAP01, then mymod's levels: what a mod of both draws
//   textures.wad         PNAMES and TEXTURE1, no level
//   big.wad              hall's MAP01 with its directory first and, before the level's lumps,
//                        a music lump of BIG_BYTES zeros, written as a hole (a sparse file)
//   big-last.wad         the same with its directory last, after the zeros, as most WAD
//                        tools write it

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "level_formats.h"

using namespace quon::build;

namespace {

/// A closed room of one sector: the corners in order, a player start and a monster.
Level room(const std::vector<VertexRec>& corners, ThingRec monster) {
    std::vector<LinedefRec> lines;
    const int count = static_cast<int>(corners.size());
    lines.reserve(corners.size());
    for (int i = 0; i < count; ++i) {
        lines.push_back({i, (i + 1) % count, 0x0001, 0});
    }
    int right = 0;
    int top = 0;
    for (const VertexRec& corner : corners) {
        right = std::max(right, corner.x);
        top = std::max(top, corner.y);
    }
    const std::vector<ThingRec> things = {{64, 64, 90, 1, 0x07}, monster};
    return level_from(corners, lines, {{0, "STARTAN3"}}, {{0}}, things,
                      {0, 0, right / 128 + 1, top / 128 + 1});
}

const Level hall = room({{0, 0}, {1024, 0}, {1024, 256}, {0, 256}}, {900, 128, 180, 3001, 0x07});
const Level cave =
    room({{0, 0}, {512, 0}, {512, 768}, {256, 1024}, {0, 768}}, {256, 700, 270, 3002, 0x07});
const Level tower = room({{0, 0}, {384, 0}, {384, 1536}, {0, 1536}}, {192, 1400, 270, 3005, 0x07});
const Level court =
    room({{0, 0}, {768, 0}, {768, 768}, {384, 512}, {0, 768}}, {600, 200, 90, 9, 0x07});

void add_mymod_levels(WadBuilder& wad) {
    add_udmf_level(wad, "MAP03", to_udmf(tower, "zdoom"));
    wad.level("MAP02", court);
}

/// hall as MAP01 with the directory right after the header (or last), then zeros bytes of a
/// lump no level needs, then the level's lumps: a WAD that is read forward without holding
/// the zeros.
bool write_big_wad(const std::string& path, std::int64_t zeros, bool directory_last) {
    const std::vector<std::pair<std::string, const Bytes*>> lumps = {
        {"LINEDEFS", &hall.linedefs}, {"VERTEXES", &hall.vertexes}, {"BLOCKMAP", &hall.blockmap},
        {"SIDEDEFS", &hall.sidedefs}, {"SECTORS", &hall.sectors},   {"THINGS", &hall.things}};
    const std::int64_t count = static_cast<std::int64_t>(lumps.size()) + 2;
    Bytes head = {'P', 'W', 'A', 'D'};
    put_i32(head, count);
    Bytes lumps_bytes;
    for (const auto& lump : lumps) {
        lumps_bytes.insert(lumps_bytes.end(), lump.second->begin(), lump.second->end());
    }
    put_i32(head, directory_last ? 12 + zeros + static_cast<std::int64_t>(lumps_bytes.size()) : 12);
    const std::int64_t music_start = directory_last ? 12 : 12 + 16 * count;
    std::int64_t start = music_start + zeros;
    put_i32(head, start);
    put_i32(head, 0);
    put_name(head, "MAP01");
    Bytes tail;
    for (const auto& [name, bytes] : lumps) {
        put_i32(head, start);
        put_i32(head, static_cast<std::int64_t>(bytes->size()));
        put_name(head, name);
        start += static_cast<std::int64_t>(bytes->size());
        tail.insert(tail.end(), bytes->begin(), bytes->end());
    }
    put_i32(head, music_start);
    put_i32(head, zeros);
    put_name(head, "D_RUNNIN");
    if (directory_last) {
        // The header, the zeros, the lumps, then the directory the header ends with.
        tail.insert(tail.end(), head.begin() + 12, head.end());
        head.resize(12);
    }
    std::FILE* file = std::fopen(path.c_str(), "wb");
    const bool written = file != nullptr &&
                         std::fwrite(head.data(), 1, head.size(), file) == head.size() &&
                         std::fseek(file, static_cast<long>(zeros), SEEK_CUR) == 0 &&
                         std::fwrite(tail.data(), 1, tail.size(), file) == tail.size();
    if (file == nullptr || std::fclose(file) != 0 || !written) {
        std::perror(path.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    char* end = nullptr;
    const long long zeros = argc == 3 ? std::strtoll(argv[2], &end, 10) : -1;
    if (argc != 3 || *end != '\0' || zeros < 0 || zeros > (std::int64_t{1} << 31) - 4096) {
        std::fprintf(stderr, "usage: make_mod_fixtures DIR BIG_BYTES\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    WadBuilder mymod;
    add_mymod_levels(mymod);
    WadBuilder whole;
    whole.level("MAP01", hall);
    add_mymod_levels(whole);
    const Bytes pnames = {1, 0, 0, 0, 'W', 'A', 'L', 'L', '0', '1', 0, 0};
    const bool good =
        write_wad_file((dir + "hall.wad").c_str(), WadBuilder().level("MAP01", hall).build()) &&
        write_wad_file((dir + "cave.wad").c_str(), WadBuilder().level("MAP01", cave).build()) &&
        write_wad_file((dir + "mymod.wad").c_str(), mymod.build()) &&
        write_wad_file((dir + "mymod-iwad.wad").c_str(), mymod.build("IWAD")) &&
        write_wad_file((dir + "whole.wad").c_str(), whole.build()) &&
        write_wad_file(
            (dir + "textures.wad").c_str(),
            WadBuilder().lump("PNAMES", pnames).lump("TEXTURE1", {0, 0, 0, 0}).build()) &&
        write_big_wad(dir + "big.wad", zeros, false) &&
        write_big_wad(dir + "big-last.wad", zeros, true);
    return good ? 0 : 1;
}
