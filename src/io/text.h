#pragma once

// Text as the program compares and shows it: ASCII letters without regard to case, outside
// names made safe for a message, UTF-8 read for the Latin-1 font.

#include <cstddef>
#include <string>
#include <string_view>

namespace quon {

constexpr char upper_ascii(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr char lower_ascii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

/// ASCII a-z raised to A-Z, other bytes unchanged.
std::string to_upper_ascii(std::string_view text);

/// ASCII A-Z lowered to a-z, other bytes unchanged.
std::string to_lower_ascii(std::string_view text);

/// The text upper-cased into a buffer used again, so that a text read costs no allocation.
const std::string& upper_into(std::string_view text, std::string& buffer);

/// Whether a and b are the same, ASCII letters compared without case.
bool same_ignoring_case(std::string_view a, std::string_view b);

bool starts_with_ignoring_case(std::string_view text, std::string_view start);

bool ends_with_ignoring_case(std::string_view text, std::string_view end);

/// Where needle first occurs in text, ASCII letters compared without case; npos if nowhere.
std::size_t find_ignoring_case(std::string_view text, std::string_view needle);

/// Outside text (a file or level name) made safe for a one-line message or a PostScript
/// comment: control bytes, which could end the line, become "?".
constexpr char printable_char(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F ? '?' : c;
}

std::string printable(std::string_view text);

/// A file's name as messages and pages show it: upper-cased and printable.
std::string printable_name(std::string_view file_name);

/// The code point that text starts with, and its length; a byte that does not start a
/// valid UTF-8 sequence (overlong, a surrogate, past U+10FFFF, cut short) is invalid, one
/// byte long, so that each such byte counts once.
struct CodePoint {
    char32_t value;
    std::size_t length;
};

constexpr char32_t invalid_code_point = 0xFFFFFFFF;

/// The first character of non-empty UTF-8 text.
CodePoint first_code_point(std::string_view text);

/// Each character of UTF-8 text as it is shown: controls (C0, DEL, C1) and invalid bytes
/// as "?", as printable() makes control bytes.
template <class Show>
void for_each_shown(std::string_view text, Show show) {
    while (!text.empty()) {
        const CodePoint c = first_code_point(text);
        const bool control = c.value < 0x20 || (c.value >= 0x7F && c.value < 0xA0);
        show(control || c.value == invalid_code_point ? U'?' : c.value);
        text.remove_prefix(c.length);
    }
}

/// Whether text has a byte outside ASCII, and so is shown through the Latin-1 font.
bool needs_latin1(std::string_view text);

/// UTF-8 text as the Latin-1 font shows it: printable ASCII and U+00A0 to U+00FF as their
/// Latin-1 bytes, every other character, and every byte that is not valid UTF-8, as "?".
std::string latin1_text(std::string_view text);

} // namespace quon
