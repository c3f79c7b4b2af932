// Reads a UDMF level (the TEXTMAP lump) in one pass over its text. Tokens are views into
// the text; only the records the map needs are kept.

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

#include "map_level.h"

namespace quon {
namespace {

enum class BlockKind : std::uint8_t { vertex, linedef, sidedef, sector, thing, other };

constexpr const char* kind_names[] = {"Vertex", "Linedef", "Sidedef", "Sector", "Thing"};

enum class ValueKind : std::uint8_t { none, integer, floating, string, keyword };

/// A value as written, with the key it was given to.
struct Value {
    ValueKind kind = ValueKind::none;
    std::string_view key;
    std::string_view text;
};

/// The keys quon reads, by block kind; a key's place in its list is its slot.
constexpr std::string_view vertex_keys[] = {"x", "y"};
constexpr std::string_view linedef_keys[] = {"v1", "v2", "sidefront", "blocking", "secret"};
constexpr std::string_view sidedef_keys[] = {"sector"};
constexpr std::string_view sector_keys[] = {"special", "secret"};
constexpr std::string_view thing_keys[] = {"x",      "y",      "type",   "angle",
                                           "skill1", "skill2", "skill3", "skill4",
                                           "skill5", "single", "coop",   "dm"};
constexpr std::size_t max_slots = 12;

struct KeyList {
    const std::string_view* keys;
    std::size_t count;
};

constexpr KeyList key_lists[] = {
    {vertex_keys, std::size(vertex_keys)},   {linedef_keys, std::size(linedef_keys)},
    {sidedef_keys, std::size(sidedef_keys)}, {sector_keys, std::size(sector_keys)},
    {thing_keys, std::size(thing_keys)},     {nullptr, 0},
};

/// Character classes of the grammar, one table lookup per byte.
enum : std::uint8_t { c_space = 1, c_ident = 2, c_digit = 4 };

constexpr std::array<std::uint8_t, 256> make_classes() {
    std::array<std::uint8_t, 256> classes{};
    for (const char c : {' ', '\t', '\r', '\n', '\v', '\f'}) {
        classes[static_cast<unsigned char>(c)] = c_space;
    }
    for (int c = 'a'; c <= 'z'; ++c) {
        classes[static_cast<std::size_t>(c)] = c_ident;
        classes[static_cast<std::size_t>(c - 'a' + 'A')] = c_ident;
    }
    classes['_'] = c_ident;
    for (int c = '0'; c <= '9'; ++c) {
        classes[static_cast<std::size_t>(c)] = c_ident | c_digit;
    }
    return classes;
}

constexpr std::array<std::uint8_t, 256> classes = make_classes();

/// Compares an identifier with a lower-case name, without regard to ASCII case.
bool same_name(std::string_view identifier, std::string_view lower_name) {
    if (identifier.size() != lower_name.size()) {
        return false;
    }
    for (std::size_t i = 0; i < identifier.size(); ++i) {
        // Identifier bytes are letters, digits and "_": setting bit 5 lowers a letter and
        // leaves digits alone, and no name holds "_".
        if ((identifier[i] | 0x20) != lower_name[i]) {
            return false;
        }
    }
    return true;
}

BlockKind block_kind(std::string_view name) {
    switch (name.size()) {
    case 5:
        return same_name(name, "thing") ? BlockKind::thing : BlockKind::other;
    case 6:
        if (same_name(name, "vertex")) {
            return BlockKind::vertex;
        }
        return same_name(name, "sector") ? BlockKind::sector : BlockKind::other;
    case 7:
        if (same_name(name, "linedef")) {
            return BlockKind::linedef;
        }
        return same_name(name, "sidedef") ? BlockKind::sidedef : BlockKind::other;
    default:
        return BlockKind::other;
    }
}

int key_slot(BlockKind kind, std::string_view key) {
    const KeyList& list = key_lists[static_cast<std::size_t>(kind)];
    for (std::size_t i = 0; i < list.count; ++i) {
        if (same_name(key, list.keys[i])) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

/// Parses an integer as written (sign, then decimal, 0x hex or leading-zero octal);
/// false when it does not fit in 64 bits.
bool to_int64(std::string_view text, std::int64_t& value) {
    const bool negative = text.front() == '-';
    if (text.front() == '-' || text.front() == '+') {
        text.remove_prefix(1);
    }
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    } else if (text.size() > 1 && text[0] == '0') {
        base = 8;
    }
    std::uint64_t magnitude = 0;
    const auto [end, error] =
        std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (error != std::errc() || end != text.data() + text.size()) {
        return false;
    }
    constexpr auto limit = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    if (negative) {
        if (magnitude > limit + 1) {
            return false;
        }
        value = magnitude == limit + 1 ? std::numeric_limits<std::int64_t>::min()
                                       : -static_cast<std::int64_t>(magnitude);
    } else {
        if (magnitude > limit) {
            return false;
        }
        value = static_cast<std::int64_t>(magnitude);
    }
    return true;
}

bool to_double(std::string_view text, double& value) {
    if (text.front() == '+') {
        text.remove_prefix(1);
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

struct RawLine {
    std::int64_t v1 = 0;
    std::int64_t v2 = 0;
    std::int64_t side = -1;
    bool blocking = false;
    bool secret = false;
};

struct RawSector {
    std::int64_t special = 0;
    bool secret = false;
};

struct Vertex16 {
    std::int16_t x;
    std::int16_t y;
};

/// Namespaces whose sector specials follow Hexen's numbering, with the secret bit 1024.
constexpr std::string_view hexen_style_namespaces[] = {"hexen", "zdoom", "vavoom", "eternity",
                                                       "dsda"};

class Parser {
  public:
    Parser(std::span<const std::uint8_t> text, const std::string& level_name)
        : p_(reinterpret_cast<const char*>(text.data())), end_(p_ + text.size()),
          level_name_(level_name) {}

    /// Parses the whole text; on success the records are in the members below.
    std::optional<Failure> parse();

    std::vector<Vertex16> vertexes;
    VertexBounds bounds;
    std::vector<RawLine> lines;
    std::vector<std::int64_t> sides;
    std::vector<RawSector> sectors;
    std::vector<MapThing> things;
    bool hexen_specials = false;

  private:
    Failure malformed(std::int64_t line, std::string_view expected) const {
        return Failure{"Error: The TEXTMAP of level " + printable(level_name_) +
                       " is malformed at line " + std::to_string(line) + ": " +
                       std::string(expected) + "\n"};
    }
    std::optional<Failure> skip_blank();
    std::string_view identifier();
    std::optional<Failure> value(Value& out);
    std::optional<Failure> end_block(BlockKind kind, const Value* slots);

    Failure bad_value(BlockKind kind, const Value& value, std::string_view why) const;
    Failure missing(BlockKind kind, std::string_view key) const;

    enum class Check { ok, wrong_kind, out_of_range };
    static Check coordinate(const Value& value, std::int16_t& out);
    static Check integer(const Value& value, std::int64_t& out);
    static Check boolean(const Value& value, bool& out);
    std::optional<Failure> require(Check check, BlockKind kind, const Value& value,
                                   std::string_view kind_wanted, std::string_view range) const;

    const char* p_;
    const char* end_;
    std::int64_t line_ = 1;
    const std::string& level_name_;
    std::int64_t block_numbers_[5] = {};
};

std::optional<Failure> Parser::skip_blank() {
    for (;;) {
        while (p_ < end_ && (classes[static_cast<unsigned char>(*p_)] & c_space) != 0) {
            line_ += *p_ == '\n';
            ++p_;
        }
        if (end_ - p_ < 2 || p_[0] != '/') {
            return std::nullopt;
        }
        if (p_[1] == '/') {
            while (p_ < end_ && *p_ != '\n') {
                ++p_;
            }
        } else if (p_[1] == '*') {
            const std::int64_t start_line = line_;
            p_ += 2;
            for (;;) {
                if (end_ - p_ < 2) {
                    return malformed(start_line, "expected \"*/\" to close the comment.");
                }
                if (p_[0] == '*' && p_[1] == '/') {
                    p_ += 2;
                    break;
                }
                line_ += *p_ == '\n';
                ++p_;
            }
        } else {
            return std::nullopt;
        }
    }
}

/// The identifier at the current place, or an empty view when there is none.
std::string_view Parser::identifier() {
    const char* start = p_;
    if (p_ < end_ && (classes[static_cast<unsigned char>(*p_)] & (c_ident | c_digit)) == c_ident) {
        ++p_;
        while (p_ < end_ && (classes[static_cast<unsigned char>(*p_)] & c_ident) != 0) {
            ++p_;
        }
    }
    return {start, static_cast<std::size_t>(p_ - start)};
}

std::optional<Failure> Parser::value(Value& out) {
    const char* start = p_;
    if (p_ == end_) {
        return malformed(line_, "expected a value.");
    }
    const unsigned char c = static_cast<unsigned char>(*p_);
    if (c == '"') {
        const std::int64_t start_line = line_;
        ++p_;
        while (p_ < end_ && *p_ != '"') {
            if (*p_ == '\\' && end_ - p_ > 1) {
                ++p_; // the next character stands for itself
            }
            line_ += *p_ == '\n';
            ++p_;
        }
        if (p_ == end_) {
            return malformed(start_line, "expected a closing quote for the string.");
        }
        ++p_;
        out.kind = ValueKind::string;
    } else if ((classes[c] & c_digit) != 0 || c == '-' || c == '+') {
        if (c == '-' || c == '+') {
            ++p_;
        }
        const char* digits = p_;
        const auto is_digit = [&](const char* at) {
            return at < end_ && (classes[static_cast<unsigned char>(*at)] & c_digit) != 0;
        };
        out.kind = ValueKind::integer;
        bool good = is_digit(p_);
        if (good && p_[0] == '0' && end_ - p_ > 1 && (p_[1] == 'x' || p_[1] == 'X')) {
            p_ += 2;
            const char* hex = p_;
            while (p_ < end_ && ((classes[static_cast<unsigned char>(*p_)] & c_digit) != 0 ||
                                 ((*p_ | 0x20) >= 'a' && (*p_ | 0x20) <= 'f'))) {
                ++p_;
            }
            good = p_ > hex;
        } else if (good) {
            while (is_digit(p_)) {
                ++p_;
            }
            if (p_ < end_ && *p_ == '.') {
                out.kind = ValueKind::floating;
                ++p_;
                while (is_digit(p_)) {
                    ++p_;
                }
                if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
                    ++p_;
                    if (p_ < end_ && (*p_ == '-' || *p_ == '+')) {
                        ++p_;
                    }
                    good = is_digit(p_);
                    while (is_digit(p_)) {
                        ++p_;
                    }
                }
            } else if (digits[0] == '0') {
                for (const char* d = digits; d < p_; ++d) {
                    good = good && *d <= '7'; // octal
                }
            }
        }
        // A number runs into no letter, digit or point.
        if (!good || (p_ < end_ &&
                      ((classes[static_cast<unsigned char>(*p_)] & c_ident) != 0 || *p_ == '.'))) {
            while (p_ < end_ && ((classes[static_cast<unsigned char>(*p_)] & c_ident) != 0 ||
                                 *p_ == '.' || *p_ == '+' || *p_ == '-')) {
                ++p_;
            }
            const std::string_view written(start, static_cast<std::size_t>(p_ - start));
            return malformed(line_,
                             "expected a number, not " + printable(written.substr(0, 40)) + ".");
        }
    } else if ((classes[c] & c_ident) != 0) {
        identifier();
        out.kind = ValueKind::keyword;
    } else {
        return malformed(line_, "expected a value.");
    }
    out.text = std::string_view(start, static_cast<std::size_t>(p_ - start));
    return std::nullopt;
}

std::optional<Failure> Parser::parse() {
    Value slots[max_slots];
    for (;;) {
        if (auto failure = skip_blank()) {
            return failure;
        }
        if (p_ == end_) {
            return std::nullopt;
        }
        const std::string_view name = identifier();
        if (name.empty()) {
            return malformed(line_, "expected a block or a global assignment.");
        }
        if (auto failure = skip_blank()) {
            return failure;
        }
        if (p_ < end_ && *p_ == '=') {
            ++p_;
            if (auto failure = skip_blank()) {
                return failure;
            }
            Value global;
            if (auto failure = value(global)) {
                return failure;
            }
            if (auto failure = skip_blank()) {
                return failure;
            }
            if (p_ == end_ || *p_ != ';') {
                return malformed(line_, "expected \";\" after the value.");
            }
            ++p_;
            if (same_name(name, "namespace") && global.kind == ValueKind::string) {
                const std::string_view space = global.text.substr(1, global.text.size() - 2);
                for (std::string_view hexen_style : hexen_style_namespaces) {
                    hexen_specials = hexen_specials || same_name(space, hexen_style);
                }
            }
            continue;
        }
        if (p_ == end_ || *p_ != '{') {
            return malformed(line_, "expected \"=\" or \"{\" after " +
                                        printable(name.substr(0, 40)) + ".");
        }
        ++p_;
        const BlockKind kind = block_kind(name);
        for (Value& slot : slots) {
            slot.kind = ValueKind::none;
        }
        for (;;) {
            if (auto failure = skip_blank()) {
                return failure;
            }
            if (p_ < end_ && *p_ == '}') {
                ++p_;
                break;
            }
            const std::string_view key = identifier();
            if (key.empty()) {
                return malformed(line_, "expected a key or \"}\".");
            }
            if (auto failure = skip_blank()) {
                return failure;
            }
            if (p_ == end_ || *p_ != '=') {
                return malformed(line_,
                                 "expected \"=\" after " + printable(key.substr(0, 40)) + ".");
            }
            ++p_;
            if (auto failure = skip_blank()) {
                return failure;
            }
            Value read;
            if (auto failure = value(read)) {
                return failure;
            }
            if (auto failure = skip_blank()) {
                return failure;
            }
            if (p_ == end_ || *p_ != ';') {
                return malformed(line_, "expected \";\" after the value.");
            }
            ++p_;
            const int slot = key_slot(kind, key);
            if (slot >= 0) {
                read.key = key;
                slots[slot] = read; // a repeated key: the last one holds
            }
        }
        if (kind != BlockKind::other) {
            if (auto failure = end_block(kind, slots)) {
                return failure;
            }
            ++block_numbers_[static_cast<std::size_t>(kind)];
        }
    }
}

Failure Parser::bad_value(BlockKind kind, const Value& value, std::string_view why) const {
    return Failure{"Error: " + std::string(kind_names[static_cast<std::size_t>(kind)]) + " " +
                   std::to_string(block_numbers_[static_cast<std::size_t>(kind)]) + " of level " +
                   printable(level_name_) + " has " + printable(value.key) + " = " +
                   printable(value.text) + ", which " + std::string(why) + ".\n"};
}

Failure Parser::missing(BlockKind kind, std::string_view key) const {
    return Failure{"Error: " + std::string(kind_names[static_cast<std::size_t>(kind)]) + " " +
                   std::to_string(block_numbers_[static_cast<std::size_t>(kind)]) + " of level " +
                   printable(level_name_) + " has no " + std::string(key) + ".\n"};
}

Parser::Check Parser::coordinate(const Value& value, std::int16_t& out) {
    double rounded = 0;
    if (value.kind == ValueKind::integer) {
        std::int64_t whole = 0;
        if (!to_int64(value.text, whole)) {
            return Check::out_of_range;
        }
        rounded = static_cast<double>(whole);
    } else if (value.kind == ValueKind::floating) {
        double written = 0;
        if (!to_double(value.text, written)) {
            return Check::out_of_range;
        }
        rounded = std::round(written); // halves away from zero
    } else {
        return Check::wrong_kind;
    }
    if (rounded < -32768.0 || rounded > 32767.0) {
        return Check::out_of_range;
    }
    out = static_cast<std::int16_t>(rounded);
    return Check::ok;
}

Parser::Check Parser::integer(const Value& value, std::int64_t& out) {
    if (value.kind != ValueKind::integer) {
        return Check::wrong_kind;
    }
    return to_int64(value.text, out) ? Check::ok : Check::out_of_range;
}

Parser::Check Parser::boolean(const Value& value, bool& out) {
    if (value.kind == ValueKind::keyword) {
        if (same_name(value.text, "true")) {
            out = true;
            return Check::ok;
        }
        if (same_name(value.text, "false")) {
            out = false;
            return Check::ok;
        }
    }
    return Check::wrong_kind;
}

std::optional<Failure> Parser::require(Check check, BlockKind kind, const Value& value,
                                       std::string_view kind_wanted, std::string_view range) const {
    switch (check) {
    case Check::ok:
        return std::nullopt;
    case Check::wrong_kind:
        return bad_value(kind, value, kind_wanted);
    case Check::out_of_range:
        break;
    }
    return bad_value(kind, value, range);
}

std::optional<Failure> Parser::end_block(BlockKind kind, const Value* slots) {
    constexpr std::string_view number = "is not a number";
    constexpr std::string_view whole = "is not an integer";
    constexpr std::string_view truth = "is not true or false";
    constexpr std::string_view short_range = "lies outside -32768 to 32767";
    constexpr std::string_view long_range = "is too large";
    const auto present = [&](int slot) { return slots[slot].kind != ValueKind::none; };
    const auto read_flag = [&](int slot, bool& flag) -> std::optional<Failure> {
        if (!present(slot)) {
            return std::nullopt;
        }
        return require(boolean(slots[slot], flag), kind, slots[slot], truth, truth);
    };
    const auto read_integer = [&](int slot, std::int64_t& out) -> std::optional<Failure> {
        return require(integer(slots[slot], out), kind, slots[slot], whole, long_range);
    };
    const auto read_coordinate = [&](int slot, std::int16_t& out) -> std::optional<Failure> {
        if (!present(slot)) {
            return missing(kind, key_lists[static_cast<std::size_t>(kind)].keys[slot]);
        }
        return require(coordinate(slots[slot], out), kind, slots[slot], number, short_range);
    };

    switch (kind) {
    case BlockKind::vertex: {
        Vertex16 vertex{};
        if (auto failure = read_coordinate(0, vertex.x)) {
            return failure;
        }
        if (auto failure = read_coordinate(1, vertex.y)) {
            return failure;
        }
        vertexes.push_back(vertex);
        bounds.add(vertex.x, vertex.y);
        return std::nullopt;
    }
    case BlockKind::linedef: {
        RawLine line;
        for (int slot : {0, 1}) {
            if (!present(slot)) {
                return missing(kind, linedef_keys[slot]);
            }
            if (auto failure = read_integer(slot, slot == 0 ? line.v1 : line.v2)) {
                return failure;
            }
        }
        if (present(2)) {
            if (auto failure = read_integer(2, line.side)) {
                return failure;
            }
        }
        if (auto failure = read_flag(3, line.blocking)) {
            return failure;
        }
        if (auto failure = read_flag(4, line.secret)) {
            return failure;
        }
        lines.push_back(line);
        return std::nullopt;
    }
    case BlockKind::sidedef: {
        if (!present(0)) {
            return missing(kind, sidedef_keys[0]);
        }
        std::int64_t sector = 0;
        if (auto failure = read_integer(0, sector)) {
            return failure;
        }
        sides.push_back(sector);
        return std::nullopt;
    }
    case BlockKind::sector: {
        RawSector sector;
        if (present(0)) {
            if (auto failure = read_integer(0, sector.special)) {
                return failure;
            }
        }
        if (auto failure = read_flag(1, sector.secret)) {
            return failure;
        }
        sectors.push_back(sector);
        return std::nullopt;
    }
    case BlockKind::thing: {
        MapThing thing;
        if (auto failure = read_coordinate(0, thing.x)) {
            return failure;
        }
        if (auto failure = read_coordinate(1, thing.y)) {
            return failure;
        }
        if (!present(2)) {
            return missing(kind, thing_keys[2]);
        }
        std::int64_t type = 0;
        if (auto failure = read_integer(2, type)) {
            return failure;
        }
        // No listed type lies beyond 32 bits: such a thing is simply of no listed type.
        thing.type = type < std::numeric_limits<std::int32_t>::min() ||
                             type > std::numeric_limits<std::int32_t>::max()
                         ? -1
                         : static_cast<std::int32_t>(type);
        if (present(3)) {
            std::int64_t angle = 0;
            if (auto failure = read_integer(3, angle)) {
                return failure;
            }
            if (angle < -32768 || angle > 32767) {
                return bad_value(kind, slots[3], short_range);
            }
            thing.angle = static_cast<std::int16_t>(angle);
        }
        bool flags[8] = {};
        for (int slot = 4; slot < 12; ++slot) {
            if (auto failure = read_flag(slot, flags[slot - 4])) {
                return failure;
            }
        }
        const auto bit = [](bool on, std::uint8_t value) { return on ? value : std::uint8_t{0}; };
        thing.presence = static_cast<std::uint8_t>(
            bit(flags[0] || flags[1], presence::skills_1_2) | bit(flags[2], presence::skill_3) |
            bit(flags[3] || flags[4], presence::skills_4_5) |
            bit(flags[5], presence::single_player) |
            bit(flags[6] || flags[7], presence::multi_player));
        things.push_back(thing);
        return std::nullopt;
    }
    case BlockKind::other:
        break;
    }
    return std::nullopt;
}

} // namespace

Result<MapLevel> read_udmf(std::span<const std::uint8_t> textmap,
                           std::span<const std::uint8_t> blockmap, const std::string& level_name) {
    Parser parser(textmap, level_name);
    if (auto failure = parser.parse()) {
        return *failure;
    }
    MapLevel level;
    level.format = LevelFormat::udmf;
    if (auto fit = blockmap_extent(blockmap)) {
        level.extent = *fit;
    } else {
        auto computed = vertex_extent(parser.bounds, level_name);
        if (!computed.ok()) {
            return computed.failure();
        }
        level.extent = computed.value();
    }

    std::vector<std::uint8_t> secret_sector(parser.sectors.size());
    for (std::size_t i = 0; i < secret_sector.size(); ++i) {
        const RawSector& sector = parser.sectors[i];
        secret_sector[i] =
            sector.secret ||
            (parser.hexen_specials ? (sector.special & 0x0400) != 0
                                   : sector.special == 9 || (sector.special & 0x0080) != 0);
    }
    const auto vertex_count = static_cast<std::int64_t>(parser.vertexes.size());
    const auto side_count = static_cast<std::int64_t>(parser.sides.size());
    const auto sector_count = static_cast<std::int64_t>(parser.sectors.size());
    level.lines.resize(parser.lines.size());
    for (std::size_t i = 0; i < parser.lines.size(); ++i) {
        const RawLine& line = parser.lines[i];
        for (const std::int64_t vertex : {line.v1, line.v2}) {
            if (vertex < 0 || vertex >= vertex_count) {
                return missing_vertex(static_cast<std::int64_t>(i), vertex, vertex_count,
                                      level_name);
            }
        }
        const Vertex16 start = parser.vertexes[static_cast<std::size_t>(line.v1)];
        const Vertex16 end = parser.vertexes[static_cast<std::size_t>(line.v2)];
        bool faces_secret = false;
        if (line.side >= 0 && line.side < side_count) {
            const std::int64_t sector = parser.sides[static_cast<std::size_t>(line.side)];
            faces_secret = sector >= 0 && sector < sector_count &&
                           secret_sector[static_cast<std::size_t>(sector)] != 0;
        }
        level.lines[i] =
            MapLine{start.x, start.y, end.x, end.y, line.blocking, line.secret || faces_secret};
    }
    level.things = std::move(parser.things);
    return level;
}

} // namespace quon
