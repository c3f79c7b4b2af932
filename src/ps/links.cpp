// The marks of /T: the targets' dashed outlines in the map's coordinates, then the teleporters'
// arrows and the numbered boxes in the page's.

#include <algorithm>
#include <cmath>
#include <string>

#include "ps_parts.h"

namespace quon {
namespace {} // namespace

// Writes the PostScript that marks links: procedures first, then dashed sector outlines, then
// arrows and labelled boxes. The procedures must come before the map's transform is set up,
// because pm captures the matrix in force when it is defined and write_link_marks returns to it.
// The outlines need the opposite, the map's transform in force, as their points are map
// coordinates. The marks share interpreter state: ls stores a text, width and colour in lt, lw and
// lc, which lb reads back, and lk redefines lw on its way.
void write_link_procedures(OutputSink& out) {
    out.put("/lf /Helvetica findfont 7 scalefont def\n"
            "/lk {% Link Box (Arguments: text width xcenter ycenter red green blue)\n"
            "    gsave\n"
            "    setrgbcolor translate /lw exch def\n"
            "    newpath lw -2 div -4.5 moveto lw 0 rlineto 0 9 rlineto lw neg 0 rlineto "
            "closepath\n"
            "    gsave 1 setgray fill grestore\n"
            "    0.5 setlinewidth [] 0 setdash stroke\n"
            "    lf setfont dup stringwidth pop -2 div -2.5 moveto show\n"
            "    grestore\n"
            "} def\n"
            "/la {% Link Arrow (Arguments: xtip ytip xleft yleft xright yright xbase ybase "
            "xfrom yfrom red green blue)\n"
            "    gsave\n"
            "    setrgbcolor\n"
            "    newpath moveto lineto 0.5 setlinewidth 0 setlinecap [3 3] 0 setdash stroke\n"
            "    newpath moveto lineto lineto closepath fill\n"
            "    grestore\n"
            "} def\n"
            "/ls {% Link Box Style (Arguments: text width red green blue)\n"
            "    3 array astore /lc exch def /lw exch def /lt exch def\n"
            "} def\n"
            "/lb {% Link Box In Style (Arguments: xcenter ycenter)\n"
            "    lt lw 4 2 roll lc aload pop lk\n"
            "} def\n"
            "/lm /moveto load def\n"
            "/ll /lineto load def\n"
            "/pm matrix currentmatrix def\n");
}

// The operands go out in the order lk takes them off the stack, colour last. lk draws its box 9
// units high in whatever coordinates are current, so the page's matrix must be in force for x, y
// and width to be points.
void write_link_box(std::string_view text, double width, double x, double y, std::string_view rgb,
                    OutputSink& out) {
    out.put(postscript_string(text));
    out.put_char(' ');
    put_points(width, out);
    out.put_char(' ');
    put_point(x, y, out);
    out.put_char(' ');
    out.put(rgb);
    out.put(" lk\n");
}

// Loops are grouped by sector with a counting sort, so that a target finds its loops without a
// search through the whole level. For loops of sectors 1, 0, 1 in a level of two sectors,
// loop_start ends as 0, 1, 3 and loops as 1, 0, 2.
void write_link_outlines(const MapLevel& level, const LinkPlan& plan, double scale,
                         OutputSink& out) {
    if (plan.link_count == 0) {
        return;
    }
    // Each target's loops dashed, each loop a path of its own, in its link's colour.
    std::vector<std::uint32_t> loop_start(level.links.sector_tags.size() + 1, 0);
    for (const AreaLoops::Loop& loop : level.areas.loops) {
        // Counts go one place up, so that the running sum below turns them into starts. A loop
        // with a negative sector, or one past the table, is left out here and must be left out by
        // the same test when loops is filled.
        if (loop.sector >= 0 && static_cast<std::size_t>(loop.sector) + 1 < loop_start.size()) {
            ++loop_start[static_cast<std::size_t>(loop.sector) + 1];
        }
    }
    for (std::size_t s = 1; s < loop_start.size(); ++s) {
        loop_start[s] += loop_start[s - 1];
    }
    std::vector<std::uint32_t> loops(loop_start.back());
    // A moving copy of the starts: loop_start itself has to stay intact, as it bounds each
    // sector's range when drawing.
    std::vector<std::uint32_t> next(loop_start.begin(), loop_start.end() - 1);
    for (std::size_t i = 0; i < level.areas.loops.size(); ++i) {
        const std::int32_t sector = level.areas.loops[i].sector;
        if (sector >= 0 && static_cast<std::size_t>(sector) + 1 < loop_start.size()) {
            loops[next[static_cast<std::size_t>(sector)]++] = static_cast<std::uint32_t>(i);
        }
    }
    out.put("gsave\n[");
    // The map's scale multiplies dashes and widths too, so they are divided by it first: at a
    // scale of 0.5 a width of 1 is written as 2.
    out.put_fixed6(link_dash / scale);
    out.put_char(' ');
    out.put_fixed6(link_dash / scale);
    out.put("] 0 setdash ");
    out.put_fixed6(link_outline_width / scale);
    out.put(" setlinewidth 1 setlinejoin\n");
    // Twelve bytes for each number, then two spaces, two letters and the newline.
    constexpr std::size_t longest_point = 2 * 12 + 5;
    for (std::size_t g = 0; g < plan.link_count; ++g) {
        const LinkGroup& group = plan.groups[g];
        out.put(group.rgb);
        out.put(" setrgbcolor\n");
        for (const std::int32_t sector : group.sectors) {
            const auto s = static_cast<std::size_t>(sector);
            // The sector is not checked here: the plan's sectors must lie within sector_tags. A
            // sector without loops has equal bounds and draws nothing.
            for (std::uint32_t k = loop_start[s]; k < loop_start[s + 1]; ++k) {
                const AreaLoops::Loop& loop = level.areas.loops[loops[k]];
                for (std::uint32_t i = 0; i < loop.count; ++i) {
                    const AreaPoint& point = level.areas.points[loop.first + i];
                    char* p = out.reserve(longest_point);
                    p = write_short_int(p, point.x);
                    *p++ = ' ';
                    p = write_short_int(p, point.y);
                    *p++ = ' ';
                    *p++ = 'l';
                    *p++ = i == 0 ? 'm' : 'l';
                    *p++ = '\n';
                    out.commit(p);
                }
                // Stroking also clears the path, so the next loop starts afresh, while colour,
                // dash and width carry over.
                out.put("closepath stroke\n");
            }
        }
    }
    out.put("grestore\n");
}

void write_link_marks(const LinkPlan& plan, const PlacedLinks& placed, OutputSink& out) {
    if (placed.boxes.empty() && placed.arrows.empty() && placed.unknown.empty()) {
        return;
    }
    // In the page's coordinates, as they were before the map's were set up.
    out.put("gsave\npm setmatrix\n");
    // la pops from the end: the colour, then tail and base for the dashed shaft, then the head's
    // points, filled over it. The order written here must match.
    for (const Arrow& arrow : placed.arrows) {
        for (const auto& [x, y] : arrow.head) {
            put_point(x, y, out);
            out.put_char(' ');
        }
        put_point(arrow.base_x, arrow.base_y, out);
        out.put_char(' ');
        put_point(arrow.tail_x, arrow.tail_y, out);
        out.put_char(' ');
        out.put(plan.arrow_rgb);
        out.put(" la\n");
    }
    // These go before the runs below: lk overwrites lw, and gsave does not bring it back, so a box
    // drawn this way inside a run would change the width of those after it.
    for (const PlacedLinkBox& box : placed.unknown) {
        write_link_box("?", box.width, box.x, box.y, box.rgb, out);
    }
    // A run of boxes of one text and colour sets them once; each box is then its point.
    std::size_t group = SIZE_MAX;
    std::string_view rgb;
    for (const PlacedLinkBox& box : placed.boxes) {
        // The same view is recognised by its address and length, which spares comparing the
        // characters.
        const bool same_rgb =
            (box.rgb.data() == rgb.data() && box.rgb.size() == rgb.size()) || box.rgb == rgb;
        // The starting group matches no index, so the first box writes an ls before any lb. Boxes
        // of groups 0, 0, 1 in one colour give ls, lb, lb, ls, lb. The width is taken from a run's
        // first box, so the boxes of a run must share it.
        if (box.group != group || !same_rgb) {
            group = box.group;
            rgb = box.rgb;
            out.put(postscript_string(plan.groups[group].label));
            out.put_char(' ');
            put_points(box.width, out);
            out.put_char(' ');
            out.put(rgb);
            out.put(" ls\n");
        }
        char* p = out.reserve(2 * longest_points + 4);
        p = write_points(p, box.x);
        *p++ = ' ';
        p = write_points(p, box.y);
        *p++ = ' ';
        *p++ = 'l';
        *p++ = 'b';
        *p++ = '\n';
        out.commit(p);
    }
    // Brings back the matrix that was in force before pm replaced it.
    out.put("grestore\n");
}

} // namespace quon
