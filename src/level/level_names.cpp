// Level titles from the texts a WAD or mod gives. Each reader makes one pass over its text
// through bounds-checked views; a fault ends the reading of that text and keeps what was read
// well before it. Names given by key are looked up when a title is asked for, once every
// file's strings are in.

#include "level_names.h"

#include <algorithm>
#include <cstdint>
#include <unordered_set>

namespace quon {
namespace {

/// A text larger than this is passed over, as a source and as an included text.
constexpr std::size_t text_limit = std::size_t{16} << 20;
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
};

using Strings = std::unordered_map<std::string, std::string>;

// ASCII helpers: keywords, keys and level names are compared without regard to case, and
// the bytes of a name are otherwise kept as they are.

bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

char to_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return out;
}

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), to_lower);
    return out;
}

bool same_word(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return to_lower(x) == to_lower(y);
           });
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

/// The text as a title shows it: no blanks at either end, tabs and line breaks as spaces.
std::string shown(std::string_view text) {
    std::string out(trim(text));
    std::replace_if(out.begin(), out.end(), is_blank, ' ');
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

/// Where needle first occurs in text, without regard to case. Knuth-Morris-Pratt, so that a
/// long needle costs no more than a short one.
std::size_t find_ignoring_case(std::string_view text, std::string_view needle) {
    if (needle.empty()) {
        return 0;
    }
    std::vector<std::size_t> border(needle.size(), 0);
    for (std::size_t i = 1, k = 0; i < needle.size(); ++i) {
        while (k > 0 && to_lower(needle[i]) != to_lower(needle[k])) {
            k = border[k - 1];
        }
        if (to_lower(needle[i]) == to_lower(needle[k])) {
            ++k;
        }
        border[i] = k;
    }
    for (std::size_t i = 0, k = 0; i < text.size(); ++i) {
        while (k > 0 && to_lower(text[i]) != to_lower(needle[k])) {
            k = border[k - 1];
        }
        if (to_lower(text[i]) == to_lower(needle[k])) {
            ++k;
        }
        if (k == needle.size()) {
            return i + 1 - k;
        }
    }
    return std::string_view::npos;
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
std::string unescaped(std::string_view raw) {
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '\\' && i + 1 < raw.size() && (raw[i + 1] == '"' || raw[i + 1] == '\\')) {
            ++i;
        }
        out += raw[i];
    }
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
        while (at_ < text_.size()) {
            const char c = text_[at_];
            const char after = at_ + 1 < text_.size() ? text_[at_ + 1] : '\0';
            if (is_blank(c)) {
                ++at_;
            } else if (c == '/' && after == '/') {
                skip_line();
            } else if (c == '/' && after == '*') {
                const std::size_t end = text_.find("*/", at_ + 2);
                if (end == std::string_view::npos) {
                    at_ = text_.size();
                    return false;
                }
                at_ = end + 2;
            } else if (c == ';' && semicolon_comments_) {
                skip_line();
            } else {
                break;
            }
        }
        return true;
    }

    bool ends_word(std::size_t at) const {
        const char c = text_[at];
        if (is_blank(c) || c == '"' || c == '{' || c == '}' || c == '=' || c == ',' || c == ';') {
            return true;
        }
        if (syntax_ == Syntax::language && (c == '[' || c == ']')) {
            return true;
        }
        return c == '/' && at + 1 < text_.size() && (text_[at + 1] == '/' || text_[at + 1] == '*');
    }

    Lexeme single(Token kind) {
        ++at_;
        return Lexeme{kind, text_.substr(at_ - 1, 1)};
    }

    Lexeme scan() {
        if (!skip_space()) {
            return Lexeme{Token::fault, {}};
        }
        if (at_ >= text_.size()) {
            return Lexeme{Token::end, {}};
        }
        switch (text_[at_]) {
        case '"': {
            std::size_t end = at_ + 1;
            while (end < text_.size() && text_[end] != '"') {
                end += text_[end] == '\\' ? 2 : 1;
            }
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
        ++at_;
        while (at_ < text_.size() && !ends_word(at_)) {
            ++at_;
        }
        return Lexeme{Token::word, text_.substr(start, at_ - start)};
    }
};

/// Passes over a braced block whose { has been read, nested blocks and all; false where the
/// text ends first or a fault comes.
bool skip_block(Lexer& lexer) {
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

void read_umapinfo(std::string_view text, std::vector<Definition>& out) {
    Lexer lexer(text, Syntax::umapinfo);
    for (;;) {
        const Lexeme keyword = lexer.next();
        if (keyword.kind != Token::word || !same_word(keyword.text, "map")) {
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
            if (same_word(key.text, "levelname") && value.kind == Token::string) {
                name = unescaped(value.text);
            } else if (same_word(key.text, "label")) {
                if (value.kind == Token::string) {
                    label = unescaped(value.text);
                    label_clear = false;
                } else if (same_word(value.text, "clear")) {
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
        const std::string level = upper(text_of(level_token));
        if (!name || (!map_number(level) && !is_episode_map(level))) {
            continue;
        }
        const std::string shown_name = shown(*name);
        if (shown_name.empty()) {
            continue;
        }
        // A blank label shows the name alone, as clear does, rather than ": NAME".
        const std::string shown_label = label ? shown(*label) : label_clear ? "" : level;
        out.push_back(Definition{rank_umapinfo, level,
                                 shown_label.empty() ? shown_name : shown_label + ": " + shown_name,
                                 false});
    }
}

// The MAPINFO family: `map LEVEL "NAME"`, `map LEVEL lookup "KEY"` or `map LEVEL "$KEY"`,
// followed by a braced block or by old-syntax property lines; any other definition is passed
// over; `include` reads another text in its place.

/// What the includes of one resource file have cost so far.
struct IncludeBudget {
    std::size_t calls = 0;
    std::size_t bytes = 0;
};

class MapinfoReader {
  public:
    MapinfoReader(const NameIncluder& include, IncludeBudget& budget, std::vector<Definition>& out)
        : include_(include), budget_(budget), out_(out) {}

    void read_source(std::string_view text, std::string_view path) {
        reading_.push_back(lower(path));
        read(text, 0);
        reading_.pop_back();
    }

  private:
    const NameIncluder& include_;
    IncludeBudget& budget_;
    std::vector<Definition>& out_;
    /// The paths of the texts being read, lower-cased: one is not included inside itself.
    std::vector<std::string> reading_;

    void read(std::string_view text, int depth) {
        Lexer lexer(text, Syntax::mapinfo);
        for (;;) {
            const Lexeme token = lexer.next();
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
                if (same_word(token.text, "include")) {
                    const Lexeme path = lexer.next();
                    if (!is_text(path)) {
                        return;
                    }
                    include(text_of(path), depth);
                } else if (same_word(token.text, "map") && !read_map(lexer)) {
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
        if (name.kind == Token::word && same_word(name.text, "lookup")) {
            lookup = true;
            name = lexer.next();
        }
        if (!is_text(name)) {
            return false;
        }
        std::string value = text_of(name);
        if (!lookup && !value.empty() && value[0] == '$') {
            lookup = true;
            value.erase(0, 1);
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
        std::string level = upper(text_of(level_token));
        // Hexen numbers its maps: map 1 is MAP01.
        if (level_token.kind == Token::word && std::all_of(level.begin(), level.end(), is_digit)) {
            const std::size_t first = level.find_first_not_of('0');
            level = first == std::string::npos ? "0" : level.substr(first);
            level = (level.size() < 2 ? "MAP0" : "MAP") + level;
        }
        if (level.empty()) {
            return;
        }
        if (lookup) {
            if (!value.empty()) {
                out_.push_back(Definition{rank_mapinfo, level, upper(value), true});
            }
            return;
        }
        const std::string shown_name = shown(value);
        if (!shown_name.empty()) {
            out_.push_back(Definition{rank_mapinfo, level, level + ": " + shown_name, false});
        }
    }

    void include(const std::string& path, int depth) {
        if (depth >= include_depth_limit || budget_.calls >= include_call_limit || !include_) {
            return;
        }
        std::string key = lower(path);
        if (std::find(reading_.begin(), reading_.end(), key) != reading_.end()) {
            return;
        }
        ++budget_.calls;
        const std::optional<std::string> text = include_(path);
        if (!text || text->size() > text_limit ||
            text->size() > include_byte_limit - budget_.bytes) {
            return;
        }
        budget_.bytes += text->size();
        reading_.push_back(std::move(key));
        read(*text, depth + 1);
        reading_.pop_back();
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

void read_emapinfo(std::string_view text, std::vector<Definition>& out) {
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
            level = upper(trim(line.substr(1, close - 1)));
            continue;
        }
        std::size_t key_end = 0;
        while (key_end < line.size() && !is_blank(line[key_end]) && line[key_end] != '=') {
            ++key_end;
        }
        if (!level || level->empty() || !same_word(line.substr(0, key_end), "levelname")) {
            continue;
        }
        std::string_view value = trim_left(line.substr(key_end));
        if (!value.empty() && value[0] == '=') {
            value.remove_prefix(1);
        }
        std::string name = shown(value);
        if (!name.empty()) {
            out.push_back(Definition{rank_emapinfo, *level, std::move(name), false});
        }
    }
}

// DEHACKED: the BEX [STRINGS] block's `KEY = value` lines, a value going on over lines that
// end in a backslash.

void read_dehacked(std::string_view text, Strings& strings) {
    Lines lines(text);
    std::string_view line;
    bool in_strings = false;
    while (lines.next(line)) {
        line = trim(line);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line[0] == '[') {
            const std::size_t close = line.find(']');
            in_strings = same_word(
                trim(line.substr(1, close == std::string_view::npos ? std::string_view::npos
                                                                    : close - 1)),
                "STRINGS");
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!in_strings || equals == std::string_view::npos) {
            continue;
        }
        std::string key = upper(trim(line.substr(0, equals)));
        std::string value(trim(line.substr(equals + 1)));
        std::string_view more;
        while (!value.empty() && value.back() == '\\') {
            value.pop_back();
            if (!lines.next(more)) {
                break;
            }
            value += trim(more);
        }
        if (!key.empty() && !all_blank(value)) {
            strings.insert_or_assign(std::move(key), std::move(value));
        }
    }
}

// LANGUAGE: [language ...] sections of `KEY = "text" "more";`, only the English ones and
// [default] read.

void read_language(std::string_view text, Strings& english, Strings& fallback) {
    Lexer lexer(text, Syntax::language);
    bool in_english = false;
    bool in_default = false;
    for (;;) {
        const Lexeme token = lexer.next();
        if (token.kind == Token::open_bracket) {
            in_english = false;
            in_default = false;
            for (Lexeme id = lexer.next(); id.kind != Token::close_bracket; id = lexer.next()) {
                if (id.kind != Token::word) {
                    return;
                }
                in_english = in_english || same_word(id.text, "enu") || same_word(id.text, "en") ||
                             same_word(id.text, "eng");
                in_default = in_default || same_word(id.text, "default");
            }
            continue;
        }
        if (token.kind != Token::word || lexer.next().kind != Token::equals) {
            return;
        }
        std::string value;
        Lexeme part = lexer.next();
        if (part.kind != Token::string) {
            return;
        }
        for (; part.kind == Token::string; part = lexer.next()) {
            value += unescaped(part.text);
        }
        if (part.kind != Token::semicolon) {
            return;
        }
        if ((!in_english && !in_default) || all_blank(value)) {
            continue;
        }
        std::string key = upper(token.text);
        if (in_english) {
            english.insert_or_assign(key, value);
        }
        if (in_default) {
            fallback.insert_or_assign(std::move(key), std::move(value));
        }
    }
}

/// Gives a definition of each level that the keys the engines know name: HUSTR_ExMy for
/// E1M1 to E4M9, and HUSTR_n (to 33), else PHUSTR_n, else THUSTR_n (to 32) for MAPnn; title
/// makes one from a key's text, or nothing where it names nothing.
template <class Find, class Title>
void add_known_keys(const Find& find, const Title& title, Rank rank, std::vector<Definition>& out) {
    const auto add = [&](const std::string& key, const std::string& level) {
        const std::string* text = find(key);
        std::optional<std::string> made = text ? title(*text, level) : std::nullopt;
        if (made) {
            out.push_back(Definition{rank, level, std::move(*made), false});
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

} // namespace

void LevelNames::add_file(const std::vector<NameSource>& sources, const NameIncluder& include) {
    const bool has_zmapinfo = std::any_of(sources.begin(), sources.end(), [](const auto& source) {
        return source.kind == NameSourceKind::zmapinfo;
    });
    std::vector<Definition> definitions;
    Strings dehacked;
    Strings english;
    Strings fallback;
    IncludeBudget budget;
    for (const NameSource& source : sources) {
        if (source.text.size() > text_limit) {
            continue;
        }
        switch (source.kind) {
        case NameSourceKind::umapinfo:
            read_umapinfo(source.text, definitions);
            break;
        case NameSourceKind::mapinfo:
            if (has_zmapinfo) {
                break;
            }
            [[fallthrough]];
        case NameSourceKind::zmapinfo:
            MapinfoReader(include, budget, definitions).read_source(source.text, source.path);
            break;
        case NameSourceKind::emapinfo:
            read_emapinfo(source.text, definitions);
            break;
        case NameSourceKind::dehacked:
            read_dehacked(source.text, dehacked);
            break;
        case NameSourceKind::language:
            read_language(source.text, english, fallback);
            break;
        }
    }

    add_known_keys([&](const std::string& key) { return find_in(dehacked, key); },
                   [](const std::string& text, const std::string&) {
                       std::string title = shown(text);
                       return title.empty() ? std::nullopt : std::optional(std::move(title));
                   },
                   rank_dehacked, definitions);
    add_known_keys(
        [&](const std::string& key) {
            const std::string* text = find_in(english, key);
            return text ? text : find_in(fallback, key);
        },
        [](const std::string& text, const std::string& level) {
            return looked_up_title(text, level);
        },
        rank_language, definitions);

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
}

void LevelNames::add_candidate(std::size_t rank, const std::string& level, Candidate candidate) {
    std::vector<Candidate>& list = candidates_[rank][level];
    // A title given outright always names the level, so nothing before it is reached.
    if (!candidate.lookup) {
        list.clear();
    }
    list.push_back(std::move(candidate));
}

std::optional<std::string> LevelNames::resolve(const std::string& key,
                                               std::string_view level) const {
    const std::string* text = find_in(dehacked_strings_, key);
    if (!text) {
        text = find_in(english_strings_, key);
    }
    if (!text) {
        text = find_in(default_strings_, key);
    }
    return text ? looked_up_title(*text, level) : std::nullopt;
}

std::optional<std::string> LevelNames::title(std::string_view level) const {
    const std::string name = upper(level);
    for (const auto& by_level : candidates_) {
        const auto found = by_level.find(name);
        if (found == by_level.end()) {
            continue;
        }
        // A key is looked up once: a later definition by the same key names what it does.
        std::unordered_set<std::string_view> tried;
        for (auto candidate = found->second.rbegin(); candidate != found->second.rend();
             ++candidate) {
            if (!candidate->lookup) {
                return candidate->text;
            }
            if (!tried.insert(candidate->text).second) {
                continue;
            }
            if (auto resolved = resolve(candidate->text, name)) {
                return resolved;
            }
        }
    }
    return std::nullopt;
}

} // namespace quon
