#include <cstring>

#include "map_writer.h"

namespace quon {
namespace {

char* put_text(char* p, std::string_view text) {
    std::memcpy(p, text.data(), text.size());
    return p + text.size();
}

} // namespace

void write_things(const MapLevel& level, const MapOptions& options, OutputSink& out) {
    constexpr std::size_t longest_line = 8 + 4 + 3 * 7 + 3 + 16;
    const ThingFilter drawn(options);
    for (const MapThing& thing : level.things) {
        if (!drawn(thing)) {
            continue;
        }
        const ThingInfo& info = *thing.info;
        char* p = put_text(out.reserve(longest_line), info.prefix);
        *p++ = ' ';
        if (info.group != ThingGroup::object) {
            p = write_short_int(p, thing.angle);
            *p++ = ' ';
        }
        p = write_short_int(p, thing.x);
        *p++ = ' ';
        p = write_short_int(p, thing.y);
        if (options.colour && info.key != LineKind::plain) {
            *p++ = ' ';
            p = put_text(p, kind_style(info.key).rgb);
            p = put_text(p, " k\n");
        } else {
            p = put_text(p, info.group == ThingGroup::object ? " a\n" : " m\n");
        }
        out.commit(p);
    }
}

} // namespace quon
