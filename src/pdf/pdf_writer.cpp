/*
 * Turns decided pages of map levels into one PDF file, written front to back without seeking. The
 * calls run start, pages, finish, and a State object carries the object offsets, the page list and
 * the shared symbol forms between them. For a page the layout is decided first, then its drawing
 * operators gather in a memory sink, while symbols met for the first time go straight to the
 * output as objects of their own. The gathered content is then compressed and written, followed by
 * a page object naming the forms it drew. The page tree, outline, catalog and cross-reference
 * table come last, because they rest on the numbers and offsets of what went before.
 */
#include "pdf_writer.h"

#include <libdeflate.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "../io/failure.h"
#include "../page/page.h"
#include "../page/text_metrics.h"

namespace quon {
namespace {

/// The Bezier handle of a quarter circle, in radii.
constexpr double quarter_handle = 0.5522847498307936;

/// Objects numbered before any page: the catalog, the page tree, the fonts, the Info.
constexpr int catalog_object = 1;
// Pages name this number as their parent long before finish writes the object. That works because
// PDF references are resolved through the cross-reference table, not by file order.
constexpr int pages_object = 2;
constexpr int helvetica_object = 3;
constexpr int helvetica_bold_object = 4;
constexpr int info_object = 5;
// The offsets table starts with this many entries, so numbers 1 to 5 are reserved, index 0 stands
// for PDF's free entry, and the first call of new_object returns 6.
constexpr int first_free_object = 6;

/// A number as PDF writes it: at most six decimals, without trailing zeros.
void put_number(double value, OutputSink& out) {
    out.put_trimmed(value, 6);
}

// The same format as put_number, as a string, for text that is built once and then repeated.
std::string number_text(double value) {
    return format_trimmed(value, 6);
}

// Puts spaces between the numbers but none at either end, so the caller's operator text brings its
// own leading space, as in " m\n".
void put_numbers(std::initializer_list<double> values, OutputSink& out) {
    bool first = true;
    for (const double value : values) {
        if (!first) {
            out.put_char(' ');
        }
        put_number(value, out);
        first = false;
    }
}

/// "r g b" as the styles give them, then the operator.
void put_colour(std::string_view rgb, std::string_view op, OutputSink& out) {
    out.put(rgb);
    out.put_char(' ');
    out.put(op);
    out.put_char('\n');
}

/// A circle's path of four Bezier curves, anticlockwise from its rightmost point.
void put_circle(double x, double y, double r, OutputSink& out) {
    // The handles lie k along the tangents. With r = 1 the first quarter runs from (x + 1, y) by
    // (x + 1, y + 0.552) and (x + 0.552, y + 1) to (x, y + 1). The last curve ends where the first
    // began, and painting the path is left to the caller.
    const double k = quarter_handle * r;
    put_numbers({x + r, y}, out);
    out.put(" m\n");
    put_numbers({x + r, y + k, x + k, y + r, x, y + r}, out);
    out.put(" c\n");
    put_numbers({x - k, y + r, x - r, y + k, x - r, y}, out);
    out.put(" c\n");
    put_numbers({x - r, y - k, x - k, y - r, x, y - r}, out);
    out.put(" c\n");
    put_numbers({x + k, y - r, x + r, y - k, x + r, y}, out);
    out.put(" c\n");
}

/// A gray ("0", "1") or a colour ("r g b") as a fill.
void put_fill(std::string_view shade, OutputSink& out) {
    // A space tells the two forms apart: "0" has none and becomes "0 g", while "1 0 0" becomes "1
    // 0 0 rg".
    put_colour(shade, shade.find(' ') == std::string_view::npos ? "g" : "rg", out);
}

// Centred on the origin, because the symbol is moved and scaled into place by the matrix set
// before its form is drawn.
void put_filled_circle(double r, std::string_view shade, OutputSink& out) {
    put_fill(shade, out);
    put_circle(0, 0, r, out);
    out.put("f\n");
}

/// Text at a page point in a font of the page: a PDF string of its Latin-1 bytes.
void put_text(const PlacedText& text, std::string_view font, double size, OutputSink& out) {
    // BT resets the text matrix, so Td gives a position in the current coordinates and not an
    // offset from earlier text. The fill colour is the caller's to set, and the font name must be
    // among the resources of the page.
    out.put("BT /");
    out.put(font);
    out.put_char(' ');
    put_number(size, out);
    out.put(" Tf ");
    put_numbers({text.x, text.y}, out);
    out.put(" Td ");
    out.put(latin1_string(text.text));
    out.put(" Tj ET\n");
}

/// A link's box: white, its border and its text in its colour.
void put_link_box(std::string_view text, double x, double y, double width, double text_x,
                  double baseline, std::string_view rgb, OutputSink& out) {
    // The box is centred on x and y, but "re" takes a lower-left corner: a width of 20 at x = 100
    // starts at 90.
    const double left = x - width / 2;
    const double bottom = y - link_box_height / 2;
    // The white fill comes first to hide what lies beneath. Filling uses up the path, so the
    // rectangle is given again for the border.
    out.put("1 g ");
    put_numbers({left, bottom, width, link_box_height}, out);
    out.put(" re f\n");
    // RG colours the border's stroke and rg the text, which is drawn as a fill. The border's line
    // width is whatever the caller has set.
    put_colour(rgb, "RG", out);
    put_colour(rgb, "rg", out);
    put_numbers({left, bottom, width, link_box_height}, out);
    out.put(" re S\n");
    put_text(PlacedText{text_x, baseline, std::string(text)}, "F1", link_text_size, out);
}

/// An arrow: its dashed line, then its head filled.
void put_link_arrow(const Arrow& arrow, std::string_view rgb, OutputSink& out) {
    put_colour(rgb, "RG", out);
    put_colour(rgb, "rg", out);
    // The dash pattern is set back to solid straight after the shaft, or later strokes in the same
    // graphics state would be dashed too.
    out.put("[3 3] 0 d ");
    put_numbers({arrow.tail_x, arrow.tail_y}, out);
    out.put(" m ");
    put_numbers({arrow.base_x, arrow.base_y}, out);
    out.put(" l S [] 0 d\n");
    // The first corner opens the path with "m" and the others extend it with "l"; "h" then closes
    // the head before it is filled.
    for (std::size_t i = 0; i < arrow.head.size(); ++i) {
        put_numbers({arrow.head[i][0], arrow.head[i][1]}, out);
        out.put(i == 0 ? " m " : " l ");
    }
    out.put("h f\n");
}

/// What a symbol's form draws: the disc and its tag (off a named paper), or on a named
/// paper, where the tags follow every disc, the disc alone or the tag alone (upright or not).
enum class SymbolPart : std::uint8_t { disc_and_tag, disc, tag, upright_tag };
// Must match the number of SymbolPart values: it sizes the array of form maps, which is indexed by
// the part's value.
constexpr std::size_t symbol_part_count = 4;

/// The symbol of a kind of thing, drawn in its disc's units: the disc (two rings for a
/// monster or a start, a key's colour with /C) and its tag.
std::string symbol_content(const ThingInfo& info, bool colour, SymbolPart part) {
    // The disc has radius 1 here, so a caller draws the form at any size by scaling with the
    // wanted radius. The text ends in a newline, which lets symbol_form put "endstream" directly
    // after it.
    StringSink out;
    if (part == SymbolPart::disc_and_tag || part == SymbolPart::disc) {
        const bool key = colour && info.key != LineKind::plain;
        // A white disc slightly larger than the symbol leaves a rim of 0.01 radii around it, which
        // sets it off from lines and neighbouring discs.
        put_filled_circle(1.01, "1", out);
        if (info.group == ThingGroup::object) {
            put_filled_circle(1, key ? kind_style(info.key).rgb : "0", out);
        } else {
            // Three fills, each over the last, leave a black edge from .95 to 1, a white ring from
            // .9 to .95 and a black middle.
            put_filled_circle(1, "0", out);
            put_filled_circle(.95, "1", out);
            put_filled_circle(.9, "0", out);
        }
        if (part == SymbolPart::disc) {
            return out.text();
        }
    }
    const bool upright = part == SymbolPart::upright_tag;
    // The last argument is true when the tag is a form of its own, so a tag drawn apart from its
    // disc can be set differently from one drawn with it.
    const TagSetting tag = tag_setting(info.tag, info.group, part != SymbolPart::disc_and_tag);
    out.put("1 g BT /F2 1 Tf ");
    // With no characters to show there is no first position to read, so the start falls back to 0.
    const double start = tag.count > 0 ? tag.x[0] : 0;
    // This matrix turns the text a quarter anticlockwise: text running right runs up in the
    // symbol. It cancels the clockwise quarter turn that write_map gives a turned map, so the tag
    // reads level on the page.
    if (upright) {
        put_numbers({0, tag.stretch_x, -tag.stretch_y, 0, -tag.baseline, start}, out);
    } else {
        put_numbers({tag.stretch_x, 0, 0, tag.stretch_y, start, tag.baseline}, out);
    }
    out.put(" Tm ");
    // PostScript's ashow adds its spacing in the disc's units; Tc is scaled by the stretch.
    put_number(tag.spacing / tag.stretch_x, out);
    // A spacing of 0.05 under a stretch of 0.5 is written as 0.1, which the text matrix brings
    // back to 0.05.
    out.put(" Tc ");
    // The tag is cut to the count that the setting has positions for. F2 is found in the form's
    // own resources, which symbol_form writes.
    out.put(latin1_string(std::string(info.tag.substr(0, tag.count))));
    out.put(" Tj ET\n");
    return out.text();
}

/// The facing wedge, pointing up.
std::string wedge_content() {
    // The outline runs from the apex to the start, along one curve to the end and back to the
    // apex. turn_text subtracts 90 degrees on the strength of the upward direction, so the two
    // must change together.
    const FacingWedge& w = facing_wedge();
    StringSink out;
    out.put("0 g\n");
    put_numbers({w.apex[0], w.apex[1]}, out);
    out.put(" m ");
    put_numbers({w.start[0], w.start[1]}, out);
    out.put(" l ");
    put_numbers({w.control1[0], w.control1[1], w.control2[0], w.control2[1], w.end[0], w.end[1]},
                out);
    out.put(" c ");
    put_numbers({w.apex[0], w.apex[1]}, out);
    out.put(" l f\n");
    return out.text();
}

} // namespace

namespace {

/// An area loop's path in map units: "x y m" to start it, "x y l" along it.
void put_loop(const MapLevel& level, const AreaLoops::Loop& loop, OutputSink& content) {
    // Must cover the longest text written before commit: "-32768 -32768 m\n" is 16 characters,
    // well inside these 28.
    constexpr std::size_t longest_point = 2 * 12 + 4;
    // The path is left open and unpainted, so that callers can close it and then fill it or stroke
    // it.
    for (std::uint32_t i = 0; i < loop.count; ++i) {
        const AreaPoint& point = level.areas.points[loop.first + i];
        // The points are the lines' ends, which are 16-bit.
        char* p = content.reserve(longest_point);
        p = write_short_int(p, point.x);
        *p++ = ' ';
        p = write_short_int(p, point.y);
        *p++ = ' ';
        *p++ = i == 0 ? 'm' : 'l';
        *p++ = '\n';
        content.commit(p);
    }
}

} // namespace

// Keeps what must outlast a single page. It is used in one order: write_start once, write_page for
// a page at a time, then finish once.
struct PdfWriter::State {
    State(const MapOptions& options_in, OutputSink& out_in) : options(options_in), out(out_in) {}
    // The destructor frees the compressor, so a copy would free it a second time.
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    void write_start();
    void write_page(const MapLevel& level, const std::string& level_name);
    void finish();
    int symbol_form(const ThingInfo& info, SymbolPart part);
    int wedge_form();
    /// The turn of a facing wedge to angle, and the wedge drawn.
    const std::string& turn_text(int angle);
    void put_thing(const ThingInfo& info, double x, double y, double radius, int angle, bool paged,
                   OutputSink& content);
    void write_key(const Page& page, OutputSink& content);
    void write_legend(const Page& page, OutputSink& content);
    void write_scale_bar(const ScaleBar& bar, OutputSink& content);
    void write_north_arrow(const NorthArrow& north, OutputSink& content);
    void write_map(const MapLevel& level, const Page& page, OutputSink& content);
    void write_areas(const MapLevel& level, OutputSink& content);
    void write_lines(const MapLevel& level, const Page& page, OutputSink& content);
    void write_rings(const MapLevel& level, const Page& page, OutputSink& content);
    void write_things(const MapLevel& level, const Page& page, OutputSink& content);
    void write_link_outlines(const MapLevel& level, const Page& page, OutputSink& content);
    void write_link_marks(const Page& page, OutputSink& content);
    void compress_and_write_page(const Page& page, const std::string& content,
                                 const MapLevel& level, const std::string& level_name);

    // Both references are borrowed, so the options and the sink must outlive the writer.
    const MapOptions& options;
    OutputSink& out;
    /// Byte offsets of the objects, by number; 0 for one not yet written.
    std::vector<std::uint64_t> offsets = std::vector<std::uint64_t>(first_free_object, 0);
    // What finish needs of a page after its content is gone: the object to point to, the name for
    // its page label and the heading for its outline entry.
    struct PageEntry {
        int object = 0;
        std::string label;
        std::string heading;
    };
    // An entry is added at the very end of a page, so while a page is being drawn the size of this
    // list is that page's index. The used_on fields rely on it.
    std::vector<PageEntry> pages;
    /// The symbols' forms, by kind of thing and whether its tag stands upright.
    struct Form {
        int object = 0;
        /// The last page that named it among its resources.
        std::size_t used_on = SIZE_MAX;
    };
    // One map for each SymbolPart. The key is the address of the ThingInfo, so the infos must stay
    // at the same place for as long as the writer lives.
    std::unordered_map<const ThingInfo*, Form> forms[symbol_part_count];
    // 0 means not yet written, which is unambiguous because new_object starts above the reserved
    // numbers.
    int wedge_object = 0;
    // SIZE_MAX equals no page index, so the first use is recorded even on page 0.
    std::size_t wedge_used_on = SIZE_MAX;
    // The forms drawn on the page in progress, without repeats. It is emptied when a page starts
    // and becomes that page's XObject resources.
    std::vector<int> page_forms;
    /// The turn of a facing wedge, by angle.
    std::unordered_map<int, std::string> turns;
    // Made for the first page and reused for the rest; the destructor frees it, also when writing
    // ends in an exception.
    libdeflate_compressor* compressor = nullptr;
    std::vector<char> compressed;
    std::string title;
    // Set by begin_atlas. It is passed to the page layout and makes finish write an outline.
    bool atlas = false;

    ~State() {
        if (compressor != nullptr) {
            libdeflate_free_compressor(compressor);
        }
    }

    // Takes the next number with an offset of 0. A number taken here must later go through
    // begin_object, or the cross-reference table would point to the start of the file.
    int new_object() {
        offsets.push_back(0);
        return static_cast<int>(offsets.size() - 1);
    }
};

PdfWriter::PdfWriter(const MapOptions& options, OutputSink& out)
    : options_(options), out_(out), state_(std::make_unique<State>(options, out)) {}

// Defined here, where State is a complete type, because destroying the unique_ptr needs its full
// definition.
PdfWriter::~PdfWriter() = default;

namespace {

// Records the current output position as the object's offset, so it must run before any byte of
// the object is written. The number must already have an entry in the table.
void begin_object(std::vector<std::uint64_t>& offsets, int number, OutputSink& out) {
    offsets[static_cast<std::size_t>(number)] = out.position();
    out.put_int(number);
    out.put(" 0 obj\n");
}

void put_reference(int number, OutputSink& out) {
    out.put_int(number);
    out.put(" 0 R");
}

} // namespace

/// The file's header and the two fonts, both standard Type 1 fonts that no file embeds.
void PdfWriter::State::write_start() {
    // The second line is a comment of four bytes above 127, the customary sign to transfer tools
    // that the file is binary.
    out.put("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    for (const auto& [number, name] :
         {std::pair<int, std::string_view>{helvetica_object, "Helvetica"},
          {helvetica_bold_object, "Helvetica-Bold"}}) {
        begin_object(offsets, number, out);
        out.put("<< /Type /Font /Subtype /Type1 /BaseFont /");
        out.put(name);
        // WinAnsiEncoding agrees with Latin-1 for printable ASCII and from 0xA0 up, so text
        // converted to Latin-1 bytes shows the right glyphs.
        out.put(" /Encoding /WinAnsiEncoding >>\nendobj\n");
    }
}

// Writes a complete file for one level. The atlas flag stays false, so the file gets no outline.
void PdfWriter::write_level(const MapLevel& level) {
    State& s = *state_;
    s.title = page_title(shown_level(level, options_.level_name), options_);
    s.write_start();
    s.write_page(level, options_.level_name);
    s.finish();
}

// Writes the header and fonts at once. The list of level names is not needed, since the names
// arrive again with the pages.
bool PdfWriter::begin_atlas(std::span<const std::string>) {
    State& s = *state_;
    s.atlas = true;
    s.title = printable(wad_title(options_.wad_file));
    s.write_start();
    return true;
}

// The page goes out during the call, so the order of calls is the order of pages in the file.
void PdfWriter::atlas_page(const MapLevel& level, const std::string& level_name, int) {
    state_->write_page(level, level_name);
}

// Until this runs the file has no page tree or cross-reference table, so a reader cannot open it
// normally.
void PdfWriter::end_atlas(int) {
    state_->finish();
}

// Returns the form's object number, writing the object at the first request in the whole file.
// This may happen in the middle of drawing a page, which is possible because the page's operators
// go to a different sink.
int PdfWriter::State::symbol_form(const ThingInfo& info, SymbolPart part) {
    State::Form& form = forms[static_cast<std::size_t>(part)][&info];
    if (form.object == 0) {
        // Made before its number is taken, so that memory running out leaves no number
        // without its object.
        const std::string content = symbol_content(info, options.colour, part);
        form.object = new_object();
        begin_object(offsets, form.object, out);
        // Drawing outside the BBox is clipped. The disc reaches 1.01, so it fits with room around
        // it.
        out.put("<< /Type /XObject /Subtype /Form /BBox [-2 -2 2 2] /Resources << /Font << /F2 ");
        put_reference(helvetica_bold_object, out);
        out.put(" >> >> /Length ");
        out.put_int(static_cast<std::int64_t>(content.size()));
        out.put(" >>\nstream\n");
        out.put(content);
        out.put("endstream\nendobj\n");
    }
    // Lists the form once a page. On page 0 the first use finds SIZE_MAX and is listed, a second
    // finds 0 and is not, and on page 1 the stored 0 differs again. Without this the resource
    // dictionary would repeat a key.
    if (form.used_on != pages.size()) {
        form.used_on = pages.size();
        page_forms.push_back(form.object);
    }
    return form.object;
}

// Follows the same scheme as symbol_form for a single shared form. It needs no font resources, as
// the wedge has no text.
int PdfWriter::State::wedge_form() {
    if (wedge_object == 0) {
        const std::string content = wedge_content();
        wedge_object = new_object();
        begin_object(offsets, wedge_object, out);
        out.put("<< /Type /XObject /Subtype /Form /BBox [-2 -2 2 2] /Length ");
        out.put_int(static_cast<std::int64_t>(content.size()));
        out.put(" >>\nstream\n");
        out.put(content);
        out.put("endstream\nendobj\n");
    }
    if (wedge_used_on != pages.size()) {
        wedge_used_on = pages.size();
        page_forms.push_back(wedge_object);
    }
    return wedge_object;
}

/// A thing's symbol at a point, radius units across; a monster's or start's facing wedge
/// turned to its angle.
const std::string& PdfWriter::State::turn_text(int angle) {
    // The text is made once for an angle and kept for the whole file. The returned reference stays
    // valid when other angles are added, because an unordered_map does not move its elements.
    std::string& turn = turns[angle];
    if (turn.empty()) {
        const int wedge = wedge_form();
        // As PostScript's rotate: the sine and cosine of whole multiples of 90 degrees are
        // exact.
        const int degrees = ((angle - 90) % 360 + 360) % 360;
        // Taking off 90 accounts for the wedge being drawn pointing up, and the double remainder
        // keeps negative angles within 0 to 359. Angle 0 gives -90, then 270, so the sine is -1
        // and the matrix begins 0 -1 1 0, which turns up into right.
        double c = 0;
        double sn = 0;
        switch (degrees) {
        case 0:
            c = 1;
            break;
        case 90:
            sn = 1;
            break;
        case 180:
            c = -1;
            break;
        case 270:
            sn = -1;
            break;
        default: {
            const double a = degrees * 3.14159265358979323846 / 180;
            c = std::cos(a);
            sn = std::sin(a);
        }
        }
        // There is no "q" here: the matrix adds to the one already set for the symbol, so the
        // wedge takes its size and place, and the caller's "Q" undoes both. The wedge's number can
        // be kept in the text because it does not change once given.
        turn = " " + number_text(c) + " " + number_text(sn) + " " + number_text(-sn) + " " +
               number_text(c) + " 0 0 cm /T" + std::to_string(wedge) + " Do";
    }
    // The wedge's form is named by every page that draws one.
    wedge_form();
    return turn;
}

// Draws one symbol between "q" and "Q", so its scaling does not leak into what follows. The radius
// serves as the scale because the forms are drawn with a disc of radius 1.
void PdfWriter::State::put_thing(const ThingInfo& info, double x, double y, double radius,
                                 int angle, bool paged, OutputSink& content) {
    content.put("q ");
    put_numbers({radius, 0, 0, radius, x, y}, content);
    content.put(" cm /T");
    content.put_int(symbol_form(info, paged ? SymbolPart::disc : SymbolPart::disc_and_tag));
    content.put(" Do");
    if (paged) {
        content.put(" /T");
        content.put_int(symbol_form(info, SymbolPart::tag));
        content.put(" Do");
    }
    // Must stay before the "Q", since the wedge is placed by the symbol's own matrix.
    if (info.group != ThingGroup::object) {
        content.put(turn_text(angle));
    }
    content.put(" Q\n");
}

// The order of the calls is the painting order, so what is written later covers what came before.
void PdfWriter::State::write_page(const MapLevel& level, const std::string& level_name) {
    const Page page = decide_page(level, level_name, options, atlas);
    // Must come before any drawing, or the forms of the previous page would be named on this one
    // too.
    page_forms.clear();
    // Gathering the content in memory leaves the output free for form objects in the meantime, and
    // gives the compressor the whole page at once.
    StringSink content;
    if (page.paged) {
        write_key(page, content);
    }
    write_legend(page, content);
    if (page.bar) {
        write_scale_bar(*page.bar, content);
    }
    if (page.north) {
        write_north_arrow(*page.north, content);
    }
    // Sets black explicitly, because the fill colour left by the parts before it depends on which
    // of them were drawn.
    if (page.titled) {
        content.put("0 g\n");
        put_text(page.placed_title, "F1", page.title_size, content);
    }
    write_map(level, page, content);
    compress_and_write_page(page, content.text(), level, level_name);
}

void PdfWriter::State::write_key(const Page& page, OutputSink& content) {
    // An object's radius is rounded below to a multiple of 0.2, while the other groups use it as
    // it is. A radius of 4.33 would give 21.65 hundredths of 20, which rounds to 22 and so to 4.4.
    const double radius = key_symbol_across / 2;
    for (const PlacedKeyEntry& placed : page.key.entries) {
        const ThingInfo& info = *page.key_entries[placed.entry].symbol;
        // The key's symbols as the map draws them, facing up.
        put_thing(info, placed.symbol_x, placed.symbol_y,
                  info.group == ThingGroup::object ? std::round(radius / 20 * 100) / 100 * 20
                                                   : radius,
                  90, true, content);
    }
    if (page.key.entries.empty() && !page.key.more) {
        return;
    }
    // The names follow in a second pass, so one colour setting serves them all.
    content.put("0 g\n");
    for (const PlacedKeyEntry& placed : page.key.entries) {
        put_text(placed.name, "F1", key_text_size, content);
    }
    if (page.key.more) {
        put_text(*page.key.more, "F1", key_text_size, content);
    }
}

void PdfWriter::State::write_legend(const Page& page, OutputSink& content) {
    if (page.legend.entries.empty() && !page.legend.more) {
        return;
    }
    // Round caps apply to the line samples. The mark kinds that need another width or cap set it
    // inside a nested "q" and "Q".
    content.put("q 1 J\n");
    for (const PlacedLegendEntry& placed : page.legend.entries) {
        const LegendEntry& entry = page.legend_entries[placed.entry];
        if (entry.mark == LegendMark::link_box) {
            // The box is its text plus 2 points on either side, centred on a sample 14 points
            // wide. A text 10 wide gives a box of 14 from placed.x, with the text starting at
            // placed.x + 2.
            const double width = helvetica_width(entry.box, link_text_size) + 4;
            const double x = placed.x + 7;
            const double y = placed.y + 2.5;
            content.put("q 0.5 w\n");
            put_link_box(entry.box, x, y, width, x - (width - 4) / 2, y - 2.5, entry.rgb, content);
            content.put("Q\n0 g\n");
            put_text(placed.name, "F1", legend_text_size, content);
            continue;
        }
        if (entry.mark == LegendMark::arrow) {
            // Butt caps keep the dashes at their set length; round ones would lengthen them at
            // both ends and narrow the gaps.
            content.put("q 0 J 0.5 w\n");
            put_link_arrow(legend_arrow_mark(placed.x, placed.y), entry.rgb, content);
            content.put("Q\n0 g\n");
            put_text(placed.name, "F1", legend_text_size, content);
            continue;
        }
        // An entry with no line width stands for an area and gets a filled square. At 8 points
        // wide and 3 in, it sits in the middle of the 14 points that a line sample takes.
        if (entry.width.empty()) {
            put_colour(entry.rgb, "rg", content);
            put_numbers({placed.x + 3, placed.y, 8, 8}, content);
            content.put(" re f\n");
        } else {
            put_colour(entry.rgb, "RG", content);
            content.put(entry.width);
            content.put(" w ");
            put_numbers({placed.x, placed.y + 2.5}, content);
            content.put(" m ");
            put_numbers({placed.x + 14, placed.y + 2.5}, content);
            content.put(" l S\n");
        }
        content.put("0 g\n");
        put_text(placed.name, "F1", legend_text_size, content);
    }
    // Needs no colour of its own: the entries before it all end with black as the fill.
    if (page.legend.more) {
        put_text(*page.legend.more, "F1", legend_text_size, content);
    }
    content.put("Q\n");
}

// One path makes the bar and its end ticks: down 2 points on the left, along, and up 2 on the
// right. The stroke settings are not restored afterwards, so later parts must set their own.
void PdfWriter::State::write_scale_bar(const ScaleBar& bar, OutputSink& content) {
    content.put("0 G 0.5 w\n");
    put_numbers({bar.left, bar.y + 2}, content);
    content.put(" m ");
    put_numbers({bar.left, bar.y}, content);
    content.put(" l ");
    put_numbers({bar.right, bar.y}, content);
    content.put(" l ");
    put_numbers({bar.right, bar.y + 2}, content);
    content.put(" l S\n0 g\n");
    put_text(bar.label, "F1", scale_text_size, content);
}

// Unlike put_link_arrow the shaft is solid, and stroke and fill are plain black.
void PdfWriter::State::write_north_arrow(const NorthArrow& north, OutputSink& content) {
    content.put("0 G 0.5 w\n");
    put_numbers({north.arrow.tail_x, north.arrow.tail_y}, content);
    content.put(" m ");
    put_numbers({north.arrow.base_x, north.arrow.base_y}, content);
    content.put(" l S\n0 g\n");
    for (std::size_t i = 0; i < north.arrow.head.size(); ++i) {
        put_numbers({north.arrow.head[i][0], north.arrow.head[i][1]}, content);
        content.put(i == 0 ? " m " : " l ");
    }
    content.put("h f\n");
    put_text(north.label, "F1", scale_text_size, content);
}

void PdfWriter::State::write_map(const MapLevel& level, const Page& page, OutputSink& content) {
    // The map's transformation as the PostScript makes it, step by step, so that both
    // round alike.
    const double scale = std::stod(format_fixed6(page.fit.scale));
    // The matrix written last acts first on a map point: take off the origin, scale, turn, then
    // move to the corner. With origin (100, 200), scale 0.5 and corner (36, 36), the point (300,
    // 240) becomes (200, 40), then (100, 20), then (136, 56) on an unturned page.
    content.put("q 1 J\n1 0 0 1 ");
    put_numbers({page.corner_x, page.corner_y}, content);
    content.put(" cm\n");
    // A quarter turn clockwise, taking (x, y) to (y, -x). The (100, 20) above would become (20,
    // -100) before the move to the corner.
    if (page.fit.turned) {
        content.put("0 -1 1 0 0 0 cm\n");
    }
    put_numbers({scale, 0, 0, scale, 0, 0}, content);
    content.put(" cm\n1 0 0 1 ");
    put_numbers({-static_cast<double>(page.origin_x), -static_cast<double>(page.origin_y)},
                content);
    content.put(" cm\n");
    // Areas come first so that lines, rings and things stay visible on top of them.
    if (options.colour) {
        write_areas(level, content);
    }
    write_lines(level, page, content);
    if (options.colour && page.ring_radius > 0) {
        write_rings(level, page, content);
    }
    write_things(level, page, content);
    // The outlines follow map shapes and so belong inside the map's transformation. The boxes and
    // arrows are placed in page points and have to wait for the "Q".
    if (options.links) {
        write_link_outlines(level, page, content);
    }
    content.put("Q\n");
    if (options.links) {
        write_link_marks(page, content);
    }
}

void PdfWriter::State::write_link_outlines(const MapLevel& level, const Page& page,
                                           OutputSink& content) {
    const LinkPlan& plan = page.links;
    if (plan.link_count == 0) {
        return;
    }
    // Sorts the loops by sector once, so that the groups below need not search all loops for each
    // of their sectors. Loops with a sector number outside the table are left out.
    std::vector<std::vector<std::uint32_t>> loops_of(level.links.sector_tags.size());
    for (std::size_t i = 0; i < level.areas.loops.size(); ++i) {
        const std::int32_t sector = level.areas.loops[i].sector;
        if (sector >= 0 && static_cast<std::size_t>(sector) < loops_of.size()) {
            loops_of[static_cast<std::size_t>(sector)].push_back(static_cast<std::uint32_t>(i));
        }
    }
    const double scale = written_scale(page.fit.scale);
    // Lengths are divided by the scale because the map's matrix multiplies them again: a dash of 3
    // points at scale 0.5 is written as 6 units and shows as 3 points.
    content.put("q [");
    put_numbers({link_dash / scale, link_dash / scale}, content);
    content.put("] 0 d ");
    put_number(link_outline_width / scale, content);
    content.put(" w 1 j\n");
    for (std::size_t g = 0; g < plan.link_count; ++g) {
        put_colour(plan.groups[g].rgb, "RG", content);
        for (const std::int32_t sector : plan.groups[g].sectors) {
            // The sector indexes the table without a check, so the plan must hold sector numbers
            // within level.links.sector_tags.
            for (const std::uint32_t l : loops_of[static_cast<std::size_t>(sector)]) {
                put_loop(level, level.areas.loops[l], content);
                content.put("h S\n");
            }
        }
    }
    content.put("Q\n");
}

void PdfWriter::State::write_link_marks(const Page& page, OutputSink& content) {
    const PlacedLinks& placed = page.placed_links;
    // Arrows come first, then the "?" boxes, then the labelled ones, so that a box covers any
    // arrow running beneath it.
    if (placed.boxes.empty() && placed.arrows.empty() && placed.unknown.empty()) {
        return;
    }
    content.put("q 0 J ");
    put_number(link_arrow_width, content);
    content.put(" w\n");
    for (const Arrow& arrow : placed.arrows) {
        put_link_arrow(arrow, page.links.arrow_rgb, content);
    }
    for (const PlacedLinkBox& box : placed.unknown) {
        put_link_box("?", box.x, box.y, box.width, box.text_x, box.baseline, box.rgb, content);
    }
    for (const PlacedLinkBox& box : placed.boxes) {
        put_link_box(page.links.groups[box.group].label, box.x, box.y, box.width, box.text_x,
                     box.baseline, box.rgb, content);
    }
    content.put("Q\n");
}

void PdfWriter::State::write_areas(const MapLevel& level, OutputSink& content) {
    // The colour is written when it changes, so a run of loops of one colour shares a single
    // operator. This is a view, so the text loop_rgb returns must last beyond the pass that
    // fetched it.
    std::string_view current;
    for (const AreaLoops::Loop& loop : level.areas.loops) {
        const std::string_view rgb = loop_rgb(level, loop);
        if (rgb != current) {
            put_colour(rgb, "rg", content);
            current = rgb;
        }
        put_loop(level, loop, content);
        // Each loop is filled by itself and paints over earlier ones, so an area inside another
        // shows if its loop comes later in the list. Reordering the loops would change the
        // picture.
        content.put("h f\n");
    }
}

void PdfWriter::State::write_lines(const MapLevel& level, const Page& page, OutputSink& content) {
    // A run of lines of one width and colour is one path, stroked once: the same marks as a
    // stroke a line, with far fewer operators.
    const std::string thick = format_fixed6(blocking_line_width / page.fit.scale) + " w ";
    const std::string thin = format_fixed6(ordinary_line_width / page.fit.scale) + " w ";
    std::vector<std::string> styles;
    styles.reserve(2 * line_kind_count);
    // The table holds the kinds for lines that do not block, then the same kinds for those that
    // do, so the index is the kind, plus line_kind_count when blocking.
    for (const bool blocking : {false, true}) {
        for (std::size_t k = 0; k < line_kind_count; ++k) {
            const std::string_view rgb = kind_style(static_cast<LineKind>(k)).rgb;
            // A coloured kind is drawn thick even when it does not block. Without colour, blocking
            // alone decides the width.
            const bool coloured = options.colour && !rgb.empty();
            const std::string shade = k == static_cast<std::size_t>(LineKind::secret)
                                          ? std::string(secret_line_gray(options.colour)) + " G\n"
                                      : coloured ? std::string(rgb) + " RG\n"
                                                 : "0 G\n";
            styles.push_back((blocking || coloured ? thick : thin) + shade);
        }
    }
    // Kinds drawn alike share a style, so that a run of them is one path.
    std::vector<std::size_t> same(styles.size());
    // Maps a style to the first one with the same text: styles A, B, A give 0, 1, 0. Comparing
    // these numbers is then enough to see whether a line can join the current path.
    for (std::size_t k = 0; k < styles.size(); ++k) {
        same[k] = static_cast<std::size_t>(std::find(styles.begin(), styles.end(), styles[k]) -
                                           styles.begin());
    }
    // Four numbers of up to 6 characters and 8 characters of spaces, operators and newline make
    // 32, within these 36.
    constexpr std::size_t longest_line = 4 * 7 + 8;
    std::size_t current = SIZE_MAX;
    for (const MapLine& line : level.lines) {
        const std::size_t style =
            same[(line.blocking ? line_kind_count : 0) + static_cast<std::size_t>(line.kind)];
        // The pending path is stroked before the new style is written, because width and colour
        // may not change inside a path, and the old lines would otherwise take the new style.
        if (style != current) {
            if (current != SIZE_MAX) {
                content.put("S\n");
            }
            content.put(styles[style]);
            current = style;
        }
        char* p = content.reserve(longest_line);
        p = write_short_int(p, line.start_x);
        *p++ = ' ';
        p = write_short_int(p, line.start_y);
        p = std::copy_n(" m ", 3, p);
        p = write_short_int(p, line.end_x);
        *p++ = ' ';
        p = write_short_int(p, line.end_y);
        content.commit(std::copy_n(" l\n", 3, p));
    }
    // Strokes the last run. A level without lines leaves current at SIZE_MAX and writes nothing.
    if (current != SIZE_MAX) {
        content.put("S\n");
    }
}

void PdfWriter::State::write_rings(const MapLevel& level, const Page& page, OutputSink& content) {
    bool started = false;
    for (const MapLine& line : level.lines) {
        if (!is_exit(line.kind)) {
            continue;
        }
        // The width is set with the first exit found, since the last run of lines may have left
        // the thin one. Without exits nothing is written.
        if (!started) {
            content.put(format_fixed6(blocking_line_width / page.fit.scale));
            content.put(" w\n");
            started = true;
        }
        put_colour(kind_style(line.kind).rgb, "RG", content);
        // The ring is centred on the middle of the line. Dividing by 2.0 keeps halves: ends at 1
        // and 4 give 2.5.
        put_circle((std::int32_t{line.start_x} + line.end_x) / 2.0,
                   (std::int32_t{line.start_y} + line.end_y) / 2.0, page.ring_radius, content);
        content.put("S\n");
    }
}

void PdfWriter::State::write_things(const MapLevel& level, const Page& page, OutputSink& content) {
    // Each kind's texts before and after its position, made once a page: its disc's size
    // depends on the page's least.
    struct Texts {
        std::string start;
        std::string end;
    };
    // One map for each pass, because the same kind draws a different form in the second.
    std::unordered_map<const ThingInfo*, Texts> texts[2];
    const ThingFilter drawn(options);
    // Two numbers of up to 6 characters and a space make 13, within these 14.
    constexpr std::size_t longest_point = std::size_t{2} * 7;
    // Off a named paper each thing's disc and tag at once, as the PostScript draws them; on
    // one, every disc first and then every tag, so that no disc hides a tag.
    const std::array<SymbolPart, 2> passes =
        page.paged ? std::array{SymbolPart::disc,
                                page.upright_tags ? SymbolPart::upright_tag : SymbolPart::tag}
                   : std::array{SymbolPart::disc_and_tag, SymbolPart::disc_and_tag};
    for (std::size_t pass = 0; pass < (page.paged ? 2 : 1); ++pass) {
        const bool discs = pass == 0;
        for (const MapThing& thing : level.things) {
            if (!drawn(thing)) {
                continue;
            }
            const ThingInfo& info = *thing.info;
            Texts& kind = texts[pass][&info];
            // An empty start marks a kind not yet met in this pass. Asking symbol_form here once
            // is enough to list the form for the page, and as the maps are local, the next page
            // asks again.
            if (kind.start.empty()) {
                const std::string radius = number_text(disc_radius(info, page));
                // The texts are the two halves of one matrix, "r 0 0 r x y cm", and the thing's
                // position goes between them.
                kind.start.append("q ").append(radius).append(" 0 0 ").append(radius).append(" ");
                kind.end = " cm /T" + std::to_string(symbol_form(info, passes[pass])) + " Do";
            }
            content.put(kind.start);
            char* p = content.reserve(longest_point);
            p = write_short_int(p, thing.x);
            *p++ = ' ';
            content.commit(write_short_int(p, thing.y));
            content.put(kind.end);
            // Wedges belong to the first pass, so on a named paper the tags are drawn over them as
            // well as over the discs.
            if (discs && info.group != ThingGroup::object) {
                content.put(turn_text(thing.angle));
            }
            content.put(" Q\n");
        }
    }
}

void PdfWriter::State::compress_and_write_page(const Page& page, const std::string& content,
                                               const MapLevel& level,
                                               const std::string& level_name) {
    if (compressor == nullptr) {
        compressor = libdeflate_alloc_compressor(1);
        if (compressor == nullptr) {
            throw std::bad_alloc();
        }
    }
    // The bound is the most that this content can need, so the compression below cannot run out of
    // room. The buffer is kept for later pages.
    compressed.resize(libdeflate_zlib_compress_bound(compressor, content.size()));
    const std::size_t size = libdeflate_zlib_compress(compressor, content.data(), content.size(),
                                                      compressed.data(), compressed.size());
    // Written before the page object, with its compressed size already known, so the length can be
    // stated directly.
    const int content_object = new_object();
    begin_object(offsets, content_object, out);
    out.put("<< /Length ");
    out.put_int(static_cast<std::int64_t>(size));
    out.put(" /Filter /FlateDecode >>\nstream\n");
    out.put(std::string_view(compressed.data(), size));
    // The newline before "endstream" is not part of the stream and is not counted in its length.
    out.put("\nendstream\nendobj\n");

    const int page_object = new_object();
    begin_object(offsets, page_object, out);
    out.put("<< /Type /Page /Parent ");
    put_reference(pages_object, out);
    out.put(" /MediaBox [0 0 ");
    put_numbers({page.width, page.height}, out);
    out.put("] /Rotate 0 /Resources << /Font << /F1 ");
    put_reference(helvetica_object, out);
    out.put(" /F2 ");
    put_reference(helvetica_bold_object, out);
    out.put(" >>");
    // The names must match those used in the content: form object 12 was drawn as "/T12" and is
    // listed as "/T12 12 0 R".
    if (!page_forms.empty()) {
        out.put(" /XObject <<");
        for (const int form : page_forms) {
            out.put(" /T");
            out.put_int(form);
            out.put_char(' ');
            put_reference(form, out);
        }
        out.put(" >>");
    }
    out.put(" >> /Contents ");
    put_reference(content_object, out);
    out.put(" >>\nendobj\n");
    // Has to be the last step, since adding the entry changes the page index that symbol_form and
    // wedge_form compare with.
    pages.push_back(State::PageEntry{page_object, level_name, shown_level(level, level_name)});
}

// Writes the objects that depend on the full list of pages. It must run once, after the last page.
void PdfWriter::State::finish() {
    begin_object(offsets, pages_object, out);
    out.put("<< /Type /Pages /Kids [");
    for (const State::PageEntry& entry : pages) {
        out.put_char(' ');
        put_reference(entry.object, out);
    }
    out.put(" ] /Count ");
    out.put_int(static_cast<std::int64_t>(pages.size()));
    out.put(" >>\nendobj\n");

    int outlines = 0;
    if (atlas && !pages.empty()) {
        // The outline: an entry a page, headed as the page is.
        outlines = new_object();
        // The entries take consecutive numbers before any is written, so neighbours can refer to
        // each other by adding or subtracting 1. With the outline at 20 and three pages, the
        // entries are 21 to 23, and 22 names 21 before it and 23 after it.
        const int first_item = static_cast<int>(offsets.size());
        for (std::size_t i = 0; i < pages.size(); ++i) {
            new_object();
        }
        const int last_item = first_item + static_cast<int>(pages.size()) - 1;
        begin_object(offsets, outlines, out);
        out.put("<< /Type /Outlines /First ");
        put_reference(first_item, out);
        out.put(" /Last ");
        put_reference(last_item, out);
        out.put(" /Count ");
        // A positive count makes a viewer show the outline opened.
        out.put_int(static_cast<std::int64_t>(pages.size()));
        out.put(" >>\nendobj\n");
        for (std::size_t i = 0; i < pages.size(); ++i) {
            const int item = first_item + static_cast<int>(i);
            begin_object(offsets, item, out);
            out.put("<< /Title ");
            out.put(pdf_text_string(pages[i].heading));
            out.put(" /Parent ");
            put_reference(outlines, out);
            // The first entry has no predecessor and the last no successor, and PDF expects the
            // key to be left out in those cases.
            if (item > first_item) {
                out.put(" /Prev ");
                put_reference(item - 1, out);
            }
            if (item < last_item) {
                out.put(" /Next ");
                put_reference(item + 1, out);
            }
            out.put(" /Dest [");
            put_reference(pages[i].object, out);
            out.put(" /Fit] >>\nendobj\n");
        }
    }

    begin_object(offsets, catalog_object, out);
    out.put("<< /Type /Catalog /Pages ");
    put_reference(pages_object, out);
    if (outlines != 0) {
        out.put(" /Outlines ");
        put_reference(outlines, out);
        out.put(" /PageMode /UseOutlines");
    }
    // Gives each page a label range of its own, starting at its zero-based index. A range with a
    // prefix and no number style shows just the prefix, so the page is labelled with its level's
    // name.
    out.put(" /PageLabels << /Nums [");
    for (std::size_t i = 0; i < pages.size(); ++i) {
        out.put_char(' ');
        out.put_int(static_cast<std::int64_t>(i));
        out.put(" << /P ");
        out.put(pdf_text_string(pages[i].label));
        out.put(" >>");
    }
    out.put(" ] >> >>\nendobj\n");

    begin_object(offsets, info_object, out);
    out.put("<< /Title ");
    out.put(pdf_text_string(title));
    out.put(" /Creator (QUON: The Vellograph, Version ");
    out.put(options.program.version);
    out.put(") >>\nendobj\n");

    // Taken before the table's first byte, because startxref must give exactly where "xref"
    // begins.
    const std::uint64_t xref = out.position();
    out.put("xref\n0 ");
    out.put_int(static_cast<std::int64_t>(offsets.size()));
    // Entry 0 is the head of the list of free objects, with the fixed generation 65535. The loop
    // below therefore starts at 1.
    out.put("\n0000000000 65535 f \n");
    for (std::size_t i = 1; i < offsets.size(); ++i) {
        // An entry must be exactly 20 bytes, as readers find entries by multiplying: offset 1234
        // gives "0000001234 00000 n " and a newline. The 21st byte holds the terminator of
        // snprintf and is not written out.
        char entry[21];
        std::snprintf(entry, sizeof entry, "%010llu 00000 n \n",
                      static_cast<unsigned long long>(offsets[i]));
        out.put(std::string_view(entry, 20));
    }
    // Size is the highest object number plus one, which is the length of the table, as it includes
    // entry 0.
    out.put("trailer\n<< /Size ");
    out.put_int(static_cast<std::int64_t>(offsets.size()));
    out.put(" /Root ");
    put_reference(catalog_object, out);
    out.put(" /Info ");
    put_reference(info_object, out);
    out.put(" >>\nstartxref\n");
    out.put_int(static_cast<std::int64_t>(xref));
    out.put("\n%%EOF\n");
}

} // namespace quon
