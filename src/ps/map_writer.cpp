#include "map_writer.h"

#include <algorithm>

#include "../io/credits.h"

namespace quon {
namespace {

constexpr float printable_width = 540.0f;
constexpr float printable_height = 720.0f;
constexpr int margin = 36;
constexpr int letter_height = 792;
constexpr float ordinary_line_width = 0.5f;

constexpr const char* prologue =
    "/l {\n"
    "    setgray setlinewidth moveto lineto stroke\n"
    "} def\n"
    "\n"
    "/a {% Draw Object (Arguments: tag xcenter ycenter)\n"
    "    gsave\n"
    "    translate\n"
    "    20 20 scale\n"
    "    /tag exch def\n"
    "    1 setgray\n"
    "    0 setlinewidth\n"
    "    0 0 1.01 0 360 arc fill\n"
    "    0 setgray\n"
    "    0 0 1 0 360 arc fill\n"
    "    1 setgray\n"
    "    0 0 moveto\n"
    "    /Helvetica-Bold findfont [1.2 0 0 1.7 0 0] makefont setfont\n"
    "    -.1 0 tag dup stringwidth pop neg 2 div .105 add -.55 rmoveto ashow\n"
    "    grestore\n"
    "} def\n"
    "\n"
    "/m {% Draw Monster (Arguments: tag radius angle xcenter ycenter)\n"
    "    gsave\n"
    "    translate\n"
    "    /angle exch 90 sub def\n"
    "    dup scale\n"
    "    /tag exch def\n"
    "    1 setgray\n"
    "    0 setlinewidth\n"
    "    0 0 1.01 0 360 arc fill\n"
    "    0 setgray\n"
    "    0 0 1 0 360 arc fill\n"
    "    1 setgray\n"
    "    0 0 .95 0 360 arc fill\n"
    "    0 setgray\n"
    "    0 0 .9 0 360 arc fill\n"
    "    1 setgray\n"
    "    0 0 moveto\n"
    "    /Helvetica-Bold findfont [1 0 0 1.6 0 0] makefont setfont\n"
    "    -.1 0 tag dup stringwidth pop neg 2 div .10 add -.55 rmoveto ashow\n"
    "    0 0 moveto\n"
    "    angle rotate\n"
    "    0 setgray\n"
    "    newpath\n"
    "    0 1.3 moveto\n"
    "    0 0 .97 80 100 arc\n"
    "    0 1.3 lineto\n"
    "    fill\n"
    "    grestore\n"
    "} def\n";

/// The procedures that drawing in colour adds: coloured lines and keys.
constexpr const char* colour_prologue =
    "\n"
    "/c {% Draw Coloured Line (Arguments: xend yend xstart ystart width red green blue)\n"
    "    setrgbcolor setlinewidth moveto lineto stroke\n"
    "} def\n"
    "\n"
    "/k {% Draw Key (Arguments: tag xcenter ycenter red green blue)\n"
    "    3 array astore /keycolour exch def\n"
    "    gsave\n"
    "    translate\n"
    "    20 20 scale\n"
    "    /tag exch def\n"
    "    1 setgray\n"
    "    0 setlinewidth\n"
    "    0 0 1.01 0 360 arc fill\n"
    "    keycolour aload pop setrgbcolor\n"
    "    0 0 1 0 360 arc fill\n"
    "    1 setgray\n"
    "    0 0 moveto\n"
    "    /Helvetica-Bold findfont [1.2 0 0 1.7 0 0] makefont setfont\n"
    "    -.1 0 tag dup stringwidth pop neg 2 div .105 add -.55 rmoveto ashow\n"
    "    grestore\n"
    "} def\n";

void write_prologue(const MapOptions& options, OutputSink& out) {
    out.put(prologue);
    if (options.colour) {
        out.put(colour_prologue);
    }
}

char level_name_char(const std::string& level_name, std::size_t index) {
    return index < level_name.size() ? level_name[index] : '?';
}

/// The header comments after the title line: the program, the credits and the options.
void write_credits_and_options(const MapOptions& options, OutputSink& out) {
    out.put("%  ------------------------------------------\n"
            "%  Created by QUON: The Vellograph, Version ");
    out.put(version_text);
    out.put("\n%\n");
    for (const Credit& credit : credits) {
        out.put("%  ");
        out.put(credit.before);
        out.put(credit.date);
        out.put(credit.after);
        out.put("\n");
    }
    out.put("%\n"
            "%  Options in effect:\n"
            "%  ------------------\n");
    if (options.skills_1_2) {
        out.put("%    Draw things present at skills 1 & 2.\n");
    }
    if (options.skill_3) {
        out.put("%    Draw things present at skill 3.\n");
    }
    if (options.skills_4_5) {
        out.put("%    Draw things present at skills 4 & 5.\n");
    }
    if (options.multi_player) {
        out.put("%    Draw things present in multi-player mode.\n");
    }
    if (options.draw_objects) {
        out.put("%    Draw objects.\n");
    }
    if (options.draw_monsters) {
        out.put("%    Draw monsters.\n");
    }
    if (options.draw_player_starts) {
        out.put("%    Draw player start positions.\n");
    }
    if (options.colour) {
        out.put("%    Draw keys, locked doors, exits and teleporters in colour.\n");
    }
    if (options.paper) {
        out.put("%    Lay the page out for " + options.paper->name + " paper, " +
                std::to_string(options.paper->width) + " x " +
                std::to_string(options.paper->height) + " points.\n");
    }
    out.put("%\n");
}

/// The comments that name the map, the program, the credits and the options.
void write_header_comments(const MapOptions& options, OutputSink& out) {
    out.put("%\n"
            "%  Doom Map: ");
    out.put(printable(to_upper_ascii(options.wad_file)));
    out.put(" Episode ");
    out.put_char(printable_char(level_name_char(options.level_name, 1)));
    out.put(" Mission ");
    out.put_char(printable_char(level_name_char(options.level_name, 3)));
    out.put("\n");
    write_credits_and_options(options, out);
}

void write_header(const MapOptions& options, OutputSink& out) {
    out.put("%!\n");
    write_header_comments(options, out);
}

/// The page's set-up: the map's corner placed, turned, scaled and moved to its origin. On
/// a named paper the fitted area is centred in the printable area; without one it sits
/// in the lower-left corner of US Letter's, as it always has.
void write_page_setup(MapExtent extent, PageFit fit, const std::optional<Paper>& paper,
                      OutputSink& out) {
    out.put("currentscreen 3 1 roll pop pop 120 45 3 -1 roll setscreen\n"
            "newpath\n"
            "1 setlinecap\n");
    double left = margin;
    double top = letter_height - margin;
    double bottom = margin;
    if (paper) {
        const double map_width = static_cast<double>(extent.columns) * block_size * fit.scale;
        const double map_height = static_cast<double>(extent.rows) * block_size * fit.scale;
        const double printed_width = fit.turned ? map_height : map_width;
        const double printed_height = fit.turned ? map_width : map_height;
        left = margin + (paper->width - 2 * margin - printed_width) / 2;
        bottom = margin + (paper->height - 2 * margin - printed_height) / 2;
        top = bottom + printed_height;
    }
    out.put_fixed6(left);
    out.put_char(' ');
    out.put_fixed6(fit.turned ? top : bottom);
    out.put(" translate\n");
    if (fit.turned) {
        out.put("-90 rotate\n");
    }
    out.put_fixed6(fit.scale);
    out.put_char(' ');
    out.put_fixed6(fit.scale);
    out.put(" scale\n");
    out.put_int(-static_cast<std::int64_t>(extent.origin_x));
    out.put_char(' ');
    out.put_int(-static_cast<std::int64_t>(extent.origin_y));
    out.put(" translate\n");
    out.put_fixed6(ordinary_line_width / fit.scale);
    out.put(" setlinewidth\n"
            "\n");
}

/// The file's own name, without its folders, upper-cased: the atlas's title.
std::string wad_title(const std::string& wad_file) {
    const auto slash = wad_file.find_last_of("/\\");
    return to_upper_ascii(slash == std::string::npos ? wad_file : wad_file.substr(slash + 1));
}

/// Text as a PostScript string: "(", ")" and "\\" escaped, control bytes as "?".
std::string postscript_string(std::string_view text) {
    std::string out = "(";
    for (const char c : text) {
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
        }
        out += printable_char(c);
    }
    return out + ")";
}

/// A page label for %%Page: the name as it is when it is plain, else as a string.
std::string page_label(std::string_view name) {
    const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-' || c == '.';
    });
    return plain ? std::string(name) : postscript_string(name);
}

PageFit fit_for(MapExtent extent, const std::optional<Paper>& paper) {
    return paper ? fit_page(extent, paper->width - 2 * margin, paper->height - 2 * margin)
                 : fit_page(extent);
}

int page_height(const MapOptions& options) {
    return options.paper ? options.paper->height : letter_height;
}

/// The document's comments for its paper, and the set-up that asks the interpreter for
/// it. setpagedevice and the pdfmark operator are PostScript Level 2 and PDF makers'
/// own: an interpreter without them skips the one and defines the other away, and the
/// call is in a string so that a Level 1 scanner never reads the "<<" in it.
void write_paper_comments(const Paper& paper, OutputSink& out) {
    const std::string size = std::to_string(paper.width) + " " + std::to_string(paper.height);
    out.put("%%BoundingBox: 0 0 " + size + "\n%%DocumentMedia: " + paper.name + " " + size +
            " 0 () ()\n");
}

void write_paper_setup(const Paper& paper, const std::string& title, OutputSink& out) {
    out.put("%%BeginSetup\n"
            "/setpagedevice where { pop (<< /PageSize [" +
            std::to_string(paper.width) + " " + std::to_string(paper.height) +
            "] >> setpagedevice) cvx exec } if\n"
            "/pdfmark where { pop } { userdict /pdfmark /cleartomark load put } ifelse\n"
            "[ /Title " +
            postscript_string(title) + " /Creator (QUON: The Vellograph, Version " + version_text +
            ") /DOCINFO pdfmark\n"
            "%%EndSetup\n");
}

/// The start of a DSC document, the atlas's or a single page's on a named paper: its DSC
/// comments, then the comments name_map writes, the prologue, and the paper's set-up.
template <class NameMap>
void write_dsc_start(const MapOptions& options, const std::string& title, std::string_view pages,
                     NameMap name_map, OutputSink& out) {
    out.put("%!PS-Adobe-3.0\n"
            "%%Title: ");
    out.put(printable(title));
    out.put("\n%%Creator: QUON: The Vellograph, Version ");
    out.put(version_text);
    out.put("\n%%Pages: ");
    out.put(pages);
    out.put("\n");
    if (options.paper) {
        write_paper_comments(*options.paper, out);
    } else {
        out.put("%%BoundingBox: 0 0 612 792\n");
    }
    out.put("%%DocumentNeededResources: font Helvetica Helvetica-Bold\n"
            "%%EndComments\n");
    name_map();
    out.put("%%BeginProlog\n");
    write_prologue(options, out);
    out.put("%%EndProlog\n");
    if (options.paper) {
        write_paper_setup(*options.paper, title, out);
    }
}

/// A page in the form the atlas's pages take: its title in the bottom margin, then the
/// legend, the set-up, the lines and the things, within save and restore. With bookmark,
/// the page's outline entry for a PDF maker.
void write_page(const MapLevel& level, const std::string& level_name, int number, bool bookmark,
                const MapOptions& options, OutputSink& out) {
    const PageFit fit = fit_for(level.extent, options.paper);
    out.put("%%Page: ");
    out.put(page_label(printable(level_name)));
    out.put_char(' ');
    out.put_int(number);
    out.put("\nsave\n");
    if (bookmark) {
        out.put("[ /Title " + postscript_string(level_name) + " /OUT pdfmark\n");
    }
    out.put("/Helvetica findfont 8 scalefont setfont\n"
            "36 18 moveto ");
    out.put(postscript_string(level_name + "  " + wad_title(options.wad_file)));
    out.put(" show\n");
    if (options.colour) {
        write_legend(level, page_height(options), out);
    }
    write_page_setup(level.extent, fit, options.paper, out);
    write_wall_lines(level, fit, options.colour, out);
    write_things(level, options, out);
    out.put("showpage\n"
            "restore\n");
}

} // namespace

PageFit fit_page(MapExtent extent) {
    return fit_page(extent, printable_width, printable_height);
}

PageFit fit_page(MapExtent extent, double area_width, double area_height) {
    const double width = static_cast<double>(extent.columns) * block_size;
    const double height = static_cast<double>(extent.rows) * block_size;
    const double turned_scale = std::min(area_height / width, area_width / height);
    const double upright_scale = std::min(area_width / width, area_height / height);
    if (upright_scale > turned_scale) {
        return PageFit{upright_scale, false};
    }
    return PageFit{turned_scale, true};
}

void write_atlas_start(const MapOptions& options, OutputSink& out) {
    const std::string title = printable(wad_title(options.wad_file));
    write_dsc_start(
        options, title, "(atend)",
        [&] {
            out.put("%\n"
                    "%  Doom Maps: ");
            out.put(title);
            out.put(", every level\n");
            write_credits_and_options(options, out);
        },
        out);
}

void write_atlas_page(const MapLevel& level, const std::string& level_name, int number,
                      const MapOptions& options, OutputSink& out) {
    // A PDF made from an atlas on a named paper gets an outline of its levels.
    write_page(level, level_name, number, options.paper.has_value(), options, out);
}

void write_atlas_end(int pages, OutputSink& out) {
    out.put("%%Trailer\n"
            "%%Pages: ");
    out.put_int(pages);
    out.put("\n%%EOF\n");
}

void write_map(const MapLevel& level, const MapOptions& options, OutputSink& out) {
    if (options.paper) {
        // On a named paper: a one-page document in the atlas's form, which names its paper.
        const std::string title = options.level_name + "  " + wad_title(options.wad_file);
        write_dsc_start(
            options, title, "1", [&] { write_header_comments(options, out); }, out);
        write_page(level, options.level_name, 1, false, options, out);
        out.put("%%Trailer\n"
                "%%EOF\n");
        return;
    }
    const PageFit fit = fit_page(level.extent);
    write_header(options, out);
    if (options.colour) {
        write_legend(level, letter_height, out);
    }
    write_page_setup(level.extent, fit, std::nullopt, out);
    write_prologue(options, out);
    write_wall_lines(level, fit, options.colour, out);
    write_things(level, options, out);
    out.put("showpage\n");
}

} // namespace quon
