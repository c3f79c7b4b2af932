#include "svg_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "../page/page.h"
#include "../page/text_metrics.h"

namespace quon {
namespace {

/// An area loop's path data in map units: "Mx y" to start it, "Lx y" along it.
void put_loop_path(const MapLevel& level, const AreaLoops::Loop& loop, OutputSink& out) {
    constexpr std::size_t longest_point = 2 * 7 + 2;
    for (std::uint32_t i = 0; i < loop.count; ++i) {
        const AreaPoint& point = level.areas.points[loop.first + i];
        // The points are the lines' ends, which are 16-bit.
        char* p = out.reserve(longest_point);
        *p++ = i == 0 ? 'M' : 'L';
        p = write_short_int(p, point.x);
        *p++ = ' ';
        p = write_short_int(p, point.y);
        out.commit(p);
    }
}

/// How a tag is painted: white Helvetica-Bold of size 1 in its stretched space, with a white
/// hairline round each glyph, as PostScript's painting of every pixel a glyph touches
/// thickens small white glyphs on black.
constexpr std::string_view tag_paint = "fill=\"#fff\" stroke=\"#fff\" stroke-width=\"0.04\" "
                                       "stroke-linejoin=\"round\" font-weight=\"bold\" "
                                       "font-size=\"1\"";

/// The classes of the kinds of line, in the order of LineKind.
constexpr std::string_view kind_classes[line_kind_count] = {
    "plain",        "secret", "red-key",     "blue-key",   "yellow-key", "green-key",
    "several-keys", "exit",   "secret-exit", "teleporter", "door",
};

/// value with at most decimals digits after the point, without trailing zeros.
std::string number_text(double value, int decimals) {
    return format_trimmed(value, decimals);
}

/// Page points to a hundredth, as the PostScript places a page's parts.
std::string points_text(double value) {
    return number_text(value, 2);
}

/// A transform's factor or offset, to nine significant digits.
std::string precise_text(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.9g", value);
    return std::string(text) == "-0" ? "0" : text;
}

/// Latin-1 bytes, as the layout places its texts, in UTF-8; controls as "?".
std::string latin1_to_utf8(std::string_view latin1) {
    std::string out;
    for (const unsigned char c : latin1) {
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
            out += '?';
        } else if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | c >> 6);
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

/// The bottom margin's text in UTF-8: the title as given, or where the layout cut it to fit,
/// as many of its characters as the cut kept, then "...".
std::string shown_title(const Page& page) {
    std::string utf8 = shown_utf8(page.title);
    const std::string& placed = page.placed_title.text;
    if (placed == latin1_text(page.title)) {
        return utf8;
    }
    if (placed.size() < 3) {
        return "";
    }
    // The Latin-1 text has a byte for each character of the UTF-8 one.
    std::size_t kept = placed.size() - 3;
    std::size_t end = 0;
    while (end < utf8.size() && kept > 0) {
        ++end;
        while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) {
            ++end;
        }
        --kept;
    }
    return utf8.substr(0, end) + "...";
}

/// The page's y for a y of the PostScript's page, which runs upward.
struct PageFrame {
    double height;
    double y(double page_y) const { return height - page_y; }
};

/// The left end of each character of a placed text (Latin-1, one byte a character) as show
/// sets them in Helvetica of that size, so that no renderer's own spacing moves them.
std::string glyph_positions(const PlacedText& text, double size) {
    std::string positions;
    double advance = 0;
    for (std::size_t i = 0; i < text.text.size(); ++i) {
        positions += (i == 0 ? "" : " ") + points_text(text.x + advance);
        advance += helvetica_width(std::string_view(text.text).substr(i, 1), size);
    }
    return positions.empty() ? points_text(text.x) : positions;
}

/// A text in its place, shown as shown (UTF-8) where given, else as placed.
void put_text_at(const PlacedText& text, double size, PageFrame frame, OutputSink& out,
                 std::string_view attributes = "", std::optional<std::string> shown = {}) {
    out.put("<text");
    out.put(attributes);
    out.put(" x=\"" + glyph_positions(text, size) + "\" y=\"" + points_text(frame.y(text.y)) +
            "\">" + xml_escaped(shown ? *shown : latin1_to_utf8(text.text)) + "</text>\n");
}

/// The shapes things' discs are drawn from, in their discs' units (radius 1, y up): an
/// object's disc, filled with the use's colour under a white rim; a monster's or player
/// start's disc, ring and facing wedge, pointing up before its turn.
std::string symbol_defs() {
    const FacingWedge& w = facing_wedge();
    const auto point = [](const std::array<double, 2>& p) {
        return number_text(p[0], 5) + " " + number_text(p[1], 5);
    };
    return "<defs>\n"
           "<g id=\"o\"><circle r=\"1.01\" fill=\"#fff\"/><circle r=\"1\"/></g>\n"
           "<g id=\"m\"><circle r=\"1.01\" fill=\"#fff\"/><circle r=\"1\"/>"
           "<circle r=\".95\" fill=\"#fff\"/><circle r=\".9\"/><path d=\"M" +
           point(w.apex) + "L" + point(w.start) + "C" + point(w.control1) + " " +
           point(w.control2) + " " + point(w.end) +
           "Z\"/></g>\n"
           "</defs>\n";
}

/// A short fixed text copied in one fixed-size move; a longer one (a name far beyond the
/// tables') takes the general path.
class Piece {
  public:
    static constexpr std::size_t capacity = 48;
    Piece() = default;
    explicit Piece(std::string_view text) : text_(text) {
        std::memcpy(padded_, text.data(), std::min(text.size(), capacity));
    }
    /// The room the piece needs where it is copied.
    std::size_t room() const { return std::max(capacity, text_.size()); }
    /// Writes the text at p, which has room() bytes of room, and returns its end.
    char* copy_to(char* p) const {
        if (text_.size() <= capacity) {
            std::memcpy(p, padded_, capacity);
        } else {
            std::memcpy(p, text_.data(), text_.size());
        }
        return p + text_.size();
    }

  private:
    std::string text_;
    char padded_[capacity] = {};
};

/// The tag of a disc of that radius as a text in the disc's frame: the disc's scale (turned a
/// quarter back where the page's tags stand upright), the stretch (narrowed to the disc's black
/// on a named paper), and each glyph's left end on the baseline.
std::string tag_text(const ThingInfo& info, double radius, const Page& page, std::string_view id) {
    const TagSetting setting = tag_setting(info.tag, info.group, page.paged);
    std::string text = "<text id=\"" + std::string(id) + "\" transform=\"" +
                       (page.upright_tags ? "rotate(90) " : "") + "scale(" +
                       number_text(radius * setting.stretch_x, 4) + " " +
                       number_text(-radius * setting.stretch_y, 4) + ")\" x=\"";
    for (std::size_t i = 0; i < setting.count; ++i) {
        text += (i == 0 ? "" : " ") + number_text(setting.x[i] / setting.stretch_x, 4);
    }
    text += "\" y=\"" + number_text(-setting.baseline / setting.stretch_y, 4) + "\">" +
            xml_escaped(shown_utf8(info.tag.substr(0, setting.count))) + "</text>\n";
    return text;
}

/// The groups things are drawn in, in drawing order.
enum ThingClass : std::size_t { objects, keys, monsters, starts, thing_class_count };
constexpr std::string_view thing_classes[thing_class_count] = {"objects", "keys", "monsters",
                                                               "starts"};

ThingClass class_of(const ThingInfo& info) {
    switch (info.group) {
    case ThingGroup::monster:
        return monsters;
    case ThingGroup::player_start:
        return starts;
    case ThingGroup::object:
        break;
    }
    return info.key != LineKind::plain ? keys : objects;
}

/// A type's definitions, its disc and its tag (written once in the document), and the texts
/// around the numbers of each of its things: its disc's use up to its place, what follows
/// (its turn's start, or its tooltip's start and name), and its tag's use.
struct ThingTexts {
    std::string definitions;
    Piece disc_start;
    Piece disc_middle;
    /// After a turn: the tooltip's start and the name.
    Piece disc_name;
    Piece tag_start;
    bool angled = false;
    bool absent_single = false;
};

ThingTexts texts_of(const ThingInfo& info, std::size_t index, const Page& page, bool colour) {
    ThingTexts texts;
    const std::string disc_id = "d" + std::to_string(index);
    const std::string tag_id = "t" + std::to_string(index);
    texts.angled = info.group != ThingGroup::object;
    texts.absent_single = info.multi_player_only;
    const double radius = disc_radius(info, page);
    texts.definitions =
        "<use id=\"" + disc_id + "\" xlink:href=\"#" + (texts.angled ? "m" : "o") + "\"";
    if (colour && info.key != LineKind::plain) {
        texts.definitions += " fill=\"" + hex_colour(kind_style(info.key).rgb) + "\"";
    }
    texts.definitions += " transform=\"scale(" + number_text(radius, 4) + ")\"/>\n" +
                         tag_text(info, radius, page, tag_id);
    texts.disc_start = Piece("<use xlink:href=\"#" + disc_id + "\" transform=\"translate(");
    const std::string name = ")\"><title>" + xml_escaped(shown_utf8(info.name));
    texts.disc_middle = Piece(texts.angled ? ") rotate(" : name);
    texts.disc_name = Piece(name);
    texts.tag_start = Piece("<use xlink:href=\"#" + tag_id + "\" transform=\"translate(");
    return texts;
}

/// The skills a presence names, as a tooltip says them: "skill 3", "skills 1 & 2",
/// "skills 1, 2 & 3", "skills 1 to 5"; empty for none.
std::string skills_text(std::uint8_t presence) {
    std::vector<int> skills;
    if ((presence & presence::skills_1_2) != 0) {
        skills.insert(skills.end(), {1, 2});
    }
    if ((presence & presence::skill_3) != 0) {
        skills.push_back(3);
    }
    if ((presence & presence::skills_4_5) != 0) {
        skills.insert(skills.end(), {4, 5});
    }
    if (skills.empty()) {
        return "";
    }
    if (skills.size() == 1) {
        return "skill " + std::to_string(skills[0]);
    }
    if (skills.size() == 5) {
        return "skills 1 to 5";
    }
    std::string text = "skills ";
    for (std::size_t i = 0; i + 1 < skills.size(); ++i) {
        text += (i == 0 ? "" : ", ") + std::to_string(skills[i]);
    }
    return text + " & " + std::to_string(skills.back());
}

/// What follows a tooltip's name: the skills and the presence, escaped, and the ends of the
/// title and the disc's element.
std::string tooltip_end(std::uint8_t presence, bool absent_single) {
    const std::string skills = skills_text(presence);
    std::string text = skills.empty() ? "" : ", " + skills;
    if (absent_single) {
        text += ", multi-player only";
    }
    return xml_escaped(text) + "</title></use>\n";
}

/// The index of a presence's tooltip end: the skills, and whether the thing is absent in
/// single player.
std::size_t tooltip_index(std::uint8_t presence, bool absent_single) {
    const bool absent = absent_single || (presence & presence::single_player) == 0;
    return (presence & 7u) | (absent ? 8u : 0u);
}

class DocumentParts {
  public:
    DocumentParts(const MapLevel& level, const MapOptions& options, OutputSink& out)
        : level_(level), options_(options), out_(out),
          page_(decide_page(level, options.level_name, options)), frame_{page_.height} {}

    void write() {
        write_start();
        if (page_.paged) {
            write_key_band();
        }
        write_legend();
        if (page_.bar) {
            write_scale_bar(*page_.bar);
        }
        if (page_.north) {
            write_north_arrow(*page_.north);
        }
        if (page_.titled) {
            put_text_at(page_.placed_title, page_.title_size, frame_, out_,
                        " class=\"title\" font-size=\"" + points_text(page_.title_size) + "\"",
                        shown_title(page_));
        }
        write_map_start();
        if (options_.colour) {
            write_areas();
        }
        write_walls();
        if (options_.colour && page_.ring_radius > 0) {
            write_exit_rings();
        }
        write_things();
        out_.put("</g>\n");
        if (options_.links) {
            write_links();
        }
        out_.put("</svg>\n");
    }

  private:
    void write_start() {
        const std::string width = points_text(page_.width);
        const std::string height = points_text(page_.height);
        out_.put("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" "
                 "xmlns:xlink=\"http://www.w3.org/1999/xlink\" version=\"1.1\" width=\"" +
                 width + "pt\" height=\"" + height + "pt\" viewBox=\"0 0 " + width + " " + height +
                 "\" font-family=\"Helvetica, Arial, 'Liberation Sans', sans-serif\" "
                 "xml:space=\"preserve\">\n"
                 "<title>" +
                 xml_escaped(shown_utf8(page_.title)) +
                 "</title>\n"
                 "<desc>Created by QUON: The Vellograph, Version " +
                 xml_escaped(options_.program.version) + "\nOptions in effect:");
        for (const std::string& line : options_in_effect(options_, level_.game)) {
            out_.put("\n  " + xml_escaped(shown_utf8(line)));
        }
        out_.put("</desc>\n");
        out_.put(symbol_defs());
        // The paper, so that a picture made of the page is the page.
        out_.put("<rect class=\"paper\" width=\"" + width + "\" height=\"" + height +
                 "\" fill=\"#fff\"/>\n");
    }

    /// The key's symbols as the map draws its discs, 8 points across, then its names.
    void write_key_band() {
        const KeyBand& key = page_.key;
        if (key.entries.empty() && !key.more) {
            return;
        }
        const double radius = key_symbol_across / 2;
        out_.put("<g class=\"key-band\">\n");
        for (const PlacedKeyEntry& placed : key.entries) {
            const ThingInfo& info = *page_.key_entries[placed.entry].symbol;
            const std::string at =
                points_text(placed.symbol_x) + " " + points_text(frame_.y(placed.symbol_y));
            const bool angled = info.group != ThingGroup::object;
            out_.put(std::string("<use xlink:href=\"#") + (angled ? "m" : "o") + "\"");
            if (options_.colour && info.key != LineKind::plain) {
                out_.put(" fill=\"" + hex_colour(kind_style(info.key).rgb) + "\"");
            }
            out_.put(" transform=\"matrix(" + points_text(radius) + " 0 0 " + points_text(-radius) +
                     " " + at + ")\"/>\n");
            // In the page's frame, y down: the tag's scale is not flipped.
            const TagSetting setting = tag_setting(info.tag, info.group, true);
            std::string tag = "<text " + std::string(tag_paint) + " transform=\"matrix(" +
                              number_text(radius * setting.stretch_x, 4) + " 0 0 " +
                              number_text(radius * setting.stretch_y, 4) + " " + at + ")\" x=\"";
            for (std::size_t i = 0; i < setting.count; ++i) {
                tag += (i == 0 ? "" : " ") + number_text(setting.x[i] / setting.stretch_x, 4);
            }
            tag += "\" y=\"" + number_text(-setting.baseline / setting.stretch_y, 4) + "\">" +
                   xml_escaped(shown_utf8(info.tag.substr(0, setting.count))) + "</text>\n";
            out_.put(tag);
        }
        out_.put("<g font-size=\"" + points_text(key_text_size) + "\">\n");
        for (const PlacedKeyEntry& placed : key.entries) {
            put_text_at(placed.name, key_text_size, frame_, out_);
        }
        if (key.more) {
            put_text_at(*key.more, key_text_size, frame_, out_);
        }
        out_.put("</g>\n</g>\n");
    }

    /// Each entry a short line in its kind's colour and width, or a square in its area's
    /// colour, then its name.
    void write_legend() {
        const Legend& legend = page_.legend;
        if (legend.entries.empty() && !legend.more) {
            return;
        }
        out_.put("<g class=\"legend\" font-size=\"" + points_text(legend_text_size) +
                 "\" stroke-linecap=\"round\">\n");
        for (const PlacedLegendEntry& placed : legend.entries) {
            const LegendEntry& entry = page_.legend_entries[placed.entry];
            const std::string colour = hex_colour(entry.rgb);
            if (entry.mark == LegendMark::link_box) {
                const double width = helvetica_width(entry.box, link_text_size) + 4;
                const double x = placed.x + 7;
                const double y = placed.y + 2.5;
                out_.put("<g font-size=\"" + points_text(link_text_size) + "\" stroke-width=\"" +
                         points_text(link_border_width) + "\">\n");
                put_link_box(entry.box, PlacedLinkBox{0, x, y, width, x - (width - 4) / 2, y - 2.5,
                                                      entry.rgb});
                out_.put("</g>\n");
            } else if (entry.mark == LegendMark::arrow) {
                out_.put("<g stroke-width=\"" + points_text(link_arrow_width) +
                         "\" stroke-linecap=\"butt\">\n");
                put_link_arrow(legend_arrow_mark(placed.x, placed.y), entry.rgb);
                out_.put("</g>\n");
            } else if (entry.width.empty()) {
                out_.put("<rect x=\"" + points_text(placed.x + 3) + "\" y=\"" +
                         points_text(frame_.y(placed.y + 8)) + "\" width=\"8\" height=\"8\" " +
                         "fill=\"" + colour + "\"/>\n");
            } else {
                out_.put("<path stroke=\"" + colour + "\" stroke-width=\"" +
                         std::string(entry.width) + "\" d=\"M" + points_text(placed.x) + " " +
                         points_text(frame_.y(placed.y + 2.5)) + "h14\"/>\n");
            }
            put_text_at(placed.name, legend_text_size, frame_, out_);
        }
        if (legend.more) {
            put_text_at(*legend.more, legend_text_size, frame_, out_);
        }
        out_.put("</g>\n");
    }

    /// A bar with a tick at each end, then its length.
    void write_scale_bar(const ScaleBar& bar) {
        out_.put("<g class=\"scale-bar\">\n"
                 "<path fill=\"none\" stroke=\"#000\" stroke-width=\"0.5\" d=\"M" +
                 points_text(bar.left) + " " + points_text(frame_.y(bar.y + 2)) + "L" +
                 points_text(bar.left) + " " + points_text(frame_.y(bar.y)) + "L" +
                 points_text(bar.right) + " " + points_text(frame_.y(bar.y)) + "L" +
                 points_text(bar.right) + " " + points_text(frame_.y(bar.y + 2)) + "\"/>\n" +
                 "<g font-size=\"" + points_text(scale_text_size) + "\">\n");
        put_text_at(bar.label, scale_text_size, frame_, out_);
        out_.put("</g>\n</g>\n");
    }

    /// The way the map's north runs on the paper: a line, its head, and its "N".
    void write_north_arrow(const NorthArrow& north) {
        const auto at = [&](double x, double y) {
            return points_text(x) + " " + points_text(frame_.y(y));
        };
        std::string head;
        for (std::size_t i = 0; i < north.arrow.head.size(); ++i) {
            head += (i == 0 ? "M" : "L") + at(north.arrow.head[i][0], north.arrow.head[i][1]);
        }
        out_.put("<g class=\"north-arrow\">\n"
                 "<path fill=\"none\" stroke=\"#000\" stroke-width=\"0.5\" d=\"M" +
                 at(north.arrow.tail_x, north.arrow.tail_y) + "L" +
                 at(north.arrow.base_x, north.arrow.base_y) + "\"/>\n<path d=\"" + head +
                 "Z\"/>\n<g font-size=\"" + points_text(scale_text_size) + "\">\n");
        put_text_at(north.label, scale_text_size, frame_, out_);
        out_.put("</g>\n</g>\n");
    }

    /// The map's group: map units to the page, turned a quarter clockwise where the fit is,
    /// with y flipped to run down the page.
    void write_map_start() {
        const double s = page_.fit.scale;
        const double ox = page_.origin_x;
        const double oy = page_.origin_y;
        std::string matrix;
        if (page_.fit.turned) {
            matrix = "0 " + precise_text(s) + " " + precise_text(s) + " 0 " +
                     precise_text(page_.corner_x - s * oy) + " " +
                     precise_text(frame_.y(page_.corner_y) - s * ox);
        } else {
            matrix = precise_text(s) + " 0 0 " + precise_text(-s) + " " +
                     precise_text(page_.corner_x - s * ox) + " " +
                     precise_text(frame_.y(page_.corner_y) + s * oy);
        }
        map_matrix_ = matrix;
        out_.put("<g class=\"map\" transform=\"matrix(" + matrix + ")\">\n");
    }

    /// A link's box: white, its border and its text in its colour.
    void put_link_box(std::string_view text, const PlacedLinkBox& box) {
        const std::string colour = hex_colour(box.rgb);
        out_.put("<rect x=\"" + points_text(box.x - box.width / 2) + "\" y=\"" +
                 points_text(frame_.y(box.y + link_box_height / 2)) + "\" width=\"" +
                 points_text(box.width) + "\" height=\"" + points_text(link_box_height) +
                 "\" fill=\"#fff\" stroke=\"" + colour + "\"/>\n");
        put_text_at(PlacedText{box.text_x, box.baseline, std::string(text)}, link_text_size, frame_,
                    out_, " fill=\"" + colour + "\"");
    }

    void put_link_arrow(const Arrow& arrow, std::string_view rgb) {
        const std::string colour = hex_colour(rgb);
        out_.put("<path fill=\"none\" stroke=\"" + colour + "\" stroke-dasharray=\"3 3\" d=\"M" +
                 points_text(arrow.tail_x) + " " + points_text(frame_.y(arrow.tail_y)) + "L" +
                 points_text(arrow.base_x) + " " + points_text(frame_.y(arrow.base_y)) +
                 "\"/>\n<path fill=\"" + colour + "\" d=\"");
        for (std::size_t i = 0; i < arrow.head.size(); ++i) {
            out_.put((i == 0 ? "M" : "L") + points_text(arrow.head[i][0]) + " " +
                     points_text(frame_.y(arrow.head[i][1])));
        }
        out_.put("Z\"/>\n");
    }

    /// Each link's marks in a group of its own, whose class names its number, so that one
    /// link can be shown alone: its targets' dashed loops in the map's units, then its boxes;
    /// then each secret's box, the teleporters' arrows and the missing destinations' "?".
    void write_links() {
        const LinkPlan& plan = page_.links;
        const PlacedLinks& placed = page_.placed_links;
        std::vector<std::vector<std::uint32_t>> loops_of(level_.links.sector_tags.size());
        for (std::size_t i = 0; i < level_.areas.loops.size() && plan.link_count > 0; ++i) {
            const std::int32_t sector = level_.areas.loops[i].sector;
            if (sector >= 0 && static_cast<std::size_t>(sector) < loops_of.size()) {
                loops_of[static_cast<std::size_t>(sector)].push_back(static_cast<std::uint32_t>(i));
            }
        }
        std::vector<std::vector<std::size_t>> boxes_of(plan.groups.size());
        for (std::size_t b = 0; b < placed.boxes.size(); ++b) {
            boxes_of[placed.boxes[b].group].push_back(b);
        }
        const double scale = written_scale(page_.fit.scale);
        const std::string dash = format_fixed6(link_dash / scale);
        out_.put("<g class=\"links\" stroke-linecap=\"butt\" font-size=\"" +
                 points_text(link_text_size) + "\" stroke-width=\"" +
                 points_text(link_border_width) + "\">\n");
        for (std::size_t g = 0; g < plan.groups.size(); ++g) {
            const LinkGroup& group = plan.groups[g];
            const bool link = g < plan.link_count;
            out_.put(link ? "<g class=\"link link-" + group.label + "\">\n"
                          : "<g class=\"secret secret-" + group.label.substr(1) + "\">\n");
            if (link && !group.sectors.empty()) {
                out_.put("<g transform=\"matrix(");
                out_.put(map_matrix_);
                out_.put(")\" fill=\"none\" stroke=\"");
                out_.put(hex_colour(group.rgb));
                out_.put("\" stroke-width=\"");
                out_.put(format_fixed6(link_outline_width / scale));
                out_.put("\" stroke-dasharray=\"");
                out_.put(dash);
                out_.put_char(' ');
                out_.put(dash);
                out_.put("\" stroke-linejoin=\"round\">\n<path d=\"");
                for (const std::int32_t sector : group.sectors) {
                    for (const std::uint32_t l : loops_of[static_cast<std::size_t>(sector)]) {
                        put_loop_path(level_, level_.areas.loops[l], out_);
                        out_.put("Z");
                    }
                }
                out_.put("\"/>\n</g>\n");
            }
            for (const std::size_t b : boxes_of[g]) {
                put_link_box(group.label, placed.boxes[b]);
            }
            out_.put("</g>\n");
        }
        if (!placed.arrows.empty()) {
            out_.put("<g class=\"teleporter-arrows\">\n");
            for (const Arrow& arrow : placed.arrows) {
                put_link_arrow(arrow, plan.arrow_rgb);
            }
            out_.put("</g>\n");
        }
        if (!placed.unknown.empty()) {
            out_.put("<g class=\"missing-destinations\">\n");
            for (const PlacedLinkBox& box : placed.unknown) {
                put_link_box("?", box);
            }
            out_.put("</g>\n");
        }
        out_.put("</g>\n");
    }

    /// Each loop a path of its own, in the loops' order, so that each sector is painted over
    /// what lies around it; loops of one fill in a row share its group.
    void write_areas() {
        out_.put("<g class=\"areas\">\n");
        std::string_view current;
        for (const AreaLoops::Loop& loop : level_.areas.loops) {
            if (loop.count == 0) {
                continue;
            }
            const std::string_view rgb = loop_rgb(level_, loop);
            if (rgb != current) {
                if (!current.empty()) {
                    out_.put("</g>\n");
                }
                current = rgb;
                const std::string_view name = loop.hole                ? "void"
                                              : rgb == area_rgb(true)  ? "hazard"
                                              : rgb == area_rgb(false) ? "secret-area"
                                                                       : "floor";
                out_.put("<g class=\"");
                out_.put(name);
                out_.put("\" fill=\"" + hex_colour(rgb) + "\">\n");
            }
            out_.put("<path d=\"");
            put_loop_path(level_, loop, out_);
            out_.put("Z\"/>\n");
        }
        if (!current.empty()) {
            out_.put("</g>\n");
        }
        out_.put("</g>\n");
    }

    /// One path per kind of line and width, its lines in the level's order; a line that
    /// starts where the one before it in its path ends continues that path's stroke.
    void write_walls() {
        constexpr std::size_t bucket_count = 2 * line_kind_count;
        const std::vector<MapLine>& lines = level_.lines;
        bool thick_kind[line_kind_count];
        for (std::size_t k = 0; k < line_kind_count; ++k) {
            thick_kind[k] = options_.colour && !kind_style(static_cast<LineKind>(k)).rgb.empty();
        }
        std::array<std::uint32_t, bucket_count + 1> starts{};
        std::vector<std::uint8_t> bucket_of(lines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const auto kind = static_cast<std::size_t>(lines[i].kind);
            const auto bucket = static_cast<std::uint8_t>(
                2 * kind + (lines[i].blocking || thick_kind[kind] ? 1 : 0));
            bucket_of[i] = bucket;
            ++starts[bucket + 1u];
        }
        for (std::size_t b = 0; b < bucket_count; ++b) {
            starts[b + 1] += starts[b];
        }
        std::vector<std::uint32_t> order(lines.size());
        std::array<std::uint32_t, bucket_count> next{};
        std::copy(starts.begin(), starts.end() - 1, next.begin());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            order[next[bucket_of[i]]++] = static_cast<std::uint32_t>(i);
        }

        const std::string thick = format_fixed6(blocking_line_width / page_.fit.scale);
        const std::string thin = format_fixed6(ordinary_line_width / page_.fit.scale);
        out_.put("<g class=\"walls\" fill=\"none\" stroke-linecap=\"round\" "
                 "stroke-linejoin=\"round\">\n");
        constexpr std::size_t longest_line = 4 * 7 + 4;
        for (std::size_t b = 0; b < bucket_count; ++b) {
            if (starts[b] == starts[b + 1]) {
                continue;
            }
            const std::size_t kind = b / 2;
            const std::string_view rgb = kind_style(static_cast<LineKind>(kind)).rgb;
            const std::string_view gray = secret_line_gray(options_.colour);
            const std::string colour = kind == static_cast<std::size_t>(LineKind::secret)
                                           ? hex_colour(std::string(gray) + " " +
                                                        std::string(gray) + " " + std::string(gray))
                                       : thick_kind[kind] ? hex_colour(rgb)
                                                          : "#000";
            out_.put("<path class=\"");
            out_.put(kind_classes[kind]);
            out_.put("\" stroke=\"" + colour + "\" stroke-width=\"" + (b % 2 != 0 ? thick : thin) +
                     "\" d=\"");
            std::int32_t pen_x = 0;
            std::int32_t pen_y = 0;
            bool pen_down = false;
            for (std::uint32_t i = starts[b]; i < starts[b + 1]; ++i) {
                const MapLine& line = lines[order[i]];
                char* p = out_.reserve(longest_line);
                if (!pen_down || line.start_x != pen_x || line.start_y != pen_y) {
                    *p++ = '\n';
                    *p++ = 'M';
                    p = write_short_int(p, line.start_x);
                    *p++ = ' ';
                    p = write_short_int(p, line.start_y);
                }
                *p++ = 'L';
                p = write_short_int(p, line.end_x);
                *p++ = ' ';
                p = write_short_int(p, line.end_y);
                out_.commit(p);
                pen_x = line.end_x;
                pen_y = line.end_y;
                pen_down = true;
            }
            out_.put("\"/>\n");
        }
        out_.put("</g>\n");
    }

    /// A ring around each exit's midpoint, in its kind's colour, at the thick width.
    void write_exit_rings() {
        const std::string width = format_fixed6(blocking_line_width / page_.fit.scale);
        const std::string radius = format_fixed6(page_.ring_radius);
        for (const LineKind kind : {LineKind::exit, LineKind::secret_exit}) {
            bool started = false;
            for (const MapLine& line : level_.lines) {
                if (line.kind != kind) {
                    continue;
                }
                if (!started) {
                    out_.put("<g class=\"rings ");
                    out_.put(kind_classes[static_cast<std::size_t>(kind)]);
                    out_.put("\" fill=\"none\" stroke=\"" + hex_colour(kind_style(kind).rgb) +
                             "\" stroke-width=\"" + width + "\">\n");
                    started = true;
                }
                out_.put("<circle cx=\"" + half_units(std::int32_t{line.start_x} + line.end_x) +
                         "\" cy=\"" + half_units(std::int32_t{line.start_y} + line.end_y) +
                         "\" r=\"" + radius + "\"/>\n");
            }
            if (started) {
                out_.put("</g>\n");
            }
        }
    }

    static std::string half_units(std::int32_t twice) { return number_text(twice / 2.0, 1); }

    /// The index of a thing's type: its place in the game's table, or after the table for
    /// a type that it does not hold.
    std::uint32_t type_index(const MapThing& thing) {
        if (thing.kind < table_size_) {
            return thing.kind;
        }
        for (std::size_t i = 0; i < strays_.size(); ++i) {
            if (strays_[i] == thing.info) {
                return static_cast<std::uint32_t>(table_size_ + i);
            }
        }
        strays_.push_back(thing.info);
        return static_cast<std::uint32_t>(table_size_ + strays_.size() - 1);
    }

    /// Each class's discs with their tooltips, then each class's tags over them in a group
    /// of the same class; each type's disc and tag defined once before them.
    void write_things() {
        const std::span<const ThingInfo> table = thing_table(level_.game);
        table_size_ = table.size();
        struct Member {
            std::uint32_t thing;
            std::uint32_t type;
        };
        const ThingFilter drawn(options_);
        std::array<std::vector<Member>, thing_class_count> members;
        for (std::vector<Member>& class_members : members) {
            class_members.reserve(level_.things.size());
        }
        std::vector<std::uint8_t> used(table_size_, 0);
        for (std::size_t i = 0; i < level_.things.size(); ++i) {
            const MapThing& thing = level_.things[i];
            if (drawn(thing)) {
                const std::uint32_t type = type_index(thing);
                if (type >= used.size()) {
                    used.resize(type + 1, 0);
                }
                used[type] = 1;
                members[class_of(*thing.info)].push_back({static_cast<std::uint32_t>(i), type});
            }
        }
        std::vector<ThingTexts> texts(used.size());
        std::size_t longest_piece = Piece::capacity;
        bool any = false;
        for (std::size_t type = 0; type < used.size(); ++type) {
            if (!used[type]) {
                continue;
            }
            const ThingInfo& info = type < table_size_ ? table[type] : *strays_[type - table_size_];
            texts[type] = texts_of(info, type, page_, options_.colour);
            out_.put(any ? "" : "<defs>\n");
            out_.put(texts[type].definitions);
            any = true;
            for (const Piece* piece : {&texts[type].disc_start, &texts[type].disc_middle,
                                       &texts[type].disc_name, &texts[type].tag_start}) {
                longest_piece = std::max(longest_piece, piece->room());
            }
        }
        if (!any) {
            return;
        }
        out_.put("</defs>\n");
        std::array<Piece, 16> tooltip_ends;
        for (std::size_t i = 0; i < tooltip_ends.size(); ++i) {
            tooltip_ends[i] = Piece(tooltip_end(static_cast<std::uint8_t>(i & 7), i >= 8));
            longest_piece = std::max(longest_piece, tooltip_ends[i].room());
        }
        const Piece tag_end(")\"/>\n");
        const std::size_t longest_thing = 4 * longest_piece + 3 * std::size_t{8};
        for (std::size_t c = 0; c < thing_class_count; ++c) {
            if (members[c].empty()) {
                continue;
            }
            out_.put("<g class=\"");
            out_.put(thing_classes[c]);
            out_.put("\">\n");
            for (const Member member : members[c]) {
                const MapThing& thing = level_.things[member.thing];
                const ThingTexts& t = texts[member.type];
                char* p = out_.reserve(longest_thing);
                p = t.disc_start.copy_to(p);
                p = write_short_int(p, thing.x);
                *p++ = ' ';
                p = write_short_int(p, thing.y);
                p = t.disc_middle.copy_to(p);
                if (t.angled) {
                    p = write_short_int(p, thing.angle - 90);
                    p = t.disc_name.copy_to(p);
                }
                p = tooltip_ends[tooltip_index(thing.presence, t.absent_single)].copy_to(p);
                out_.commit(p);
            }
            out_.put("</g>\n");
        }
        // Every tag after every disc, so that no disc hides a tag; the tags let the pointer
        // through to the disc, whose tooltip then shows.
        for (std::size_t c = 0; c < thing_class_count; ++c) {
            if (members[c].empty()) {
                continue;
            }
            out_.put("<g class=\"");
            out_.put(thing_classes[c]);
            out_.put("\" ");
            out_.put(tag_paint);
            out_.put(" pointer-events=\"none\">\n");
            for (const Member member : members[c]) {
                const MapThing& thing = level_.things[member.thing];
                char* p = out_.reserve(longest_thing);
                p = texts[member.type].tag_start.copy_to(p);
                p = write_short_int(p, thing.x);
                *p++ = ' ';
                p = write_short_int(p, thing.y);
                out_.commit(tag_end.copy_to(p));
            }
            out_.put("</g>\n");
        }
    }

    const MapLevel& level_;
    const MapOptions& options_;
    OutputSink& out_;
    Page page_;
    PageFrame frame_;
    std::string map_matrix_;
    std::size_t table_size_ = 0;
    std::vector<const ThingInfo*> strays_;
};

} // namespace

std::string thing_title(const ThingInfo& info, std::uint8_t presence) {
    const std::string skills = skills_text(presence);
    std::string text = shown_utf8(info.name);
    if (!skills.empty()) {
        text += ", " + skills;
    }
    if ((tooltip_index(presence, info.multi_player_only) & 8u) != 0) {
        text += ", multi-player only";
    }
    return text;
}

std::string xml_escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::string hex_colour(std::string_view rgb) {
    constexpr char hex[] = "0123456789abcdef";
    const std::string text(rgb);
    const char* p = text.c_str();
    std::string out = "#";
    for (int i = 0; i < 3; ++i) {
        char* end = nullptr;
        const double value = std::strtod(p, &end);
        p = end;
        const long level = std::lround(std::clamp(value, 0.0, 1.0) * 255);
        out += hex[level >> 4];
        out += hex[level & 15];
    }
    return out;
}

void SvgWriter::write_level(const MapLevel& level) {
    DocumentParts(level, options_, out_).write();
}

bool SvgWriter::begin_atlas(std::span<const std::string>) {
    return true;
}

void SvgWriter::atlas_page(const MapLevel&, const std::string&, int) {}

void SvgWriter::end_atlas(int) {}

} // namespace quon
