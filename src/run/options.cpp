#include <string_view>

#include "options.h"

#include "../io/text.h"

namespace quon {
namespace {

/// Whether arg is "/" or "-" followed by name, ASCII letters compared without case.
bool is_option(std::string_view arg, std::string_view name) {
    return !arg.empty() && (arg[0] == '/' || arg[0] == '-') &&
           same_ignoring_case(arg.substr(1), name);
}

/// Whether arg asks for the usage screen: /? and /H (either with a dash), or --help.
bool is_help(std::string_view arg) {
    return is_option(arg, "?") || is_option(arg, "H") ||
           (arg.starts_with("--") && is_option(arg.substr(1), "help"));
}

struct NamedPaper {
    std::string_view name;
    int width;
    int height;
};

constexpr NamedPaper papers[] = {
    {"LETTER", 612, 792}, {"LEGAL", 612, 1008}, {"TABLOID", 792, 1224},
    {"A5", 420, 595},     {"A4", 595, 842},     {"A3", 842, 1191},
    {"A2", 1191, 1684},   {"A1", 1684, 2384},   {"A0", 2384, 3370},
};

constexpr int smallest_side = 144;
constexpr int largest_side = 14400;

/// A side of a "WxH" size: digits only, within the sides allowed.
std::optional<int> paper_side(std::string_view digits) {
    if (digits.empty() || digits.size() > 5) {
        return std::nullopt;
    }
    int value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    if (value < smallest_side || value > largest_side) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<Paper> find_paper(std::string_view text) {
    const std::string upper = to_upper_ascii(std::string(text));
    for (const NamedPaper& paper : papers) {
        if (upper == paper.name) {
            return Paper{std::string(paper.name), paper.width, paper.height};
        }
    }
    const auto x = upper.find('X');
    if (x == std::string::npos) {
        return std::nullopt;
    }
    const auto width = paper_side(std::string_view(upper).substr(0, x));
    const auto height = paper_side(std::string_view(upper).substr(x + 1));
    if (!width || !height) {
        return std::nullopt;
    }
    return Paper{std::to_string(*width) + "x" + std::to_string(*height), *width, *height};
}

std::optional<Format> format_named(std::string_view text) {
    const std::string upper = to_upper_ascii(std::string(text));
    if (upper == "PS") {
        return Format::ps;
    }
    if (upper == "PDF") {
        return Format::pdf;
    }
    if (upper == "SVG") {
        return Format::svg;
    }
    return std::nullopt;
}

RunOptions parse_command_line(std::span<const std::string> args) {
    RunOptions options;
    // Every test looks at the argument at the current position, so a value just taken
    // by /W or /L is itself tested by the options that follow in this order.
    for (std::size_t pos = 1; pos < args.size(); ++pos) {
        const std::size_t step = pos;
        if (is_option(args[pos], "D")) {
            options.directory_listing = true;
        }
        if (is_option(args[pos], "W") && pos + 1 < args.size()) {
            options.wad_file = args[++pos];
        }
        if (is_option(args[pos], "L") && pos + 1 < args.size()) {
            options.level_name = to_upper_ascii(args[++pos]);
        }
        if (is_option(args[pos], "S1")) {
            options.skills_1_2 = true;
        }
        if (is_option(args[pos], "S3")) {
            options.skill_3 = true;
        }
        if (is_option(args[pos], "S4")) {
            options.skills_4_5 = true;
        }
        if (is_option(args[pos], "MUL")) {
            options.multi_player = true;
        }
        if (is_option(args[pos], "NO")) {
            options.draw_objects = false;
        }
        if (is_option(args[pos], "NM")) {
            options.draw_monsters = false;
        }
        if (is_option(args[pos], "NS")) {
            options.draw_player_starts = false;
        }
        if (is_help(args[pos])) {
            options.show_help = true;
        }
        // /P without a value names no paper, and is refused as an unknown one.
        if (is_option(args[pos], "P")) {
            options.paper_at = pos;
            options.paper_text = pos + 1 < args.size() ? args[++pos] : std::string();
        }
        // /G likewise: without a value it names no game.
        if (is_option(args[pos], "G")) {
            options.game_at = pos;
            options.game_text = pos + 1 < args.size() ? args[++pos] : std::string();
        }
        // /F likewise: without a value it names no format.
        if (is_option(args[pos], "F")) {
            options.format_at = pos;
            options.format_text = pos + 1 < args.size() ? args[++pos] : std::string();
        }
        // Last, and on the step's own argument: a value taken by /W or /L is never /ALL,
        // /C or /T.
        if (is_option(args[step], "ALL")) {
            options.all_levels = true;
        }
        if (is_option(args[step], "C")) {
            options.colour = true;
        }
        if (is_option(args[step], "T")) {
            options.links = true;
        }
    }
    return options;
}

} // namespace quon
