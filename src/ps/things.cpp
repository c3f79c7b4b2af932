#include <cstdint>
#include <cstring>
#include <vector>

#include "ps_parts.h"

namespace quon {
namespace {

/// A thing's fixed texts, padded so that each is copied as one fixed-size move: what starts
/// its line ("(SR)  20 ") and what ends it (" m\n", " a\n", or a key's colour and " k\n").
struct ThingTexts {
    static constexpr std::size_t capacity = 16;
    char start[capacity] = {};
    char end[capacity] = {};
    std::uint8_t start_size = 0;
    std::uint8_t end_size = 0;
    bool angled = false;
};

void pad(std::string_view text, char (&to)[ThingTexts::capacity], std::uint8_t& size) {
    // Table texts are short; one that is not is cut, which no table has.
    size = static_cast<std::uint8_t>(std::min(text.size(), ThingTexts::capacity));
    std::memcpy(to, text.data(), size);
}

ThingTexts texts_of(const ThingInfo& info, bool colour) {
    ThingTexts texts;
    pad(std::string(info.prefix) + " ", texts.start, texts.start_size);
    const std::string end = colour && info.key != LineKind::plain
                                ? " " + std::string(kind_style(info.key).rgb) + " k\n"
                            : info.group == ThingGroup::object ? " a\n"
                                                               : " m\n";
    pad(end, texts.end, texts.end_size);
    texts.angled = info.group != ThingGroup::object;
    return texts;
}

/// A tag's stretch as the documents write it: thousandths, without trailing zeros.
std::string stretch_text(double stretch) {
    return format_trimmed(stretch, 6);
}

} // namespace

std::string paged_tag_text(const ThingInfo& info, double radius) {
    const bool object = info.group == ThingGroup::object;
    std::string text = "(" + std::string(info.tag) + ") " +
                       stretch_text(tag_setting(info.tag, info.group, true).stretch_x) + " ";
    if (!object) {
        text += stretch_text(radius) + " ";
    }
    return text;
}

namespace {

/// The texts of a thing's tag on a named paper, drawn after every disc: "(SR) 1 20 " before
/// its position, " tm\n" after it.
ThingTexts tag_texts_of(const ThingInfo& info) {
    ThingTexts texts;
    pad(paged_tag_text(info, info.radius), texts.start, texts.start_size);
    pad(info.group == ThingGroup::object ? " ta\n" : " tm\n", texts.end, texts.end_size);
    return texts;
}

/// One line per drawn thing: its texts (made once for each type of the game's table by
/// make_texts), its angle where they ask for it, and its position.
template <class MakeTexts>
void write_thing_lines(const MapLevel& level, const ThingFilter& drawn, MakeTexts make_texts,
                       OutputSink& out) {
    constexpr std::size_t longest_line = 2 * ThingTexts::capacity + 3 * 7;
    // A thing whose entry lies outside the table (none does) has its texts made for it.
    const std::span<const ThingInfo> table = thing_table(level.game);
    std::vector<ThingTexts> table_texts;
    table_texts.reserve(table.size());
    for (const ThingInfo& info : table) {
        table_texts.push_back(make_texts(info));
    }
    const auto table_start = reinterpret_cast<std::uintptr_t>(table.data());
    ThingTexts stray;
    for (const MapThing& thing : level.things) {
        if (!drawn(thing)) {
            continue;
        }
        // An entry before the table's start wraps round to a large index.
        const std::size_t index =
            (reinterpret_cast<std::uintptr_t>(thing.info) - table_start) / sizeof(ThingInfo);
        const ThingTexts* texts = &stray;
        if (index < table_texts.size()) {
            texts = &table_texts[index];
        } else {
            stray = make_texts(*thing.info);
        }
        char* p = out.reserve(longest_line);
        std::memcpy(p, texts->start, ThingTexts::capacity);
        p += texts->start_size;
        if (texts->angled) {
            p = write_short_int(p, thing.angle);
            *p++ = ' ';
        }
        p = write_short_int(p, thing.x);
        *p++ = ' ';
        p = write_short_int(p, thing.y);
        std::memcpy(p, texts->end, ThingTexts::capacity);
        out.commit(p + texts->end_size);
    }
}

} // namespace

void write_things(const MapLevel& level, const MapOptions& options, OutputSink& out) {
    const ThingFilter drawn(options);
    write_thing_lines(
        level, drawn, [&](const ThingInfo& info) { return texts_of(info, options.colour); }, out);
    if (options.paper) {
        // On a named paper the tags come after every disc, so that no disc hides a tag.
        write_thing_lines(level, drawn, tag_texts_of, out);
    }
}

} // namespace quon
