#include <gtest/gtest.h>

#include "run/options.h"

namespace quon {
namespace {

/// File, level, then the options that changed a flag, in the order of the option table.
std::string describe(const RunOptions& o) {
    std::string text = o.wad_file + "|" + o.level_name + "|";
    const std::pair<bool, const char*> flags[] = {
        {o.directory_listing, " D"},
        {o.skills_1_2, " S1"},
        {o.skill_3, " S3"},
        {o.skills_4_5, " S4"},
        {o.multi_player, " MUL"},
        {!o.draw_objects, " NO"},
        {!o.draw_monsters, " NM"},
        {!o.draw_player_starts, " NS"},
        {o.show_help, " ?"},
        {o.all_levels, " ALL"},
        {o.colour, " C"},
        {o.links, " T"},
    };
    for (const auto& [set, name] : flags) {
        if (set) {
            text += name;
        }
    }
    if (o.paper_text) {
        text += " P=" + *o.paper_text;
    }
    if (o.game_text) {
        text += " G=" + *o.game_text;
    }
    return text;
}

TEST(ParseCommandLine, Table) {
    struct Case {
        std::vector<std::string> args;
        std::string expected;
    };
    const Case cases[] = {
        {{}, "doom.wad|E1M1|"},
        {{"/W", "maps.wad", "/L", "e2m3"}, "maps.wad|E2M3|"},
        {{"-w", "Maps.WAD", "-l", "e1m2"}, "Maps.WAD|E1M2|"},
        {{"/s1", "-S3", "/S4", "/mul", "-Mul"}, "doom.wad|E1M1| S1 S3 S4 MUL"},
        {{"/NO", "/nm", "-ns"}, "doom.wad|E1M1| NO NM NS"},
        {{"/D", "-d"}, "doom.wad|E1M1| D"},
        {{"/?", "/D"}, "doom.wad|E1M1| D ?"},
        {{"-?"}, "doom.wad|E1M1| ?"},
        // The value /W takes is itself tested against /L and the options after it.
        {{"/W", "/L", "E1M2"}, "/L|E1M2|"},
        {{"/W", "/NO"}, "/NO|E1M1| NO"},
        // /L's value is tested against /S1 to /?, never against /D or /W.
        {{"/L", "/NO"}, "doom.wad|/NO| NO"},
        {{"/L", "/W", "x"}, "doom.wad|/W|"},
        {{"/L", "/D"}, "doom.wad|/D|"},
        {{"/W", "/D"}, "/D|E1M1|"},
        {{"/W", "a.wad", "/W", "b.wad"}, "b.wad|E1M1|"},
        {{"/NO", "/NO"}, "doom.wad|E1M1| NO"},
        // Unknown arguments and a file name without /W are ignored.
        {{"/X", "other.wad", "S1", "//S1", "/S1x", "/s 1"}, "doom.wad|E1M1|"},
        // Upper-casing touches ASCII letters only.
        {{"/L", "map01-\xc3\xa9"}, "doom.wad|MAP01-\xc3\xa9|"},
        // A value-taking option at the end keeps the default.
        {{"/W"}, "doom.wad|E1M1|"},
        {{"/S1", "/L"}, "doom.wad|E1M1| S1"},
        {{"/W", "x.wad", "/L"}, "x.wad|E1M1|"},
        {{"/W", "/W"}, "/W|E1M1|"},
        // /ALL in any case, but never as the value of /W or /L.
        {{"/all", "/L", "e1m2"}, "doom.wad|E1M2| ALL"},
        {{"-ALL"}, "doom.wad|E1M1| ALL"},
        {{"/W", "/ALL"}, "/ALL|E1M1|"},
        {{"/L", "-all"}, "doom.wad|-ALL|"},
        {{"/ALLX", "/AL"}, "doom.wad|E1M1|"},
        // /C likewise.
        {{"-c", "/ALL"}, "doom.wad|E1M1| ALL C"},
        {{"/W", "/C", "/L", "/c"}, "/C|/C|"},
        {{"/CC", "/COLOUR"}, "doom.wad|E1M1|"},
        // /T likewise.
        {{"-t", "/C"}, "doom.wad|E1M1| C T"},
        {{"/W", "/T", "/L", "-T"}, "/T|-T|"},
        {{"/TT", "/TAGS"}, "doom.wad|E1M1|"},
        // /P takes the next argument, as /W and /L do, after the other options' tests.
        {{"/P", "a4"}, "doom.wad|E1M1| P=a4"},
        {{"-p", "/S1"}, "doom.wad|E1M1| P=/S1"},
        {{"/W", "/P", "x"}, "/P|E1M1| P=x"}, // a value taken is itself tested
        {{"/L", "/P", "x"}, "doom.wad|/P| P=x"},
        {{"/NO", "/P", "/ALL"}, "doom.wad|E1M1| NO P=/ALL"},
        {{"/P", "a3", "/P", "a5"}, "doom.wad|E1M1| P=a5"},
        {{"/S3", "/P"}, "doom.wad|E1M1| S3 P="},
        // /G likewise.
        {{"-g", "heretic", "/S3"}, "doom.wad|E1M1| S3 G=heretic"},
        {{"/G", "/P", "a4"}, "doom.wad|E1M1| G=/P"},
        {{"/P", "/G", "hexen"}, "doom.wad|E1M1| P=/G G=hexen"}, // tested after /P's
        {{"/W", "/G", "/G", "x"}, "/G|E1M1| G=/G"},
        {{"/NO", "/G"}, "doom.wad|E1M1| NO G="},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "/D");
        std::string trace;
        for (const auto& arg : c.args) {
            trace += arg + " ";
        }
        SCOPED_TRACE(trace);
        // The program's own name is never examined, even when it looks like an option.
        EXPECT_EQ(describe(parse_command_line(args)), c.expected);
    }
}

TEST(FindPaper, NamesAndSizes) {
    struct Case {
        const char* text;
        const char* name; // nullptr: unknown
        int width = 0;
        int height = 0;
    };
    const Case cases[] = {
        {"LETTER", "LETTER", 612, 792},
        {"letter", "LETTER", 612, 792},
        {"Legal", "LEGAL", 612, 1008},
        {"tabloid", "TABLOID", 792, 1224},
        {"a5", "A5", 420, 595},
        {"A4", "A4", 595, 842},
        {"a3", "A3", 842, 1191},
        {"A2", "A2", 1191, 1684},
        {"a1", "A1", 1684, 2384},
        {"A0", "A0", 2384, 3370},
        {"600x800", "600x800", 600, 800},
        {"600X800", "600x800", 600, 800},
        {"144x14400", "144x14400", 144, 14400},
        {"0600x0800", "600x800", 600, 800},
        {"143x800", nullptr},
        {"600x14401", nullptr},
        {"600x", nullptr},
        {"x800", nullptr},
        {"600x800x2", nullptr},
        {"600 x 800", nullptr},
        {"-600x800", nullptr},
        {"600.5x800", nullptr},
        {"999999x800", nullptr},
        {"A6", nullptr},
        {"", nullptr},
        {"A4 ", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto paper = find_paper(c.text);
        ASSERT_EQ(paper.has_value(), c.name != nullptr);
        if (paper) {
            EXPECT_EQ(paper->name, c.name);
            EXPECT_EQ(paper->width, c.width);
            EXPECT_EQ(paper->height, c.height);
        }
    }
}

} // namespace
} // namespace quon
