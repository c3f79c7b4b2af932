// Level titles from the texts a WAD or mod gives. Each reader makes one pass over its text
// through bounds-checked views; a fault ends the reading of that text and keeps what was read
// well before it. Names given by key are looked up when a title is asked for, once every
// file's strings are in.

#include "level_names.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <unordered_set>

#include "../io/text.h"

namespace quon {
namespace {

/// A text larger than this is passed over, as a source and as an included text.
constexpr auto text_limit = static_cast<std::size_t>(name_source_limit);
/// How deep includes go below the source that starts them.
constexpr int include_depth_limit = 8;
/// Bounds on the includes of one resource file, so that texts including each other many times
/// over cost no more than a few large sources.
constexpr std::size_t include_call_limit = 1024;
constexpr std::size_t include_byte_limit = std::size_t{64} << 20;

enum Rank : std::size_t {
    rank_umapinfo,
    rank_mapinfo,
    rank_emapinfo,
    rank_dehacked,
    rank_language
};

/// A definition of one level's name, as a reader finds it.
struct Definition {
    Rank rank = rank_mapinfo;
    std::string level;
    /// The title, or the upper-cased key to look up.
    std::string text;
    bool lookup = false;

    bool operator==(const Definition&) const = default;
};

// Bounds on what the names keep, far above what any set of levels names, so that texts
// made of definitions cost memory in proportion to those bounds, not to the texts.
/// Definitions read from one resource file; later ones are passed over.
constexpr std::size_t definition_limit = std::size_t{1} << 17;
/// Levels named by one kind of source; definitions of further levels are passed over.
constexpr std::size_t level_limit = 8192;
/// Keys looked up after a level's latest title given outright; the earliest goes first.
constexpr std::size_t lookup_limit = 16;
/// Keys looked up in all, whose strings are kept.
constexpr std::size_t looked_up_limit = 65536;

std::string shown(std::string_view text);

/// The definitions read from one resource file, in order. A definition that repeats the one
/// before it (which then decides alike) is left out, so that a text of one definition over
/// and over keeps one, or the file's are many. A map definition's title of a level past the
/// levels the names keep (level_limit) names nothing: it is counted as kept, not stored.
class Definitions {
  public:
    Definitions() = default;

    /// Notes a level MAPINFO's rank names already.
    void add_map_level(const std::string& level) { levels_.insert(level); }

    std::vector<Definition> items;

    void add(Definition definition) {
        if (count_ >= definition_limit ||
            (!last_passed_over_ && !items.empty() && items.back() == definition)) {
            return;
        }
        // One passed over is a title of a level no definition stored names, which this one
        // is not.
        ++count_;
        last_passed_over_ = false;
        if (definition.rank == rank_mapinfo && levels_.size() < level_limit) {
            levels_.insert(definition.level);
        }
        items.push_back(std::move(definition));
    }

    /// Whether a map definition's title of the level would name it.
    bool keeps_map_level(const std::string& level) const {
        return levels_.size() < level_limit || levels_.contains(level);
    }

    /// Counts a map definition's title of a level keeps_map_level does not keep, by the
    /// name it shows (trimmed, not blank).
    void pass_over_map_title(const std::string& level, std::string_view name) {
        if (count_ >= definition_limit ||
            (last_passed_over_ && passed_level_ == level &&
             (passed_name_ == name || shown(passed_name_) == shown(name)))) {
            return;
        }
        ++count_;
        last_passed_over_ = true;
        passed_level_ = level;
        passed_name_ = name;
    }

  private:
    /// A set of level names by open addressing, without a node each.
    class LevelSet {
      public:
        std::size_t size() const { return names_.size(); }

        bool contains(std::string_view name) const {
            return !slots_.empty() && find(name, hash_of(name)) == nullptr;
        }

        void insert(const std::string& name) {
            const std::size_t hash = hash_of(name);
            if (!slots_.empty() && find(name, hash) == nullptr) {
                return;
            }
            names_.push_back(name);
            hashes_.push_back(hash);
            if (2 * names_.size() > slots_.size()) {
                slots_.assign(std::max<std::size_t>(64, 2 * slots_.size()), 0);
                for (std::size_t i = 0; i < names_.size(); ++i) {
                    place(i);
                }
            } else {
                place(names_.size() - 1);
            }
        }

      private:
        static std::size_t hash_of(std::string_view name) {
            return std::hash<std::string_view>{}(name);
        }

        /// The empty slot the name would take, or null where the set holds it.
        const std::uint32_t* find(std::string_view name, std::size_t hash) const {
            const std::size_t mask = slots_.size() - 1;
            for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
                const std::uint32_t entry = slots_[slot];
                if (entry == 0) {
                    return &slots_[slot];
                }
                if (hashes_[entry - 1] == hash && names_[entry - 1] == name) {
                    return nullptr;
                }
            }
        }

        void place(std::size_t i) {
            const std::size_t mask = slots_.size() - 1;
            std::size_t slot = hashes_[i] & mask;
            while (slots_[slot] != 0) {
                slot = (slot + 1) & mask;
            }
            slots_[slot] = static_cast<std::uint32_t>(i + 1);
        }

        std::vector<std::string> names_;
        std::vector<std::size_t> hashes_;
        /// One more than a name's place in names_, or 0; a power of two of them, at least
        /// twice the names.
        std::vector<std::uint32_t> slots_;
    };

    /// The levels MAPINFO's rank names once every definition stored is added, while fewer
    /// than level_limit.
    LevelSet levels_;
    /// The definitions kept, those passed over included.
    std::size_t count_ = 0;
    /// Whether the last definition kept was passed over, and its level and name.
    bool last_passed_over_ = false;
    std::string passed_level_;
    std::string passed_name_;
};

using Strings = std::unordered_map<std::string, std::string>;

// ASCII helpers: keywords, keys and level names are compared without regard to case, and
// the bytes of a name are otherwise kept as they are.

// Classes of a byte for the lexer, looked up in one table rather than compared one by one.
/// A blank.
constexpr std::uint8_t blank_class = 1;
/// Ends a word in every syntax: a blank, a quote, a brace, =, , or ;.
constexpr std::uint8_t ends_word_class = 2;
/// Ends a word in LANGUAGE: a bracket.
constexpr std::uint8_t bracket_class = 4;
/// May start a comment, which ends a word: /.
constexpr std::uint8_t slash_class = 8;
/// What a braced block is passed over to: a brace, a quote, a slash.
constexpr std::uint8_t block_class = 16;

constexpr std::array<std::uint8_t, 256> byte_classes = [] {
    std::array<std::uint8_t, 256> classes{};
    for (const char c : {' ', '\t', '\n', '\r', '\v', '\f'}) {
        classes[static_cast<unsigned char>(c)] = blank_class | ends_word_class;
    }
    for (const char c : {'"', '{', '}', '=', ',', ';'}) {
        classes[static_cast<unsigned char>(c)] = ends_word_class;
    }
    classes['['] = bracket_class;
    classes[']'] = bracket_class;
    classes['/'] = slash_class;
    for (const char c : {'{', '}', '"', '/'}) {
        classes[static_cast<unsigned char>(c)] |= block_class;
    }
    return classes;
}();

std::uint8_t class_of(char c) {
    return byte_classes[static_cast<unsigned char>(c)];
}

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

std::string_view trim_left(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && is_blank(text[start])) {
        ++start;
    }
    return text.substr(start);
}

std::string_view trim(std::string_view text) {
    text = trim_left(text);
    while (!text.empty() && is_blank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool all_blank(std::string_view text) {
    return trim(text).empty();
}

/// Appends the text as a title shows it: no blanks at either end, tabs and line breaks as
/// spaces.
void append_shown(std::string_view text, std::string& out) {
    text = trim(text);
    // Blanks other than the space are all below 0x20: a text with no such byte, as most
    // are, is appended as it is. Eight bytes a step, a byte's top bit set where it is
    // below 0x20 (a byte of 0x80 or more never sets it).
    bool control = false;
    std::size_t i = 0;
    for (; i + 8 <= text.size() && !control; i += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + i, 8);
        control = ((word - 0x2020202020202020u) & ~word & 0x8080808080808080u) != 0;
    }
    for (; i < text.size() && !control; ++i) {
        control = static_cast<unsigned char>(text[i]) < 0x20;
    }
    const std::size_t from = out.size();
    out.append(text);
    if (control) {
        for (auto c = out.begin() + static_cast<std::ptrdiff_t>(from); c != out.end(); ++c) {
            *c = (class_of(*c) & blank_class) != 0 ? ' ' : *c;
        }
    }
}

/// The text as a title shows it.
std::string shown(std::string_view text) {
    std::string out;
    append_shown(text, out);
    return out;
}

/// The number of a MAPnn level without its leading zeros ("0" for MAP00), or nothing for
/// a level of another name.
std::optional<std::string_view> map_number(std::string_view level) {
    if (level.size() < 4 || level.substr(0, 3) != "MAP" ||
        !std::all_of(level.begin() + 3, level.end(), is_digit)) {
        return std::nullopt;
    }
    const std::string_view digits = level.substr(3);
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? digits.substr(digits.size() - 1)
                                           : digits.substr(first);
}

/// Whether the upper-cased level is named as ExMy is.
bool is_episode_map(std::string_view level) {
    if (level.size() < 4 || level[0] != 'E') {
        return false;
    }
    const std::size_t m = level.find('M', 1);
    const auto digits = [](std::string_view part) {
        return !part.empty() && std::all_of(part.begin(), part.end(), is_digit);
    };
    return m != std::string_view::npos && digits(level.substr(1, m - 1)) &&
           digits(level.substr(m + 1));
}

/// The number a header gives a level named MAP, digits and more ("MAP05C": "5"), as the
/// engines read it: the digits, without leading zeros.
std::optional<std::string_view> header_number(std::string_view level) {
    if (level.size() < 4 || level.substr(0, 3) != "MAP" || !is_digit(level[3])) {
        return std::nullopt;
    }
    const std::size_t end =
        std::find_if_not(level.begin() + 3, level.end(), is_digit) - level.begin();
    return map_number(level.substr(0, end));
}

/// A looked-up text without the header the engines take away: everything up to and
/// including the first "n: " for MAPnn (and MAPnn followed by more, as MAP05C), "ExMy: " for
/// ExMy.
std::string_view without_header(std::string_view text, std::string_view level) {
    std::string needle;
    if (const auto number = header_number(level)) {
        needle = std::string(*number) + ": ";
    } else if (is_episode_map(level)) {
        needle = std::string(level) + ": ";
    } else {
        return text;
    }
    const std::size_t at = find_ignoring_case(text, needle);
    return at == std::string_view::npos ? text : text.substr(at + needle.size());
}

/// A looked-up text as a title: "LEVEL: NAME", or nothing when its name is blank.
std::optional<std::string> looked_up_title(std::string_view text, std::string_view level) {
    std::string name = shown(without_header(text, level));
    if (name.empty()) {
        return std::nullopt;
    }
    return std::string(level) + ": " + name;
}

// Tokens of the MAPINFO family, UMAPINFO and LANGUAGE.

enum class Token : std::uint8_t {
    end,
    fault,
    word,
    string,
    open_brace,
    close_brace,
    open_bracket,
    close_bracket,
    equals,
    comma,
    semicolon
};

enum class Syntax : std::uint8_t { mapinfo, umapinfo, language };

struct Lexeme {
    Token kind = Token::end;
    /// A word, or a string's bytes between its quotes with its escapes as written.
    std::string_view text;
};

bool is_text(const Lexeme& lexeme) {
    return lexeme.kind == Token::word || lexeme.kind == Token::string;
}

/// A string's bytes with \" and \\ taken as the characters they stand for; any other
/// backslash is kept.
void append_unescaped(std::string_view raw, std::string& out) {
    for (;;) {
        const std::size_t slash = raw.find('\\');
        if (slash == std::string_view::npos) {
            out.append(raw);
            return;
        }
        out.append(raw.substr(0, slash));
        const bool escape =
            slash + 1 < raw.size() && (raw[slash + 1] == '"' || raw[slash + 1] == '\\');
        out += raw[escape ? slash + 1 : slash];
        raw.remove_prefix(escape ? slash + 2 : slash + 1);
    }
}

std::string unescaped(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    append_unescaped(raw, out);
    return out;
}

std::string text_of(const Lexeme& lexeme) {
    return lexeme.kind == Token::string ? unescaped(lexeme.text) : std::string(lexeme.text);
}

/// Splits a text into tokens. Comments are // and /* */; in the MAPINFO family ; also starts
/// one, as old-syntax MAPINFO has it, until the first { shows the braced syntax, where ; may
/// end a property.
class Lexer {
  public:
    Lexer(std::string_view text, Syntax syntax)
        : text_(text), syntax_(syntax), semicolon_comments_(syntax == Syntax::mapinfo) {}

    Lexeme next() {
        if (peeked_) {
            peeked_ = false;
            return ahead_;
        }
        return scan();
    }

    const Lexeme& peek() {
        if (!peeked_) {
            ahead_ = scan();
            peeked_ = true;
        }
        return ahead_;
    }

  private:
    std::string_view text_;
    std::size_t at_ = 0;
    Syntax syntax_;
    bool semicolon_comments_;
    bool peeked_ = false;
    Lexeme ahead_;

    void skip_line() {
        const std::size_t end = text_.find('\n', at_);
        at_ = end == std::string_view::npos ? text_.size() : end + 1;
    }

    /// Passes over blanks and comments; false where a block comment is never closed.
    bool skip_space() {
        const std::size_t size = text_.size();
        while (at_ < size) {
            const char c = text_[at_];
            if ((class_of(c) & blank_class) != 0) {
                ++at_;
                continue;
            }
            const char after = at_ + 1 < size ? text_[at_ + 1] : '\0';
            if (c == '/' && after == '/') {
                skip_line();
            } else if (c == '/' && after == '*') {
                const std::size_t end = text_.find("*/", at_ + 2);
                if (end == std::string_view::npos) {
                    at_ = text_.size();
                    return false;
                }
                at_ = end + 2;
            } else {
                break;
            }
        }
        return true;
    }

  public:
    /// The next token of those the top level of a MAPINFO acts on: an end, a fault, a brace,
    /// or a word of three bytes starting with m or of seven starting with i (as "map" and
    /// "include" are); the others are passed over here.
    Lexeme next_of_interest() {
        if (peeked_) {
            return next();
        }
        const std::size_t size = text_.size();
        for (;;) {
            while (at_ < size && (class_of(text_[at_]) & blank_class) != 0) {
                ++at_;
            }
            if (at_ < size && (text_[at_] == '/' || text_[at_] == ';') && !skip_space()) {
                return Lexeme{Token::fault, {}};
            }
            if (at_ >= size) {
                return Lexeme{Token::end, {}};
            }
            switch (text_[at_]) {
            case '{':
            case '}':
                return scan();
            case '"': {
                const std::size_t end = string_end(at_);
                if (end >= size) {
                    at_ = size;
                    return Lexeme{Token::fault, {}};
                }
                at_ = end + 1;
                break;
            }
            case '=':
            case ',':
            case ';':
                ++at_;
                break;
            default: {
                const std::size_t start = at_;
                at_ = word_end(start);
                const std::size_t length = at_ - start;
                if ((length == 3 || length == 7) &&
                    (text_[start] | 0x20) == (length == 3 ? 'm' : 'i')) {
                    return Lexeme{Token::word, text_.substr(start, length)};
                }
                break;
            }
            }
        }
    }

    /// Passes over the rest of a braced block whose { has been read, nested blocks and all,
    /// by its braces, strings and comments alone; false where the text ends first or a
    /// string or comment does not close.
    bool pass_block() {
        if (peeked_) {
            return false;
        }
        const std::size_t size = text_.size();
        for (std::size_t depth = 1;;) {
            at_ = first_of_class(at_, block_class);
            if (at_ >= size) {
                return false;
            }
            switch (text_[at_]) {
            case '{':
                ++depth;
                ++at_;
                break;
            case '}':
                ++at_;
                if (--depth == 0) {
                    return true;
                }
                break;
            case '"': {
                const std::size_t end = string_end(at_);
                if (end >= size) {
                    at_ = size;
                    return false;
                }
                at_ = end + 1;
                break;
            }
            default:
                // A slash: a comment, or a byte of a word.
                if (at_ + 1 < size && (text_[at_ + 1] == '/' || text_[at_ + 1] == '*')) {
                    if (!skip_space()) {
                        return false;
                    }
                } else {
                    ++at_;
                }
                break;
            }
        }
    }

  private:
    /// Where the string whose opening quote is at open closes, or the text's size (or past
    /// it) where it does not; a backslash makes the byte after it part of the string.
    std::size_t string_end(std::size_t open) const {
        // Found at once where no backslash comes before the next quote.
        const std::size_t quote = text_.find('"', open + 1);
        if (quote == std::string_view::npos) {
            return text_.size();
        }
        if (text_.substr(open + 1, quote - open - 1).find('\\') == std::string_view::npos) {
            return quote;
        }
        std::size_t end = open + 1;
        while (end < text_.size() && text_[end] != '"') {
            end += text_[end] == '\\' ? 2 : 1;
        }
        return end;
    }

    /// Where the first byte from at on of one of the classes is, or the text's size; four
    /// bytes a step.
    std::size_t first_of_class(std::size_t at, std::uint8_t classes) const {
        const auto* const bytes = reinterpret_cast<const unsigned char*>(text_.data());
        const std::size_t size = text_.size();
        const auto in = [&](std::size_t i) { return (byte_classes[bytes[i]] & classes) != 0; };
        for (; at + 4 <= size; at += 4) {
            if (in(at)) {
                return at;
            }
            if (in(at + 1)) {
                return at + 1;
            }
            if (in(at + 2)) {
                return at + 2;
            }
            if (in(at + 3)) {
                return at + 3;
            }
        }
        while (at < size && !in(at)) {
            ++at;
        }
        return at;
    }

    /// The end of the word that starts at start.
    std::size_t word_end(std::size_t start) const {
        const std::uint8_t ends =
            ends_word_class | slash_class | (syntax_ == Syntax::language ? bracket_class : 0);
        const std::size_t size = text_.size();
        std::size_t at = start + 1;
        for (;;) {
            at = first_of_class(at, ends);
            if (at >= size || text_[at] != '/') {
                return at;
            }
            // A slash ends a word only where a comment starts.
            if (at + 1 < size && (text_[at + 1] == '/' || text_[at + 1] == '*')) {
                return at;
            }
            ++at;
        }
    }

    Lexeme single(Token kind) {
        ++at_;
        return Lexeme{kind, text_.substr(at_ - 1, 1)};
    }

    Lexeme scan() {
        // Blanks passed over here; a comment, which starts with / or ;, by skip_space.
        const std::size_t size = text_.size();
        while (at_ < size && (class_of(text_[at_]) & blank_class) != 0) {
            ++at_;
        }
        if (at_ < size && (text_[at_] == '/' || text_[at_] == ';') && !skip_space()) {
            return Lexeme{Token::fault, {}};
        }
        if (at_ >= text_.size()) {
            return Lexeme{Token::end, {}};
        }
        switch (text_[at_]) {
        case '"': {
            const std::size_t end = string_end(at_);
            if (end >= text_.size()) {
                at_ = text_.size();
                return Lexeme{Token::fault, {}};
            }
            const Lexeme string{Token::string, text_.substr(at_ + 1, end - at_ - 1)};
            at_ = end + 1;
            return string;
        }
        case '{':
            semicolon_comments_ = false;
            return single(Token::open_brace);
        case '}':
            return single(Token::close_brace);
        case '=':
            return single(Token::equals);
        case ',':
            return single(Token::comma);
        case ';':
            return single(Token::semicolon);
        case '[':
        case ']':
            if (syntax_ == Syntax::language) {
                return single(text_[at_] == '[' ? Token::open_bracket : Token::close_bracket);
            }
            break;
        default:
            break;
        }
        const std::size_t start = at_;
        at_ = word_end(start);
        return Lexeme{Token::word, text_.substr(start, at_ - start)};
    }
};

/// Passes over a braced block whose { has been read, nested blocks and all; false where the
/// text ends first or a fault comes.
bool skip_block(Lexer& lexer) {
    if (lexer.pass_block()) {
        return true;
    }
    std::size_t depth = 1;
    for (;;) {
        switch (lexer.next().kind) {
        case Token::end:
        case Token::fault:
            return false;
        case Token::open_brace:
            ++depth;
            break;
        case Token::close_brace:
            if (--depth == 0) {
                return true;
            }
            break;
        default:
            break;
        }
    }
}

// UMAPINFO: MAP LEVEL { key = value[, value...] ... }, levelname and label read.

void read_umapinfo(std::string_view text, Definitions& out) {
    Lexer lexer(text, Syntax::umapinfo);
    for (;;) {
        const Lexeme keyword = lexer.next();
        if (keyword.kind != Token::word || !same_ignoring_case(keyword.text, "map")) {
            return;
        }
        const Lexeme level_token = lexer.next();
        if (!is_text(level_token) || lexer.next().kind != Token::open_brace) {
            return;
        }
        std::optional<std::string> name;
        std::optional<std::string> label;
        bool label_clear = false;
        for (;;) {
            const Lexeme key = lexer.next();
            if (key.kind == Token::close_brace) {
                break;
            }
            if (key.kind != Token::word || lexer.next().kind != Token::equals) {
                return;
            }
            const Lexeme value = lexer.next();
            if (!is_text(value)) {
                return;
            }
            if (same_ignoring_case(key.text, "levelname") && value.kind == Token::string) {
                name = unescaped(value.text);
            } else if (same_ignoring_case(key.text, "label")) {
                if (value.kind == Token::string) {
                    label = unescaped(value.text);
                    label_clear = false;
                } else if (same_ignoring_case(value.text, "clear")) {
                    label.reset();
                    label_clear = true;
                }
            }
            while (lexer.peek().kind == Token::comma) {
                lexer.next();
                if (!is_text(lexer.next())) {
                    return;
                }
            }
        }
        const std::string level = to_upper_ascii(text_of(level_token));
        if (!name || (!map_number(level) && !is_episode_map(level))) {
            continue;
        }
        const std::string shown_name = shown(*name);
        if (shown_name.empty()) {
            continue;
        }
        // A blank label shows the name alone, as clear does, rather than ": NAME".
        const std::string shown_label = label ? shown(*label) : label_clear ? "" : level;
        out.add(Definition{rank_umapinfo, level,
                           shown_label.empty()
                               ? shown_name
                               : std::string(shown_label).append(": ").append(shown_name),
                           false});
    }
}

// The MAPINFO family: `map LEVEL "NAME"`, `map LEVEL lookup "KEY"` or `map LEVEL "$KEY"`,
// followed by a braced block or by old-syntax property lines; any other definition is passed
// over; `include` reads another text in its place.

/// What the includes of one resource file have cost so far, and the texts they read: an
/// entry included twice is read once.
struct IncludeBudget {
    std::size_t calls = 0;
    std::size_t bytes = 0;
    /// By lower-cased path: the text, or nothing where it is none or passed over.
    std::unordered_map<std::string, std::optional<std::string>> texts;
};

class MapinfoReader {
  public:
    MapinfoReader(const NameFile& file, IncludeBudget& budget, NameTextBudget& read_budget,
                  Definitions& out)
        : file_(file), budget_(budget), read_budget_(read_budget), out_(out) {}

    void read_source(std::string_view text, std::string_view path) {
        reading_.push_back(to_lower_ascii(path));
        read(text, 0);
        reading_.pop_back();
    }

  private:
    const NameFile& file_;
    IncludeBudget& budget_;
    NameTextBudget& read_budget_;
    Definitions& out_;
    /// The paths of the texts being read, lower-cased: one is not included inside itself.
    std::vector<std::string> reading_;
    /// A map's name as read, kept from one map to the next so that reading one makes no
    /// string.
    std::string value_;
    /// The level a map definition names, made in place likewise.
    std::string level_;

    void read(std::string_view text, int depth) {
        Lexer lexer(text, Syntax::mapinfo);
        for (;;) {
            const Lexeme token = lexer.next_of_interest();
            switch (token.kind) {
            case Token::end:
            case Token::fault:
            case Token::close_brace:
                return;
            case Token::open_brace:
                if (!skip_block(lexer)) {
                    return;
                }
                break;
            case Token::word:
                if (token.text.size() == 7 && same_ignoring_case(token.text, "include")) {
                    const Lexeme path = lexer.next();
                    if (!is_text(path)) {
                        return;
                    }
                    include(text_of(path), depth);
                } else if (token.text.size() == 3 && same_ignoring_case(token.text, "map") &&
                           !read_map(lexer)) {
                    return;
                }
                break;
            default:
                break;
            }
        }
    }

    /// Reads a map definition after its keyword; false at a fault.
    bool read_map(Lexer& lexer) {
        const Lexeme level_token = lexer.next();
        if (!is_text(level_token)) {
            return false;
        }
        Lexeme name = lexer.next();
        bool lookup = false;
        if (name.kind == Token::word && same_ignoring_case(name.text, "lookup")) {
            lookup = true;
            name = lexer.next();
        }
        if (!is_text(name)) {
            return false;
        }
        value_.clear();
        if (name.kind == Token::string) {
            append_unescaped(name.text, value_);
        } else {
            value_.append(name.text);
        }
        std::string_view value = value_;
        if (!lookup && !value.empty() && value[0] == '$') {
            lookup = true;
            value.remove_prefix(1);
        }
        if (lexer.peek().kind == Token::open_brace) {
            lexer.next();
            if (!skip_block(lexer)) {
                return false;
            }
        }
        add(level_token, value, lookup);
        return true;
    }

    void add(const Lexeme& level_token, std::string_view value, bool lookup) {
        // The level's name, upper-cased, made in a buffer kept from map to map.
        level_.clear();
        const std::string_view raw = level_token.text;
        if (level_token.kind == Token::string) {
            append_unescaped(raw, level_);
        } else if (std::all_of(raw.begin(), raw.end(), [](char c) { return is_digit(c); })) {
            // Hexen numbers its maps: map 1 is MAP01.
            const std::size_t first = std::min(raw.find_first_not_of('0'), raw.size() - 1);
            const std::size_t digits = raw.size() - first;
            level_.append(digits < 2 ? "MAP0" : "MAP").append(raw.substr(first));
        } else {
            level_.append(raw);
        }
        for (char& c : level_) {
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            }
        }
        if (level_.empty()) {
            return;
        }
        if (!lookup && !out_.keeps_map_level(level_)) {
            // Counted where its title would not be blank.
            if (const std::string_view name = trim(value); !name.empty()) {
                out_.pass_over_map_title(level_, name);
            }
            return;
        }
        std::string level = level_;
        if (lookup) {
            if (!value.empty()) {
                out_.add(Definition{rank_mapinfo, level, to_upper_ascii(value), true});
            }
            return;
        }
        // "LEVEL: NAME", made in place, where the name is not blank.
        std::string title;
        title.reserve(level.size() + 2 + value.size());
        title.append(level).append(": ");
        append_shown(value, title);
        if (title.size() > level.size() + 2) {
            out_.add(Definition{rank_mapinfo, std::move(level), std::move(title), false});
        }
    }

    void include(const std::string& path, int depth) {
        if (depth >= include_depth_limit || budget_.calls >= include_call_limit || !file_.include) {
            return;
        }
        std::string key = to_lower_ascii(path);
        if (std::find(reading_.begin(), reading_.end(), key) != reading_.end()) {
            return;
        }
        ++budget_.calls;
        const std::optional<std::string>* text = included(path, key);
        if (text == nullptr || !*text || (*text)->size() > include_byte_limit - budget_.bytes) {
            return;
        }
        budget_.bytes += (*text)->size();
        reading_.push_back(std::move(key));
        read(**text, depth + 1);
        reading_.pop_back();
    }

    /// The text at path, read the first time it is asked for; its size is counted against
    /// the budgets before it is read. Null where it does not fit what is left of the
    /// includes' bytes (as it may after all where it is asked for again).
    const std::optional<std::string>* included(const std::string& path, const std::string& key) {
        if (const auto found = budget_.texts.find(key); found != budget_.texts.end()) {
            return &found->second;
        }
        std::optional<std::string> text;
        const std::optional<std::int64_t> size =
            file_.include_size ? file_.include_size(path) : std::optional<std::int64_t>(-1);
        if (size && *size >= 0 &&
            static_cast<std::uint64_t>(*size) > include_byte_limit - budget_.bytes) {
            return nullptr;
        }
        if (size && *size <= name_source_limit && read_budget_.take(*size)) {
            text = file_.include(path);
            read_budget_.settle(*size, text ? static_cast<std::int64_t>(text->size()) : 0);
            if (text && text->size() > text_limit) {
                text.reset();
            }
        }
        return &budget_.texts.emplace(key, std::move(text)).first->second;
    }
};

// Line-based texts: EMAPINFO and DEHACKED.

/// Gives a text's lines one at a time, each without its \n.
class Lines {
  public:
    explicit Lines(std::string_view text) : text_(text) {}

    bool next(std::string_view& line) {
        if (at_ >= text_.size()) {
            return false;
        }
        std::size_t end = text_.find('\n', at_);
        if (end == std::string_view::npos) {
            end = text_.size();
        }
        line = text_.substr(at_, end - at_);
        at_ = end + 1;
        return true;
    }

  private:
    std::string_view text_;
    std::size_t at_ = 0;
};

// EMAPINFO: [LEVEL] then `levelname = NAME` (the = may be left out), to the end of the line.

void read_emapinfo(std::string_view text, Definitions& out) {
    Lines lines(text);
    std::string_view line;
    std::optional<std::string> level;
    while (lines.next(line)) {
        line = trim(line);
        if (line.empty() || line[0] == '#' || line[0] == ';') {
            continue;
        }
        if (line[0] == '[') {
            const std::size_t close = line.find(']');
            if (close == std::string_view::npos) {
                return;
            }
            level = to_upper_ascii(trim(line.substr(1, close - 1)));
            continue;
        }
        std::size_t key_end = 0;
        while (key_end < line.size() && !is_blank(line[key_end]) && line[key_end] != '=') {
            ++key_end;
        }
        if (!level || level->empty() || !same_ignoring_case(line.substr(0, key_end), "levelname")) {
            continue;
        }
        std::string_view value = trim_left(line.substr(key_end));
        if (!value.empty() && value[0] == '=') {
            value.remove_prefix(1);
        }
        std::string name = shown(value);
        if (!name.empty()) {
            out.add(Definition{rank_emapinfo, *level, std::move(name), false});
        }
    }
}

// DEHACKED: the BEX [STRINGS] block's `KEY = value` lines, a value going on over lines that
// end in a backslash.

/// Whether a string of that upper-cased key is kept.
using KeepKey = std::function<bool(const std::string& key)>;

void read_dehacked(std::string_view text, Strings& strings, const KeepKey& keep) {
    Lines lines(text);
    std::string_view line;
    bool in_strings = false;
    std::string key;
    std::string value;
    while (lines.next(line)) {
        line = trim(line);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line[0] == '[') {
            const std::size_t close = line.find(']');
            in_strings = same_ignoring_case(
                trim(line.substr(1, close == std::string_view::npos ? std::string_view::npos
                                                                    : close - 1)),
                "STRINGS");
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!in_strings || equals == std::string_view::npos) {
            continue;
        }
        upper_into(trim(line.substr(0, equals)), key);
        value.assign(trim(line.substr(equals + 1)));
        std::string_view more;
        while (!value.empty() && value.back() == '\\') {
            value.pop_back();
            if (!lines.next(more)) {
                break;
            }
            value += trim(more);
        }
        if (!key.empty() && !all_blank(value) && keep(key)) {
            strings.insert_or_assign(key, value);
        }
    }
}

// LANGUAGE: [language ...] sections of `KEY = "text" "more";`, only the English ones and
// [default] read.

void read_language(std::string_view text, Strings& english, Strings& fallback,
                   const KeepKey& keep) {
    Lexer lexer(text, Syntax::language);
    bool in_english = false;
    bool in_default = false;
    std::string key;
    std::string value;
    for (;;) {
        const Lexeme token = lexer.next();
        if (token.kind == Token::open_bracket) {
            in_english = false;
            in_default = false;
            for (Lexeme id = lexer.next(); id.kind != Token::close_bracket; id = lexer.next()) {
                if (id.kind != Token::word) {
                    return;
                }
                in_english = in_english || same_ignoring_case(id.text, "enu") ||
                             same_ignoring_case(id.text, "en") ||
                             same_ignoring_case(id.text, "eng");
                in_default = in_default || same_ignoring_case(id.text, "default");
            }
            continue;
        }
        if (token.kind != Token::word || lexer.next().kind != Token::equals) {
            return;
        }
        Lexeme part = lexer.next();
        if (part.kind != Token::string) {
            return;
        }
        const bool kept = (in_english || in_default) && keep(upper_into(token.text, key));
        value.clear();
        for (; part.kind == Token::string; part = lexer.next()) {
            if (kept) {
                append_unescaped(part.text, value);
            }
        }
        if (part.kind != Token::semicolon) {
            return;
        }
        if (!kept || all_blank(value)) {
            continue;
        }
        if (in_english) {
            english.insert_or_assign(key, value);
        }
        if (in_default) {
            fallback.insert_or_assign(key, value);
        }
    }
}

/// Gives a definition of each level that the keys the engines know name: HUSTR_ExMy for
/// E1M1 to E4M9, and HUSTR_n (to 33), else PHUSTR_n, else THUSTR_n (to 32) for MAPnn; title
/// makes one from a key's text, or nothing where it names nothing.
template <class Find, class Title>
void add_known_keys(const Find& find, const Title& title, Rank rank, Definitions& out) {
    const auto add = [&](const std::string& key, const std::string& level) {
        const std::string* text = find(key);
        std::optional<std::string> made = text ? title(*text, level) : std::nullopt;
        if (made) {
            out.add(Definition{rank, level, std::move(*made), false});
        }
        return made.has_value();
    };
    for (int episode = 1; episode <= 4; ++episode) {
        for (int map = 1; map <= 9; ++map) {
            const std::string level = "E" + std::to_string(episode) + "M" + std::to_string(map);
            add("HUSTR_" + level, level);
        }
    }
    for (int map = 1; map <= 33; ++map) {
        const std::string number = std::to_string(map);
        const std::string level = (map < 10 ? "MAP0" : "MAP") + number;
        const bool named = add("HUSTR_" + number, level);
        if (!named && map <= 32 && !add("PHUSTR_" + number, level)) {
            add("THUSTR_" + number, level);
        }
    }
}

const std::string* find_in(const Strings& strings, const std::string& key) {
    const auto found = strings.find(key);
    return found == strings.end() ? nullptr : &found->second;
}

/// Whether the upper-cased key is one add_known_keys asks for.
bool known_key(const std::string& key) {
    static const std::unordered_set<std::string> keys = [] {
        std::unordered_set<std::string> all;
        const auto found = [&all](const std::string& name) {
            all.insert(name);
            return static_cast<const std::string*>(nullptr);
        };
        Definitions none;
        add_known_keys(
            found,
            [](const std::string&, const std::string&) -> std::optional<std::string> {
                return std::nullopt;
            },
            rank_dehacked, none);
        return all;
    }();
    return keys.contains(key);
}

/// Whether the source is one of strings rather than of map definitions.
bool holds_strings(NameSourceKind kind) {
    return kind == NameSourceKind::dehacked || kind == NameSourceKind::language;
}

/// The title cut after title_limit characters of UTF-8 (a byte that is no continuation
/// byte starts one), "..." added.
std::string cut_title(std::string title) {
    std::size_t characters = 0;
    for (std::size_t i = 0; i < title.size(); ++i) {
        if ((static_cast<unsigned char>(title[i]) & 0xC0) != 0x80 && characters++ == title_limit) {
            title.resize(i);
            title += "...";
            break;
        }
    }
    return title;
}

} // namespace

void LevelNames::add_file(const std::vector<NameSource>& sources, const NameIncluder& include) {
    NameFile file;
    for (const NameSource& source : sources) {
        file.sources.push_back(
            {source.kind, source.path, static_cast<std::int64_t>(source.text.size())});
    }
    file.read = [&sources](std::size_t i) { return std::optional(sources[i].text); };
    if (include) {
        file.include_size = [](std::string_view) { return std::optional<std::int64_t>(-1); };
        file.include = include;
    }
    NameTextBudget budget;
    add_file(file, budget);
}

void LevelNames::add_file(const NameFile& file, NameTextBudget& budget) {
    const std::vector<NameSourceEntry>& sources = file.sources;
    const bool has_zmapinfo = std::any_of(sources.begin(), sources.end(), [](const auto& source) {
        return source.kind == NameSourceKind::zmapinfo;
    });
    // One text at a time, each counted against the budget before it is read.
    const auto read = [&](std::size_t i) -> std::optional<std::string> {
        const std::int64_t size = sources[i].size;
        if (size > name_source_limit || !budget.take(size)) {
            return std::nullopt;
        }
        std::optional<std::string> text = file.read(i);
        budget.settle(size, text ? static_cast<std::int64_t>(text->size()) : 0);
        if (text && text->size() > text_limit) {
            text.reset();
        }
        return text;
    };
    Definitions read_definitions;
    for (const auto& [level, list] : candidates_[rank_mapinfo]) {
        read_definitions.add_map_level(level);
    }
    std::vector<Definition>& definitions = read_definitions.items;
    IncludeBudget includes;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        const NameSourceKind kind = sources[i].kind;
        if (holds_strings(kind) || (kind == NameSourceKind::mapinfo && has_zmapinfo)) {
            continue;
        }
        const std::optional<std::string> text = read(i);
        if (!text) {
            continue;
        }
        switch (kind) {
        case NameSourceKind::umapinfo:
            read_umapinfo(*text, read_definitions);
            break;
        case NameSourceKind::emapinfo:
            read_emapinfo(*text, read_definitions);
            break;
        default:
            MapinfoReader(file, includes, budget, read_definitions)
                .read_source(*text, sources[i].path);
            break;
        }
    }
    includes.texts.clear();
    for (const Definition& definition : definitions) {
        if (definition.lookup && looked_up_.size() < looked_up_limit) {
            looked_up_.insert(definition.text);
        }
    }

    // The strings, of the keys that can name a level only.
    Strings dehacked;
    Strings english;
    Strings fallback;
    const KeepKey keep = [this](const std::string& key) {
        return known_key(key) || looked_up_.contains(key);
    };
    for (std::size_t i = 0; i < sources.size(); ++i) {
        if (!holds_strings(sources[i].kind)) {
            continue;
        }
        const std::optional<std::string> text = read(i);
        if (!text) {
            continue;
        }
        if (sources[i].kind == NameSourceKind::dehacked) {
            read_dehacked(*text, dehacked, keep);
        } else {
            read_language(*text, english, fallback, keep);
        }
    }

    add_known_keys([&](const std::string& key) { return find_in(dehacked, key); },
                   [](const std::string& text, const std::string&) {
                       std::string title = shown(text);
                       return title.empty() ? std::nullopt : std::optional(std::move(title));
                   },
                   rank_dehacked, read_definitions);
    add_known_keys(
        [&](const std::string& key) {
            const std::string* text = find_in(english, key);
            return text ? text : find_in(fallback, key);
        },
        [](const std::string& text, const std::string& level) {
            return looked_up_title(text, level);
        },
        rank_language, read_definitions);

    for (Definition& definition : definitions) {
        add_candidate(definition.rank, definition.level,
                      Candidate{std::move(definition.text), definition.lookup});
    }
    for (auto& [key, text] : dehacked) {
        dehacked_strings_.insert_or_assign(key, std::move(text));
    }
    for (auto& [key, text] : english) {
        english_strings_.insert_or_assign(key, std::move(text));
    }
    for (auto& [key, text] : fallback) {
        default_strings_.insert_or_assign(key, std::move(text));
    }
}

void LevelNames::add_later(const LevelNames& later) {
    if (&later == this) {
        // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): this is what is added.
        const LevelNames copy = later;
        add_later(copy);
        return;
    }
    for (std::size_t rank = 0; rank < rank_count; ++rank) {
        for (const auto& [level, list] : later.candidates_[rank]) {
            for (const Candidate& candidate : list) {
                add_candidate(rank, level, candidate);
            }
        }
    }
    for (const auto& [key, text] : later.dehacked_strings_) {
        dehacked_strings_.insert_or_assign(key, text);
    }
    for (const auto& [key, text] : later.english_strings_) {
        english_strings_.insert_or_assign(key, text);
    }
    for (const auto& [key, text] : later.default_strings_) {
        default_strings_.insert_or_assign(key, text);
    }
    looked_up_.insert(later.looked_up_.begin(), later.looked_up_.end());
}

void LevelNames::add_candidate(std::size_t rank, const std::string& level, Candidate candidate) {
    auto& by_level = candidates_[rank];
    auto found = by_level.find(level);
    if (found == by_level.end()) {
        if (by_level.size() >= level_limit) {
            return;
        }
        found = by_level.try_emplace(level).first;
    }
    std::vector<Candidate>& list = found->second;
    // A title given outright always names the level, so nothing before it is reached; a
    // lookup of the key just before it adds nothing, a key being looked up once.
    if (!candidate.lookup) {
        list.clear();
    } else if (!list.empty() && list.back().lookup && list.back().text == candidate.text) {
        return;
    } else if (const std::size_t outright = !list.empty() && !list.front().lookup ? 1 : 0;
               list.size() - outright >= lookup_limit) {
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(outright));
    }
    list.push_back(std::move(candidate));
}

const std::string* LevelNames::find_string(const std::string& key, const LevelNames* later) const {
    // DEHACKED's strings before LANGUAGE's English before its [default], in each the later
    // set's first.
    for (const auto table : {&LevelNames::dehacked_strings_, &LevelNames::english_strings_,
                             &LevelNames::default_strings_}) {
        if (later != nullptr) {
            if (const std::string* text = find_in(later->*table, key)) {
                return text;
            }
        }
        if (const std::string* text = find_in(this->*table, key)) {
            return text;
        }
    }
    return nullptr;
}

std::optional<std::string> LevelNames::full_title(const std::string& level,
                                                  const LevelNames* later) const {
    for (std::size_t rank = 0; rank < rank_count; ++rank) {
        // The later set's definitions come after this set's: the latest first.
        std::vector<const std::vector<Candidate>*> lists;
        for (const LevelNames* names : {later, this}) {
            if (names == nullptr) {
                continue;
            }
            const auto found = names->candidates_[rank].find(level);
            if (found != names->candidates_[rank].end()) {
                lists.push_back(&found->second);
            }
        }
        // A key is looked up once: a later definition by the same key names what it does.
        std::unordered_set<std::string_view> tried;
        for (const std::vector<Candidate>* list : lists) {
            for (auto candidate = list->rbegin(); candidate != list->rend(); ++candidate) {
                if (!candidate->lookup) {
                    return candidate->text;
                }
                if (!tried.insert(candidate->text).second) {
                    continue;
                }
                if (const std::string* text = find_string(candidate->text, later)) {
                    if (auto resolved = looked_up_title(*text, level)) {
                        return resolved;
                    }
                }
            }
        }
    }
    return std::nullopt;
}

std::optional<std::string> LevelNames::title(std::string_view level) const {
    auto found = full_title(to_upper_ascii(level), nullptr);
    return found ? std::optional(cut_title(std::move(*found))) : std::nullopt;
}

std::optional<std::string> LevelNames::title(std::string_view level,
                                             const LevelNames& later) const {
    auto found = full_title(to_upper_ascii(level), &later);
    return found ? std::optional(cut_title(std::move(*found))) : std::nullopt;
}

} // namespace quon
