#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "../page/page_layout.h"
#include "../page/text_metrics.h"
#include "ps_parts.h"

namespace quon {
namespace {

/// Lines or things written between two calls on the sink.
constexpr std::size_t lines_a_batch = 64;

/// A short fixed text copied in one fixed-size move; texts longer than the capacity
/// (widths of levels far beyond the format's range) take the general path.
class Piece {
  public:
    static constexpr std::size_t capacity = 32;
    explicit Piece(std::string_view text) : text_(text), size_(text.size()) {
        std::memcpy(padded_, text.data(), std::min(text.size(), capacity));
    }
    /// Writes the text at p (which has capacity bytes of room) and returns its end.
    char* copy_to(char* p) const {
        if (size_ <= capacity) {
            std::memcpy(p, padded_, capacity);
        } else {
            std::memcpy(p, text_.data(), size_);
        }
        return p + size_;
    }
    std::size_t size() const { return size_; }

  private:
    std::string text_;
    std::size_t size_;
    char padded_[capacity] = {};
};

} // namespace

void write_wall_lines(const MapLevel& level, PageFit fit, bool colour, OutputSink& out) {
    // A document has only two widths: each line's ending (its width and its shade) is one of
    // at most two per kind, composed once and copied whole.
    const std::string thick = format_fixed6(blocking_line_width / fit.scale) + " ";
    const std::string thin = format_fixed6(ordinary_line_width / fit.scale) + " ";
    std::vector<Piece> endings;
    endings.reserve(2 * line_kind_count);
    for (const bool blocking : {false, true}) {
        for (std::size_t k = 0; k < line_kind_count; ++k) {
            // A coloured line is drawn thick, so that a thin colour still shows in print.
            const std::string_view rgb = kind_style(static_cast<LineKind>(k)).rgb;
            const bool coloured = colour && !rgb.empty();
            const std::string shade = k == static_cast<std::size_t>(LineKind::secret)
                                          ? std::string(secret_line_gray(colour)) + " l\n"
                                          : (coloured ? std::string(rgb) + " c\n" : "0 l\n");
            endings.emplace_back((blocking || coloured ? thick : thin) + shade);
        }
    }
    std::size_t longest_ending = Piece::capacity;
    for (const Piece& ending : endings) {
        longest_ending = std::max(longest_ending, ending.size());
    }
    const std::size_t longest_line = std::size_t{4} * 7 + longest_ending;

    // Room is made for a batch of lines at a time: the sink's pointers, which any byte
    // written might alias, are read once a batch.
    const std::span<const MapLine> lines = level.lines;
    for (std::size_t first = 0; first < lines.size(); first += lines_a_batch) {
        const std::size_t last = std::min(lines.size(), first + lines_a_batch);
        char* p = out.reserve((last - first) * longest_line);
        for (std::size_t i = first; i < last; ++i) {
            const MapLine& line = lines[i];
            const Piece& ending = endings[(line.blocking ? line_kind_count : 0) +
                                          static_cast<std::size_t>(line.kind)];
            p = write_short_int_spaced(p, line.end_x);
            p = write_short_int_spaced(p, line.end_y);
            p = write_short_int_spaced(p, line.start_x);
            p = write_short_int_spaced(p, line.start_y);
            p = ending.copy_to(p);
        }
        out.commit(p);
    }
}

void write_legend(const std::vector<LegendEntry>& entries, int page_width, int page_height,
                  OutputSink& out) {
    if (entries.empty()) {
        return;
    }
    // In the page's own coordinates, above the printable area: each entry a short line in
    // its kind's colour and width (or a square in its area's colour), then its name; an
    // entry that would pass the printable area's right edge starts a row below.
    out.put("gsave\n"
            "/Helvetica findfont 8 scalefont setfont\n"
            "1 setlinecap\n"
            "/w {% Wrap Legend (Arguments: name)\n"
            "    stringwidth pop 18 add currentpoint pop add ");
    out.put_int(page_width - 36);
    out.put(" gt { 36 currentpoint exch pop 11 sub moveto } if\n"
            "} def\n"
            "/g {% Legend Entry (Arguments: name width red green blue)\n"
            "    setrgbcolor setlinewidth\n"
            "    dup w\n"
            "    currentpoint /gy exch def /gx exch def\n"
            "    newpath gx gy 2.5 add moveto 14 0 rlineto stroke\n"
            "    0 setgray gx 18 add gy moveto show\n"
            "    currentpoint exch 8 add exch moveto\n"
            "} def\n"
            "/q {% Legend Area (Arguments: name red green blue)\n"
            "    setrgbcolor\n"
            "    dup w\n"
            "    currentpoint /gy exch def /gx exch def\n"
            "    newpath gx 3 add gy moveto 8 0 rlineto 0 8 rlineto -8 0 rlineto fill\n"
            "    0 setgray gx 18 add gy moveto show\n"
            "    currentpoint exch 8 add exch moveto\n"
            "} def\n");
    const bool link_marks = std::any_of(entries.begin(), entries.end(), [](const LegendEntry& e) {
        return e.mark != LegendMark::kind;
    });
    if (link_marks) {
        out.put("/lg {% Legend Link Box (Arguments: text width name)\n"
                "    dup w\n"
                "    currentpoint /gy exch def /gx exch def\n"
                "    3 1 roll gx 7 add gy 2.5 add 0 0 0 lk\n"
                "    gx 18 add gy moveto show\n"
                "    currentpoint exch 8 add exch moveto\n"
                "} def\n"
                "/lh {% Legend Arrow (Arguments: name red green blue)\n"
                "    3 array astore /lc exch def\n"
                "    dup w\n"
                "    currentpoint /gy exch def /gx exch def\n"
                "    gx 14 add gy 2.5 add gx 8 add gy 5 add gx 8 add gy gx 8 add gy 2.5 add\n"
                "    gx gy 2.5 add lc aload pop la\n"
                "    0 setgray gx 18 add gy moveto show\n"
                "    currentpoint exch 8 add exch moveto\n"
                "} def\n");
    }
    out.put("36 ");
    // Between the printable area's top and the page's edge.
    out.put_int(page_height - 22);
    out.put(" moveto\n");
    for (const LegendEntry& entry : entries) {
        if (entry.mark == LegendMark::link_box) {
            out.put(postscript_string(entry.box));
            out.put(" ");
            out.put_fixed6(helvetica_width(entry.box, link_text_size) + 4);
            out.put(" (");
            out.put(entry.name);
            out.put(") lg\n");
            continue;
        }
        if (entry.mark == LegendMark::arrow) {
            out.put("(");
            out.put(entry.name);
            out.put(") ");
            out.put(entry.rgb);
            out.put(" lh\n");
            continue;
        }
        out.put("(");
        out.put(entry.name);
        out.put(") ");
        if (!entry.width.empty()) {
            out.put(entry.width);
            out.put(" ");
        }
        out.put(entry.rgb);
        out.put(entry.width.empty() ? " q\n" : " g\n");
    }
    out.put("grestore\n");
}

} // namespace quon
