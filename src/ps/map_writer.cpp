#include "map_writer.h"
#include "ps_parts.h"

#include <algorithm>

#include "../io/failure.h"
#include "../page/page_layout.h"

namespace quon {
namespace {

constexpr int margin = 36;
constexpr int letter_width = 612;
constexpr int letter_height = 792;

/// An object's or a key's disc: 20 map units, on a named paper at least the page's least.
std::string disc_scale(bool paged) {
    return paged ? "    20 dup minr lt { pop minr } if dup scale\n" : "    20 20 scale\n";
}

/// The end of an object's or a key's procedure: its tag; on a named paper the tags are drawn
/// after every disc, by their own procedures.
std::string object_tag_text(bool paged) {
    if (paged) {
        return "    grestore\n"
               "} def\n";
    }
    return "    0 0 moveto\n"
           "    /Helvetica-Bold findfont [1.2 0 0 1.7 0 0] makefont setfont\n"
           "    -.1 0 tag dup stringwidth pop neg 2 div .105 add -.55 rmoveto ashow\n"
           "    grestore\n"
           "} def\n";
}

/// The tags' procedures of a named paper: each tag upright, at the stretch that keeps it
/// inside its disc.
constexpr const char* paged_tag_procedures =
    "\n"
    "/ta {% Draw Object Tag (Arguments: tag stretch xcenter ycenter)\n"
    "    gsave\n"
    "    translate\n"
    "    20 dup minr lt { pop minr } if dup scale\n"
    "    /sx exch def /tag exch def\n"
    "    1 setgray\n"
    "    turn rotate\n"
    "    0 0 moveto\n"
    "    /Helvetica-Bold findfont [sx 0 0 1.7 0 0] makefont setfont\n"
    "    -.1 0 tag dup stringwidth pop neg 2 div .105 add -.55 rmoveto ashow\n"
    "    grestore\n"
    "} def\n"
    "\n"
    "/tm {% Draw Monster Tag (Arguments: tag stretch radius xcenter ycenter)\n"
    "    gsave\n"
    "    translate\n"
    "    dup minr lt { pop minr } if dup scale\n"
    "    /sx exch def /tag exch def\n"
    "    1 setgray\n"
    "    turn rotate\n"
    "    0 0 moveto\n"
    "    /Helvetica-Bold findfont [sx 0 0 1.6 0 0] makefont setfont\n"
    "    -.1 0 tag dup stringwidth pop neg 2 div .10 add -.55 rmoveto ashow\n"
    "    grestore\n"
    "} def\n";

/// The procedures that draw lines and things. On a named paper (paged) a disc is never
/// smaller than the page's least radius, minr, and its tag is turned by turn degrees so
/// that it stands upright on a page turned a quarter; these two are set by each page.
std::string prologue_text(bool paged) {
    const std::string object_scale = disc_scale(paged);
    const std::string object_tag = object_tag_text(paged);
    // A disc in black, with a white rim that keeps it apart from the lines under it.
    const std::string black_disc = "    /tag exch def\n"
                                   "    1 setgray\n"
                                   "    0 setlinewidth\n"
                                   "    0 0 1.01 0 360 arc fill\n"
                                   "    0 setgray\n"
                                   "    0 0 1 0 360 arc fill\n"
                                   "    1 setgray\n";
    std::string text = "/l {\n"
                       "    setgray setlinewidth moveto lineto stroke\n"
                       "} def\n"
                       "\n"
                       "/a {% Draw Object (Arguments: tag xcenter ycenter)\n"
                       "    gsave\n"
                       "    translate\n" +
                       object_scale + black_disc + object_tag +
                       "\n"
                       "/m {% Draw Monster (Arguments: tag radius angle xcenter ycenter)\n"
                       "    gsave\n"
                       "    translate\n"
                       "    /angle exch 90 sub def\n" +
                       (paged ? "    dup minr lt { pop minr } if\n" : "") + "    dup scale\n" +
                       black_disc +
                       "    0 0 .95 0 360 arc fill\n"
                       "    0 setgray\n"
                       "    0 0 .9 0 360 arc fill\n"
                       "    1 setgray\n" +
                       (paged ? ""
                              : "    0 0 moveto\n"
                                "    /Helvetica-Bold findfont [1 0 0 1.6 0 0] makefont setfont\n"
                                "    -.1 0 tag dup stringwidth pop neg 2 div .10 add -.55 rmoveto "
                                "ashow\n") +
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
    if (paged) {
        text += paged_tag_procedures;
    }
    return text;
}

/// The procedures that drawing in colour adds: coloured lines, areas and keys, and on a
/// named paper the exits' rings.
std::string colour_prologue_text(bool paged) {
    std::string text = "\n"
                       "/c {% Draw Coloured Line (Arguments: xend yend xstart ystart width red "
                       "green blue)\n"
                       "    setrgbcolor setlinewidth moveto lineto stroke\n"
                       "} def\n"
                       "\n"
                       "/M /moveto load def\n"
                       "/L /lineto load def\n"
                       "/F {% Fill Area (Arguments: red green blue)\n"
                       "    setrgbcolor closepath fill newpath\n"
                       "} def\n"
                       "\n";
    if (paged) {
        text += "/o {% Ring Exit (Arguments: xcenter ycenter red green blue)\n"
                "    setrgbcolor newpath ringr 0 360 arc stroke\n"
                "} def\n"
                "\n";
    }
    text += "/k {% Draw Key (Arguments: tag xcenter ycenter red green blue)\n"
            "    3 array astore /keycolour exch def\n"
            "    gsave\n"
            "    translate\n";
    text += disc_scale(paged);
    text += "    /tag exch def\n"
            "    1 setgray\n"
            "    0 setlinewidth\n"
            "    0 0 1.01 0 360 arc fill\n"
            "    keycolour aload pop setrgbcolor\n"
            "    0 0 1 0 360 arc fill\n"
            "    1 setgray\n";
    text += object_tag_text(paged);
    return text;
}

/// The Latin-1 encoding vector and Helvetica re-encoded with it, for a document whose
/// shown text has names outside ASCII: PostScript Level 1 guarantees no such vector.
constexpr const char* latin1_prologue =
    "\n"
    "% Helvetica with the Latin-1 characters, for names outside ASCII\n"
    "/Latin1Encoding 256 array def\n"
    "0 1 255 { Latin1Encoding exch /.notdef put } for\n"
    "Latin1Encoding 32 [\n"
    "    /space /exclam /quotedbl /numbersign /dollar /percent /ampersand /quotesingle\n"
    "    /parenleft /parenright /asterisk /plus /comma /hyphen /period /slash\n"
    "    /zero /one /two /three /four /five /six /seven\n"
    "    /eight /nine /colon /semicolon /less /equal /greater /question\n"
    "    /at /A /B /C /D /E /F /G /H /I /J /K /L /M /N /O\n"
    "    /P /Q /R /S /T /U /V /W /X /Y /Z /bracketleft /backslash /bracketright\n"
    "    /asciicircum /underscore\n"
    "    /grave /a /b /c /d /e /f /g /h /i /j /k /l /m /n /o\n"
    "    /p /q /r /s /t /u /v /w /x /y /z /braceleft /bar /braceright /asciitilde\n"
    "] putinterval\n"
    "Latin1Encoding 160 [\n"
    "    /space /exclamdown /cent /sterling /currency /yen /brokenbar /section\n"
    "    /dieresis /copyright /ordfeminine /guillemotleft /logicalnot /hyphen /registered\n"
    "    /macron /degree /plusminus /twosuperior /threesuperior /acute /mu /paragraph\n"
    "    /periodcentered /cedilla /onesuperior /ordmasculine /guillemotright /onequarter\n"
    "    /onehalf /threequarters /questiondown\n"
    "    /Agrave /Aacute /Acircumflex /Atilde /Adieresis /Aring /AE /Ccedilla\n"
    "    /Egrave /Eacute /Ecircumflex /Edieresis /Igrave /Iacute /Icircumflex /Idieresis\n"
    "    /Eth /Ntilde /Ograve /Oacute /Ocircumflex /Otilde /Odieresis /multiply\n"
    "    /Oslash /Ugrave /Uacute /Ucircumflex /Udieresis /Yacute /Thorn /germandbls\n"
    "    /agrave /aacute /acircumflex /atilde /adieresis /aring /ae /ccedilla\n"
    "    /egrave /eacute /ecircumflex /edieresis /igrave /iacute /icircumflex /idieresis\n"
    "    /eth /ntilde /ograve /oacute /ocircumflex /otilde /odieresis /divide\n"
    "    /oslash /ugrave /uacute /ucircumflex /udieresis /yacute /thorn /ydieresis\n"
    "] putinterval\n"
    "/Helvetica findfont dup length dict begin\n"
    "    { 1 index /FID ne { def } { pop pop } ifelse } forall\n"
    "    /Encoding Latin1Encoding def\n"
    "    currentdict\n"
    "end\n"
    "/Helvetica-Latin1 exch definefont pop\n";

void write_prologue(const MapOptions& options, OutputSink& out) {
    const bool paged = options.paper.has_value();
    out.put(prologue_text(paged));
    if (options.colour) {
        out.put(colour_prologue_text(paged));
    }
}

char level_name_char(const std::string& level_name, std::size_t index) {
    return index < level_name.size() ? level_name[index] : '?';
}

/// The header comments after the title line: the program, the credits and the options,
/// with the game whose things are drawn where it is not Doom.
void write_credits_and_options(const MapOptions& options, Game game, OutputSink& out) {
    out.put("%  ------------------------------------------\n"
            "%  Created by QUON: The Vellograph, Version ");
    out.put(options.program.version);
    out.put("\n%\n");
    for (const Credit& credit : options.program.credits) {
        out.put("%  ");
        out.put(credit.before);
        out.put(credit.date);
        out.put(credit.after);
        out.put("\n");
    }
    out.put("%\n"
            "%  Options in effect:\n"
            "%  ------------------\n");
    for (const std::string& line : options_in_effect(options, game)) {
        out.put("%    ");
        out.put(line);
        out.put("\n");
    }
    out.put("%\n");
}

/// The comments that name the map, the program, the credits and the options.
void write_header_comments(const MapOptions& options, Game game, OutputSink& out) {
    out.put("%\n"
            "%  Doom Map: ");
    out.put(printable_name(options.wad_file));
    out.put(" Episode ");
    out.put_char(printable_char(level_name_char(options.level_name, 1)));
    out.put(" Mission ");
    out.put_char(printable_char(level_name_char(options.level_name, 3)));
    out.put("\n");
    write_credits_and_options(options, game, out);
}

void write_header(const MapOptions& options, Game game, OutputSink& out) {
    out.put("%!\n");
    write_header_comments(options, game, out);
}

/// The page's set-up: the map's corner placed, turned, scaled and moved to its origin, in the
/// lower-left corner of US Letter's printable area, as it always has been.
void write_page_setup(MapExtent extent, PageFit fit, OutputSink& out) {
    const double corner_y = fit.turned ? letter_height - margin : margin;
    write_map_transform(format_fixed6(margin) + " " + format_fixed6(corner_y), fit, extent.origin_x,
                        extent.origin_y, out);
    out.put("\n");
}

/// Text as it is shown on the page: a string of today's bytes when it is ASCII, else its
/// Latin-1 bytes.
std::string shown_string(std::string_view text) {
    return needs_latin1(text) ? latin1_string(latin1_text(text)) : postscript_string(text);
}

/// The font line for text: Helvetica, or its Latin-1 form for text outside ASCII.
std::string_view page_font(std::string_view text) {
    return needs_latin1(text) ? "/Helvetica-Latin1 findfont 8 scalefont setfont\n"
                              : "/Helvetica findfont 8 scalefont setfont\n";
}

/// A page label for %%Page: the name as it is when it is plain, else as a string.
std::string page_label(std::string_view name) {
    const bool plain = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '-' || c == '.';
    });
    return plain ? std::string(name) : postscript_string(name);
}

int page_height(const MapOptions& options) {
    return options.paper ? options.paper->height : letter_height;
}

int page_width(const MapOptions& options) {
    return options.paper ? options.paper->width : letter_width;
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

void write_paper_setup(const Paper& paper, const std::string& title, std::string_view version,
                       OutputSink& out) {
    out.put("%%BeginSetup\n"
            "/setpagedevice where { pop (<< /PageSize [" +
            std::to_string(paper.width) + " " + std::to_string(paper.height) +
            "] >> setpagedevice) cvx exec } if\n"
            "/pdfmark where { pop } { userdict /pdfmark /cleartomark load put } ifelse\n"
            "[ /Title " +
            pdf_text_string(title) + " /Creator (QUON: The Vellograph, Version " +
            std::string(version) +
            ") /DOCINFO pdfmark\n"
            "%%EndSetup\n");
}

/// The start of a DSC document, the atlas's or a single page's on a named paper: its DSC
/// comments, then the comments name_map writes, the prologue (with the Latin-1 font when a
/// page shows text outside ASCII), and the paper's set-up.
template <class NameMap>
void write_dsc_start(const MapOptions& options, const std::string& title, std::string_view pages,
                     bool latin1, NameMap name_map, OutputSink& out) {
    out.put("%!PS-Adobe-3.0\n"
            "%%Title: ");
    out.put(printable(title));
    out.put("\n%%Creator: QUON: The Vellograph, Version ");
    out.put(options.program.version);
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
    if (latin1) {
        out.put(latin1_prologue);
    }
    out.put("%%EndProlog\n");
    if (options.paper) {
        write_paper_setup(*options.paper, title, options.program.version, out);
    }
}

/// The map of a US Letter page, from its legend to its things, and with /T its links.
void write_letter_map(const MapLevel& level, const MapOptions& options, OutputSink& out,
                      bool prologue = false) {
    const PageFit fit = fit_page(level.extent);
    const LinkPlan links = options.links ? plan_links(level, options) : LinkPlan{};
    if (options.colour || options.links) {
        write_legend(page_legend_entries(level, options, links), page_width(options),
                     page_height(options), out);
    }
    write_page_setup(level.extent, fit, out);
    if (prologue) {
        write_prologue(options, out);
    }
    if (options.colour) {
        write_areas(level, out);
    }
    write_wall_lines(level, fit, options.colour, out);
    write_things(level, options, out);
    if (options.links) {
        const double scale = written_scale(fit.scale);
        write_link_outlines(level, links, scale, out);
        const MapFrame frame{static_cast<double>(margin),
                             static_cast<double>(fit.turned ? letter_height - margin : margin),
                             scale,
                             fit.turned,
                             static_cast<double>(level.extent.origin_x),
                             static_cast<double>(level.extent.origin_y)};
        write_link_marks(links, place_links(links, frame, 0, 0), out);
    }
}

/// A page in the form the atlas's pages take: its title in the bottom margin, then the
/// legend, the set-up, the lines and the things, within save and restore. With bookmark,
/// the page's outline entry for a PDF maker.
void write_page(const MapLevel& level, const std::string& level_name, int number, bool bookmark,
                const MapOptions& options, OutputSink& out) {
    out.put("%%Page: ");
    out.put(page_label(printable(level_name)));
    out.put_char(' ');
    out.put_int(number);
    out.put("\nsave\n");
    if (bookmark) {
        out.put("[ /Title " + pdf_text_string(shown_level(level, level_name)) + " /OUT pdfmark\n");
    }
    const std::string title = page_title(shown_level(level, level_name), options);
    if (options.links) {
        write_link_procedures(out);
    }
    if (options.paper) {
        write_laid_out_page(level, lay_out_page(level, options, latin1_text(title)),
                            needs_latin1(title), options, out);
        out.put("showpage\n"
                "restore\n");
        return;
    }
    out.put(page_font(title));
    out.put("36 18 moveto ");
    out.put(shown_string(title));
    out.put(" show\n");
    write_letter_map(level, options, out);
    out.put("showpage\n"
            "restore\n");
}

} // namespace

bool write_atlas_start(const MapOptions& options, std::span<const std::string> level_names,
                       OutputSink& out) {
    const std::string title = printable(wad_title(options.wad_file));
    const bool latin1 = needs_latin1(title) ||
                        std::any_of(level_names.begin(), level_names.end(),
                                    [](const std::string& name) { return needs_latin1(name); });
    write_dsc_start(
        options, title, "(atend)", latin1,
        [&] {
            out.put("%\n"
                    "%  Doom Maps: ");
            out.put(title);
            out.put(", every level\n");
            // Its pages' levels may be of several games: only the one chosen is named.
            write_credits_and_options(options, options.game.value_or(Game::doom), out);
        },
        out);
    return latin1;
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
        const std::string title = page_title(shown_level(level, options.level_name), options);
        write_dsc_start(
            options, title, "1", needs_latin1(title),
            [&] { write_header_comments(options, level.game, out); }, out);
        write_page(level, options.level_name, 1, false, options, out);
        out.put("%%Trailer\n"
                "%%EOF\n");
        return;
    }
    write_header(options, level.game, out);
    if (options.links) {
        write_link_procedures(out);
    }
    write_letter_map(level, options, out, true);
    out.put("showpage\n");
}

void PostScriptWriter::write_level(const MapLevel& level) {
    write_map(level, options_, out_);
}

bool PostScriptWriter::begin_atlas(std::span<const std::string> headings) {
    return write_atlas_start(options_, headings, out_);
}

void PostScriptWriter::atlas_page(const MapLevel& level, const std::string& level_name,
                                  int number) {
    write_atlas_page(level, level_name, number, options_, out_);
}

void PostScriptWriter::end_atlas(int pages) {
    write_atlas_end(pages, out_);
}

} // namespace quon
