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

char level_name_char(const std::string& level_name, std::size_t index) {
    return index < level_name.size() ? level_name[index] : '?';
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
    out.put("\n"
            "%  ------------------------------------------\n"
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
    out.put("%\n");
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

void write_map(const MapLevel& level, const MapOptions& options, OutputSink& out) {
    const PageFit fit = fit_page(level.extent);
    write_header(options, out);
    write_page_setup(level.extent, fit, out);
    out.put(prologue);
    write_wall_lines(level, fit, out);
    write_things(level, options, out);
    out.put("showpage\n");
}

} // namespace quon
