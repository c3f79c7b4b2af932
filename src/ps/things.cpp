#include <cstdint>
#include <cstring>
#include <span>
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
    /// Whether things of its type are drawn where present (write_thing_lines sets it).
    bool drawn = false;
};

void pad(std::string_view text, char (&to)[ThingTexts::capacity], std::uint8_t& size) {
    // Table texts are short; one that is not is cut, which no table has.
    size = static_cast<std::uint8_t>(std::min(text.size(), ThingTexts::capacity));
    std::memcpy(to, text.data(), size);
}

/// What starts a thing's line: its tag, and the radius of its disc where it has one, which
/// a monster's line gives in three places ("(SR)  20 ", "(P1) 16 ", "(BK) ").
std::string line_start(const ThingInfo& info) {
    std::string text = "(" + std::string(info.tag) + ") ";
    if (info.group != ThingGroup::object) {
        const std::string radius = std::to_string(info.radius);
        if (info.group == ThingGroup::monster && radius.size() < 3) {
            text.append(3 - radius.size(), ' ');
        }
        text += radius + " ";
    }
    return text;
}

ThingTexts texts_of(const ThingInfo& info, bool colour) {
    ThingTexts texts;
    pad(line_start(info), texts.start, texts.start_size);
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

/// One line per drawn thing: its texts (made by make_texts once for each type of the game's
/// table that the level draws), its angle where they ask for it, and its position.
template <class MakeTexts>
void write_thing_lines(const MapLevel& level, const ThingFilter& drawn, MakeTexts make_texts,
                       OutputSink& out) {
    constexpr std::size_t longest_line = 2 * ThingTexts::capacity + 3 * std::size_t{7};
    // For each type of the table, one more than the place of its texts in made, or 0.
    const std::size_t table_size = thing_table(level.game).size();
    std::vector<std::uint16_t> made_at(table_size, 0);
    std::vector<ThingTexts> made;
    ThingTexts stray;
    // Room is made for a batch of things at a time: the sink's pointers, which any byte
    // written might alias, are read once a batch.
    constexpr std::size_t things_a_batch = 64;
    const std::span<const MapThing> things = level.things;
    char* p = nullptr;
    std::size_t room = 0;
    for (const MapThing& thing : things) {
        if (!drawn.present(thing)) {
            continue;
        }
        const ThingTexts* texts = &stray;
        if (thing.kind < table_size) {
            std::uint16_t& at = made_at[thing.kind];
            if (at == 0) {
                made.push_back(make_texts(*thing.info));
                made.back().drawn = drawn.draws(*thing.info);
                at = static_cast<std::uint16_t>(made.size());
            }
            texts = &made[at - 1u];
            if (!texts->drawn) {
                continue;
            }
        } else if (drawn.draws(*thing.info)) {
            stray = make_texts(*thing.info);
        } else {
            continue;
        }
        if (room == 0) {
            if (p != nullptr) {
                out.commit(p);
            }
            p = out.reserve(things_a_batch * longest_line);
            room = things_a_batch;
        }
        --room;
        std::memcpy(p, texts->start, ThingTexts::capacity);
        p += texts->start_size;
        if (texts->angled) {
            p = write_short_int_spaced(p, thing.angle);
        }
        p = write_short_int_spaced(p, thing.x);
        p = write_short_int(p, thing.y);
        std::memcpy(p, texts->end, ThingTexts::capacity);
        p += texts->end_size;
    }
    if (p != nullptr) {
        out.commit(p);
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
