// Level titles from UMAPINFO, MAPINFO, EMAPINFO, DEHACKED and LANGUAGE.

#include <gtest/gtest.h>

#include <map>

#include "level/level_names.h"

namespace quon {
namespace {

using File = std::vector<NameSource>;

NameSource umapinfo(std::string text) {
    return {NameSourceKind::umapinfo, std::move(text), "UMAPINFO"};
}
NameSource zmapinfo(std::string text) {
    return {NameSourceKind::zmapinfo, std::move(text), "ZMAPINFO"};
}
NameSource mapinfo(std::string text) {
    return {NameSourceKind::mapinfo, std::move(text), "MAPINFO"};
}
NameSource emapinfo(std::string text) {
    return {NameSourceKind::emapinfo, std::move(text), "EMAPINFO"};
}
NameSource dehacked(std::string text) {
    return {NameSourceKind::dehacked, std::move(text), "DEHACKED"};
}
NameSource language(std::string text) {
    return {NameSourceKind::language, std::move(text), "LANGUAGE"};
}

/// One resource file, the level asked for, and the title it should get.
struct Case {
    const char* what;
    File file;
    const char* level;
    std::optional<std::string> title;
};

void expect_titles(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LevelNames names;
        names.add_file(c.file, {});
        EXPECT_EQ(names.title(c.level), c.title);
    }
}

TEST(LevelNames, Umapinfo) {
    const NameSource fallback = dehacked("[STRINGS]\nHUSTR_1 = From DEHACKED\n");
    expect_titles({
        {"the level's name as its label",
         {umapinfo(R"(map MAP01 { levelname = "Entryway" })")},
         "MAP01",
         "MAP01: Entryway"},
        {"a label",
         {umapinfo(R"(map E1M1 { label = "E1" levelname = "Hangar" })")},
         "E1M1",
         "E1: Hangar"},
        {"label = clear",
         {umapinfo("map MAP01\n{\n\tlevelname = \"Sopa\"\n\tlabel = clear\n}")},
         "MAP01",
         "Sopa"},
        {"a blank label shows the name alone",
         {umapinfo(R"(map MAP01 { label = " " levelname = "Sopa" })")},
         "MAP01",
         "Sopa"},
        {"keywords and level in any case",
         {umapinfo(R"(MAP map01 { LevelName = "Entryway" LABEL = CLEAR })")},
         "map01",
         "Entryway"},
        {"other properties, lists and numbers passed over",
         {umapinfo(R"(map MAP02 { next = "MAP03" partime = 90 intertext = "a", "", "b"
                      bossaction = Arachnotron, 176, 667 episode = clear levelname = "Armadeira"
                      endcast = true })")},
         "MAP02",
         "MAP02: Armadeira"},
        {"comments and escapes",
         {umapinfo("// map MAP01 { levelname = \"line\" }\n/* } */ map MAP01 { levelname = "
                   R"("Say \"hi\" \\ o/" // end
                   })")},
         "MAP01",
         R"(MAP01: Say "hi" \ o/)"},
        {"blanks trimmed, tabs and line breaks as spaces",
         {umapinfo("map MAP01 { levelname = \"  Two\tWords\nHere \" }")},
         "MAP01",
         "MAP01: Two Words Here"},
        {"a later entry wins",
         {umapinfo(R"(map MAP01 { levelname = "A" } map MAP01 { levelname = "B" })")},
         "MAP01",
         "MAP01: B"},
        {"a blank name names nothing",
         {umapinfo(R"(map MAP01 { levelname = " " })"), fallback},
         "MAP01",
         "From DEHACKED"},
        {"an entry without a name names nothing",
         {umapinfo(R"(map MAP01 { label = "X" })"), fallback},
         "MAP01",
         "From DEHACKED"},
        {"a name that is not a string names nothing",
         {umapinfo("map MAP01 { levelname = Entryway }"), fallback},
         "MAP01",
         "From DEHACKED"},
        {"an entry not named MAPnn or ExMy is passed over",
         {umapinfo(R"(map START { levelname = "Start" })")},
         "START",
         std::nullopt},
        {"entries before a fault are kept",
         {umapinfo(R"(map MAP01 { levelname = "A" } map MAP02 { levelname "B" })")},
         "MAP01",
         "MAP01: A"},
        {"the entry with the fault names nothing",
         {umapinfo(R"(map MAP01 { levelname = "A" } map MAP02 { levelname "B" })")},
         "MAP02",
         std::nullopt},
        {"nothing after a fault",
         {umapinfo(R"(map MAP01 { levelname = "A" } nonsense map MAP03 { levelname = "C" })")},
         "MAP03",
         std::nullopt},
        {"an entry cut short names nothing",
         {umapinfo(R"(map MAP01 { levelname = "A" } map MAP02 { levelname = "B" )")},
         "MAP02",
         std::nullopt},
        {"an unterminated string",
         {umapinfo(R"(map MAP01 { levelname = "A })")},
         "MAP01",
         std::nullopt},
    });
}

TEST(LevelNames, Mapinfo) {
    const NameSource strings = dehacked("[STRINGS]\n"
                                        "HUSTR_1 = Level 1: Entryway\n"
                                        "HUSTR_30 = DM30: Last Man Standing\n"
                                        "PROJECT_1 = E1M01: Point Insanity\n"
                                        "HUSTR_E1M1 = e1m1: Hangar\n"
                                        "BARE = Entryway\n"
                                        "HUB_5C = E2M05: Tower in the Fountain of Sparks I\n"
                                        "BOTH = From DEHACKED\n");
    const NameSource texts = language("[enu default]\n"
                                      "TXT_MAP01 = \"Level 1: The Escape\";\n"
                                      "BOTH = \"From LANGUAGE\";\n"
                                      "BLANK_AFTER_HEADER = \"MAP01:   \";\n");
    const NameSource emap = emapinfo("[MAP01]\nlevelname = From EMAPINFO\n");
    expect_titles({
        {"braced, a name",
         {zmapinfo("map MAP01 \"Entryway\"\n{\n\tnext = \"MAP02\"\n}\n")},
         "MAP01",
         "MAP01: Entryway"},
        {"braced, lookup through DEHACKED, header taken away",
         {zmapinfo(R"(map MAP01 lookup "HUSTR_1" { })"), strings},
         "MAP01",
         "MAP01: Entryway"},
        {"$KEY through LANGUAGE",
         {zmapinfo(R"(map MAP01 "$TXT_MAP01" { })"), texts},
         "MAP01",
         "MAP01: The Escape"},
        {"the header DM30: for MAP30",
         {zmapinfo(R"(map MAP30 lookup "HUSTR_30" {})"), strings},
         "MAP30",
         "MAP30: Last Man Standing"},
        {"the first 1: is inside E1M01: for MAP01",
         {zmapinfo(R"(map MAP01 lookup "PROJECT_1" {})"), strings},
         "MAP01",
         "MAP01: Point Insanity"},
        {"the header ExMy: in any case",
         {zmapinfo(R"(map E1M1 lookup "HUSTR_E1M1" {})"), strings},
         "E1M1",
         "E1M1: Hangar"},
        {"MAP05C's header is what its digits give, 5:",
         {zmapinfo(R"(map MAP05C lookup "HUB_5C" {})"), strings},
         "MAP05C",
         "MAP05C: Tower in the Fountain of Sparks I"},
        {"MAPnn followed by more than digits is no ExMy",
         {zmapinfo(R"(map MAP1X lookup "HUSTR_1" {})"), strings},
         "MAP1X",
         "MAP1X: Entryway"},
        {"a text without a header is kept whole",
         {zmapinfo(R"(map MAP01 lookup "BARE" {})"), strings},
         "MAP01",
         "MAP01: Entryway"},
        {"1: is not the header of MAP10",
         {zmapinfo(R"(map MAP10 lookup "HUSTR_1" {})"), strings},
         "MAP10",
         "MAP10: Level 1: Entryway"},
        {"a level not MAPnn or ExMy keeps its text whole",
         {zmapinfo(R"(map TITLEMAP lookup "HUSTR_1" {})"), strings},
         "TITLEMAP",
         "TITLEMAP: Level 1: Entryway"},
        {"a name given outright keeps its header",
         {zmapinfo(R"(map MAP01 "Flashback 1: Start of a Safari" {})")},
         "MAP01",
         "MAP01: Flashback 1: Start of a Safari"},
        {"DEHACKED before LANGUAGE",
         {zmapinfo(R"(map MAP01 "$BOTH" {})"), texts, strings},
         "MAP01",
         "MAP01: From DEHACKED"},
        {"a key found nowhere names nothing",
         {zmapinfo(R"(map MAP01 lookup "NOWHERE" {})"), strings, emap},
         "MAP01",
         "From EMAPINFO"},
        {"blank once its header is gone",
         {zmapinfo(R"(map MAP01 lookup "BLANK_AFTER_HEADER" {})"), texts, emap},
         "MAP01",
         "From EMAPINFO"},
        {"a blank name names nothing",
         {zmapinfo("map MAP01 \" \" {}"), emap},
         "MAP01",
         "From EMAPINFO"},
        {"ZMAPINFO hides the MAPINFO of its file",
         {mapinfo(R"(map MAP01 "Old")"), zmapinfo(R"(map MAP02 "New" {})")},
         "MAP01",
         std::nullopt},
        {"ZMAPINFO read where the file has both",
         {mapinfo(R"(map MAP02 "Old")"), zmapinfo(R"(map MAP02 "New" {})")},
         "MAP02",
         "MAP02: New"},
        {"old syntax, Hexen's numbers and ; comments",
         {mapinfo("; Hexen's MAPINFO\n"
                  "map 1 \"WINNOWING HALL\"\nwarptrans 1\nnext 2\ncluster 1\nsky1 SKY2 0\n\n"
                  "map 12 \"Shadow Wood\" ; map 13 \"not this\"\nclusterdef 1\nhub\n")},
         "MAP12",
         "MAP12: Shadow Wood"},
        {"map 1 is MAP01",
         {mapinfo("map 1 \"WINNOWING HALL\"\nnext 2\n")},
         "MAP01",
         "MAP01: WINNOWING HALL"},
        {"map 003 is MAP03", {mapinfo("map 003 \"Three\"\n")}, "MAP03", "MAP03: Three"},
        {"old syntax, lookup",
         {mapinfo("defaultmap\n\tpar 0\n\nmap MAP01 lookup \"HUSTR_1\"\n\tnext \"MAP02\"\n"
                  "\tsky1 \"SKY1\" 0\n\nmap MAP02 \"Two\"\n"),
          strings},
         "MAP01",
         "MAP01: Entryway"},
        {"; ends a property in braced syntax",
         {zmapinfo(R"(map MAP01 "A" { next = "MAP02"; sky1 = "SKY1" } map MAP02 "B" { })")},
         "MAP02",
         "MAP02: B"},
        {"comments",
         {zmapinfo("// map MAP03 \"line\"\n/* map MAP03 \"block\" */\nmap MAP03 /* x */ "
                   "\"Three\" // tail\n{ }")},
         "MAP03",
         "MAP03: Three"},
        {"escapes",
         {zmapinfo(R"(map MAP01 "Mission \"Ancient Troll\" \\ o/" { })")},
         "MAP01",
         R"(MAP01: Mission "Ancient Troll" \ o/)"},
        {"keywords, levels and keys in any case",
         {zmapinfo(R"(MAP map01 LOOKUP "hustr_1" { })"), strings},
         "MAP01",
         "MAP01: Entryway"},
        {"a quoted level",
         {zmapinfo(R"(Map "MAP01" "$TXT_MAP01")"), texts},
         "MAP01",
         "MAP01: The Escape"},
        {"a later definition wins",
         {zmapinfo(R"(map MAP01 "A" {} map MAP01 "B" {})")},
         "MAP01",
         "MAP01: B"},
        {"a later definition that names nothing leaves the earlier one",
         {zmapinfo(R"(map MAP01 "A" {} map MAP01 lookup "NOWHERE" {})")},
         "MAP01",
         "MAP01: A"},
        {"other definitions passed over",
         {zmapinfo("gameinfo { border = 0, 0, \"b\" map = \"x\" }\ndefaultmap { nojump }\n"
                   "cluster 5 { exittext = \"map MAP09 \\\"x\\\"\" }\nclearepisodes\n"
                   "episode MAP01 { name = \"E\" }\nintermission X { image { x = 1 } }\n"
                   "map MAP09 \"Real\" { }")},
         "MAP09",
         "MAP09: Real"},
        {"definitions before a fault are kept",
         {zmapinfo(R"(map MAP01 "A" {} map MAP02 "B)")},
         "MAP01",
         "MAP01: A"},
        {"a block never closed names nothing",
         {zmapinfo(R"(map MAP01 "A" {} map MAP02 "B" { next = "MAP03")")},
         "MAP02",
         std::nullopt},
        {"nothing after a stray }",
         {zmapinfo(R"(map MAP01 "A" {} } map MAP02 "B" {})")},
         "MAP02",
         std::nullopt},
        {"nothing after an unclosed comment",
         {zmapinfo("map MAP01 \"A\" {} /* map MAP02 \"B\" {}")},
         "MAP02",
         std::nullopt},
        {"old syntax, named before the fault",
         {mapinfo("map MAP01 \"A\"\nnext \"MAP02)")},
         "MAP01",
         "MAP01: A"},
        {"a block passed over by its braces, strings and comments",
         {zmapinfo("map MAP01 \"A\" { x = \"}\" y = \"\\\"}\" /* } */ // }\n z = a/b { } }\n"
                   "map MAP02 \"B\" { }")},
         "MAP02",
         "MAP02: B"},
        {"a string in a block never closed",
         {zmapinfo("map MAP01 \"A\" { x = \"} }\nmap MAP02 \"B\" { }")},
         "MAP01",
         std::nullopt},
        {"words like map and include, and strings, at the top level",
         {mapinfo("mop 1\nexclude 2\n\"map\" MAP04 \"not\"\nmaps = 5, x;\nmap MAP04 \"D\"\n")},
         "MAP04",
         "MAP04: D"},
        {"blanks inside a long name shown as spaces",
         {mapinfo("map MAP05 \"  The\tlong\nname of a level  \"\n")},
         "MAP05",
         "MAP05: The long name of a level"},
    });
}

TEST(LevelNames, Include) {
    struct IncludeCase {
        const char* what;
        std::string root;
        std::map<std::string, std::string> entries;
        const char* level;
        std::optional<std::string> title;
    };
    // A chain of texts: "1" names MAP02 and includes "2", and so on to "11".
    std::map<std::string, std::string> chain;
    for (int i = 1; i <= 11; ++i) {
        const std::string level = (i + 1 < 10 ? "MAP0" : "MAP") + std::to_string(i + 1);
        chain[std::to_string(i)] = "map " + level + " \"Depth " + std::to_string(i) +
                                   "\" { }\ninclude \"" + std::to_string(i + 1) + "\"\n";
    }
    const std::string chain_root = "map MAP01 \"Root\" {}\ninclude \"1\"\n";
    const std::vector<IncludeCase> cases = {
        {"an include's levels",
         "include \"mapinfo/one.txt\" // Smiley One\nmap MAP02 \"Two\" {}",
         {{"mapinfo/one.txt", "map MAP01 \"One\" {}"}},
         "MAP01",
         "MAP01: One"},
        {"an unquoted path",
         "include one.txt\n",
         {{"one.txt", "map MAP01 \"One\"\n"}},
         "MAP01",
         "MAP01: One"},
        {"read in its place: a later definition wins",
         "map MAP01 \"Before\" {}\ninclude \"inc\"\nmap MAP02 \"After\" {}",
         {{"inc", "map MAP01 \"Included\" {} map MAP02 \"Included\" {}"}},
         "MAP01",
         "MAP01: Included"},
        {"read in its place: the including text's later definition wins",
         "map MAP01 \"Before\" {}\ninclude \"inc\"\nmap MAP02 \"After\" {}",
         {{"inc", "map MAP01 \"Included\" {} map MAP02 \"Included\" {}"}},
         "MAP02",
         "MAP02: After"},
        {"a loop is read once",
         "include \"a\"\nmap MAP03 \"Root\" {}",
         {{"a", "include \"b\" map MAP01 \"A\" {}"}, {"b", "include \"a\" map MAP02 \"B\" {}"}},
         "MAP02",
         "MAP02: B"},
        {"the text being read is not included, whatever the case of its path",
         "include \"zmapinfo\"\nmap MAP01 \"Root\" {}",
         {{"zmapinfo", "map MAP02 \"Again\" {}"}},
         "MAP02",
         std::nullopt},
        {"eight deep", chain_root, chain, "MAP09", "MAP09: Depth 8"},
        {"not nine", chain_root, chain, "MAP10", std::nullopt},
        {"an include not there is passed over",
         "include \"nowhere\" map MAP01 \"Root\" {}",
         {},
         "MAP01",
         "MAP01: Root"},
        {"a fault in an include ends that text only",
         "include \"broken\" map MAP03 \"Root\" {}",
         {{"broken", "map MAP01 \"A\" {} map MAP02 \"B"}},
         "MAP03",
         "MAP03: Root"},
        {"what an include read before its fault is kept",
         "include \"broken\"",
         {{"broken", "map MAP01 \"A\" {} map MAP02 \"B"}},
         "MAP01",
         "MAP01: A"},
        {"an include within a block is passed over",
         "map MAP01 \"Root\" { include \"inc\" }",
         {{"inc", "map MAP02 \"Included\" {}"}},
         "MAP02",
         std::nullopt},
    };
    for (const IncludeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto entries = c.entries;
        LevelNames names;
        names.add_file(
            {zmapinfo(c.root)}, [&entries](std::string_view path) -> std::optional<std::string> {
                const auto found = entries.find(std::string(path));
                return found == entries.end() ? std::nullopt : std::optional(found->second);
            });
        EXPECT_EQ(names.title(c.level), c.title);
    }
}

TEST(LevelNames, Emapinfo) {
    const NameSource fallback = dehacked("[STRINGS]\nHUSTR_1 = From DEHACKED\n");
    expect_titles({
        {"a name as written",
         {emapinfo("[MAP01]\nlevelname = E2M01: Shadow Port\ncreator = Joshy\n")},
         "MAP01",
         "E2M01: Shadow Port"},
        {"sections and keys in any case, blanks",
         {emapinfo("  [e1m1]  \r\n\tLevelName=NotHangar \r\n")},
         "E1M1",
         "NotHangar"},
        {"the = left out",
         {emapinfo("[MAP01]\nlevelname Evil Hell Lab\n")},
         "MAP01",
         "Evil Hell Lab"},
        {"comments",
         {emapinfo("[MAP01]\n# levelname = no\n; levelname = no\nlevelname = Yes\n")},
         "MAP01",
         "Yes"},
        {"a comment is not a section",
         {emapinfo("[MAP01]\n# [MAP02]\nlevelname = One\n")},
         "MAP02",
         std::nullopt},
        {"the next section ends one",
         {emapinfo("[MAP01]\nlevelname = One\n[MAP02]\nlevelname = Two\n")},
         "MAP01",
         "One"},
        {"a later definition wins",
         {emapinfo("[MAP01]\nlevelname = A\n[MAP02]\n[MAP01]\nlevelname = B\n")},
         "MAP01",
         "B"},
        {"a blank name names nothing",
         {emapinfo("[MAP01]\nlevelname = \n"), fallback},
         "MAP01",
         "From DEHACKED"},
        {"a name outside a section",
         {emapinfo("levelname = Nowhere\n[MAP01]\n"), fallback},
         "MAP01",
         "From DEHACKED"},
        {"a longer key",
         {emapinfo("[MAP01]\nlevelnames = No\n"), fallback},
         "MAP01",
         "From DEHACKED"},
        {"no include", {emapinfo("include \"x\"\n[MAP01]\nlevelname = One\n")}, "MAP01", "One"},
        {"kept before a fault",
         {emapinfo("[MAP01]\nlevelname = One\n[MAP02\nlevelname = Two\n")},
         "MAP01",
         "One"},
        {"nothing after a fault",
         {emapinfo("[MAP01]\n[MAP02\n[MAP03]\nlevelname = Three\n")},
         "MAP03",
         std::nullopt},
    });
}

TEST(LevelNames, Dehacked) {
    expect_titles({
        {"HUSTR_n as written",
         {dehacked("Patch File for DeHackEd v3.0\n\n[STRINGS]\nHUSTR_12 = MAP12: Railroads\n")},
         "MAP12",
         "MAP12: Railroads"},
        {"HUSTR_ExMy as written",
         {dehacked("[STRINGS]\nHUSTR_E1M1 = C1M1: Outer Prison\n")},
         "E1M1",
         "C1M1: Outer Prison"},
        {"HUSTR_E4M9", {dehacked("[STRINGS]\nHUSTR_E4M9 = Last\n")}, "E4M9", "Last"},
        {"HUSTR_33", {dehacked("[STRINGS]\nHUSTR_33 = Betray\n")}, "MAP33", "Betray"},
        {"PHUSTR_n where no HUSTR_n",
         {dehacked("[STRINGS]\nPHUSTR_5 = Plutonia\n")},
         "MAP05",
         "Plutonia"},
        {"THUSTR_n where neither", {dehacked("[STRINGS]\nTHUSTR_5 = TNT\n")}, "MAP05", "TNT"},
        {"HUSTR_n first",
         {dehacked("[STRINGS]\nTHUSTR_5 = TNT\nPHUSTR_5 = Plutonia\nHUSTR_5 = Doom II\n")},
         "MAP05",
         "Doom II"},
        {"PHUSTR_n before THUSTR_n",
         {dehacked("[STRINGS]\nTHUSTR_5 = TNT\nPHUSTR_5 = Plu\n")},
         "MAP05",
         "Plu"},
        {"a blank HUSTR_n names nothing",
         {dehacked("[STRINGS]\nHUSTR_27 =    \nPHUSTR_27 = Plutonia\n")},
         "MAP27",
         "Plutonia"},
        {"no HUSTR_34", {dehacked("[STRINGS]\nHUSTR_34 = No\n")}, "MAP34", std::nullopt},
        {"no PHUSTR_33",
         {dehacked("[STRINGS]\nPHUSTR_33 = No\nTHUSTR_33 = No\n")},
         "MAP33",
         std::nullopt},
        {"no HUSTR_E5M1", {dehacked("[STRINGS]\nHUSTR_E5M1 = No\n")}, "E5M1", std::nullopt},
        {"no HUSTR_E1M10", {dehacked("[STRINGS]\nHUSTR_E1M10 = No\n")}, "E1M10", std::nullopt},
        {"a value over lines ending in \\",
         {dehacked("[STRINGS]\nHUSTR_1 = The First \\\n            and Second \\\n   Part\n")},
         "MAP01",
         "The First and Second Part"},
        {"outside [STRINGS]",
         {dehacked("HUSTR_1 = No\n[PARS]\npar 1 30\nHUSTR_1 = No\n")},
         "MAP01",
         std::nullopt},
        {"the block ends at the next header",
         {dehacked("[STRINGS]\nHUSTR_2 = Two\n[CODEPTR]\nHUSTR_1 = No\n")},
         "MAP01",
         std::nullopt},
        {"classic Text blocks are not read",
         {dehacked("Text 6 6\nrunni2quiksv\n\nHUSTR_1 = No\n")},
         "MAP01",
         std::nullopt},
        {"# comments, any case, CRLF, blanks",
         {dehacked(
             "#[STRINGS]\r\n  [strings]  \r\n# HUSTR_1 = No\r\n\thustr_1\t=\tEntry way  \r\n")},
         "MAP01",
         "Entry way"},
        {"a later definition wins",
         {dehacked("[STRINGS]\nHUSTR_1 = A\n"), dehacked("[STRINGS]\nHUSTR_1 = B\n")},
         "MAP01",
         "B"},
        {"the file's strings together: HUSTR_n of an earlier lump before PHUSTR_n of a later one",
         {dehacked("[STRINGS]\nHUSTR_1 = H\n"), dehacked("[STRINGS]\nPHUSTR_1 = P\n")},
         "MAP01",
         "H"},
    });
}

TEST(LevelNames, Language) {
    expect_titles({
        {"HUSTR_n, header taken away",
         {language("[enu default]\n\nHUSTR_1 = \"Level 1: Entryway\";\n")},
         "MAP01",
         "MAP01: Entryway"},
        {"MAPnn: as the header",
         {language("[enu default]\nHUSTR_1 = \"MAP01: Entryway\";\n")},
         "MAP01",
         "MAP01: Entryway"},
        {"HUSTR_ExMy",
         {language("[enu default]\nHUSTR_E1M1 = \"E1M1: Hangar\";\n")},
         "E1M1",
         "E1M1: Hangar"},
        {"no header",
         {language("[enu default]\nHUSTR_1 = \"Point Insanity\";\n")},
         "MAP01",
         "MAP01: Point Insanity"},
        {"PHUSTR_n where no HUSTR_n",
         {language("[enu]\nPHUSTR_3 = \"level 3: Aztec\";\n")},
         "MAP03",
         "MAP03: Aztec"},
        {"[enu] before [default]",
         {language("[default]\nHUSTR_1 = \"D\";\n[enu]\nHUSTR_1 = \"E\";\n[default]\n"
                   "HUSTR_1 = \"D2\";\n")},
         "MAP01",
         "MAP01: E"},
        {"[en]",
         {language("[default]\nHUSTR_1 = \"D\";\n[en]\nHUSTR_1 = \"E\";\n")},
         "MAP01",
         "MAP01: E"},
        {"[eng]",
         {language("[eng]\nHUSTR_1 = \"E\";\n[default]\nHUSTR_1 = \"D\";\n")},
         "MAP01",
         "MAP01: E"},
        {"[default] alone", {language("[default]\nHUSTR_1 = \"D\";\n")}, "MAP01", "MAP01: D"},
        {"other languages are not read",
         {language("[fr de]\nHUSTR_1 = \"F\";\n")},
         "MAP01",
         std::nullopt},
        {"nothing before a section", {language("HUSTR_1 = \"None\";\n")}, "MAP01", std::nullopt},
        {"adjacent strings joined",
         {language("[enu default] // comment\nHUSTR_1 = \"Entry\"\n\t\"way\" /* x */ ;\n")},
         "MAP01",
         "MAP01: Entryway"},
        {"comments",
         {language("[enu]\n/* HUSTR_2 = \"no\"; */\n// HUSTR_2 = \"no\";\nHUSTR_2 = \"Yes\";\n")},
         "MAP02",
         "MAP02: Yes"},
        {"escapes and any case",
         {language("[ENU]\nhustr_1 = \"Say \\\"hi\\\" \\\\\";\n")},
         "MAP01",
         R"(MAP01: Say "hi" \)"},
        {"kept before a fault",
         {language("[enu]\nHUSTR_1 = \"A\";\nHUSTR_2 = \"B\"\nHUSTR_3 = \"C\";\n")},
         "MAP01",
         "MAP01: A"},
        {"the entry with the fault",
         {language("[enu]\nHUSTR_1 = \"A\";\nHUSTR_2 = \"B\"\nHUSTR_3 = \"C\";\n")},
         "MAP02",
         std::nullopt},
        {"nothing after a fault",
         {language("[enu]\nHUSTR_1 = \"A\";\nHUSTR_2 = \"B\"\nHUSTR_3 = \"C\";\n")},
         "MAP03",
         std::nullopt},
        {"an unterminated section header",
         {language("[enu\nHUSTR_1 = \"A\";\n")},
         "MAP01",
         std::nullopt},
    });
}

TEST(LevelNames, OrderOfSourcesAndFiles) {
    const NameSource u = umapinfo(R"(map MAP01 { levelname = "U" })");
    const NameSource z = zmapinfo(R"(map MAP01 "Z" {})");
    const NameSource e = emapinfo("[MAP01]\nlevelname = E\n");
    const NameSource d = dehacked("[STRINGS]\nHUSTR_1 = D\n");
    const NameSource l = language("[enu]\nHUSTR_1 = \"L\";\n");
    const NameSource lookup = zmapinfo(R"(map MAP01 lookup "KEY" {})");
    struct OrderCase {
        const char* what;
        std::vector<File> files;
        std::optional<std::string> title;
        /// Whether the sets read apart give the title too, else none: a set keeps only the
        /// strings of the keys its own definitions look up.
        bool apart_too = true;
    };
    const std::vector<OrderCase> cases = {
        {"UMAPINFO first", {{l, d, e, z, u}}, "MAP01: U"},
        {"then ZMAPINFO", {{l, d, e, z}}, "MAP01: Z"},
        {"then MAPINFO", {{l, d, e, mapinfo(R"(map MAP01 "M")")}}, "MAP01: M"},
        {"then EMAPINFO", {{l, d, e}}, "E"},
        {"then DEHACKED", {{l, d}}, "D"},
        {"then LANGUAGE", {{l}}, "MAP01: L"},
        {"none", {{}}, std::nullopt},
        {"the kind before the file", {{u}, {l, d, e, z}}, "MAP01: U"},
        {"a later file wins in its kind",
         {{zmapinfo(R"(map MAP01 "First" {})")}, {zmapinfo(R"(map MAP01 "Second" {})")}},
         "MAP01: Second"},
        {"a later file's MAPINFO and an earlier one's ZMAPINFO are one kind",
         {{zmapinfo(R"(map MAP01 "First" {})")}, {mapinfo(R"(map MAP01 "Second")")}},
         "MAP01: Second"},
        {"a ZMAPINFO hides the MAPINFO of its own file only",
         {{mapinfo(R"(map MAP01 "First")")}, {zmapinfo(R"(map MAP02 "Second" {})")}},
         "MAP01: First"},
        {"a later file that names nothing leaves the earlier one",
         {{zmapinfo(R"(map MAP01 "First" {})")}, {zmapinfo(R"(map MAP01 " " {})")}},
         "MAP01: First"},
        {"a later file's DEHACKED wins", {{d}, {dehacked("[STRINGS]\nHUSTR_1 = D2\n")}}, "D2"},
        {"a later file's PHUSTR_n over an earlier one's HUSTR_n",
         {{d}, {dehacked("[STRINGS]\nPHUSTR_1 = P\n")}},
         "P"},
        {"a later file's LANGUAGE wins",
         {{l}, {language("[default]\nHUSTR_1 = \"L2\";")}},
         "MAP01: L2"},
        {"a key looked up in a later file",
         {{lookup}, {dehacked("[STRINGS]\nKEY = Level 1: Later\n")}},
         "MAP01: Later",
         false},

        {"the later file's string for a key",
         {{dehacked("[STRINGS]\nKEY = A\n")}, {dehacked("[STRINGS]\nKEY = B\n"), lookup}},
         "MAP01: B"},
        {"DEHACKED strings before a later file's LANGUAGE",
         {{dehacked("[STRINGS]\nKEY = D\n"), lookup}, {language("[enu]\nKEY = \"L\";")}},
         "MAP01: D"},
        {"an earlier file's English before a later file's [default]",
         {{language("[enu]\nKEY = \"E\";"), lookup}, {language("[default]\nKEY = \"D\";")}},
         "MAP01: E"},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.what);
        LevelNames names;
        // The same files each in a set of its own, the sets added one after another.
        LevelNames joined;
        for (const File& file : c.files) {
            names.add_file(file, {});
            LevelNames own;
            own.add_file(file, {});
            joined.add_later(own);
        }
        EXPECT_EQ(names.title("MAP01"), c.title);
        EXPECT_EQ(joined.title("MAP01"), c.apart_too ? c.title : std::nullopt);
    }
}

/// A text of the given size made of a pattern repeated, cut at the end.
std::string repeated(std::string_view pattern, std::size_t size) {
    std::string text;
    text.reserve(size);
    while (text.size() < size) {
        text.append(pattern.substr(0, size - text.size()));
    }
    return text;
}

TEST(LevelNames, LargeAndHostileTexts) {
    constexpr std::size_t limit = std::size_t{16} << 20;
    const std::string named = "[STRINGS]\nHUSTR_1 = Named\n";
    {
        SCOPED_TRACE("a source over 16 MiB is passed over, one of 16 MiB read");
        LevelNames over;
        over.add_file({dehacked(named + std::string(limit + 1 - named.size(), '\n'))}, {});
        EXPECT_EQ(over.title("MAP01"), std::nullopt);
        LevelNames at;
        at.add_file({dehacked(named + std::string(limit - named.size(), '\n'))}, {});
        EXPECT_EQ(at.title("MAP01"), "Named");
    }
    {
        SCOPED_TRACE("an include over 16 MiB is passed over");
        const std::string large = R"(map MAP02 "Large" {})" + std::string(limit, ' ');
        LevelNames names;
        names.add_file({zmapinfo("include \"large\" map MAP01 \"Root\" {}")},
                       [&large](std::string_view) { return std::optional(large); });
        EXPECT_EQ(names.title("MAP01"), "MAP01: Root");
        EXPECT_EQ(names.title("MAP02"), std::nullopt);
    }
    {
        SCOPED_TRACE("texts that include each other many times over");
        std::string text;
        for (int i = 0; i < 2000; ++i) {
            text += "include \"" + std::to_string(i) + "\"\n";
        }
        text += "map MAP01 \"Reached\" {}\n";
        LevelNames names;
        names.add_file({zmapinfo(text)}, [&text](std::string_view) { return std::optional(text); });
        EXPECT_EQ(names.title("MAP01"), "MAP01: Reached");
    }
    {
        SCOPED_TRACE("many lookups of one level through long texts");
        std::string definitions;
        for (int i = 0; i < 100000; ++i) {
            definitions += i % 2 ? "map MAP01 lookup \"A\" {}\n" : "map MAP01 lookup \"B\" {}\n";
        }
        const std::string blank_after_header = "MAP01: " + std::string(4 << 20, ' ');
        LevelNames names;
        names.add_file(
            {zmapinfo(definitions), language("[enu]\nA = \"" + blank_after_header + "\";\nB = \"" +
                                             blank_after_header + "\";\n")},
            {});
        EXPECT_EQ(names.title("MAP01"), std::nullopt);
    }
    // Texts that are all one construct, or cut inside one: each is read in one pass.
    const std::vector<std::string> patterns = {"map ",
                                               "map MAP01 ",
                                               "map MAP01 \"A\" ",
                                               "map MAP01 lookup \"K\" {",
                                               "{",
                                               "}",
                                               "\"",
                                               "/*",
                                               "//",
                                               ";",
                                               "[",
                                               "[MAP01]\nlevelname = A\n",
                                               "MAP MAP01 { levelname = \"A\" ",
                                               "HUSTR_1 = \"A\" ",
                                               "[STRINGS]\nHUSTR_1 = A \\\n",
                                               "1: E1M1: ",
                                               "include \"x\" ",
                                               std::string("\0\xff\x80\"", 4)};
    for (const std::string& pattern : patterns) {
        SCOPED_TRACE(pattern);
        const std::string text = repeated(pattern, 4 << 20);
        LevelNames names;
        names.add_file(
            {umapinfo(text), zmapinfo(text), emapinfo(text), dehacked(text), language(text)},
            [&text](std::string_view) { return std::optional(text); });
        names.add_file({mapinfo(text), dehacked("[STRINGS]\nK = " + text)}, {});
        for (const char* level : {"MAP01", "E1M1", "X"}) {
            const auto title = names.title(level);
            EXPECT_TRUE(!title || !title->empty());
        }
    }
}

/// Texts read one at a time as their turn comes, counted against a document's budget
/// before they are read: past 64 MiB further sources and includes are passed over, and an
/// entry included twice is read once.
TEST(LevelNames, LevelsAndDefinitionsPastTheirLimits) {
    // 8,192 levels are named; 2^17 definitions of one file are read, those of levels past
    // the 8,192 counted too, a definition that repeats the one before it once.
    std::string levels;
    for (int i = 1; i <= 8192; ++i) {
        levels += "map " + std::to_string(i) + " \"Name " + std::to_string(i) + "\"\n";
    }
    const auto names_of = [&](const std::string& more) {
        LevelNames names;
        names.add_file({mapinfo(levels + more)}, {});
        return names;
    };
    const auto alternating = [](std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i) {
            text += i % 2 == 0 ? "map 9000 \"X\"\n" : "map 9000 \"Y\"\n";
        }
        return text;
    };
    const std::string late = "map 1 \"Late\"\nmap 8192 lookup \"KEY\"\n";
    const std::size_t left = (std::size_t{1} << 17) - 8192;
    {
        SCOPED_TRACE("a level past the limit has no title; one within it takes a later one");
        const LevelNames names = names_of("map 8193 \"Past\"\nmap 2 \"Again\"\n");
        EXPECT_EQ(names.title("MAP8192"), "MAP8192: Name 8192");
        EXPECT_EQ(names.title("MAP8193"), std::nullopt);
        EXPECT_EQ(names.title("MAP02"), "MAP02: Again");
    }
    {
        SCOPED_TRACE("definitions past 2^17 are passed over, those of levels past 8,192 counted");
        EXPECT_EQ(names_of(alternating(left) + late).title("MAP01"), "MAP01: Name 1");
        EXPECT_EQ(names_of(alternating(left - 1) + late).title("MAP01"), "MAP01: Late");
        std::string repeated;
        for (std::size_t i = 0; i < left; ++i) {
            repeated += "map 9000 \"X\"\n";
        }
        EXPECT_EQ(names_of(repeated + late).title("MAP01"), "MAP01: Late");
    }
}

TEST(LevelNames, ReadingWithinTheDocumentsBudget) {
    static constexpr std::int64_t limit = std::int64_t{16} << 20;
    const auto sized = [](const std::string& text) {
        return text + std::string(static_cast<std::size_t>(limit) - text.size(), '\n');
    };
    struct Reads {
        std::vector<std::size_t> sources;
        std::map<std::string, int> includes;
    };
    // Six DEHACKED of 16 MiB each naming MAP01 by its number, with the include sizes given.
    const auto file_of = [&](Reads& reads, const std::string& mapinfo_text) {
        NameFile file;
        file.sources.push_back(
            {NameSourceKind::zmapinfo, "ZMAPINFO", static_cast<std::int64_t>(mapinfo_text.size())});
        for (int i = 0; i < 6; ++i) {
            file.sources.push_back({NameSourceKind::dehacked, "DEHACKED", limit});
        }
        file.read = [&reads, mapinfo_text, sized](std::size_t i) -> std::optional<std::string> {
            reads.sources.push_back(i);
            if (i == 0) {
                return mapinfo_text;
            }
            return sized("[STRINGS]\nHUSTR_1 = Source " + std::to_string(i) + "\n");
        };
        file.include_size = [](std::string_view path) -> std::optional<std::int64_t> {
            if (path == "big" || path == "small") {
                return path == "big" ? limit : 40;
            }
            return std::nullopt;
        };
        file.include = [&reads](std::string_view path) -> std::optional<std::string> {
            ++reads.includes[std::string(path)];
            return path == "small" ? std::optional<std::string>("map MAP02 \"Small\" {}")
                                   : std::optional<std::string>(
                                         std::string(static_cast<std::size_t>(limit), ' '));
        };
        return file;
    };
    {
        SCOPED_TRACE("four sources of 16 MiB fit, the later ones are not read");
        Reads reads;
        LevelNames names;
        NameTextBudget budget;
        names.add_file(file_of(reads, ""), budget);
        EXPECT_EQ(reads.sources, (std::vector<std::size_t>{0, 1, 2, 3, 4}));
        // The empty ZMAPINFO took nothing; the later DEHACKED wins.
        EXPECT_EQ(names.title("MAP01"), "Source 4");
        // The budget is the document's: a second file gets nothing more.
        Reads more;
        LevelNames later;
        later.add_file(file_of(more, ""), budget);
        EXPECT_EQ(more.sources, (std::vector<std::size_t>{0}));
        EXPECT_EQ(later.title("MAP01"), std::nullopt);
    }
    {
        SCOPED_TRACE("includes counted before they are read, each read once");
        std::string mapinfo_text;
        for (int i = 0; i < 1100; ++i) {
            mapinfo_text += "include \"big\" include \"small\"\n";
        }
        Reads reads;
        LevelNames names;
        NameTextBudget budget;
        names.add_file(file_of(reads, mapinfo_text), budget);
        EXPECT_EQ(reads.includes["big"], 1);
        EXPECT_EQ(reads.includes["small"], 1);
        EXPECT_EQ(names.title("MAP02"), "MAP02: Small");
        // What is left after the ZMAPINFO and the includes: two of the sources.
        EXPECT_EQ(reads.sources, (std::vector<std::size_t>{0, 1, 2}));
        EXPECT_EQ(names.title("MAP01"), "Source 2");
    }
}

TEST(LevelNames, LongTitlesAreCut) {
    const std::string e_acute = "\xC3\xA9";
    const auto times = [](const std::string& text, int count) {
        std::string out;
        for (int i = 0; i < count; ++i) {
            out += text;
        }
        return out;
    };
    struct CutCase {
        const char* what;
        std::string name;
        std::string title;
    };
    const CutCase cases[] = {
        {"200 characters are kept whole", times("a", 200), times("a", 200)},
        {"the 201st starts the cut", times("a", 201), times("a", 200) + "..."},
        {"a cut keeps whole UTF-8 characters", times(e_acute, 300), times(e_acute, 200) + "..."},
        {"16 MiB", std::string(16 << 20 >> 1, 'x'), std::string(200, 'x') + "..."},
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.what);
        LevelNames names;
        names.add_file({dehacked("[STRINGS]\nHUSTR_1 = " + c.name + "\n")}, {});
        EXPECT_EQ(names.title("MAP01"), c.title);
    }
}

} // namespace
} // namespace quon
