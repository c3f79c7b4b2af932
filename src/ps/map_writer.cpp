#include "map_writer.h"

#include <algorithm>

#include "../io/credits.h"

namespace quon {
namespace {

constexpr float printable_width = 540.0f;
constexpr float printable_height = 720.0f;
constexpr float ordinary_line_width = 0.5f;
constexpr int map_units_per_block = 128;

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
    out.put("%\n");
}

void write_header(const MapOptions& options, OutputSink& out) {
    out.put("%!\n"
            "%\n"
            "%  Doom Map: ");
    out.put(printable(to_upper_ascii(options.wad_file)));
    out.put(" Episode ");
    out.put_char(printable_char(level_name_char(options.level_name, 1)));
    out.put(" Mission ");
    out.put_char(printable_char(level_name_char(options.level_name, 3)));
    out.put("\n");
    write_credits_and_options(options, out);
}

void write_page_setup(MapExtent extent, PageFit fit, OutputSink& out) {
    out.put("currentscreen 3 1 roll pop pop 120 45 3 -1 roll setscreen\n"
            "newpath\n"
            "1 setlinecap\n");
    out.put_fixed6(36.0);
    out.put_char(' ');
    out.put_fixed6(fit.turned ? 756.0 : 36.0);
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

} // namespace

PageFit fit_page(MapExtent extent) {
    const double width = static_cast<double>(extent.columns) * map_units_per_block;
    const double height = static_cast<double>(extent.rows) * map_units_per_block;
    const double turned_scale = std::min(printable_height / width, printable_width / height);
    const double upright_scale = std::min(printable_width / width, printable_height / height);
    if (upright_scale > turned_scale) {
        return PageFit{upright_scale, false};
    }
    return PageFit{turned_scale, true};
}

void write_atlas_start(const MapOptions& options, OutputSink& out) {
    const std::string title = printable(wad_title(options.wad_file));
    out.put("%!PS-Adobe-3.0\n"
            "%%Title: ");
    out.put(title);
    out.put("\n%%Creator: QUON: The Vellograph, Version ");
    out.put(version_text);
    out.put("\n"
            "%%Pages: (atend)\n"
            "%%BoundingBox: 0 0 612 792\n"
            "%%DocumentNeededResources: font Helvetica Helvetica-Bold\n"
            "%%EndComments\n"
            "%\n"
            "%  Doom Maps: ");
    out.put(title);
    out.put(", every level\n");
    write_credits_and_options(options, out);
    out.put("%%BeginProlog\n");
    write_prologue(options, out);
    out.put("%%EndProlog\n");
}

void write_atlas_page(const MapLevel& level, const std::string& level_name, int number,
                      const MapOptions& options, OutputSink& out) {
    const PageFit fit = fit_page(level.extent);
    out.put("%%Page: ");
    out.put(page_label(printable(level_name)));
    out.put_char(' ');
    out.put_int(number);
    out.put("\nsave\n"
            "/Helvetica findfont 8 scalefont setfont\n"
            "36 18 moveto ");
    out.put(postscript_string(level_name + "  " + wad_title(options.wad_file)));
    out.put(" show\n");
    if (options.colour) {
        write_legend(level, out);
    }
    write_page_setup(level.extent, fit, out);
    write_wall_lines(level, fit, options.colour, out);
    write_things(level, options, out);
    out.put("showpage\n"
            "restore\n");
}

void write_atlas_end(int pages, OutputSink& out) {
    out.put("%%Trailer\n"
            "%%Pages: ");
    out.put_int(pages);
    out.put("\n%%EOF\n");
}

void write_map(const MapLevel& level, const MapOptions& options, OutputSink& out) {
    const PageFit fit = fit_page(level.extent);
    write_header(options, out);
    if (options.colour) {
        write_legend(level, out);
    }
    write_page_setup(level.extent, fit, out);
    write_prologue(options, out);
    write_wall_lines(level, fit, options.colour, out);
    write_things(level, options, out);
    out.put("showpage\n");
}

} // namespace quon
