/*
 * Words what a run says of a file's levels. The hint walks the names once, folds neighbours that
 * count up by one into a single item, and returns a string for the caller to print after its
 * error. The listing writes tab-separated lines straight to the sink and leaves flushing to the
 * caller, which hands it one level at a time.
 */
#include "level_list.h"

#include <cstdint>

#include "../io/text.h"

namespace quon {
namespace {

/// A name's text before its trailing digits, and those digits.
struct Numbered {
    std::string_view prefix;
    std::string_view digits;
};

// Scans back from the end: "MAP01" gives "MAP" and "01", and a name with no final digit gives
// empty digits. Both views point into name, which must outlive them.
Numbered split_number(std::string_view name) {
    std::size_t at = name.size();
    while (at > 0 && name[at - 1] >= '0' && name[at - 1] <= '9') {
        --at;
    }
    return {name.substr(0, at), name.substr(at)};
}

/// Whether next follows name in a run: same prefix, same digit count, the number after.
bool follows(std::string_view name, std::string_view next) {
    const Numbered a = split_number(name);
    const Numbered b = split_number(next);
    // Equal digit counts let MAP09 run on to MAP10 but part E1M9 from E1M10. The cap of nine
    // digits keeps the arithmetic below from overflowing.
    if (a.digits.empty() || a.prefix != b.prefix || a.digits.size() != b.digits.size() ||
        a.digits.size() > 9) {
        return false;
    }
    const auto number = [](std::string_view digits) {
        std::int64_t value = 0;
        for (const char c : digits) {
            value = value * 10 + (c - '0');
        }
        return value;
    };
    return number(b.digits) == number(a.digits) + 1;
}

} // namespace

std::string levels_hint(std::string_view shown_file, std::span<const std::string> names) {
    std::string text(shown_file);
    if (names.empty()) {
        return text + " has no levels.\n";
    }
    text +=
        names.size() == 1 ? " has 1 level: " : " has " + std::to_string(names.size()) + " levels: ";
    constexpr std::size_t most_items = 20;
    std::size_t items = 0;
    std::size_t at = 0;
    for (; at < names.size() && items < most_items; ++items) {
        std::size_t last = at;
        while (last + 1 < names.size() && follows(names[last], names[last + 1])) {
            ++last;
        }
        if (items > 0) {
            text += ", ";
        }
        text += printable(names[at]);
        if (last > at) {
            text += " to " + printable(names[last]);
        }
        at = last + 1;
    }
    // Here at counts levels while items counts runs, so 25 unrelated names show 20 and then "and 5
    // more".
    if (at < names.size()) {
        text += " and " + std::to_string(names.size() - at) + " more";
    }
    return text + "; give one with /L, or /ALL for all.\n";
}

void write_level_list(std::span<const ListedLevel> levels, OutputSink& out) {
    // A tab or line end inside a field (a title's, an entry's) would split the line.
    const auto put_field = [&](std::string_view text) {
        for (const char c : text) {
            // Where char is signed, bytes from 0x80 up would compare as negative and become "?";
            // the cast lets UTF-8 through.
            const auto byte = static_cast<unsigned char>(c);
            out.put_char(byte < 0x20 || byte == 0x7F ? '?' : c);
        }
    };
    for (const ListedLevel& level : levels) {
        put_field(level.name);
        out.put_char('\t');
        put_field(level.format);
        out.put_char('\t');
        put_field(level.game);
        out.put_char('\t');
        put_field(level.title);
        if (!level.entry.empty()) {
            out.put_char('\t');
            put_field(level.entry);
        }
        out.put_char('\n');
    }
}

} // namespace quon
