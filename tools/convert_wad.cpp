// Writes every Doom-format level of a WAD again in another format, for the tests that
// require each format to draw the same document:
//   convert_wad IN.wad OUT.wad hexen|udmf-doom|udmf-zdoom|udmf-editor|no-blockmap
// udmf-editor writes namespace doom in the layout map editors write: a comment naming each
// block, one key a line, indented, coordinates with three decimals, the lumps' every field.
// or packs them as a mod's maps, each level a WAD maps/NAME.wad in a ZIP or 7z archive,
// every other one with its marker renamed (the map's name is its file's):
//   convert_wad IN.wad OUT.pk3 pk3|pk3-stored|pk7
// Only the levels are written. A level is a marker followed by Doom's level lumps.

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>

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

/// A lump name of the record at offset at, up to its first NUL.
std::string name_at(const Bytes& bytes, std::size_t at) {
    std::string name;
    for (std::size_t k = 0; k < 8 && bytes[at + k] != 0; ++k) {
        name.push_back(static_cast<char>(bytes[at + k]));
    }
    return name;
}

/// A TEXTMAP as a map editor writes it: each block headed by its kind and number, then
/// one indented key a line. Keys at their default are left out, as editors leave them.
class EditorText {
  public:
    void block(const char* kind, std::size_t number) { add("\n%s // %zu\n{\n", kind, number); }
    void end() { text_ += "}\n"; }
    void integer(const char* key, int value) { add("  %s = %d;\n", key, value); }
    void coordinate(const char* key, int value) { add("  %s = %d.000;\n", key, value); }
    void flag(const char* key, bool on) {
        if (on) {
            add("  %s = true;\n", key);
        }
    }
    /// A quoted name, with quotes and backslashes escaped.
    void texture(const char* key, const std::string& name) {
        std::string quoted;
        for (const char c : name) {
            if (c == '"' || c == '\\') {
                quoted += '\\';
            }
            quoted += c;
        }
        add("  %s = \"%s\";\n", key, quoted.c_str());
    }
    std::string& text() { return text_; }

  private:
    void add(const char* format, ...) {
        char buffer[128];
        va_list args;
        va_start(args, format);
        const int written = std::vsnprintf(buffer, sizeof buffer, format, args);
        va_end(args);
        text_.append(buffer, static_cast<std::size_t>(written));
    }
    std::string text_;
};

/// The level in namespace doom, in an editor's layout. Every record's fields are written
/// by their meaning, so that the level draws as the Doom-format level without a BLOCKMAP.
std::string to_editor_udmf(const Level& level) {
    EditorText out;
    out.text() = "// Written by convert_wad\nnamespace = \"doom\";\n";
    std::size_t i = 0;
    for (std::size_t at = 0; at + 4 <= level.vertexes.size(); at += 4, ++i) {
        out.block("vertex", i);
        out.coordinate("x", get_i16(level.vertexes, at));
        out.coordinate("y", get_i16(level.vertexes, at + 2));
        out.end();
    }
    constexpr const char* line_flags[] = {"blocking",   "blockmonsters", "twosided",
                                          "dontpegtop", "dontpegbottom", "secret",
                                          "blocksound", "dontdraw",      "mapped"};
    i = 0;
    for (std::size_t at = 0; at + 14 <= level.linedefs.size(); at += 14, ++i) {
        const int front = get_u16(level.linedefs, at + 10);
        const int back = get_u16(level.linedefs, at + 12);
        const int flags = get_u16(level.linedefs, at + 4);
        out.block("linedef", i);
        out.integer("v1", get_u16(level.linedefs, at));
        out.integer("v2", get_u16(level.linedefs, at + 2));
        out.integer("sidefront", front == 0xFFFF ? -1 : front);
        if (back != 0xFFFF) {
            out.integer("sideback", back);
        }
        for (std::size_t bit = 0; bit < std::size(line_flags); ++bit) {
            out.flag(line_flags[bit], (flags & (1 << bit)) != 0);
        }
        if (const int special = get_u16(level.linedefs, at + 6); special != 0) {
            out.integer("special", special);
        }
        if (const int tag = get_u16(level.linedefs, at + 8); tag != 0) {
            out.integer("arg0", tag);
        }
        out.end();
    }
    i = 0;
    for (std::size_t at = 0; at + 30 <= level.sidedefs.size(); at += 30, ++i) {
        out.block("sidedef", i);
        if (const int x = get_i16(level.sidedefs, at); x != 0) {
            out.integer("offsetx", x);
        }
        if (const int y = get_i16(level.sidedefs, at + 2); y != 0) {
            out.integer("offsety", y);
        }
        constexpr std::pair<const char*, std::size_t> textures[] = {
            {"texturetop", 4}, {"texturebottom", 12}, {"texturemiddle", 20}};
        for (const auto& [key, offset] : textures) {
            if (const std::string name = name_at(level.sidedefs, at + offset); name != "-") {
                out.texture(key, name);
            }
        }
        out.integer("sector", get_u16(level.sidedefs, at + 28));
        out.end();
    }
    i = 0;
    for (std::size_t at = 0; at + 26 <= level.sectors.size(); at += 26, ++i) {
        out.block("sector", i);
        out.integer("heightfloor", get_i16(level.sectors, at));
        out.integer("heightceiling", get_i16(level.sectors, at + 2));
        out.texture("texturefloor", name_at(level.sectors, at + 4));
        out.texture("textureceiling", name_at(level.sectors, at + 12));
        out.integer("lightlevel", get_i16(level.sectors, at + 20));
        if (const int special = get_i16(level.sectors, at + 22); special != 0) {
            out.integer("special", special);
        }
        if (const int tag = get_i16(level.sectors, at + 24); tag != 0) {
            out.integer("id", tag);
        }
        out.end();
    }
    i = 0;
    for (std::size_t at = 0; at + 10 <= level.things.size(); at += 10, ++i) {
        const int flags = get_u16(level.things, at + 8);
        out.block("thing", i);
        out.coordinate("x", get_i16(level.things, at));
        out.coordinate("y", get_i16(level.things, at + 2));
        if (const int angle = get_i16(level.things, at + 4); angle != 0) {
            out.integer("angle", angle);
        }
        out.integer("type", get_i16(level.things, at + 6));
        out.flag("skill1", (flags & 0x0001) != 0);
        out.flag("skill2", (flags & 0x0001) != 0);
        out.flag("skill3", (flags & 0x0002) != 0);
        out.flag("skill4", (flags & 0x0004) != 0);
        out.flag("skill5", (flags & 0x0004) != 0);
        out.flag("ambush", (flags & 0x0008) != 0);
        // As the Doom-format reader takes them: every thing is in both multi-player modes.
        out.flag("single", (flags & 0x0010) == 0);
        out.flag("coop", true);
        out.flag("dm", true);
        out.flag("friend", (flags & 0x0080) != 0);
        out.end();
    }
    return std::move(out.text());
}

} // namespace

int main(int argc, char** argv) {
    const std::set<std::string> modes = {"hexen",       "udmf-doom", "udmf-zdoom", "udmf-editor",
                                         "no-blockmap", "pk3",       "pk3-stored", "pk7"};
    if (argc != 4 || modes.count(argv[3]) == 0) {
        std::fprintf(stderr, "usage: convert_wad IN.wad OUT.wad hexen|udmf-doom|udmf-zdoom|"
                             "udmf-editor|no-blockmap|pk3|pk3-stored|pk7\n");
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
        } else if (mode == "udmf-editor") {
            add_udmf_level(out, name, to_editor_udmf(level));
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
