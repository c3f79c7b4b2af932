/*
 * Case handling changes single ASCII letters and leaves other bytes alone, so comparisons go byte
 * by byte without decoding. UTF-8 is decoded in first_code_point, one character per call;
 * latin1_text reaches it through for_each_shown, which steps on by the length each call returns.
 */
#include "text.h"

#include <algorithm>

namespace quon {

std::string to_upper_ascii(std::string_view text) {
    std::string upper;
    // upper_into returns a const reference to the local string, so the result is copied out before
    // the local is destroyed.
    return upper_into(text, upper);
}

std::string to_lower_ascii(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(), lower_ascii);
    return lower;
}

const std::string& upper_into(std::string_view text, std::string& buffer) {
    buffer.assign(text);
    std::transform(buffer.begin(), buffer.end(), buffer.begin(), upper_ascii);
    return buffer;
}

namespace {

bool same_letter(char a, char b) {
    return lower_ascii(a) == lower_ascii(b);
}

} // namespace

bool same_ignoring_case(std::string_view a, std::string_view b) {
    // The sizes are compared first because std::equal reads as many bytes of b as a has.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), same_letter);
}

bool starts_with_ignoring_case(std::string_view text, std::string_view start) {
    return text.size() >= start.size() && same_ignoring_case(text.substr(0, start.size()), start);
}

bool ends_with_ignoring_case(std::string_view text, std::string_view end) {
    // The size check keeps the subtraction below from wrapping round when end is the longer.
    return text.size() >= end.size() &&
           same_ignoring_case(text.substr(text.size() - end.size()), end);
}

std::size_t find_ignoring_case(std::string_view text, std::string_view needle) {
    const auto at =
        std::search(text.begin(), text.end(), needle.begin(), needle.end(), same_letter);
    // An empty needle is found at 0, even in empty text, where the search result equals text.end()
    // too.
    return at == text.end() && !needle.empty() ? std::string_view::npos
                                               : static_cast<std::size_t>(at - text.begin());
}

std::string printable(std::string_view text) {
    std::string safe(text);
    std::transform(safe.begin(), safe.end(), safe.begin(), printable_char);
    return safe;
}

std::string printable_name(std::string_view file_name) {
    return printable(to_upper_ascii(file_name));
}

CodePoint first_code_point(std::string_view text) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte(0);
    if (lead < 0x80) {
        return {lead, 1};
    }
    const CodePoint invalid{invalid_code_point, 1};
    std::size_t length = 0;
    char32_t least = 0;
    // C0 and C1 could only start overlong forms, and leads above F4 only values past U+10FFFF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        least = 0x10000;
    } else {
        return invalid;
    }
    if (text.size() < length) {
        return invalid;
    }
    // The mask keeps the lead's payload bits: E2 82 AC has length 3, so 0xE2 & 0x0F is 2, and the
    // two later bytes make it 0x82, then 0x20AC.
    char32_t value = lead & (0x7Fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) {
            return invalid;
        }
        value = value << 6 | (byte(i) & 0x3F);
    }
    // Catches what the lead alone cannot show: E0 80 80 decodes to 0, below 0x800, and ED A0 80 to
    // the surrogate 0xD800.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return invalid;
    }
    return {value, length};
}

bool needs_latin1(std::string_view text) {
    return std::any_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

std::string latin1_text(std::string_view text) {
    std::string latin1;
    // C3 A9 becomes the one byte E9, while the three bytes of U+20AC become a single "?".
    for_each_shown(text, [&](char32_t c) { latin1 += static_cast<char>(c <= 0xFF ? c : U'?'); });
    return latin1;
}

} // namespace quon
