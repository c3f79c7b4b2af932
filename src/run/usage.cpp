#include "about.h"
#include "options.h"

namespace quon {

void print_usage(OutputSink& err) {
    err.put("\nQUON: The Vellograph, Version ");
    err.put(version_text);
    err.put("\n"
            "---------------------------------------------------------\n"
            "Produces PostScript map of Doom level on stdout.\n\n"
            "QUON [options]\n"
            "\n"
            "  /W wadfile.WAD     Wadfile, or .pk3, .pk7 or .zip mod.  (Default: DOOM.WAD)\n"
            "  /L level           Level to draw.  (Default: E1M1)\n"
            "  /S1                Draw things present at skills 1 & 2.\n"
            "  /S3                Draw things present at skill 3.\n"
            "  /S4                Draw things present at skills 4 & 5.\n"
            "  /MUL               Draw things present in multi-player mode.\n"
            "  /NO                Don't draw objects.\n"
            "  /NM                Don't draw monsters.\n"
            "  /NS                Don't draw player start positions.\n"
            "  /ALL               Draw every level, a page each, in one document.\n"
            "  /C                 Colour floors, keys, locked doors, exits and teleporters.\n"
            "  /T                 Show what switches open, teleporter arrows and secrets.\n"
            "  /P paper           Paper to lay out for: A4, A3, LEGAL ... or WxH in points.\n"
            "  /G game            Game of the things: DOOM, HERETIC, HEXEN, STRIFE, CHEX.\n"
            "  /F format          Document format: PS, PDF, SVG.\n"
            "  /?                 Display command-line options.\n\n");
    for (const Credit& credit : credits) {
        err.put(credit.before);
        err.put(credit.date);
        err.put(credit.after);
        err.put("\n");
    }
}

} // namespace quon
