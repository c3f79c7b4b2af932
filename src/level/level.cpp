#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <new>

#include "../game/line_actions.h"
#include "inlining.h"
#include "level_reader.h"
#include "reader_parts.h"
#include "records.h"

namespace quon {
namespace {

/// What an entry's name makes it, for finding levels and their lumps.
enum class LumpRole : std::uint8_t {
    other,
    /// A lump only binary levels have (THINGS, LINEDEFS, ... SECTORS): inside a UDMF
    /// level, an entry followed by one of them is the next level's marker.
    binary,
    /// Another lump of a Doom or Hexen-format level (REJECT, BLOCKMAP, BEHAVIOR, SCRIPTS).
    shared,
    /// A lump only the Doom 64 and PlayStation formats have.
    console,
    textmap,
    endmap,
};

struct RoleName {
    std::string_view name;
    LumpRole role;
};

constexpr RoleName role_names[] = {
    {"THINGS", LumpRole::binary},   {"LINEDEFS", LumpRole::binary}, {"SIDEDEFS", LumpRole::binary},
    {"VERTEXES", LumpRole::binary}, {"SEGS", LumpRole::binary},     {"SSECTORS", LumpRole::binary},
    {"NODES", LumpRole::binary},    {"SECTORS", LumpRole::binary},  {"REJECT", LumpRole::shared},
    {"BLOCKMAP", LumpRole::shared}, {"BEHAVIOR", LumpRole::shared}, {"SCRIPTS", LumpRole::shared},
    {"LEAFS", LumpRole::console},   {"LIGHTS", LumpRole::console},  {"MACROS", LumpRole::console},
    {"TEXTMAP", LumpRole::textmap}, {"ENDMAP", LumpRole::endmap},
};

/// The names of role_names by their name words, hashed by a multiplication into slots
/// that each hold at most one: a name is then told by one multiplication and one compare.
class RoleTable {
  public:
    static constexpr int slot_bits = 6;

    constexpr RoleTable() {
        // The first multiplier (of a fixed sequence) under which no two names share a slot.
        for (multiplier_ = 0x9E3779B97F4A7C15u;; multiplier_ += 0x2545F4914F6CDD1Eu) {
            bool taken[std::size_t{1} << slot_bits] = {};
            bool clash = false;
            for (const RoleName& entry : role_names) {
                bool& slot = taken[slot_of(name_word(entry.name))];
                clash = clash || slot;
                slot = true;
            }
            if (!clash) {
                break;
            }
        }
        for (const RoleName& entry : role_names) {
            const std::uint64_t word = name_word(entry.name);
            words_[slot_of(word)] = word;
            roles_[slot_of(word)] = entry.role;
        }
    }

    /// The role of the name of that name_word.
    constexpr LumpRole role(std::uint64_t word) const {
        const std::size_t slot = slot_of(word);
        return words_[slot] == word ? roles_[slot] : LumpRole::other;
    }

  private:
    constexpr std::size_t slot_of(std::uint64_t word) const {
        return static_cast<std::size_t>((word * multiplier_) >> (64 - slot_bits));
    }

    std::uint64_t multiplier_ = 0;
    // An empty slot holds the word 0 with the role other: the empty name has no role.
    std::uint64_t words_[std::size_t{1} << slot_bits] = {};
    LumpRole roles_[std::size_t{1} << slot_bits] = {};
};

constexpr RoleTable role_table;
static_assert(role_table.role(name_word("THINGS")) == LumpRole::binary);
static_assert(role_table.role(name_word("ENDMAP")) == LumpRole::endmap);
static_assert(role_table.role(name_word("MAP01")) == LumpRole::other);

LumpRole lump_role(const WadDirectory& wad, std::int32_t index) {
    return role_table.role(wad.entry(index).name_word());
}

/// A lump of a Doom, Hexen or console-format level after its marker.
bool is_level_lump(LumpRole role) {
    return role == LumpRole::binary || role == LumpRole::shared || role == LumpRole::console;
}

/// A lump of a level, in any format: never a level's marker.
bool is_lump_of_a_level(LumpRole role) {
    return role != LumpRole::other;
}

/// Whether an entry of the first role followed by one of the next is a level's marker.
bool starts_level(LumpRole role, LumpRole next) {
    return role == LumpRole::other && (next == LumpRole::textmap || is_level_lump(next));
}

/// Where a level's own lumps end, from the entry after its marker.
struct OwnLumps {
    /// One past the last own lump.
    std::int32_t end = 0;
    /// A UDMF level whose ENDMAP is missing: end is then the next level's marker, or the
    /// end of the directory.
    bool no_endmap = false;
};

/// A UDMF level runs from its TEXTMAP to its ENDMAP, unless another level's marker comes
/// first; any other level runs while the names are level lump names.
OwnLumps own_lumps(const WadDirectory& wad, std::int32_t first) {
    if (first >= wad.entry_count) {
        return {first, false};
    }
    if (lump_role(wad, first) == LumpRole::textmap) {
        LumpRole role = first + 1 < wad.entry_count ? lump_role(wad, first + 1) : LumpRole::other;
        for (std::int32_t i = first + 1; i < wad.entry_count; ++i) {
            if (role == LumpRole::endmap) {
                return {i + 1, false};
            }
            const LumpRole next = i + 1 < wad.entry_count ? lump_role(wad, i + 1) : LumpRole::other;
            if (!is_lump_of_a_level(role) &&
                (next == LumpRole::textmap || next == LumpRole::binary)) {
                return {i, true};
            }
            role = next;
        }
        return {wad.entry_count, true};
    }
    std::int32_t end = first;
    while (end < wad.entry_count && is_level_lump(lump_role(wad, end))) {
        ++end;
    }
    return {end, false};
}

Failure outside_file(std::string_view lump_name, const std::string& level_name) {
    return Failure{FailureKind::input, "The " + std::string(lump_name) + " lump of level " +
                                           printable(level_name) + " lies outside the file."};
}

Failure no_lump(std::string_view lump_name, const std::string& level_name) {
    return Failure{FailureKind::input, "Level " + printable(level_name) + " has no " +
                                           std::string(lump_name) + " lump."};
}

/// A found lump of the level: its directory index and its name for messages.
struct LumpRef {
    std::int32_t index = -1;
    std::string_view name;
};

/// The failure a read of the lump's length bytes ended in, if it did not succeed.
std::optional<Failure> read_failure(ReadStatus status, std::int64_t length, LumpRef lump,
                                    const std::string& level_name) {
    switch (status) {
    case ReadStatus::ok:
        break;
    case ReadStatus::no_memory:
        return lump_allocation_failure(length);
    case ReadStatus::ended:
        return outside_file(lump.name, level_name);
    }
    return std::nullopt;
}

/// Checks that the lump's bytes lie within the file.
std::optional<Failure> check_lump(const WadDirectory& wad, LumpRef lump,
                                  const std::string& level_name) {
    const DirEntry entry = wad.entry(lump.index);
    const std::int64_t start = entry.start();
    const std::int64_t length = entry.length();
    const std::int64_t size = wad.handle->size();
    if (start < 0 || length < 0 || (size >= 0 && start + length > size)) {
        return outside_file(lump.name, level_name);
    }
    const std::int64_t limit = wad.handle->forward_limit();
    if (limit >= 0 && start + length > limit) {
        return Failure{FailureKind::input,
                       "The " + std::string(lump.name) + " lump of level " + printable(level_name) +
                           " ends at byte " + std::to_string(start + length) + ", past the " +
                           std::to_string(limit) + " bytes (1 GiB) that quon reads from a stream."};
    }
    // Of a source of unknown size, reading up to the lump's end tells: the lumps are then
    // checked in the same order as in a file, and a stream reads no further than it must.
    if (size < 0) {
        return read_failure(wad.handle->reach(start + length), length, lump, level_name);
    }
    return std::nullopt;
}

/// Reads the lump, or its first max_bytes, followed by padding NUL bytes; an empty lump
/// takes no memory.
Result<LumpBytes> read_lump(WadDirectory& wad, LumpRef lump, const std::string& level_name,
                            std::int64_t max_bytes = std::numeric_limits<std::int64_t>::max(),
                            std::size_t padding = 0) {
    const DirEntry entry = wad.entry(lump.index);
    const std::int64_t length = std::min<std::int64_t>(entry.length(), max_bytes);
    LumpBytes bytes;
    if (length == 0) {
        return bytes;
    }
    if (auto failure = read_failure(wad.handle->read_block(entry.start(), length, padding, bytes),
                                    length, lump, level_name)) {
        return *failure;
    }
    return bytes;
}

std::int32_t record_count(const LumpBytes& bytes, std::size_t record_size) {
    return static_cast<std::int32_t>(bytes.size() / record_size);
}

std::span<const std::uint8_t> view(const LumpBytes& bytes) {
    return {bytes.data(), bytes.size()};
}

/// The whole records of the lump, by the directory's length (checked by check_lump).
std::size_t lump_records(const WadDirectory& wad, LumpRef lump, std::size_t record_size) {
    return static_cast<std::size_t>(wad.entry(lump.index).length()) / record_size;
}

/// Bytes of a piece of a lump that read_records reads at a time.
constexpr std::size_t piece_bytes = std::size_t{64} * 1024;

/// Reads the lump's whole records and hands them to take(records, count, first) a piece
/// at a time, in order. From a source that can seek, each piece is read into piece (a
/// block kept for the level's lumps), so that no lump needs a block of its own; a stream's
/// lump is read whole, as its read was planned. take returns the failure that ends the
/// reading, if any.
template <class Take>
std::optional<Failure> read_records(WadDirectory& wad, LumpRef lump, std::size_t record_size,
                                    LumpBytes& piece, const std::string& level_name, Take take) {
    const DirEntry entry = wad.entry(lump.index);
    const auto length = static_cast<std::size_t>(entry.length());
    if (wad.handle->size() < 0) {
        auto bytes = read_lump(wad, lump, level_name);
        if (!bytes.ok()) {
            return bytes.failure();
        }
        return take(bytes.value().data(), length / record_size, 0);
    }
    if (length == 0) {
        return std::nullopt;
    }
    const std::size_t piece_records = std::max<std::size_t>(piece_bytes / record_size, 1);
    const std::size_t room = std::min(length, piece_records * record_size);
    if (piece.size() < room && !try_allocate(piece, piece_bytes)) {
        return lump_allocation_failure(entry.length());
    }
    for (std::size_t at = 0; at < length;) {
        // Whole records, but for any bytes after the last: they are read too, as a read of
        // the whole lump reads them.
        const std::size_t size = std::min(length - at, room);
        if (wad.handle->read_at(entry.start() + static_cast<std::int64_t>(at), piece.data(),
                                size) != size) {
            return outside_file(lump.name, level_name);
        }
        if (auto failure = take(piece.data(), size / record_size, at / record_size)) {
            return failure;
        }
        at += size;
    }
    return std::nullopt;
}

/// What sets Doom format and Hexen format apart, for the reader they share.
struct DoomFormat {
    using Line = Linedef;
    using Item = Thing;
    static bool blocks(const Line& line) { return (line.flags() & Linedef::blocking) != 0; }
    static LineKind kind(Game game, const Line& line) {
        // Most lines have no special: they need no look-up.
        return line.special() == 0 ? LineKind::plain : doom_line_kind(game, line.special());
    }
    static bool controls(Game game, const Line& line) {
        return is_control_special(game, false, line.special());
    }
    static constexpr bool hexen_numbering = false;
    /// The line's special and tag, where it has either: the tag is also its id.
    static void add_link_line(const Line& line, std::uint32_t index, std::vector<LinkLine>& out) {
        if (line.special() != 0 || line.tag() != 0) {
            out.push_back(LinkLine{index, line.special(), {line.tag(), 0, 0, 0, 0}, line.tag()});
        }
    }
    static std::uint8_t thing_presence(std::uint16_t flags) {
        // Bit 4 keeps a thing out of single player; every thing is in multi-player.
        auto bits = static_cast<std::uint8_t>(flags & 0x0007);
        bits |= presence::multi_player;
        if ((flags & 0x0010) == 0) {
            bits |= presence::single_player;
        }
        return bits;
    }
};

struct HexenFormat {
    using Line = HexenLinedef;
    using Item = HexenThing;
    static bool blocks(const Line& line) {
        return (line.flags() & (Linedef::blocking | HexenLinedef::blocks_players |
                                HexenLinedef::blocks_everything)) != 0;
    }
    static LineKind kind(Game game, const Line& line) {
        if (line.special() == 0) {
            return LineKind::plain;
        }
        const std::array<std::int64_t, 5> args = {line.arg(0), line.arg(1), line.arg(2),
                                                  line.arg(3), line.arg(4)};
        return hexen_line_kind(game, line.special(), args);
    }
    static bool controls(Game game, const Line& line) {
        return is_control_special(game, true, line.special());
    }
    static constexpr bool hexen_numbering = true;
    /// The line's special and arguments, where it has one; Line_SetIdentification (121) and
    /// Teleport_Line (215) give the line its id.
    static void add_link_line(const Line& line, std::uint32_t index, std::vector<LinkLine>& out) {
        if (line.special() == 0) {
            return;
        }
        LinkLine link{index, line.special(), {}, 0};
        for (std::size_t i = 0; i < link.args.size(); ++i) {
            link.args[i] = line.arg(i);
        }
        link.id = line.special() == 121   ? link.args[0] | link.args[4] << 8
                  : line.special() == 215 ? link.args[0]
                                          : 0;
        out.push_back(link);
    }
    static std::uint8_t thing_presence(std::uint16_t flags) {
        auto bits = static_cast<std::uint8_t>(flags & 0x0007);
        if ((flags & 0x0100) != 0) {
            bits |= presence::single_player;
        }
        if ((flags & 0x0600) != 0) {
            bits |= presence::multi_player;
        }
        return bits;
    }
};

/// A lump a level's reader reads: whole, or only its first max_bytes.
struct LumpRead {
    LumpRef ref;
    std::int64_t max_bytes = std::numeric_limits<std::int64_t>::max();
};

/// The lumps of a binary level, in the order they are checked.
enum BinaryLump { linedefs, vertexes, blockmap, sidedefs, sectors, things, binary_lumps };
/// The lumps of a UDMF level.
enum UdmfLump { textmap, udmf_blockmap };

/// What the level's reader reads (an index of -1 where the level lacks the lump): one list
/// for the readers and for the plan of a stream's reads.
std::vector<LumpRead> lump_reads(const WadDirectory& wad, const LevelEntries& entries) {
    if (entries.format == LevelFormat::udmf) {
        return {LumpRead{{entries.first, "TEXTMAP"}},
                LumpRead{{entries.find(wad, "BLOCKMAP"), "BLOCKMAP"}, BlockmapHeader::size}};
    }
    std::vector<LumpRead> reads;
    for (const std::string_view name :
         {"LINEDEFS", "VERTEXES", "BLOCKMAP", "SIDEDEFS", "SECTORS", "THINGS"}) {
        reads.push_back(LumpRead{{entries.find(wad, name), name}});
    }
    reads[blockmap].max_bytes = BlockmapHeader::size; // of the BLOCKMAP only its header
    return reads;
}

/// Sets each of the count sidedefs' marks, those of its sector (none for a sector the level
/// lacks), and, with sectors, its sector (or -1).
QUON_OUT_OF_LINE void set_side_sectors(const std::uint8_t* bytes, std::size_t count,
                                       std::span<const std::uint8_t> marks,
                                       std::uint8_t* side_marks, std::int32_t* sectors) {
    const std::uint8_t* const sector_marks = marks.data();
    const std::size_t sector_count = marks.size();
    if (sectors == nullptr) {
        for (std::size_t i = 0; i < count; ++i) {
            const std::uint16_t sector = Sidedef(bytes + i * Sidedef::size).sector();
            side_marks[i] = sector < sector_count ? sector_marks[sector] : 0;
        }
        return;
    }
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint16_t sector = Sidedef(bytes + i * Sidedef::size).sector();
        const bool known = sector < sector_count;
        side_marks[i] = known ? sector_marks[sector] : 0;
        sectors[i] = known ? sector : -1;
    }
}

/// Adds the count linedefs at bytes, the level's from first on, to lines as they are
/// drawn, or gives the message for the first that names a vertex the level lacks.
/// side_marks are the marks of each side's sector.
template <class Format>
QUON_OUT_OF_LINE std::optional<Failure>
append_lines(const std::uint8_t* bytes, std::size_t count, std::size_t first,
             const std::uint8_t* vertex_bytes, std::int32_t vertex_count,
             std::span<const std::uint8_t> side_marks, Game game, std::vector<MapLine>& lines,
             const std::string& level_name) {
    using Line = typename Format::Line;
    const auto limit = static_cast<std::uint32_t>(vertex_count);
    const std::uint8_t* const marks = side_marks.data();
    const std::size_t side_count = side_marks.size();
    for (std::size_t i = 0; i < count; ++i) {
        const Line line(bytes + i * Line::size);
        const std::uint16_t start = line.start_vertex();
        const std::uint16_t end = line.end_vertex();
        if (std::max(start, end) >= limit) {
            return missing_vertex(static_cast<std::int64_t>(first + i),
                                  start >= limit ? start : end, vertex_count, level_name);
        }
        const Vertex from(vertex_bytes + std::size_t{start} * Vertex::size);
        const Vertex to(vertex_bytes + std::size_t{end} * Vertex::size);
        const std::uint16_t side = line.front_side();
        const std::uint8_t front_marks = side < side_count ? marks[side] : 0;
        const bool secret =
            (line.flags() & Linedef::secret) != 0 || (front_marks & sector_secret) != 0;
        lines.push_back(MapLine{from.x(), from.y(), to.x(), to.y(), Format::blocks(line),
                                secret ? LineKind::secret : Format::kind(game, line)});
    }
    return std::nullopt;
}

/// Writes the sides of the count linedefs at bytes, drawn as lines, at out, as
/// add_area_side makes them, and returns their end; side_sector gives each side's sector, or
/// -1, and ends with a -1 that every side number past it reads. out has room for two sides a
/// line: each is written, and kept where it faces a sector.
template <class Line>
QUON_OUT_OF_LINE AreaSide*
add_area_sides(const std::uint8_t* bytes, std::size_t count, const MapLine* lines,
               std::span<const std::int32_t> side_sector, AreaSide* out) {
    const std::int32_t* const sectors = side_sector.data();
    const std::size_t last = side_sector.size() - 1;
    for (std::size_t i = 0; i < count; ++i) {
        const Line line(bytes + i * Line::size);
        const std::int32_t front = sectors[std::min<std::size_t>(line.front_side(), last)];
        const std::int32_t back = sectors[std::min<std::size_t>(line.back_side(), last)];
        // A line with one sector on both sides bounds no area.
        const bool bounds = front != back;
        const MapLine& drawn = lines[i];
        *out = AreaSide{drawn.start_x, drawn.start_y, drawn.end_x, drawn.end_y, front};
        out += bounds && front >= 0;
        *out = AreaSide{drawn.end_x, drawn.end_y, drawn.start_x, drawn.start_y, back};
        out += bounds && back >= 0;
    }
    return out;
}

/// Writes the sectors of the count linedefs at bytes to out, side_sector giving each side's
/// sector, or -1, and marks in roles the front sector of each whose special makes it a
/// control sector. A side past side_sector has none.
template <class Format>
QUON_OUT_OF_LINE void add_line_sectors(const std::uint8_t* bytes, std::size_t count,
                                       std::span<const std::int32_t> side_sector, Game game,
                                       LineSectors* out, std::uint8_t* roles) {
    using Line = typename Format::Line;
    const std::int32_t* const sectors = side_sector.data();
    const std::size_t sides = side_sector.size();
    const auto sector_of = [&](std::uint16_t side) { return side < sides ? sectors[side] : -1; };
    for (std::size_t i = 0; i < count; ++i) {
        const Line line(bytes + i * Line::size);
        const std::int32_t front = sector_of(line.front_side());
        out[i] = LineSectors{front, sector_of(line.back_side())};
        if (front >= 0 && line.special() != 0 && Format::controls(game, line)) {
            roles[front] |= sector_controls;
        }
    }
}

/// Adds the things of the count at bytes that the game draws.
template <class Format>
QUON_OUT_OF_LINE void append_things(const std::uint8_t* bytes, std::size_t count,
                                    const ThingIndex& game_things, std::vector<MapThing>& things) {
    using Item = typename Format::Item;
    // A copy of its own, held in registers: for all the compiler knows, the stores into
    // things might change the one referred to.
    const ThingIndex things_of_game = game_things;
    // Written in place, room made for every one and what is left over given back: a
    // push_back each would cost more.
    const std::size_t start = things.size();
    things.resize(start + count);
    MapThing* const first = things.data() + start;
    MapThing* out = first;
    for (std::size_t i = 0; i < count; ++i) {
        const Item thing(bytes + i * Item::size);
        const std::uint32_t place = things_of_game.place(thing.type());
        if (place != 0) {
            *out++ = MapThing{thing.x(),
                              thing.y(),
                              thing.angle(),
                              static_cast<std::uint16_t>(place - 1),
                              thing.type(),
                              Format::thing_presence(thing.flags()),
                              &things_of_game.table[place - 1]};
        }
    }
    things.resize(start + static_cast<std::size_t>(out - first));
}

/// Adds the count things at bytes that a teleporter may send to: with a TID, or of the
/// destination's type.
template <class Format>
QUON_OUT_OF_LINE void append_link_things(const std::uint8_t* bytes, std::size_t count,
                                         std::vector<LinkThing>& things) {
    using Item = typename Format::Item;
    for (std::size_t i = 0; i < count; ++i) {
        const Item thing(bytes + i * Item::size);
        if (thing.tid() != 0 || thing.type() == teleport_destination_type) {
            things.push_back(LinkThing{thing.x(), thing.y(), thing.type(), thing.tid()});
        }
    }
}

/// Reads a binary level, one lump at a time: each is turned into what the writer draws
/// and released before the next, so memory stays near the largest lump. With roles, also
/// each line's sectors and each sector's roles.
template <class Format>
Result<MapLevel> read_binary_level(WadDirectory& wad, const LevelEntries& entries,
                                   const std::string& level_name, Game game, bool areas, bool roles,
                                   bool links) {
    const std::vector<LumpRead> reads = lump_reads(wad, entries);
    std::array<LumpRef, binary_lumps> lumps;
    for (std::size_t k = 0; k < binary_lumps; ++k) {
        const LumpRef lump = lumps[k] = reads[k].ref;
        if (lump.index < 0) {
            if (k == blockmap) {
                continue; // the page fit is then computed from the vertexes
            }
            return no_lump(lump.name, level_name);
        }
        if (auto failure = check_lump(wad, lump, level_name)) {
            return *failure;
        }
    }

    MapLevel level;
    level.format = entries.format;
    level.game = game;
    level.links.read = links;
    level.links.hexen_numbering = Format::hexen_numbering;
    auto vertex_lump = read_lump(wad, lumps[vertexes], level_name);
    if (!vertex_lump.ok()) {
        return vertex_lump.failure();
    }
    const LumpBytes& vertex_bytes = vertex_lump.value();
    const std::int32_t vertex_count = record_count(vertex_bytes, Vertex::size);
    const VertexBounds bounds = vertex_bounds(view(vertex_bytes));

    std::optional<MapExtent> fit;
    if (lumps[blockmap].index >= 0) {
        auto header = read_lump(wad, lumps[blockmap], level_name, reads[blockmap].max_bytes);
        if (!header.ok()) {
            return header.failure();
        }
        fit = blockmap_extent(view(header.value()));
    }
    // A BLOCKMAP whose area leaves lines out (a node builder writes such a one when it
    // cuts a BLOCKMAP that grew too large) would put them off the page: the page is then
    // fitted as for a level without one. Lines can only leave out what the vertexes do.
    const bool check_lines = fit && !bounds.within(*fit);
    if (!fit) {
        auto computed = vertex_extent(bounds, level_name);
        if (!computed.ok()) {
            return computed.failure();
        }
        fit = computed.value();
    }
    level.extent = *fit;

    // The other lumps are read a piece at a time, through one block.
    LumpBytes piece;
    std::vector<std::uint8_t>& marks = level.sector_marks;
    if (auto failure = resize_records(marks, lump_records(wad, lumps[sectors], Sector::size))) {
        return *failure;
    }
    if (links) {
        if (auto failure = resize_records(level.links.sector_tags, marks.size())) {
            return *failure;
        }
    }
    if (auto failure = read_records(
            wad, lumps[sectors], Sector::size, piece, level_name,
            [&](const std::uint8_t* bytes, std::size_t count, std::size_t first) {
                for (std::size_t i = 0; i < count; ++i) {
                    const Sector sector(bytes + i * Sector::size);
                    if (links) {
                        level.links.sector_tags[first + i] = sector.tag();
                    }
                    // Most sectors have no special, and only Hexen's floors hurt by their
                    // flat.
                    if (sector.special() == 0 && game != Game::hexen) {
                        continue;
                    }
                    const auto* flat = reinterpret_cast<const char*>(sector.floor_flat());
                    marks[first + i] = sector_mark(
                        game, Format::hexen_numbering, sector.special(),
                        std::string_view(flat, static_cast<std::size_t>(
                                                   std::find(flat, flat + 8, '\0') - flat)));
                }
                return std::optional<Failure>();
            })) {
        return *failure;
    }
    if (roles) {
        if (auto failure = resize_records(level.sector_roles, marks.size())) {
            return *failure;
        }
    }
    // Each side's sector's marks and, for the areas and the roles, its sector.
    std::vector<std::uint8_t> side_marks;
    std::vector<std::int32_t> side_sector;
    {
        const std::size_t count = lump_records(wad, lumps[sidedefs], Sidedef::size);
        if (auto failure = resize_records(side_marks, count)) {
            return *failure;
        }
        if (areas || roles) {
            // For the areas, one more entry, -1, that a side number past the sides reads; the
            // roles check theirs. Sized by the level, not by every side number, so that a
            // small level clears no large table.
            if (auto failure = resize_records(side_sector, areas ? count + 1 : count)) {
                return *failure;
            }
            std::fill(side_sector.begin() + static_cast<std::ptrdiff_t>(count), side_sector.end(),
                      -1);
        }
        if (auto failure = read_records(
                wad, lumps[sidedefs], Sidedef::size, piece, level_name,
                [&](const std::uint8_t* bytes, std::size_t records, std::size_t first) {
                    set_side_sectors(bytes, records, marks, side_marks.data() + first,
                                     areas || roles ? side_sector.data() + first : nullptr);
                    return std::optional<Failure>();
                })) {
            return *failure;
        }
    }
    // Two sides a line at most, written in place: most are kept.
    std::unique_ptr<AreaSide[]> area_sides;
    AreaSide* area_sides_end = nullptr;
    {
        using Line = typename Format::Line;
        const std::size_t line_count = lump_records(wad, lumps[linedefs], Line::size);
        if (auto failure = reserve_records(level.lines, line_count)) {
            return *failure;
        }
        if (roles) {
            if (auto failure = resize_records(level.line_sectors, line_count)) {
                return *failure;
            }
        }
        // A line gives at most two sides.
        if (areas) {
            try {
                area_sides = std::make_unique_for_overwrite<AreaSide[]>(2 * line_count);
            } catch (const std::bad_alloc&) {
                return lump_allocation_failure(
                    static_cast<std::int64_t>(2 * line_count * sizeof(AreaSide)));
            }
            area_sides_end = area_sides.get();
        }
        if (auto failure = read_records(
                wad, lumps[linedefs], Line::size, piece, level_name,
                [&](const std::uint8_t* bytes, std::size_t count, std::size_t first) {
                    if (auto bad = append_lines<Format>(bytes, count, first, vertex_bytes.data(),
                                                        vertex_count, side_marks, game, level.lines,
                                                        level_name)) {
                        return bad;
                    }
                    if (areas) {
                        area_sides_end = add_area_sides<Line>(
                            bytes, count, level.lines.data() + first, side_sector, area_sides_end);
                    }
                    if (roles) {
                        add_line_sectors<Format>(bytes, count, side_sector, game,
                                                 level.line_sectors.data() + first,
                                                 level.sector_roles.data());
                    }
                    if (links) {
                        for (std::size_t i = 0; i < count; ++i) {
                            Format::add_link_line(Line(bytes + i * Line::size),
                                                  static_cast<std::uint32_t>(first + i),
                                                  level.links.lines);
                        }
                    }
                    return std::optional<Failure>();
                })) {
            return *failure;
        }
    }
    if (areas) {
        level.areas = build_area_loops(std::span<const AreaSide>(area_sides.get(), area_sides_end),
                                       static_cast<std::int32_t>(marks.size()));
    } else {
        marks.clear();
    }
    if (check_lines && !holds_lines(level.extent, level.lines)) {
        level.extent = bounds.extent(); // the lines' vertexes are among the bounds
    }
    {
        using Item = typename Format::Item;
        if (auto failure =
                reserve_records(level.things, lump_records(wad, lumps[things], Item::size))) {
            return *failure;
        }
        // Only the things of the game's table are kept.
        const ThingIndex& things_of_game = thing_index(game);
        if (auto failure =
                read_records(wad, lumps[things], Item::size, piece, level_name,
                             [&](const std::uint8_t* bytes, std::size_t count, std::size_t) {
                                 append_things<Format>(bytes, count, things_of_game, level.things);
                                 if (links) {
                                     append_link_things<Format>(bytes, count, level.links.things);
                                 }
                                 return std::optional<Failure>();
                             })) {
            return *failure;
        }
    }
    return level;
}

Result<MapLevel> read_udmf_level(WadDirectory& wad, const LevelEntries& entries,
                                 const std::string& level_name, const GameClues& clues, bool areas,
                                 bool roles, bool links) {
    const std::vector<LumpRead> reads = lump_reads(wad, entries);
    for (const LumpRead& lump : reads) {
        if (lump.ref.index >= 0) {
            if (auto failure = check_lump(wad, lump.ref, level_name)) {
                return *failure;
            }
        }
    }
    LumpBytes header;
    if (reads[udmf_blockmap].ref.index >= 0) {
        auto read =
            read_lump(wad, reads[udmf_blockmap].ref, level_name, reads[udmf_blockmap].max_bytes);
        if (!read.ok()) {
            return read.failure();
        }
        header = std::move(read.value());
    }
    auto text =
        read_lump(wad, reads[textmap].ref, level_name, reads[textmap].max_bytes, text_padding);
    if (!text.ok()) {
        return text.failure();
    }
    return read_udmf(std::move(text.value()), view(header), level_name, clues, areas, roles, links);
}

} // namespace

std::int32_t LevelEntries::find(const WadDirectory& wad, std::string_view name) const {
    const LumpName wanted(name);
    for (std::int32_t i = first; i < end; ++i) {
        if (wad.entry(i).has_name(wanted)) {
            return i;
        }
    }
    return -1;
}

bool is_level_marker(const WadDirectory& wad, std::int32_t index) {
    const std::int32_t next = index + 1;
    return index >= 0 && next < wad.entry_count &&
           starts_level(lump_role(wad, index), lump_role(wad, next));
}

std::vector<std::int32_t> level_markers(const WadDirectory& wad) {
    std::vector<std::int32_t> markers;
    if (wad.entry_count == 0) {
        return markers;
    }
    // Each entry's role is found once: as the next entry's, then as its own.
    LumpRole role = lump_role(wad, 0);
    std::int32_t i = 0;
    while (i + 1 < wad.entry_count) {
        const LumpRole next = lump_role(wad, i + 1);
        if (!starts_level(role, next)) {
            role = next;
            ++i;
            continue;
        }
        markers.push_back(i);
        i = std::max(own_lumps(wad, i + 1).end, i + 1);
        if (i < wad.entry_count) {
            role = lump_role(wad, i);
        }
    }
    return markers;
}

Result<LevelEntries> level_entries(const WadDirectory& wad, std::int32_t marker,
                                   const std::string& level_name) {
    LevelEntries entries;
    entries.marker = marker;
    entries.first = marker + 1;
    const OwnLumps own = own_lumps(wad, entries.first);
    entries.end = own.end;
    if (entries.first < wad.entry_count && lump_role(wad, entries.first) == LumpRole::textmap) {
        if (own.no_endmap) {
            return no_lump("ENDMAP", level_name);
        }
        entries.format = LevelFormat::udmf;
        return entries;
    }
    if (entries.end == entries.first) {
        return Failure{FailureKind::input,
                       printable(level_name) + " is not a level: no level lumps follow it."};
    }
    for (std::int32_t i = entries.first; i < entries.end; ++i) {
        if (lump_role(wad, i) == LumpRole::console) {
            return Failure{FailureKind::input,
                           "Level " + printable(level_name) +
                               " is in the Doom 64 or PlayStation format, which quon does not "
                               "draw."};
        }
    }
    entries.format = entries.find(wad, "BEHAVIOR") >= 0 ? LevelFormat::hexen : LevelFormat::doom;
    return entries;
}

std::vector<ByteRange> gameinfo_read(const WadDirectory& wad) {
    const std::int32_t gameinfo = find_lump(wad, "GAMEINFO", 0);
    if (gameinfo < 0) {
        return {};
    }
    const DirEntry entry = wad.entry(gameinfo);
    return {ByteRange{entry.start(), std::min<std::int64_t>(entry.length(), gameinfo_limit)}};
}

std::int32_t find_level(const WadDirectory& wad, const std::string& level_name) {
    const std::int32_t marker = find_lump(wad, level_name, 0);
    return marker < 0 || is_lump_of_a_level(lump_role(wad, marker)) ? -1 : marker;
}

std::vector<PlannedPart> plan_level_reads(WadDirectory& wad, std::span<const std::int32_t> markers,
                                          const std::vector<std::vector<ByteRange>>& also) {
    WadSource::Plan plan;
    for (const std::vector<ByteRange>& part : also) {
        plan.begin_part();
        for (const ByteRange& bytes : part) {
            plan.add(bytes);
        }
    }
    for (const std::int32_t marker : markers) {
        plan.begin_part();
        auto entries = level_entries(wad, marker, "");
        if (!entries.ok()) {
            continue;
        }
        for (const LumpRead& lump : lump_reads(wad, entries.value())) {
            if (lump.ref.index < 0) {
                continue;
            }
            const DirEntry entry = wad.entry(lump.ref.index);
            plan.add(
                ByteRange{entry.start(), std::min<std::int64_t>(entry.length(), lump.max_bytes)});
        }
    }
    return wad.handle->plan(std::move(plan));
}

Result<MapLevel> read_level_at(WadDirectory& wad, std::int32_t marker, PlannedPart reads,
                               const std::string& level_name, const GameClues& clues, bool areas,
                               bool hidden_out, bool links) {
    // The links' targets are drawn by the loops of their sectors' areas; a sector without
    // loops by its first line.
    areas = areas || links;
    const bool roles = hidden_out || links;
    auto level = [&]() -> Result<MapLevel> {
        auto entries = level_entries(wad, marker, level_name);
        if (!entries.ok()) {
            return entries.failure();
        }
        const Game game = decide_game(clues, std::nullopt);
        switch (entries.value().format) {
        case LevelFormat::udmf:
            return read_udmf_level(wad, entries.value(), level_name, clues, areas, roles, links);
        case LevelFormat::hexen:
            return read_binary_level<HexenFormat>(wad, entries.value(), level_name, game, areas,
                                                  roles, links);
        case LevelFormat::doom:
            break;
        }
        return read_binary_level<DoomFormat>(wad, entries.value(), level_name, game, areas, roles,
                                             links);
    }();
    reads.release();
    if (hidden_out && level.ok()) {
        if (auto failure = leave_out_hidden_sectors(level.value())) {
            return *failure;
        }
    }
    return level;
}

std::optional<Game> wad_game(WadDirectory& wad) {
    const std::optional<Game> own = iwad_game(wad);
    const std::optional<Game> named = gameinfo_game(wad);
    return own ? own : named;
}

std::optional<Game> iwad_game(const WadDirectory& wad) {
    if (!wad.iwad) {
        return std::nullopt;
    }
    return game_of_iwad([&](std::string_view name) { return find_lump(wad, name, 0) >= 0; });
}

std::optional<Game> gameinfo_game(WadDirectory& wad) {
    const std::int32_t index = find_lump(wad, "GAMEINFO", 0);
    if (index < 0) {
        return std::nullopt;
    }
    const DirEntry entry = wad.entry(index);
    LumpBytes text;
    const std::int64_t length = std::min<std::int64_t>(entry.length(), gameinfo_limit);
    const std::int64_t size = wad.handle->size();
    if (entry.start() < 0 || length <= 0 || (size >= 0 && entry.start() + length > size) ||
        wad.handle->read_block(entry.start(), length, 0, text) != ReadStatus::ok) {
        return std::nullopt; // a GAMEINFO that cannot be read tells nothing
    }
    return game_of_gameinfo(
        std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
}

} // namespace quon
