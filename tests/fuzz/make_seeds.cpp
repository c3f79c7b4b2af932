// Writes the fuzzer's seed inputs: two option bytes, then a tiny WAD.
//   make_seeds SAMPLE_WAD OUTPUT_DIR

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "archive_writer.h"
#include "crowded_points.h"
#include "level_formats.h"
#include "support/test_wad.h"

using namespace quon;
using build::Bytes;

namespace {

void write_seed(const std::string& dir, const std::string& name, std::uint8_t options,
                std::uint8_t level, const Bytes& wad) {
    std::ofstream out(dir + "/" + name, std::ios::binary);
    out.put(static_cast<char>(options));
    out.put(static_cast<char>(level));
    out.write(reinterpret_cast<const char*>(wad.data()), static_cast<std::streamsize>(wad.size()));
}

constexpr std::uint8_t listing = 0x01, all_skills = 0x1E, no_objects = 0x20;
constexpr std::uint8_t default_level = 0x00, first_entry = 0x80, udmf_text = 0x40, atlas = 0x20;

void write_text_seed(const std::string& dir, const std::string& name, std::uint8_t options,
                     const std::string& text) {
    write_seed(dir, name, options, udmf_text, build::text_bytes(text));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_seeds SAMPLE_WAD OUTPUT_DIR\n");
        return 2;
    }
    const std::string dir = argv[2];
    std::ifstream sample_file(argv[1], std::ios::binary);
    const Bytes sample{std::istreambuf_iterator<char>(sample_file), {}};
    write_seed(dir, "sample-things", all_skills, default_level, sample);
    write_seed(dir, "sample-listing", listing, default_level, sample);
    write_seed(dir, "sample-walls", 0, first_entry, sample);

    build::Level level = test::basic_level();
    write_seed(dir, "basic", all_skills, first_entry, test::wad_with_level(level));

    build::Level things = test::basic_level();
    std::vector<build::ThingRec> records;
    for (int type : {1, 2, 3, 4, 11, 14, 7, 9, 16, 58, 3001, 3003, 5, 2023, 2049, 0, -1}) {
        records.push_back({type, -type, type * 7, type, type & 0x1F});
    }
    things.things = build::things(records);
    write_seed(dir, "things", all_skills | no_objects, default_level, test::wad_with_level(things));

    build::Level walls = test::basic_level();
    walls.vertexes = build::vertexes({{0, 0}, {64, 0}, {64, 64}});
    walls.sidedefs = build::sidedefs({{0}, {1}, {7}});
    walls.sectors = build::sectors({{0}, {9}});
    walls.linedefs = build::linedefs(
        {{0, 1, 0x21, 0}, {1, 2, 0x01, 1}, {2, 0, 0, 2}, {2, 2, 0, 0xFFFF}, {0, 1, 0, 1, 0}});
    walls.blockmap = build::blockmap({-32768, 32767, 300, 2});
    write_seed(dir, "walls", 0, first_entry, test::wad_with_level(walls));

    build::Level bad_vertex = test::basic_level();
    bad_vertex.linedefs = build::linedefs({{0, 9}});
    write_seed(dir, "bad-vertex", 0, default_level, test::wad_with_level(bad_vertex));

    const Bytes two_levels = build::WadBuilder()
                                 .lump("E1M1", {})
                                 .lump("THINGS", level.things)
                                 .lump("LINEDEFS", level.linedefs)
                                 .level("MAP01", level)
                                 .build();
    write_seed(dir, "two-levels", all_skills, first_entry, two_levels);

    build::WadBuilder hexen;
    build::add_hexen_level(hexen, "E1M1", build::to_hexen(things));
    write_seed(dir, "hexen-things", all_skills, default_level, hexen.build());
    build::WadBuilder mixed;
    build::add_udmf_level(mixed, "E1M1", build::to_udmf(walls, "doom"));
    mixed.level("E1M2", level);
    write_seed(dir, "udmf-in-a-wad", 0, first_entry, mixed.build());

    build::WadBuilder every_format;
    every_format.lump("PLAYPAL", {1});
    every_format.level("E1M1", things);
    build::add_hexen_level(every_format, "MAP01", build::to_hexen(walls));
    every_format.level("E1M2", bad_vertex);
    build::add_udmf_level(every_format, "MAP02", build::to_udmf(level, "zdoom"));
    write_seed(dir, "atlas-every-format", all_skills, atlas, every_format.build());
    write_seed(dir, "atlas-sample", all_skills, atlas, sample);

    // Archives as they are, and a WAD the target packs as a map itself.
    const Bytes things_wad = test::wad_with_level(things);
    write_seed(dir, "pk3-map", all_skills, default_level,
               build::write_archive({{"maps/E1M1.wad", things_wad}, {"readme.txt", {'h', 'i'}}},
                                    build::ArchiveKind::zip_deflated));
    write_seed(dir, "pk7-atlas", all_skills, atlas,
               build::write_archive({{"maps/MAP02.wad", sample}, {"maps/E1M1.wad", things_wad}},
                                    build::ArchiveKind::seven_zip));
    write_seed(dir, "pk3-listing", listing, default_level,
               build::write_archive({{"maps/E1M1.wad", sample}}, build::ArchiveKind::zip_stored));
    write_seed(dir, "wrapped-as-a-map", all_skills, 0x04, sample);
    write_seed(dir, "zip-with-a-root-wad", all_skills, atlas,
               build::write_archive({{"mymod/mymod.wad", every_format.build()},
                                     {"mymod/maps/MAP02.wad", things_wad},
                                     {"mymod/textures.wad", build::WadBuilder().build()},
                                     {"__MACOSX/mymod/._mymod.wad", {'h', 'i'}}},
                                    build::ArchiveKind::zip_deflated));
    for (const int layout : {0x05, 0x06, 0x07}) {
        write_seed(dir, "wrapped-in-layout-" + std::to_string(layout & 3), all_skills,
                   static_cast<std::uint8_t>(layout | 0x20), sample);
    }
    write_text_seed(dir, "udmf-things", all_skills, build::to_udmf(things, "zdoom"));
    write_text_seed(dir, "udmf-walls", 0, build::to_udmf(walls, "doom"));
    write_text_seed(dir, "udmf-grammar", all_skills | 0x10,
                    "// comment\nnamespace = \"Hexen\"; /* block\n comment */\n"
                    "VERTEX { x = 0x10; y = -0.5; } vertex { x = +012; y = 1.5e1; }\n"
                    "sector { special = 1024; secret = true; } sidedef { sector = 0; "
                    "texturemiddle = \"a\\\"}\"; }\n"
                    "linedef { v1 = 0; v2 = 1; sidefront = 0; blocking = TRUE; }\n"
                    "thing { x = 1.; y = 2; type = 3001; angle = -90; skill1 = true; "
                    "single = true; coop = false; dm = true; }\n"
                    "unknown { key = word; other = \"}\"; }\n");
    write_text_seed(dir, "udmf-errors", 0,
                    "vertex { x = 0; } linedef { v1 = 1.5; v2 = \"a\"; blocking = 1; }");

    // Shapes built to be slow: corners placed to crowd the areas' table of points (with /C),
    // many sources of names, and includes that chain and repeat (on a named paper).
    write_seed(dir, "crowded-areas", all_skills, udmf_text | 0x08,
               build::text_bytes(build::crowded_textmap(build::crowded_quads(120))));
    std::vector<std::pair<std::string, Bytes>> sources = {{"maps/MAP01.wad", things_wad}};
    for (int i = 0; i < 40; ++i) {
        sources.push_back({"DEHACKED." + std::to_string(i),
                           build::text_bytes("[STRINGS]\nHUSTR_1 = Source " + std::to_string(i) +
                                             "\nKEY" + std::to_string(i) + " = unused\n")});
    }
    sources.push_back({"LANGUAGE.enu", build::text_bytes("[enu]\nHUSTR_1 = \"1: L\";\n")});
    write_seed(dir, "many-name-sources", all_skills, atlas | 0x10,
               build::write_archive(sources, build::ArchiveKind::zip_deflated));
    std::vector<std::pair<std::string, Bytes>> chain = {{"maps/MAP01.wad", things_wad}};
    std::string root;
    for (int i = 0; i < 50; ++i) {
        root += "include \"inc0.txt\"\n";
    }
    chain.push_back({"MAPINFO", build::text_bytes(root + "map MAP01 lookup \"KEY\"\n")});
    for (int i = 0; i < 10; ++i) {
        chain.push_back(
            {"inc" + std::to_string(i) + ".txt",
             build::text_bytes("include \"inc" + std::to_string(i + 1) + ".txt\"\nmap MAP0" +
                               std::to_string(i % 9 + 1) + " \"Chain\"\n")});
    }
    chain.push_back({"LANGUAGE", build::text_bytes("[default]\nKEY = \"MAP01: Looked up\";\n")});
    write_seed(dir, "long-include-chain", all_skills, atlas | 0x10,
               build::write_archive(chain, build::ArchiveKind::zip_deflated));
    return 0;
}
