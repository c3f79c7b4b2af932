#include <new>

#include "wad.h"

namespace quon {
namespace {

Failure outside_file(std::string_view lump_name, const std::string& level_name) {
    return Failure{"Error: The " + std::string(lump_name) + " lump of level " +
                   printable(level_name) + " lies outside the file.\n"};
}

Failure lump_allocation_failure(std::int64_t bytes) {
    return Failure{"Error: Could not allocate " + std::to_string(bytes) + " bytes\n",
                   Stream::standard_output, 255};
}

} // namespace

Result<LoadedLump> load_level_lump(WadDirectory& wad, std::int32_t level_index,
                                   std::string_view lump_name, std::size_t record_size,
                                   const std::string& level_name) {
    const std::int32_t index = find_lump(wad, lump_name, level_index);
    if (index < 0) {
        return Failure{"Error: Level " + printable(level_name) + " has no " +
                       std::string(lump_name) + " lump.\n"};
    }
    const DirEntry entry = wad.entry(index);
    const std::int64_t start = entry.start();
    const std::int64_t length = entry.length();
    if (start < 0 || length < 0) {
        return outside_file(lump_name, level_name);
    }
    if (length == 0) {
        return lump_allocation_failure(0);
    }
    LoadedLump lump;
    try {
        if (!read_whole(*wad.handle, start, length, lump.bytes)) {
            return outside_file(lump_name, level_name);
        }
    } catch (const std::bad_alloc&) {
        return lump_allocation_failure(length);
    }
    lump.count = static_cast<std::int32_t>(length / static_cast<std::int64_t>(record_size));
    return lump;
}

Result<LevelData> load_level(WadDirectory& wad, const std::string& level_name) {
    const std::int32_t level_index = find_lump(wad, level_name, 0);
    if (level_index < 0) {
        return Failure{"Unknown level: " + printable(level_name) + "\n"};
    }
    LevelData level;
    struct Load {
        std::string_view name;
        std::size_t record_size;
        LumpBytes* bytes;
        std::int32_t* count;
    };
    const Load loads[] = {
        {"LINEDEFS", Linedef::size, &level.linedefs, &level.linedef_count},
        {"VERTEXES", Vertex::size, &level.vertexes, &level.vertex_count},
        {"BLOCKMAP", 2, &level.blockmap, &level.blockmap_word_count},
        {"SIDEDEFS", Sidedef::size, &level.sidedefs, &level.sidedef_count},
        {"SECTORS", Sector::size, &level.sectors, &level.sector_count},
        {"THINGS", Thing::size, &level.things, &level.thing_count},
    };
    for (const Load& load : loads) {
        auto lump = load_level_lump(wad, level_index, load.name, load.record_size, level_name);
        if (!lump.ok()) {
            return lump.failure();
        }
        *load.bytes = std::move(lump.value().bytes);
        *load.count = lump.value().count;
    }
    return level;
}

} // namespace quon
