/*
 * Encodes plain records as little-endian lump bytes and joins the lumps into one WAD image. The
 * put functions append to a byte vector, and one encoder per record type calls them in the
 * format's field order. level_from gathers the six encoded lumps, and WadBuilder holds them by
 * name until build() writes header, data and directory. Indices between records are written as
 * given, so keeping them consistent is up to the caller.
 */
#pragma once

// Builds WAD files in memory: the tests' tiny WADs, the sample level, the benchmark's
// levels and the fuzzer's seeds all come from here.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quon::build {

using Bytes = std::vector<std::uint8_t>;

// Keeps the low 16 bits, low byte first, so signed and unsigned fields can share it: -1 and 0xFFFF
// both become FF FF.
inline void put_u16(Bytes& out, int value) {
    const auto v = static_cast<std::uint16_t>(value);
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// Takes 64 bits so that sizes and offsets need no narrowing by the caller, then keeps the low 32,
// low byte first: 40 becomes 28 00 00 00.
inline void put_i32(Bytes& out, std::int64_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) {
        out.push_back(static_cast<std::uint8_t>((v >> shift) & 0xFF));
    }
}

/// Eight bytes, NUL-padded; longer names are cut to eight.
inline void put_name(Bytes& out, std::string_view name) {
    // Always runs eight times to keep the field width fixed; a name of exactly eight characters
    // therefore has no terminating NUL.
    for (std::size_t i = 0; i < 8; ++i) {
        out.push_back(i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0);
    }
}

struct VertexRec {
    int x = 0;
    int y = 0;
};

struct LinedefRec {
    int start_vertex = 0;
    int end_vertex = 0;
    int flags = 0;
    int front_side = 0;
    // The format's mark for no side, so a line is one-sided unless a back side is given.
    int back_side = 0xFFFF;
    int special = 0;
    int tag = 0;
};

struct SidedefRec {
    int sector = 0;
    std::string middle_texture = "-";
};

// Positional initialisers follow this order, with special first; sectors() writes the fields in a
// different one.
struct SectorRec {
    int special = 0;
    int floor_height = 0;
    int ceiling_height = 128;
    int light = 160;
    int tag = 0;
};

struct ThingRec {
    int x = 0;
    int y = 0;
    int angle = 0;
    int type = 0;
    int flags = 0;
};

struct BlockmapRec {
    int origin_x = 0;
    int origin_y = 0;
    int columns = 1;
    int rows = 1;
};

inline Bytes vertexes(const std::vector<VertexRec>& records) {
    Bytes out;
    for (const auto& r : records) {
        put_u16(out, r.x);
        put_u16(out, r.y);
    }
    return out;
}

inline Bytes linedefs(const std::vector<LinedefRec>& records) {
    Bytes out;
    // Seven 16-bit fields make 14 bytes per line. Special and tag go before the sides here, unlike
    // in LinedefRec.
    for (const auto& r : records) {
        put_u16(out, r.start_vertex);
        put_u16(out, r.end_vertex);
        put_u16(out, r.flags);
        put_u16(out, r.special);
        put_u16(out, r.tag);
        put_u16(out, r.front_side);
        put_u16(out, r.back_side);
    }
    return out;
}

inline Bytes sidedefs(const std::vector<SidedefRec>& records) {
    Bytes out;
    for (const auto& r : records) {
        // Both texture offsets are zero, and the upper and lower textures are "-", the format's
        // name for none. A record takes 2 + 2 + 3 * 8 + 2 = 30 bytes.
        put_u16(out, 0);
        put_u16(out, 0);
        put_name(out, "-");
        put_name(out, "-");
        put_name(out, r.middle_texture);
        put_u16(out, r.sector);
    }
    return out;
}

inline Bytes sectors(const std::vector<SectorRec>& records) {
    Bytes out;
    for (const auto& r : records) {
        put_u16(out, r.floor_height);
        put_u16(out, r.ceiling_height);
        put_name(out, "FLOOR4_8");
        put_name(out, "CEIL3_5");
        put_u16(out, r.light);
        put_u16(out, r.special);
        put_u16(out, r.tag);
    }
    return out;
}

inline Bytes things(const std::vector<ThingRec>& records) {
    Bytes out;
    for (const auto& r : records) {
        put_u16(out, r.x);
        put_u16(out, r.y);
        put_u16(out, r.angle);
        put_u16(out, r.type);
        put_u16(out, r.flags);
    }
    return out;
}

/// A blockmap header followed by one offset per block, all to one empty block list.
inline Bytes blockmap(const BlockmapRec& header, bool with_blocks = true) {
    Bytes out;
    put_u16(out, header.origin_x);
    put_u16(out, header.origin_y);
    put_u16(out, header.columns);
    put_u16(out, header.rows);
    // Without blocks, or with a count of zero or less, the lump is just the 8-byte header.
    if (with_blocks && header.columns > 0 && header.rows > 0) {
        const int blocks = header.columns * header.rows;
        // Offsets count 16-bit words from the start of the lump: 4 header words, then one per
        // block. With 2 columns and 3 rows, the list is at word 10, byte 20. The offset fits its
        // field up to 65531 blocks.
        const int list_offset = 4 + blocks;
        for (int i = 0; i < blocks; ++i) {
            put_u16(out, list_offset);
        }
        // The empty list is its leading 0 and the 0xFFFF terminator.
        put_u16(out, 0);
        put_u16(out, 0xFFFF);
    }
    return out;
}

/// The six lumps of a level, in the order quon reads them.
struct Level {
    Bytes linedefs;
    Bytes vertexes;
    Bytes blockmap;
    Bytes sidedefs;
    Bytes sectors;
    Bytes things;
};

/// The six lumps from their records.
inline Level level_from(const std::vector<VertexRec>& vertex_records,
                        const std::vector<LinedefRec>& linedef_records,
                        const std::vector<SidedefRec>& sidedef_records,
                        const std::vector<SectorRec>& sector_records,
                        const std::vector<ThingRec>& thing_records, const BlockmapRec& header) {
    Level level;
    level.vertexes = vertexes(vertex_records);
    level.linedefs = linedefs(linedef_records);
    level.sidedefs = sidedefs(sidedef_records);
    level.sectors = sectors(sector_records);
    level.things = things(thing_records);
    level.blockmap = blockmap(header);
    return level;
}

/// Lumps in directory order; build() lays them out after the header and puts the
/// directory at the end.
class WadBuilder {
  public:
    WadBuilder& lump(std::string name, Bytes data) {
        lumps_.emplace_back(std::move(name), std::move(data));
        return *this;
    }

    /// A level marker followed by the six lumps, but for the one named in left_out.
    WadBuilder& level(const std::string& name, const Level& level, std::string_view left_out = "") {
        // The marker has no data, so its directory entry has the same start as the lump after it.
        lump(name, {});
        const std::pair<const char*, const Bytes*> lumps[] = {
            {"LINEDEFS", &level.linedefs}, {"VERTEXES", &level.vertexes},
            {"BLOCKMAP", &level.blockmap}, {"SIDEDEFS", &level.sidedefs},
            {"SECTORS", &level.sectors},   {"THINGS", &level.things}};
        for (const auto& [lump_name, bytes] : lumps) {
            // left_out is a string_view, so this compares text rather than pointers. The marker
            // stays whichever lump is dropped.
            if (lump_name != left_out) {
                lump(lump_name, *bytes);
            }
        }
        return *this;
    }

    Bytes build(std::string_view identification = "PWAD") const {
        Bytes out;
        put_name(out, identification);
        // put_name wrote eight bytes, but the identification field has only four.
        out.resize(4);
        // Starts past the 12-byte header (identification, lump count, directory offset) and ends
        // where the directory begins. Lumps of 0 and 28 bytes put it at 40.
        std::int64_t offset = 12;
        for (const auto& entry : lumps_) {
            offset += static_cast<std::int64_t>(entry.second.size());
        }
        put_i32(out, static_cast<std::int64_t>(lumps_.size()));
        put_i32(out, offset);
        for (const auto& entry : lumps_) {
            out.insert(out.end(), entry.second.begin(), entry.second.end());
        }
        // Must walk lumps_ in the same order as the data loop above, since each start is the sum
        // of the sizes before it. For lumps of 0 and 28 bytes, both entries start at 12.
        std::int64_t start = 12;
        for (const auto& entry : lumps_) {
            put_i32(out, start);
            put_i32(out, static_cast<std::int64_t>(entry.second.size()));
            put_name(out, entry.first);
            start += static_cast<std::int64_t>(entry.second.size());
        }
        return out;
    }

  private:
    std::vector<std::pair<std::string, Bytes>> lumps_;
};

/// Writes the bytes to the named file; false (with the reason on standard error) when
/// that fails.
inline bool write_wad_file(const char* path, const Bytes& bytes) {
    // Binary mode stops Windows from expanding 0A bytes into line endings, which would shift the
    // offsets.
    std::FILE* file = std::fopen(path, "wb");
    // Closing flushes buffered data, so a write error may surface only there; its result counts
    // towards success.
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() ||
        std::fclose(file) != 0) {
        std::perror(path);
        return false;
    }
    return true;
}

} // namespace quon::build
