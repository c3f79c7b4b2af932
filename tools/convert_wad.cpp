// Writes every Doom-format level of a WAD again in another format, for the tests that
// require each format to draw the same document:
//   convert_wad IN.wad OUT.wad hexen|udmf-doom|udmf-zdoom|no-blockmap
// or packs them as a mod's maps, each level a WAD maps/NAME.wad in a ZIP or 7z archive,
// every other one with its marker renamed (the map's name is its file's):
//   convert_wad IN.wad OUT.pk3 pk3|pk3-stored|pk7
// Only the levels are written. A level is a marker followed by Doom's level lumps.

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "archive_writer.h"
#include "level_formats.h"

using namespace quon::build;

namespace {

struct Entry {
    std::string name;
    Bytes data;
};

bool read_entries(const char* path, std::vector<Entry>& entries) {
    std::ifstream in(path, std::ios::binary);
    const Bytes wad{std::istreambuf_iterator<char>(in), {}};
    if (wad.size() < 12) {
        return false;
    }
    const std::int64_t count = get_i32(wad, 4);
    const std::int64_t directory = get_i32(wad, 8);
    if (count < 0 || directory < 0 ||
        directory + count * 16 > static_cast<std::int64_t>(wad.size())) {
        return false;
    }
    for (std::int64_t i = 0; i < count; ++i) {
        const auto at = static_cast<std::size_t>(directory + i * 16);
        const std::int64_t start = get_i32(wad, at);
        const std::int64_t length = get_i32(wad, at + 4);
        if (start < 0 || length < 0 || start + length > static_cast<std::int64_t>(wad.size())) {
            return false;
        }
        std::string name;
        for (std::size_t k = 0; k < 8 && wad[at + 8 + k] != 0; ++k) {
            name.push_back(static_cast<char>(wad[at + 8 + k]));
        }
        entries.push_back({name, Bytes(wad.begin() + start, wad.begin() + start + length)});
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    const std::set<std::string> modes = {"hexen", "udmf-doom",  "udmf-zdoom", "no-blockmap",
                                         "pk3",   "pk3-stored", "pk7"};
    if (argc != 4 || modes.count(argv[3]) == 0) {
        std::fprintf(stderr, "usage: convert_wad IN.wad OUT.wad hexen|udmf-doom|udmf-zdoom|"
                             "no-blockmap|pk3|pk3-stored|pk7\n");
        return 2;
    }
    const std::string mode = argv[3];
    std::vector<Entry> entries;
    if (!read_entries(argv[1], entries)) {
        std::fprintf(stderr, "convert_wad: %s is not a WAD this tool can read\n", argv[1]);
        return 1;
    }
    const std::set<std::string> level_lumps = {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES",
                                               "SEGS",   "SSECTORS", "NODES",    "SECTORS",
                                               "REJECT", "BLOCKMAP"};
    WadBuilder out;
    std::vector<std::pair<std::string, Bytes>> maps;
    const bool pack = mode.rfind("pk", 0) == 0;
    int levels = 0;
    for (std::size_t i = 0; i + 1 < entries.size(); ++i) {
        if (level_lumps.count(entries[i + 1].name) == 0 || level_lumps.count(entries[i].name)) {
            continue;
        }
        Level level;
        std::size_t next = i + 1;
        for (; next < entries.size() && level_lumps.count(entries[next].name); ++next) {
            const Entry& lump = entries[next];
            Bytes* slot = lump.name == "LINEDEFS"   ? &level.linedefs
                          : lump.name == "VERTEXES" ? &level.vertexes
                          : lump.name == "BLOCKMAP" ? &level.blockmap
                          : lump.name == "SIDEDEFS" ? &level.sidedefs
                          : lump.name == "SECTORS"  ? &level.sectors
                          : lump.name == "THINGS"   ? &level.things
                                                    : nullptr;
            if (slot != nullptr) {
                *slot = lump.data;
            }
        }
        const std::string& name = entries[i].name;
        if (pack) {
            const std::string marker = levels % 2 == 0 ? name : "LEVEL" + std::to_string(levels);
            maps.emplace_back("maps/" + name + ".wad", WadBuilder().level(marker, level).build());
        } else if (mode == "hexen") {
            add_hexen_level(out, name, to_hexen(level));
        } else if (mode == "no-blockmap") {
            out.level(name, level, "BLOCKMAP");
        } else {
            add_udmf_level(out, name, to_udmf(level, mode == "udmf-zdoom" ? "zdoom" : "doom"));
        }
        ++levels;
        i = next - 1;
    }
    const ArchiveKind kind = mode == "pk7"          ? ArchiveKind::seven_zip
                             : mode == "pk3-stored" ? ArchiveKind::zip_stored
                                                    : ArchiveKind::zip_deflated;
    const Bytes written = pack ? write_archive(maps, kind) : out.build();
    if (written.empty() || !write_wad_file(argv[2], written)) {
        return 1;
    }
    std::printf("%d levels\n", levels);
    return 0;
}
