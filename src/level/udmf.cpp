// Reads a UDMF level (the TEXTMAP lump) in one pass over its text. Tokens are views into
// the text, numbers are taken in while they are scanned, and nothing is allocated per
// token; the records are kept in fixed-size chunks, so they grow without copies, and the
// text is released before the drawn lines are made. Between two values an editor most
// often writes the same bytes as in the block before (see Prediction): those are
// compared as a whole instead of read again.

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>

#include "../game/line_actions.h"
#include "inlining.h"
#include "reader_parts.h"
#include "records.h"

namespace quon {
namespace {

enum class BlockKind : std::uint8_t { vertex, linedef, sidedef, sector, thing, other };

constexpr const char* kind_names[] = {"Vertex", "Linedef", "Sidedef", "Sector", "Thing"};

/// truth is the keyword true or false (number 1 or 0); keyword any other.
enum class ValueKind : std::uint8_t { integer, floating, string, keyword, truth };

/// A value as written, with the key it was given to. Integers, and floats without an
/// exponent, are taken in while scanned: number holds the integer or the float rounded
/// half away from zero, when exact says it fits.
struct Value {
    ValueKind kind = ValueKind::integer;
    bool exact = false;
    std::int64_t number = 0;
    /// Where the key starts; its length is found again only for a message.
    const char* key = nullptr;
    std::string_view text;
};

// The keys quon reads, by block kind; a key's place in its list is its slot.
constexpr std::string_view vertex_keys[] = {"x", "y"};
constexpr std::string_view linedef_keys[] = {
    "v1",       "v2",   "sidefront", "blocking", "secret",     "special",      "arg0",
    "arg1",     "arg2", "arg3",      "arg4",     "locknumber", "blockplayers", "blockeverything",
    "sideback", "id",   "moreids"};
constexpr std::string_view sidedef_keys[] = {"sector"};
constexpr std::string_view sector_keys[] = {"special", "secret", "damageamount", "texturefloor",
                                            "hidden",  "id",     "moreids"};
constexpr std::string_view thing_keys[] = {"x",      "y",      "type",   "angle",  "skill1",
                                           "skill2", "skill3", "skill4", "skill5", "single",
                                           "coop",   "dm",     "id"};
constexpr std::size_t max_slots =
    std::max({std::size(vertex_keys), std::size(linedef_keys), std::size(sidedef_keys),
              std::size(sector_keys), std::size(thing_keys)});
// A block's keys given are a mask of 32 bits.
static_assert(max_slots <= 32);

/// A key's slot, found in its list when compiling: a name no key of the list has does not
/// compile.
template <std::size_t n>
consteval unsigned slot_of(const std::string_view (&keys)[n], std::string_view key) {
    for (std::size_t i = 0; i < n; ++i) {
        if (keys[i] == key) {
            return static_cast<unsigned>(i);
        }
    }
    throw "no such key";
}

namespace vertex_slot {
constexpr unsigned x = slot_of(vertex_keys, "x");
constexpr unsigned y = slot_of(vertex_keys, "y");
} // namespace vertex_slot

namespace line_slot {
constexpr unsigned v1 = slot_of(linedef_keys, "v1");
constexpr unsigned v2 = slot_of(linedef_keys, "v2");
constexpr unsigned sidefront = slot_of(linedef_keys, "sidefront");
constexpr unsigned sideback = slot_of(linedef_keys, "sideback");
constexpr unsigned blocking = slot_of(linedef_keys, "blocking");
constexpr unsigned blockplayers = slot_of(linedef_keys, "blockplayers");
constexpr unsigned blockeverything = slot_of(linedef_keys, "blockeverything");
constexpr unsigned secret = slot_of(linedef_keys, "secret");
constexpr unsigned special = slot_of(linedef_keys, "special");
constexpr unsigned arg4 = slot_of(linedef_keys, "arg4");
constexpr unsigned locknumber = slot_of(linedef_keys, "locknumber");
constexpr unsigned id = slot_of(linedef_keys, "id");
constexpr unsigned moreids = slot_of(linedef_keys, "moreids");
// The special, its arguments and the lock are read as one run of numbers.
static_assert(arg4 == special + 5 && slot_of(linedef_keys, "arg0") == special + 1 &&
              locknumber == arg4 + 1);
static_assert(blockeverything == blockplayers + 1);
} // namespace line_slot

namespace side_slot {
constexpr unsigned sector = slot_of(sidedef_keys, "sector");
} // namespace side_slot

namespace sector_slot {
constexpr unsigned special = slot_of(sector_keys, "special");
constexpr unsigned secret = slot_of(sector_keys, "secret");
constexpr unsigned damageamount = slot_of(sector_keys, "damageamount");
constexpr unsigned texturefloor = slot_of(sector_keys, "texturefloor");
constexpr unsigned hidden = slot_of(sector_keys, "hidden");
constexpr unsigned id = slot_of(sector_keys, "id");
constexpr unsigned moreids = slot_of(sector_keys, "moreids");
} // namespace sector_slot

namespace thing_slot {
constexpr unsigned x = slot_of(thing_keys, "x");
constexpr unsigned y = slot_of(thing_keys, "y");
constexpr unsigned type = slot_of(thing_keys, "type");
constexpr unsigned angle = slot_of(thing_keys, "angle");
constexpr unsigned skill1 = slot_of(thing_keys, "skill1");
constexpr unsigned dm = slot_of(thing_keys, "dm");
constexpr unsigned id = slot_of(thing_keys, "id");
// The flags, skill1 to dm, are read as one run of truths.
static_assert(slot_of(thing_keys, "skill5") == skill1 + 4 &&
              slot_of(thing_keys, "single") == skill1 + 5 &&
              slot_of(thing_keys, "coop") == skill1 + 6 && dm == skill1 + 7);
} // namespace thing_slot

/// The bits of the slots from first to last in a block's mask of the keys given.
constexpr std::uint32_t slot_bits(unsigned first, unsigned last) {
    return ((2u << last) - 1) & ~((1u << first) - 1);
}

constexpr const std::string_view* key_lists[] = {vertex_keys, linedef_keys, sidedef_keys,
                                                 sector_keys, thing_keys};

/// Character classes of the grammar, one table lookup per byte. NUL, which ends the
/// text, is in no class.
enum : std::uint8_t { c_space = 1, c_ident = 2, c_digit = 4, c_hex = 8 };

constexpr std::array<std::uint8_t, 256> make_classes() {
    std::array<std::uint8_t, 256> classes{};
    for (const char c : {' ', '\t', '\r', '\n', '\v', '\f'}) {
        classes[static_cast<unsigned char>(c)] = c_space;
    }
    for (std::size_t c = 'a'; c <= 'z'; ++c) {
        const std::uint8_t hex = c <= 'f' ? c_hex : 0;
        classes[c] = c_ident | hex;
        classes[c - 'a' + 'A'] = c_ident | hex;
    }
    classes['_'] = c_ident;
    for (int c = '0'; c <= '9'; ++c) {
        classes[static_cast<std::size_t>(c)] = c_ident | c_digit | c_hex;
    }
    return classes;
}

constexpr std::array<std::uint8_t, 256> classes = make_classes();

// Names are compared eight bytes at a time, without regard to ASCII case: setting bit 5
// of each byte lowers a letter and leaves digits alone. The text is followed by eight NUL
// bytes, so a load of eight bytes from any place in it stays within the lump.

constexpr std::uint64_t word_masks[9] = {0,
                                         0xFF,
                                         0xFFFF,
                                         0xFFFFFF,
                                         0xFFFFFFFF,
                                         0xFFFFFFFFFF,
                                         0xFFFFFFFFFFFF,
                                         0xFFFFFFFFFFFFFF,
                                         0xFFFFFFFFFFFFFFFF};

/// The first n bytes at p (at most 8 count), each with bit 5 set, as one little-endian
/// number.
inline std::uint64_t load_word(const char* p) {
    std::uint64_t word = 0;
    std::memcpy(&word, p, sizeof word);
    if constexpr (std::endian::native == std::endian::big) {
        std::uint64_t swapped = 0;
        for (int i = 0; i < 8; ++i) {
            swapped = (swapped << 8) | ((word >> (8 * i)) & 0xFF);
        }
        word = swapped;
    }
    return word;
}

inline std::uint64_t lower_word(const char* p, std::size_t n) {
    return (load_word(p) | 0x2020202020202020u) & word_masks[n < 8 ? n : 8];
}

/// " = " as load_word gives its three bytes.
constexpr std::uint64_t equals_between_blanks = 0x203D20;

/// lower_word of a lower-case name, made when compiling.
consteval std::uint64_t word(std::string_view lower) {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < lower.size() && i < 8; ++i) {
        value |= static_cast<std::uint64_t>(static_cast<unsigned char>(lower[i]) | 0x20u)
                 << (8 * i);
    }
    return value;
}

/// Whether an identifier (or a namespace) is the name, of at most eight characters.
inline bool is_name(std::string_view text, std::size_t size, std::uint64_t name) {
    return text.size() == size && lower_word(text.data(), size) == name;
}

BlockKind block_kind(std::string_view name) {
    const std::uint64_t w = lower_word(name.data(), name.size());
    switch (name.size()) {
    case 5:
        return w == word("thing") ? BlockKind::thing : BlockKind::other;
    case 6:
        return w == word("vertex")   ? BlockKind::vertex
               : w == word("sector") ? BlockKind::sector
                                     : BlockKind::other;
    case 7:
        return w == word("linedef")   ? BlockKind::linedef
               : w == word("sidedef") ? BlockKind::sidedef
                                      : BlockKind::other;
    default:
        return BlockKind::other;
    }
}

constexpr std::uint64_t byte_ones = 0x0101010101010101u;
constexpr std::uint64_t byte_highs = 0x8080808080808080u;

/// Bit 7 of the first byte of the word that is c (later bits may be set wrongly); 0 when
/// no byte is. The eight bytes are tested at once: a borrow runs only from a byte that
/// is c into the bytes after it.
QUON_INLINE std::uint64_t first_byte_of(std::uint64_t word, unsigned char c) {
    const std::uint64_t x = word ^ (byte_ones * c);
    return (x - byte_ones) & ~x & byte_highs;
}

/// Where a key ends in the forms editors write, " = " and "=": the first blank or "=".
QUON_INLINE std::uint64_t key_stops(std::uint64_t word) {
    return first_byte_of(word, ' ') | first_byte_of(word, '=');
}

/// The end of the identifier that starts at p, which must be an identifier character.
QUON_INLINE const unsigned char* identifier_end(const unsigned char* p) {
    while ((classes[*++p] & c_ident) != 0) {
    }
    return p;
}

/// The first n bytes of the word (at most 8 count) as lower_word gives them.
QUON_INLINE std::uint64_t folded(std::uint64_t word, std::size_t n) {
    return (word | 0x2020202020202020u) & word_masks[n < 8 ? n : 8];
}

/// A key of a list as key_slot compares it, in words of eight bytes: bit 5 is set at its
/// letters only, so that a letter matches in either case and a digit only itself (bit 5 would
/// also turn a control byte into a digit).
struct KeyPattern {
    std::uint64_t words[2] = {};
    std::uint64_t folds[2] = {};
    std::uint64_t masks[2] = {};
    unsigned slot = 0;
};

/// The longest key of the lists.
constexpr std::size_t longest_key = 16;

/// A block kind's keys by length: those of length n are patterns[starts[n]] up to
/// patterns[starts[n + 1]].
template <std::size_t n>
struct KeyTable {
    std::array<std::uint8_t, longest_key + 2> starts{};
    std::array<KeyPattern, n> patterns{};
};

template <std::size_t n>
consteval KeyTable<n> make_key_table(const std::string_view (&keys)[n]) {
    KeyTable<n> table;
    std::size_t next = 0;
    for (std::size_t size = 0; size <= longest_key; ++size) {
        table.starts[size] = static_cast<std::uint8_t>(next);
        for (std::size_t i = 0; i < n; ++i) {
            if (keys[i].size() != size) {
                continue;
            }
            KeyPattern& pattern = table.patterns[next++];
            pattern.slot = static_cast<unsigned>(i);
            for (std::size_t b = 0; b < size; ++b) {
                const auto c = static_cast<unsigned char>(keys[i][b]);
                const int shift = static_cast<int>(8 * (b % 8));
                pattern.words[b / 8] |= static_cast<std::uint64_t>(c) << shift;
                pattern.folds[b / 8] |= (c >= 'a' && c <= 'z' ? 0x20ull : 0) << shift;
                pattern.masks[b / 8] |= 0xFFull << shift;
            }
        }
    }
    table.starts[longest_key + 1] = static_cast<std::uint8_t>(next);
    if (next != n) {
        throw "a key longer than longest_key";
    }
    return table;
}

constexpr auto vertex_table = make_key_table(vertex_keys);
constexpr auto linedef_table = make_key_table(linedef_keys);
constexpr auto sidedef_table = make_key_table(sidedef_keys);
constexpr auto sector_table = make_key_table(sector_keys);
constexpr auto thing_table = make_key_table(thing_keys);

template <BlockKind kind>
constexpr const auto& key_table() {
    if constexpr (kind == BlockKind::vertex) {
        return vertex_table;
    } else if constexpr (kind == BlockKind::linedef) {
        return linedef_table;
    } else if constexpr (kind == BlockKind::sidedef) {
        return sidedef_table;
    } else if constexpr (kind == BlockKind::sector) {
        return sector_table;
    } else {
        return thing_table;
    }
}

/// The key's slot in its block kind's list, or -1 for a key quon does not read: a compare
/// of a word or two with each listed key of its size (first, the key's first eight bytes as
/// load_word gives them), as this runs for every assignment not predicted.
template <BlockKind kind>
QUON_INLINE int key_slot(std::size_t size, std::uint64_t first, const char* key) {
    if constexpr (kind == BlockKind::other) {
        return -1;
    } else {
        constexpr const auto& table = key_table<kind>();
        if (size > longest_key) {
            return -1;
        }
        for (std::size_t i = table.starts[size]; i < table.starts[size + 1]; ++i) {
            const KeyPattern& pattern = table.patterns[i];
            if (((first | pattern.folds[0]) & pattern.masks[0]) == pattern.words[0] &&
                (size <= 8 || ((load_word(key + 8) | pattern.folds[1]) & pattern.masks[1]) ==
                                  pattern.words[1])) {
                return static_cast<int>(pattern.slot);
            }
        }
        return -1;
    }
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
    if (magnitude > limit + (negative ? 1 : 0)) {
        return false;
    }
    value =
        negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude);
    return true;
}

/// Whether a decimal number that does not fit a double is too small for one, not too
/// large: where its first significant digit stands, counted from the point, plus its
/// exponent, is below zero.
bool underflows(std::string_view text) {
    std::int64_t order = 0;
    bool significant = false;
    bool after_point = false;
    std::size_t i = 0;
    for (; i < text.size() && (text[i] == '.' || (text[i] >= '0' && text[i] <= '9')); ++i) {
        if (text[i] == '.') {
            after_point = true;
        } else if (!significant && text[i] == '0') {
            order -= after_point ? 1 : 0;
        } else {
            significant = true;
            order += after_point ? 0 : 1;
        }
    }
    std::int64_t exponent = 0;
    if (i < text.size() && (text[i] | 0x20) == 'e') {
        ++i;
        const bool negative = i < text.size() && text[i] == '-';
        i += i < text.size() && (text[i] == '-' || text[i] == '+') ? 1 : 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            exponent = std::min<std::int64_t>(exponent * 10 + (text[i] - '0'), 1'000'000);
        }
        exponent = negative ? -exponent : exponent;
    }
    return order + exponent < 0;
}

bool to_double(std::string_view text, double& value) {
    if (text.front() == '+') {
        text.remove_prefix(1);
    }
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (end != text.data() + text.size()) {
        return false;
    }
    if (error == std::errc::result_out_of_range &&
        underflows(text.front() == '-' ? text.substr(1) : text)) {
        value = 0; // closer to 0 than any double
        return true;
    }
    return error == std::errc() && std::isfinite(value);
}

/// Records appended in fixed-size chunks: no copies as they grow, little room unused.
template <class T>
class ChunkedArray {
  public:
    static constexpr std::size_t chunk = 4096;
    static constexpr std::int64_t chunk_bytes = chunk * sizeof(T);
    /// False when a new chunk gets no memory.
    [[nodiscard]] bool push_back(const T& item) {
        if (next_ == chunk_end_ && !add_chunk()) {
            return false;
        }
        *next_++ = item;
        return true;
    }
    const T& operator[](std::size_t i) const { return chunks_[i / chunk][i % chunk]; }
    std::size_t size() const {
        return chunks_.size() * chunk - static_cast<std::size_t>(chunk_end_ - next_);
    }

  private:
    bool add_chunk() {
        try {
            chunks_.push_back(std::make_unique_for_overwrite<T[]>(chunk));
        } catch (const std::bad_alloc&) {
            return false;
        }
        next_ = chunks_.back().get();
        chunk_end_ = next_ + chunk;
        return true;
    }

    std::vector<std::unique_ptr<T[]>> chunks_;
    /// Where the next record goes in the last chunk, and that chunk's end.
    T* next_ = nullptr;
    T* chunk_end_ = nullptr;
};

struct RawLine {
    std::int64_t v1;
    std::int64_t v2;
    /// -1 for none; any index outside the sidedefs is drawn as none.
    std::int32_t side;
    std::int32_t back;
    bool blocking;
    bool secret;
    /// The line's kind by each numbering of specials: which holds is known at the end.
    LineKind doom_kind;
    LineKind hexen_kind;
    /// Whether its special makes its front sector a control sector: bit 0 by Doom's
    /// numbering, bit 1 by Hexen's.
    std::uint8_t controls;
};

/// How a sector is marked secret, by the two numberings of specials and by its key; which
/// numbering holds is known only once the whole text (and its namespace) is read.
enum : std::uint8_t {
    doom_marks = 0x03, // the sector_hurts and sector_secret bits by Doom's numbering
    hexen_shift = 2,   // and by Hexen's, two bits higher
    keyed_secret = 0x10,
    damaging = 0x20,
    hidden = 0x40,
};

struct Vertex16 {
    std::int16_t x;
    std::int16_t y;
};

std::int32_t clamp_to_int32(std::int64_t value) {
    return value < std::numeric_limits<std::int32_t>::min() ||
                   value > std::numeric_limits<std::int32_t>::max()
               ? -1
               : static_cast<std::int32_t>(value);
}

/// The most further ids (UDMF's moreids) read of one record: more are no level's need.
constexpr std::size_t most_more_ids = 64;

/// Calls add with each id of a moreids string: integers between blanks. A word that is no
/// integer, an id of 0 or past 32 bits, and the ids past most_more_ids are passed over, as
/// is a value that is no string. False when add is.
template <class Add>
bool for_each_more_id(const Value& value, Add add) {
    if (value.kind != ValueKind::string || value.text.size() < 2) {
        return true;
    }
    const std::string_view text = value.text.substr(1, value.text.size() - 2);
    const auto blank = [&](std::size_t i) {
        return (classes[static_cast<unsigned char>(text[i])] & c_space) != 0;
    };
    std::size_t read = 0;
    for (std::size_t at = 0; at < text.size() && read < most_more_ids;) {
        if (blank(at)) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < text.size() && !blank(end)) {
            ++end;
        }
        std::int64_t id = 0;
        if (to_int64(text.substr(at, end - at), id) && id != 0) {
            ++read;
            if (const std::int32_t narrow = clamp_to_int32(id); narrow == id && !add(narrow)) {
                return false;
            }
        }
        at = end;
    }
    return true;
}

/// The key that starts at p.
std::string_view key_at(const char* p) {
    const auto* cursor = reinterpret_cast<const unsigned char*>(p);
    while ((classes[*cursor] & c_ident) != 0) {
        ++cursor;
    }
    return {p, static_cast<std::size_t>(reinterpret_cast<const char*>(cursor) - p)};
}

/// The bytes that came after an assignment (or a block's "{") the last time, up to where
/// the next value starts: blanks, a key and its "=", or blanks and the block's "}".
/// Editors write the keys of a kind in one order and one layout, so that the same bytes
/// most often come again; they then mean what they meant the last time.
struct Prediction {
    /// The bytes in load_word's order, and which of them count; none match where none
    /// are kept.
    std::uint64_t words[3] = {1, 0, 0};
    std::uint64_t masks[3] = {0, 0, 0};
    std::uint8_t length = 0;
    /// Where the key starts among the bytes.
    std::uint8_t key_offset = 0;
    /// The key's slot, or end_of_block.
    std::uint8_t slot = 0;
    /// The prediction to try after this one, by the key.
    std::uint8_t next = 0;
    /// After a "=" with no blank: blanks or a comment may come before the value.
    bool skip_after = false;

    /// Whether the text at p starts with the bytes. A word is read only after the one
    /// before it matched, so that its bytes are text.
    QUON_INLINE bool matches(const char* p) const {
        return (load_word(p) & masks[0]) == words[0] &&
               (length <= 8 || ((load_word(p + 8) & masks[1]) == words[1] &&
                                (length <= 16 || (load_word(p + 16) & masks[2]) == words[2])));
    }
    /// Keeps the length bytes at start, which are part of the text (at most 24).
    void keep(const unsigned char* start, std::size_t bytes, std::size_t key, std::uint8_t key_slot,
              std::uint8_t after, bool skips) {
        for (std::size_t i = 0; i < 3; ++i) {
            const std::size_t left = bytes > 8 * i ? bytes - 8 * i : 0;
            masks[i] = word_masks[left < 8 ? left : 8];
            words[i] =
                left > 0 ? load_word(reinterpret_cast<const char*>(start) + 8 * i) & masks[i] : 0;
        }
        length = static_cast<std::uint8_t>(bytes);
        key_offset = static_cast<std::uint8_t>(key);
        slot = key_slot;
        next = after;
        skip_after = skips;
    }
};

/// The two predictions last kept at one place: a key is often followed by one of two.
struct Predictions {
    Prediction ways[2];

    /// Keeps the bytes as the first way, the first one as the second, when they fit.
    void keep(const unsigned char* start, std::size_t bytes, std::size_t key, std::uint8_t key_slot,
              std::uint8_t after, bool skips) {
        if (bytes <= 24) {
            ways[1] = ways[0];
            ways[0].keep(start, bytes, key, key_slot, after, skips);
        }
    }
};

/// Predictions of each block kind: by the key before (one a slot, 16 by a hash of other
/// keys), and one for a block's start.
constexpr std::size_t prediction_count = max_slots + 17;
constexpr unsigned block_start = max_slots + 16;
/// Prediction::slot of a block's "}", and KeyRead::slot of a numbered assignment.
constexpr std::uint8_t end_of_block = 0xFF;
constexpr std::uint8_t numbered = 0xFE;

/// Whether the byte can start a key or a block's name: a letter or "_".
QUON_INLINE bool starts_name(unsigned char c) {
    return (classes[c] & (c_ident | c_digit)) == c_ident;
}

// The scanning functions take the cursor and give it back moved, or nullptr on a fault
// (with failure() set), so that the cursor stays in a register.
class Parser {
  public:
    /// text must be followed by eight NUL bytes.
    Parser(std::string_view text, const std::string& level_name, const GameClues& clues)
        : begin_(reinterpret_cast<const unsigned char*>(text.data())), p_(begin_),
          end_(begin_ + text.size()), level_name_(level_name), clues_(clues) {}

    /// Parses the whole text; false with failure() set when it cannot be drawn.
    QUON_OUT_OF_LINE bool parse();
    const Failure& failure() const { return failure_; }

    ChunkedArray<Vertex16> vertexes;
    VertexBounds bounds;
    ChunkedArray<RawLine> lines;
    ChunkedArray<std::int32_t> sides;
    ChunkedArray<std::uint8_t> sectors;
    ChunkedArray<MapThing> things;
    /// Read only where links are asked for: lines with a special, every sector's id, things
    /// with a TID or of the destination's type.
    bool links = false;
    ChunkedArray<LinkLine> link_lines;
    ChunkedArray<std::int32_t> sector_ids;
    ChunkedArray<SectorTag> more_sector_ids;
    ChunkedArray<LinkThing> link_things;
    bool hexen_specials = false;
    /// The level's game: by the clues, then by the namespace once it is read.
    Game game = Game::doom;
    /// The namespace the text gives, without its quotes.
    std::string udmf_namespace;

  private:
    bool malformed(const unsigned char* at, std::string_view expected);
    /// malformed() for the scanning functions.
    std::nullptr_t malformed_at(const unsigned char* at, std::string_view expected) {
        malformed(at, expected);
        return nullptr;
    }
    bool fail(std::string message) {
        failure_ = Failure{FailureKind::input, std::move(message)};
        return false;
    }
    bool no_memory(std::int64_t bytes) {
        failure_ = lump_allocation_failure(bytes);
        return false;
    }
    template <class T>
    QUON_INLINE bool append(ChunkedArray<T>& records, const T& record) {
        return records.push_back(record) || no_memory(ChunkedArray<T>::chunk_bytes);
    }
    QUON_INLINE static const unsigned char* skip_blank(const unsigned char* p) {
        while ((classes[*p] & c_space) != 0) {
            ++p;
        }
        return p;
    }
    /// Skips blanks and comments; nullptr on a comment that does not end.
    QUON_INLINE const unsigned char* skip(const unsigned char* p) {
        p = skip_blank(p);
        return *p != '/' ? p : skip_comments(p);
    }
    QUON_OUT_OF_LINE const unsigned char* skip_comments(const unsigned char* p);
    /// "=" after a key at p, with the blanks and comments around it.
    const unsigned char* equals(const unsigned char* p, const unsigned char* key_start);
    /// value() on the cursor p.
    const unsigned char* value_at(const unsigned char* p, Value& out) {
        p_ = p;
        return value(out) ? p_ : nullptr;
    }
    /// A value in any form, its ";" after it and the blanks and comments between: where
    /// the ";" is.
    QUON_OUT_OF_LINE const unsigned char* careful_value(const unsigned char* p, Value& out);
    bool value(Value& out);
    /// Reads an assignment to an unsigned decimal key at p, as editors write some flags
    /// ("1 = true;"), into spare: no key quon reads is a number. Fails with no_key when
    /// there is no such key. It is kept out of the loops of the named keys, so that their
    /// quick path stays as it was.
    QUON_OUT_OF_LINE const unsigned char* numbered_assignment(const unsigned char* p, Value& spare,
                                                              std::string_view no_key);
    bool number(Value& out);
    /// The assignments of one block after its "{", each value into its key's slot, and
    /// the record they make: the cursor after its "}".
    template <BlockKind kind>
    QUON_OUT_OF_LINE const unsigned char* block(const unsigned char* p, Value* slots);
    /// What read_key() found: where the value starts (or, after a block's "}" or a
    /// numbered assignment, where the text goes on; nullptr on a fault), the key and its
    /// slot, and the prediction to try next.
    struct KeyRead {
        const unsigned char* value = nullptr;
        const unsigned char* key = nullptr;
        std::uint8_t slot = 0;
        std::uint8_t next = 0;
    };
    /// Reads what comes after an assignment or a block's "{" up to the next value, and
    /// keeps its bytes in guess.
    template <BlockKind kind>
    QUON_OUT_OF_LINE KeyRead read_key(const unsigned char* p, Value* slots, Predictions& guess);
    /// Bit k of given tells that the block gave slot k's key.
    template <BlockKind kind>
    QUON_INLINE const unsigned char* assignments(const unsigned char* p, Value* slots,
                                                 std::uint32_t& given);
    /// The common values directly followed by ";": where the ";" is, or nullptr, with
    /// nothing taken, for any other form.
    QUON_INLINE static const unsigned char* quick_value(const unsigned char* p, Value& out);
    /// quick_value() of hex and leading-zero octal integers; start is the sign, if any.
    QUON_OUT_OF_LINE static const unsigned char*
    quick_radix(const unsigned char* start, const unsigned char* digits, Value& out);
    template <BlockKind kind>
    QUON_INLINE bool end_block(const Value* slots, std::uint32_t given);
    /// Keeps the line's special, arguments and id where it has a special or an id.
    QUON_OUT_OF_LINE bool link_line(const Value* slots, std::uint32_t given);

    QUON_OUT_OF_LINE bool bad_value(BlockKind kind, const Value& value, std::string_view why);
    QUON_OUT_OF_LINE bool missing(BlockKind kind, std::string_view key);
    QUON_INLINE bool coordinate(BlockKind kind, const Value& value, std::int16_t& out) {
        if (value.exact &&
            (value.kind == ValueKind::integer || value.kind == ValueKind::floating) &&
            value.number >= -32768 && value.number <= 32767) {
            out = static_cast<std::int16_t>(value.number);
            return true;
        }
        return any_coordinate(kind, value, out);
    }
    QUON_OUT_OF_LINE bool any_coordinate(BlockKind kind, const Value& value, std::int16_t& out);
    QUON_INLINE bool integer(BlockKind kind, const Value& value, std::int64_t& out) {
        if (value.kind == ValueKind::integer && value.exact) {
            out = value.number;
            return true;
        }
        return any_integer(kind, value, out);
    }
    QUON_OUT_OF_LINE bool any_integer(BlockKind kind, const Value& value, std::int64_t& out);
    QUON_INLINE bool boolean(BlockKind kind, const Value& value, bool& out) {
        if (value.kind == ValueKind::truth) {
            out = value.number != 0;
            return true;
        }
        return bad_value(kind, value, "is not true or false");
    }

    const unsigned char* begin_;
    const unsigned char* p_;
    const unsigned char* end_;
    const std::string& level_name_;
    const GameClues& clues_;
    std::int64_t block_numbers_[5] = {};
    Predictions predictions_[6][prediction_count];
    Failure failure_;
};

bool Parser::malformed(const unsigned char* at, std::string_view expected) {
    // Lines are counted only here: the scan itself does not track them.
    const auto line = 1 + std::count(begin_, at, '\n');
    return fail("The TEXTMAP of level " + printable(level_name_) + " is malformed at line " +
                std::to_string(line) + ": " + std::string(expected));
}

const unsigned char* Parser::skip_comments(const unsigned char* p) {
    for (;;) {
        if (p[0] != '/') {
            return p;
        }
        if (p[1] == '/') {
            // To the newline, eight bytes at a time: a comment after a block's name is short.
            p += 2;
            for (;;) {
                if (p >= end_) {
                    p = end_;
                    break;
                }
                const std::uint64_t newline =
                    first_byte_of(load_word(reinterpret_cast<const char*>(p)), '\n');
                if (newline != 0) {
                    p += std::countr_zero(newline) >> 3;
                    break;
                }
                p += 8;
            }
        } else if (p[1] == '*') {
            const unsigned char* start = p;
            p += 2;
            for (;;) {
                const auto* star = static_cast<const unsigned char*>(
                    std::memchr(p, '*', static_cast<std::size_t>(end_ - p)));
                if (star == nullptr || star + 1 >= end_) {
                    return malformed_at(start, "expected \"*/\" to close the comment.");
                }
                p = star + 1;
                if (*p == '/') {
                    ++p;
                    break;
                }
            }
        } else {
            return p;
        }
        p = skip_blank(p);
    }
}

bool Parser::number(Value& out) {
    const unsigned char* start = p_;
    const bool negative = *p_ == '-';
    if (*p_ == '-' || *p_ == '+') {
        ++p_;
    }
    bool good = (classes[*p_] & c_digit) != 0;
    std::uint64_t magnitude = 0;
    int digits = 0;
    out.kind = ValueKind::integer;
    if (good && p_[0] == '0' && (p_[1] | 0x20) == 'x') {
        p_ += 2;
        while ((classes[*p_] & c_hex) != 0) {
            const unsigned c = *p_ | 0x20u;
            magnitude = magnitude * 16 + (c <= '9' ? c - '0' : c - 'a' + 10);
            ++digits;
            ++p_;
        }
        good = digits > 0;
        digits = digits > 15 ? 99 : digits; // beyond 15 hex digits: the careful path
    } else if (good) {
        const unsigned char first = *p_;
        while ((classes[*p_] & c_digit) != 0) {
            magnitude = magnitude * 10 + (*p_ - '0');
            ++digits;
            ++p_;
        }
        if (*p_ == '.') {
            out.kind = ValueKind::floating;
            ++p_;
            // The written number rounds half away from zero by its first decimal.
            const bool up = (classes[*p_] & c_digit) != 0 && *p_ >= '5';
            while ((classes[*p_] & c_digit) != 0) {
                ++p_;
            }
            if ((*p_ | 0x20) == 'e') {
                ++p_;
                if (*p_ == '-' || *p_ == '+') {
                    ++p_;
                }
                good = (classes[*p_] & c_digit) != 0;
                while ((classes[*p_] & c_digit) != 0) {
                    ++p_;
                }
                digits = 99; // an exponent: the careful path
            }
            magnitude += up ? 1 : 0;
        } else if (first == '0' && digits > 1) {
            // Leading-zero octal.
            magnitude = 0;
            for (const unsigned char* d = p_ - digits; d < p_; ++d) {
                good = good && *d <= '7';
                magnitude = magnitude * 8 + (*d - '0');
            }
        }
    }
    // A number runs into no letter, digit or point.
    if (!good || (classes[*p_] & c_ident) != 0 || *p_ == '.') {
        while ((classes[*p_] & c_ident) != 0 || *p_ == '.' || *p_ == '+' || *p_ == '-') {
            ++p_;
        }
        const std::string_view written(reinterpret_cast<const char*>(start),
                                       static_cast<std::size_t>(p_ - start));
        return malformed(start, "expected a number, not " + printable(written.substr(0, 40)) + ".");
    }
    out.exact = digits <= 18;
    out.number =
        negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    out.text = std::string_view(reinterpret_cast<const char*>(start),
                                static_cast<std::size_t>(p_ - start));
    return true;
}

// The quick forms give what value() gives for them: a decimal number (perhaps with a
// point), hex or octal, true or false, or a string without a backslash.
inline const unsigned char* Parser::quick_value(const unsigned char* p, Value& out) {
    const unsigned char* at = p;
    const bool negative = *at == '-';
    at += negative ? 1 : 0;
    std::uint64_t digit = static_cast<std::uint64_t>(*at) - '0';
    if (digit < 10) {
        if (digit == 0 && at[1] != ';' && at[1] != '.') {
            return quick_radix(p, at, out);
        }
        std::uint64_t magnitude = digit;
        const unsigned char* digits = at;
        while ((digit = static_cast<std::uint64_t>(*++at) - '0') < 10) {
            magnitude = magnitude * 10 + digit;
        }
        out.kind = ValueKind::integer;
        if (*at == '.') {
            // The written number rounds half away from zero by its first decimal.
            out.kind = ValueKind::floating;
            magnitude += at[1] >= '5' && at[1] <= '9' ? 1 : 0;
            while (static_cast<std::uint64_t>(*++at) - '0' < 10) {
            }
        }
        if (*at != ';' || at - digits > 18) {
            return nullptr;
        }
        out.number =
            negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    } else if (*at == '"' && !negative) {
        // To the closing quote, eight bytes at a time; a backslash or a NUL byte takes the
        // careful path.
        for (++at;;) {
            const std::uint64_t w = load_word(reinterpret_cast<const char*>(at));
            const std::uint64_t stops =
                first_byte_of(w, '"') | first_byte_of(w, '\\') | first_byte_of(w, 0);
            if (stops != 0) {
                at += std::countr_zero(stops) >> 3;
                break;
            }
            at += 8;
        }
        if (at[0] != '"' || at[1] != ';') {
            return nullptr;
        }
        ++at;
        out.kind = ValueKind::string;
    } else if (lower_word(reinterpret_cast<const char*>(at), 4) == word("true") && at[4] == ';') {
        out.kind = ValueKind::truth;
        out.number = 1;
        at += 4;
    } else if (lower_word(reinterpret_cast<const char*>(at), 5) == word("false") && at[5] == ';') {
        out.kind = ValueKind::truth;
        out.number = 0;
        at += 5;
    } else {
        return nullptr;
    }
    out.exact = true;
    out.text = std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(at - p));
    return at;
}

const unsigned char* Parser::quick_radix(const unsigned char* start, const unsigned char* digits,
                                         Value& out) {
    std::uint64_t magnitude = 0;
    const unsigned char* at = digits + 1;
    if ((*at | 0x20) == 'x') {
        while ((classes[*++at] & c_hex) != 0) {
            const unsigned c = *at | 0x20u;
            magnitude = magnitude * 16 + (c <= '9' ? c - '0' : c - 'a' + 10);
        }
        if (at - digits < 3 || at - digits > 17) {
            return nullptr; // no digit, or beyond 15 of them
        }
    } else {
        while (static_cast<unsigned>(*at - '0') < 8) {
            magnitude = magnitude * 8 + (*at++ - '0');
        }
        if (at - digits > 18) {
            return nullptr;
        }
    }
    if (*at != ';') {
        return nullptr; // the careful path, which names what is wrong
    }
    out.kind = ValueKind::integer;
    out.exact = true;
    out.number = *start == '-' ? -static_cast<std::int64_t>(magnitude)
                               : static_cast<std::int64_t>(magnitude);
    out.text = std::string_view(reinterpret_cast<const char*>(start),
                                static_cast<std::size_t>(at - start));
    return at;
}

bool Parser::value(Value& out) {
    const unsigned char* start = p_;
    const std::uint8_t c_class = classes[*p_];
    if ((c_class & c_digit) != 0 || *p_ == '-' || *p_ == '+') {
        return number(out);
    }
    if (*p_ == '"') {
        ++p_;
        for (;;) {
            const unsigned char c = *p_;
            if (c == '"') {
                break;
            }
            if (c == '\\' && p_ + 1 < end_) {
                ++p_; // the next character stands for itself
            } else if (c == 0 && p_ == end_) {
                return malformed(start, "expected a closing quote for the string.");
            }
            ++p_;
        }
        ++p_;
        out.kind = ValueKind::string;
    } else if ((c_class & c_ident) != 0) {
        const unsigned char* word_start = p_;
        p_ = identifier_end(p_);
        const std::string_view word(reinterpret_cast<const char*>(word_start),
                                    static_cast<std::size_t>(p_ - word_start));
        const bool truth =
            is_name(word, 4, quon::word("true")) || is_name(word, 5, quon::word("false"));
        out.kind = truth ? ValueKind::truth : ValueKind::keyword;
        out.number = word.size() == 4;
    } else {
        return malformed(start, "expected a value.");
    }
    out.text = std::string_view(reinterpret_cast<const char*>(start),
                                static_cast<std::size_t>(p_ - start));
    return true;
}

const unsigned char* Parser::careful_value(const unsigned char* p, Value& out) {
    p = value_at(p, out);
    if (p == nullptr || (p = skip(p)) == nullptr) {
        return nullptr;
    }
    return *p == ';' ? p : malformed_at(p, "expected \";\" after the value.");
}

const unsigned char* Parser::equals(const unsigned char* p, const unsigned char* key_start) {
    p = skip(p);
    if (p == nullptr) {
        return nullptr;
    }
    if (*p != '=') {
        return malformed_at(
            p, "expected \"=\" after " +
                   printable(key_at(reinterpret_cast<const char*>(key_start)).substr(0, 40)) + ".");
    }
    return skip(p + 1);
}

const unsigned char* Parser::numbered_assignment(const unsigned char* p, Value& spare,
                                                 std::string_view no_key) {
    const unsigned char* key_start = p;
    while ((classes[*p] & c_digit) != 0) {
        ++p;
    }
    // The key runs into no letter, underscore or point, as a number does not.
    if (p == key_start || (classes[*p] & c_ident) != 0 || *p == '.') {
        return malformed_at(key_start, no_key);
    }
    p = equals(p, key_start);
    if (p == nullptr || (p = careful_value(p, spare)) == nullptr) {
        return nullptr;
    }
    spare.key = reinterpret_cast<const char*>(key_start);
    return p + 1;
}

template <BlockKind kind>
Parser::KeyRead Parser::read_key(const unsigned char* p, Value* slots, Predictions& guess) {
    const unsigned char* start = p;
    p = skip_blank(p);
    // Only the bytes of blanks, a key and "=" can be predicted, not comments.
    bool plain = *p != '/';
    if (!plain && (p = skip_comments(p)) == nullptr) {
        return {};
    }
    if (*p == '}') {
        if (plain) {
            guess.keep(start, static_cast<std::size_t>(p + 1 - start), 0, end_of_block, 0, false);
        }
        return {p + 1, nullptr, end_of_block, 0};
    }
    if (!starts_name(*p)) {
        return {numbered_assignment(p, slots[max_slots], "expected a key or \"}\"."), nullptr,
                numbered, 0};
    }
    // A key quon reads, followed by a blank or "=", is found by its first sixteen bytes:
    // it is made of identifier characters only, so that it is the whole key.
    const unsigned char* key_start = p;
    const std::uint64_t first = load_word(reinterpret_cast<const char*>(p));
    std::size_t size = 0;
    int found = -1;
    if constexpr (kind != BlockKind::other) {
        std::uint64_t stops = key_stops(first);
        if (stops != 0) {
            size = static_cast<std::size_t>(std::countr_zero(stops) >> 3);
        } else if (end_ - p > 8 &&
                   (stops = key_stops(load_word(reinterpret_cast<const char*>(p) + 8))) != 0) {
            size = 8 + static_cast<std::size_t>(std::countr_zero(stops) >> 3);
        }
        found = key_slot<kind>(size, first, reinterpret_cast<const char*>(key_start));
    }
    if (found < 0) {
        // Any other key, or a key in another form: its own end gives its length.
        const auto whole = static_cast<std::size_t>(identifier_end(p) - key_start);
        if (whole != size) {
            size = whole;
            found = key_slot<kind>(size, first, reinterpret_cast<const char*>(key_start));
        }
    }
    p = key_start + size;
    // A key quon does not read goes to the spare slot.
    const auto slot = static_cast<std::uint8_t>(found >= 0 ? found : max_slots);
    // The next prediction by the key: its slot, or for other keys a hash of the key.
    const auto next = static_cast<std::uint8_t>(
        found >= 0 ? found : max_slots + ((folded(first, size) * 0x9E3779B97F4A7C15u) >> 60));
    // Editors write "key = value;" or "key=value;": those forms are kept for the next time.
    bool skip_after = false;
    if ((load_word(reinterpret_cast<const char*>(p)) & 0xFFFFFF) == equals_between_blanks) {
        p += 3;
    } else if (*p == '=') {
        ++p;
        skip_after = true;
    } else {
        plain = false;
        p = equals(p, key_start);
    }
    if (plain) {
        guess.keep(start, static_cast<std::size_t>(p - start),
                   static_cast<std::size_t>(key_start - start), slot, next, skip_after);
    }
    if (skip_after) {
        p = skip(p);
    }
    return {p, key_start, slot, next};
}

template <BlockKind kind>
inline const unsigned char* Parser::assignments(const unsigned char* p, Value* slots,
                                                std::uint32_t& given) {
    given = 0;
    Predictions* const guesses = predictions_[static_cast<std::size_t>(kind)];
    unsigned index = block_start;
    for (;;) {
        const unsigned char* key_start = nullptr;
        unsigned slot = 0;
        const Prediction* way = guesses[index].ways;
        const auto* text = reinterpret_cast<const char*>(p);
        if (way[0].matches(text) || (++way)->matches(text)) {
            // The same bytes as one of the last times: the same key, in the same form.
            const Prediction& guess = *way;
            if (guess.slot == end_of_block) {
                return p + guess.length;
            }
            key_start = p + guess.key_offset;
            slot = guess.slot;
            index = guess.next;
            p += guess.length;
            if (guess.skip_after && (p = skip(p)) == nullptr) {
                return nullptr;
            }
        } else {
            const KeyRead read = read_key<kind>(p, slots, guesses[index]);
            p = read.value;
            if (p == nullptr || read.slot == end_of_block) {
                return p;
            }
            if (read.slot == numbered) {
                index = block_start;
                continue;
            }
            key_start = read.key;
            slot = read.slot;
            index = read.next;
        }
        // The value is scanned into its key's slot: of a repeated key, the last one holds.
        Value& value = slots[slot];
        given |= std::uint32_t{1} << slot;
        const unsigned char* semicolon = quick_value(p, value);
        if (semicolon == nullptr && (semicolon = careful_value(p, value)) == nullptr) {
            return nullptr;
        }
        p = semicolon + 1;
        value.key = reinterpret_cast<const char*>(key_start);
    }
}

template <BlockKind kind>
const unsigned char* Parser::block(const unsigned char* p, Value* slots) {
    std::uint32_t given = 0;
    p = assignments<kind>(p, slots, given);
    if constexpr (kind != BlockKind::other) {
        if (p == nullptr || !end_block<kind>(slots, given)) {
            return nullptr;
        }
        ++block_numbers_[static_cast<std::size_t>(kind)];
    }
    return p;
}

bool Parser::parse() {
    game = decide_game(clues_, std::nullopt);
    Value slots[max_slots + 1];
    // The cursor is a local, so that it stays in a register: stores through the byte
    // pointers of the records could otherwise alias a member.
    const unsigned char* p = p_;
    std::uint64_t last_name = 0;
    std::size_t last_size = 0;
    BlockKind last_kind = BlockKind::other;
    for (;;) {
        if ((p = skip(p)) == nullptr) {
            return false;
        }
        if (p == end_) {
            return true;
        }
        // Editors write the blocks of a kind one after another: the last block's name is
        // tried first (a known kind's name is of letters only, so a match is the name).
        const unsigned char* name_start = p;
        BlockKind kind = last_kind;
        if (last_size != 0 &&
            folded(load_word(reinterpret_cast<const char*>(p)), last_size) == last_name &&
            (classes[p[last_size]] & c_ident) == 0) {
            p += last_size;
        } else {
            if (!starts_name(*p)) {
                p = numbered_assignment(p, slots[max_slots],
                                        "expected a block or a global assignment.");
                if (p == nullptr) {
                    return false;
                }
                continue;
            }
            p = identifier_end(p);
            const auto size = static_cast<std::size_t>(p - name_start);
            kind = block_kind({reinterpret_cast<const char*>(name_start), size});
            last_size = kind != BlockKind::other ? size : 0;
            last_name = folded(load_word(reinterpret_cast<const char*>(name_start)), size);
            last_kind = kind;
        }
        const std::string_view name(reinterpret_cast<const char*>(name_start),
                                    static_cast<std::size_t>(p - name_start));
        if ((p = skip(p)) == nullptr) {
            return false;
        }
        if (*p == '=') {
            Value global;
            if ((p = skip(p + 1)) == nullptr || (p = careful_value(p, global)) == nullptr) {
                return false;
            }
            ++p;
            if (global.kind == ValueKind::string && name.size() == 9 &&
                lower_word(name.data(), 8) == word("namespac") && (name[8] | 0x20) == 'e') {
                const std::string_view space = global.text.substr(1, global.text.size() - 2);
                hexen_specials =
                    is_name(space, 5, word("hexen")) || is_name(space, 5, word("zdoom")) ||
                    is_name(space, 6, word("vavoom")) || is_name(space, 8, word("eternity")) ||
                    is_name(space, 4, word("dsda"));
                game = decide_game(clues_, space);
                udmf_namespace = space;
            }
            continue;
        }
        if (*p != '{') {
            return malformed(p, "expected \"=\" or \"{\" after " + printable(name.substr(0, 40)) +
                                    ".");
        }
        ++p;
        switch (kind) {
        case BlockKind::vertex:
            p = block<BlockKind::vertex>(p, slots);
            break;
        case BlockKind::linedef:
            p = block<BlockKind::linedef>(p, slots);
            break;
        case BlockKind::sidedef:
            p = block<BlockKind::sidedef>(p, slots);
            break;
        case BlockKind::sector:
            p = block<BlockKind::sector>(p, slots);
            break;
        case BlockKind::thing:
            p = block<BlockKind::thing>(p, slots);
            break;
        case BlockKind::other:
            p = block<BlockKind::other>(p, slots);
            break;
        }
        if (p == nullptr) {
            return false;
        }
    }
}

bool Parser::bad_value(BlockKind kind, const Value& value, std::string_view why) {
    return fail(std::string(kind_names[static_cast<std::size_t>(kind)]) + " " +
                std::to_string(block_numbers_[static_cast<std::size_t>(kind)]) + " of level " +
                printable(level_name_) + " has " + printable(key_at(value.key)) + " = " +
                printable(value.text) + ", which " + std::string(why) + ".");
}

bool Parser::missing(BlockKind kind, std::string_view key) {
    return fail(std::string(kind_names[static_cast<std::size_t>(kind)]) + " " +
                std::to_string(block_numbers_[static_cast<std::size_t>(kind)]) + " of level " +
                printable(level_name_) + " has no " + std::string(key) + ".");
}

constexpr std::string_view short_range = "lies outside -32768 to 32767";

bool Parser::any_coordinate(BlockKind kind, const Value& value, std::int16_t& out) {
    if (value.kind != ValueKind::integer && value.kind != ValueKind::floating) {
        return bad_value(kind, value, "is not a number");
    }
    double rounded = 0;
    if (value.exact) {
        rounded = static_cast<double>(value.number);
    } else if (value.kind == ValueKind::integer) {
        std::int64_t whole = 0;
        if (!to_int64(value.text, whole)) {
            return bad_value(kind, value, short_range);
        }
        rounded = static_cast<double>(whole);
    } else {
        double written = 0;
        if (!to_double(value.text, written)) {
            return bad_value(kind, value, short_range);
        }
        rounded = std::round(written); // halves away from zero
    }
    if (rounded < -32768.0 || rounded > 32767.0) {
        return bad_value(kind, value, short_range);
    }
    out = static_cast<std::int16_t>(rounded);
    return true;
}

bool Parser::any_integer(BlockKind kind, const Value& value, std::int64_t& out) {
    if (value.kind != ValueKind::integer) {
        return bad_value(kind, value, "is not an integer");
    }
    if (value.exact) {
        out = value.number;
        return true;
    }
    return to_int64(value.text, out) || bad_value(kind, value, "is too large");
}

template <BlockKind kind>
inline bool Parser::end_block(const Value* slots, std::uint32_t given) {
    const auto has = [&](unsigned slot) { return (given >> slot & 1) != 0; };
    const auto keys = key_lists[static_cast<std::size_t>(kind)];
    const auto flag = [&](unsigned slot, bool& out) {
        return !has(slot) || boolean(kind, slots[slot], out);
    };
    const auto required = [&](unsigned slot) { return has(slot) || missing(kind, keys[slot]); };

    if constexpr (kind == BlockKind::vertex) {
        using namespace vertex_slot;
        Vertex16 vertex{};
        if (!required(x) || !coordinate(kind, slots[x], vertex.x) || !required(y) ||
            !coordinate(kind, slots[y], vertex.y)) {
            return false;
        }
        if (!append(vertexes, vertex)) {
            return false;
        }
        bounds.add(vertex.x, vertex.y);
        return true;
    } else if constexpr (kind == BlockKind::linedef) {
        RawLine line{0, 0, -1, -1, false, false, LineKind::plain, LineKind::plain, 0};
        std::int64_t side = -1;
        std::int64_t back = -1;
        using namespace line_slot;
        if (!required(v1) || !integer(kind, slots[v1], line.v1) || !required(v2) ||
            !integer(kind, slots[v2], line.v2) ||
            (has(sidefront) && !integer(kind, slots[sidefront], side)) ||
            !flag(blocking, line.blocking) || !flag(secret, line.secret) ||
            (has(sideback) && !integer(kind, slots[sideback], back))) {
            return false;
        }
        line.side = clamp_to_int32(side);
        line.back = clamp_to_int32(back);
        // The special, its five arguments and the lock, integers of 0 where absent: most
        // lines give none of them.
        constexpr std::uint32_t number_slots = slot_bits(special, locknumber);
        if ((given & number_slots) != 0) {
            std::int64_t numbers[locknumber - special + 1] = {};
            for (std::uint32_t bits = given & number_slots; bits != 0; bits &= bits - 1) {
                const auto slot = static_cast<unsigned>(std::countr_zero(bits));
                if (!integer(kind, slots[slot], numbers[slot - special])) {
                    return false;
                }
            }
            if (const std::int64_t lock = numbers[locknumber - special]; lock != 0) {
                // A lock wins over what the special means, in every namespace.
                line.doom_kind = line.hexen_kind = lock_kind(game, lock);
            } else if (numbers[0] != 0) {
                line.doom_kind = doom_line_kind(game, numbers[0]);
                line.hexen_kind = hexen_line_kind(game, numbers[0],
                                                  std::span<const std::int64_t, 5>(numbers + 1, 5));
            }
            if (numbers[0] != 0) {
                line.controls = static_cast<std::uint8_t>(
                    (is_control_special(game, false, numbers[0]) ? 1 : 0) |
                    (is_control_special(game, true, numbers[0]) ? 2 : 0));
            }
        }
        if ((given & slot_bits(blockplayers, blockeverything)) != 0) {
            bool blocks_players = false;
            bool blocks_everything = false;
            if (!flag(blockplayers, blocks_players) || !flag(blockeverything, blocks_everything)) {
                return false;
            }
            line.blocking = line.blocking || blocks_players || blocks_everything;
        }
        if (links && !link_line(slots, given)) {
            return false;
        }
        return append(lines, line);
    } else if constexpr (kind == BlockKind::sidedef) {
        std::int64_t sector = 0;
        if (!required(side_slot::sector) || !integer(kind, slots[side_slot::sector], sector)) {
            return false;
        }
        return append(sides, clamp_to_int32(sector));
    } else if constexpr (kind == BlockKind::sector) {
        std::int64_t special = 0;
        bool secret = false;
        std::int64_t damage = 0;
        using sector_slot::damageamount, sector_slot::texturefloor, sector_slot::moreids;
        if ((has(sector_slot::special) && !integer(kind, slots[sector_slot::special], special)) ||
            !flag(sector_slot::secret, secret) ||
            (has(damageamount) && !integer(kind, slots[damageamount], damage))) {
            return false;
        }
        // Read only for a named paper's page: a value other than true or false is passed
        // over, as it was before the key was read, so that no level drawn then fails now.
        const bool hidden_sector = has(sector_slot::hidden) &&
                                   slots[sector_slot::hidden].kind == ValueKind::truth &&
                                   slots[sector_slot::hidden].number != 0;
        if (links) {
            std::int64_t id = 0;
            if ((has(sector_slot::id) && !integer(kind, slots[sector_slot::id], id)) ||
                !append(sector_ids, clamp_to_int32(id))) {
                return false;
            }
            const auto sector = static_cast<std::uint32_t>(sectors.size());
            if (has(moreids) && !for_each_more_id(slots[moreids], [&](std::int32_t more) {
                    return append(more_sector_ids, SectorTag{sector, more});
                })) {
                return false;
            }
        }
        // The floor, for Hexen's lava: a string, its quotes taken away.
        std::string_view floor;
        if (has(texturefloor) && slots[texturefloor].kind == ValueKind::string &&
            slots[texturefloor].text.size() >= 2) {
            floor = slots[texturefloor].text.substr(1, slots[texturefloor].text.size() - 2);
        }
        return append(sectors, static_cast<std::uint8_t>(
                                   sector_mark(game, false, special, floor) |
                                   (sector_mark(game, true, special, floor) << hexen_shift) |
                                   (secret ? keyed_secret : 0) | (damage > 0 ? damaging : 0) |
                                   (hidden_sector ? hidden : 0)));
    } else if constexpr (kind == BlockKind::thing) {
        MapThing thing;
        std::int64_t type = 0;
        // An angle may be written as a float; it is rounded as the coordinates are.
        using namespace thing_slot;
        if (!required(x) || !coordinate(kind, slots[x], thing.x) || !required(y) ||
            !coordinate(kind, slots[y], thing.y) || !required(thing_slot::type) ||
            !integer(kind, slots[thing_slot::type], type) ||
            (has(angle) && !coordinate(kind, slots[angle], thing.angle))) {
            return false;
        }
        // No listed type lies beyond 32 bits: such a thing is simply of no listed type.
        thing.type = clamp_to_int32(type);
        // The flags given, in their order: skill1 to skill5, single, coop, dm.
        std::uint32_t on = 0;
        for (unsigned slot = skill1; slot <= dm; ++slot) {
            if (has(slot)) {
                if (slots[slot].kind != ValueKind::truth) {
                    return bad_value(kind, slots[slot], "is not true or false");
                }
                // A truth's number is 1 or 0.
                on |= static_cast<std::uint32_t>(slots[slot].number) << (slot - skill1);
            }
        }
        const auto bit = [on](std::uint32_t flags, std::uint8_t value) {
            return (on & flags) != 0 ? value : std::uint8_t{0};
        };
        thing.presence = static_cast<std::uint8_t>(
            bit(0x03, presence::skills_1_2) | bit(0x04, presence::skill_3) |
            bit(0x18, presence::skills_4_5) | bit(0x20, presence::single_player) |
            bit(0xC0, presence::multi_player));
        if (links) {
            std::int64_t tid = 0;
            if (has(thing_slot::id) && !integer(kind, slots[thing_slot::id], tid)) {
                return false;
            }
            if ((tid != 0 || thing.type == teleport_destination_type) &&
                !append(link_things, LinkThing{thing.x, thing.y, thing.type, tid})) {
                return false;
            }
        }
        return append(things, thing);
    } else {
        return true;
    }
}

bool Parser::link_line(const Value* slots, std::uint32_t given) {
    constexpr BlockKind kind = BlockKind::linedef;
    using namespace line_slot;
    std::int64_t numbers[arg4 - special + 1] = {};
    for (unsigned slot = special; slot <= arg4; ++slot) {
        if ((given >> slot & 1u) != 0 && !integer(kind, slots[slot], numbers[slot - special])) {
            return false;
        }
    }
    std::int64_t line_id = 0;
    if ((given >> id & 1u) != 0 && !integer(kind, slots[id], line_id)) {
        return false;
    }
    const auto line = static_cast<std::uint32_t>(lines.size());
    if ((numbers[0] != 0 || line_id != 0) &&
        !append(link_lines, LinkLine{line,
                                     clamp_to_int32(numbers[0]),
                                     {numbers[1], numbers[2], numbers[3], numbers[4], numbers[5]},
                                     line_id})) {
        return false;
    }
    // Each further id is a line of no special named by it, as its other lines are.
    return (given >> moreids & 1u) == 0 || for_each_more_id(slots[moreids], [&](std::int32_t more) {
               return append(link_lines, LinkLine{line, 0, {}, more});
           });
}

} // namespace

Result<MapLevel> read_udmf(LumpBytes textmap, std::span<const std::uint8_t> blockmap,
                           const std::string& level_name, const GameClues& clues, bool areas,
                           bool roles, bool links) {
    MapLevel level;
    level.format = LevelFormat::udmf;
    static constexpr char no_text[8] = {};
    const bool empty = textmap.size() < text_padding;
    const char* text = empty ? no_text : reinterpret_cast<const char*>(textmap.data());
    std::string_view written(text, empty ? 0 : textmap.size() - text_padding);
    if (written.starts_with("\xEF\xBB\xBF")) {
        written.remove_prefix(3); // a UTF-8 byte order mark, as editors on Windows write
    }
    Parser read(written, level_name, clues);
    read.links = links;
    if (!read.parse()) {
        return read.failure();
    }
    textmap = LumpBytes(); // the text is no longer needed: free it before the lines are made
    const std::optional<MapExtent> blockmap_fit = blockmap_extent(blockmap);
    if (blockmap_fit) {
        level.extent = *blockmap_fit;
    } else {
        auto computed = vertex_extent(read.bounds, level_name);
        if (!computed.ok()) {
            return computed.failure();
        }
        level.extent = computed.value();
    }

    const auto vertex_count = static_cast<std::int64_t>(read.vertexes.size());
    const auto side_count = static_cast<std::int64_t>(read.sides.size());
    const auto sector_count = static_cast<std::int64_t>(read.sectors.size());
    // Each sector's marks by the numbering the namespace gives, and by its own keys.
    std::vector<std::uint8_t>& marks = level.sector_marks;
    if (auto failure = resize_records(marks, read.sectors.size())) {
        return *failure;
    }
    const int shift = read.hexen_specials ? hexen_shift : 0;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const std::uint8_t bits = read.sectors[i];
        marks[i] = static_cast<std::uint8_t>(((bits >> shift) & doom_marks) |
                                             ((bits & keyed_secret) != 0 ? sector_secret : 0) |
                                             ((bits & damaging) != 0 ? sector_hurts : 0));
    }
    const auto sector_of = [&](std::int32_t side) -> std::int64_t {
        if (side < 0 || side >= side_count) {
            return -1;
        }
        const std::int32_t sector = read.sides[static_cast<std::size_t>(side)];
        return sector >= 0 && sector < sector_count ? sector : -1;
    };
    std::vector<AreaSide> area_sides;
    if (auto failure = resize_records(level.lines, read.lines.size())) {
        return *failure;
    }
    if (roles) {
        if (auto failure = resize_records(level.line_sectors, read.lines.size())) {
            return *failure;
        }
        if (auto failure = resize_records(level.sector_roles, read.sectors.size())) {
            return *failure;
        }
        for (std::size_t i = 0; i < level.sector_roles.size(); ++i) {
            level.sector_roles[i] = (read.sectors[i] & hidden) != 0 ? sector_hidden : 0;
        }
    }
    const std::uint8_t controls_bit = read.hexen_specials ? 2 : 1;
    for (std::size_t i = 0; i < read.lines.size(); ++i) {
        const RawLine& line = read.lines[i];
        for (const std::int64_t vertex : {line.v1, line.v2}) {
            if (vertex < 0 || vertex >= vertex_count) {
                return missing_vertex(static_cast<std::int64_t>(i), vertex, vertex_count,
                                      level_name);
            }
        }
        const Vertex16 start = read.vertexes[static_cast<std::size_t>(line.v1)];
        const Vertex16 end = read.vertexes[static_cast<std::size_t>(line.v2)];
        const std::int64_t front = sector_of(line.side);
        const bool faces_secret =
            front >= 0 && (marks[static_cast<std::size_t>(front)] & sector_secret) != 0;
        const LineKind special_kind = read.hexen_specials ? line.hexen_kind : line.doom_kind;
        level.lines[i] = MapLine{
            start.x, start.y,       end.x,
            end.y,   line.blocking, line.secret || faces_secret ? LineKind::secret : special_kind};
        if (areas) {
            add_area_side(area_sides, level.lines[i], front, sector_of(line.back), marks.size());
        }
        if (roles) {
            level.line_sectors[i] = LineSectors{static_cast<std::int32_t>(front),
                                                static_cast<std::int32_t>(sector_of(line.back))};
            if (front >= 0 && (line.controls & controls_bit) != 0) {
                level.sector_roles[static_cast<std::size_t>(front)] |= sector_controls;
            }
        }
    }
    if (areas) {
        level.areas = build_area_loops(area_sides, static_cast<std::int32_t>(marks.size()));
    } else {
        marks.clear();
    }
    // A BLOCKMAP whose area leaves lines out: fitted as for a level without one.
    if (blockmap_fit && !holds_lines(level.extent, level.lines)) {
        level.extent = read.bounds.extent(); // the lines' vertexes are among the bounds
    }
    level.game = read.game;
    level.udmf_namespace = std::move(read.udmf_namespace);
    if (auto failure = resize_records(level.things, read.things.size())) {
        return *failure;
    }
    // Only the things of the game's table are kept, looked up once the namespace is known.
    std::size_t kept = 0;
    const ThingIndex& things_of_game = thing_index(read.game);
    for (std::size_t i = 0; i < read.things.size(); ++i) {
        if (const std::uint32_t place = things_of_game.place(read.things[i].type); place != 0) {
            MapThing& thing = level.things[kept++];
            thing = read.things[i];
            thing.info = &things_of_game.table[place - 1];
            thing.kind = static_cast<std::uint16_t>(place - 1);
        }
    }
    level.things.resize(kept);
    if (links) {
        LevelLinks& out = level.links;
        out.read = true;
        out.hexen_numbering = read.hexen_specials;
        // What was gathered in chunks, into the level's records.
        const auto copy_of = [](const auto& gathered, auto& records) {
            auto failure = resize_records(records, gathered.size());
            for (std::size_t i = 0; !failure && i < records.size(); ++i) {
                records[i] = gathered[i];
            }
            return failure;
        };
        if (auto failure = copy_of(read.link_lines, out.lines)) {
            return *failure;
        }
        if (auto failure = copy_of(read.sector_ids, out.sector_tags)) {
            return *failure;
        }
        if (auto failure = copy_of(read.more_sector_ids, out.more_sector_tags)) {
            return *failure;
        }
        if (auto failure = copy_of(read.link_things, out.things)) {
            return *failure;
        }
    }
    return level;
}

} // namespace quon
