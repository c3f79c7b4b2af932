// The hint after an unknown level (runs of consecutive names, the count, the cut after 20
// items) and the tab-separated listing of /D /ALL.

#include <gtest/gtest.h>

#include "../../src/run/level_list.h"

namespace quon {
namespace {

// Makes one name for each number from first to last, both included, so ("MAP", 1, 32, 2) gives
// MAP01 to MAP32. Width is a minimum, and last below first gives an empty list.
std::vector<std::string> numbered(std::string_view prefix, int first, int last, int width) {
    std::vector<std::string> names;
    for (int n = first; n <= last; ++n) {
        std::string digits = std::to_string(n);
        // Without the max, a number longer than width, such as 10 at width 1, would give -1, which
        // the cast turns into a huge count of zeros.
        digits.insert(0, static_cast<std::size_t>(std::max(0, width - int(digits.size()))), '0');
        names.push_back(std::string(prefix) + digits);
    }
    return names;
}

// Keeps the order of the parts and neither sorts nor drops duplicates, so a case controls exactly
// which names are neighbours.
std::vector<std::string> joined(std::vector<std::vector<std::string>> parts) {
    std::vector<std::string> names;
    for (auto& part : parts) {
        names.insert(names.end(), part.begin(), part.end());
    }
    return names;
}

TEST(LevelsHint, NamesTheLevelsInRuns) {
    const struct {
        const char* what;
        // Order matters, as a run joins neighbours only: MAP04 and MAP5 stay apart because their
        // digit counts differ, although 5 follows 4.
        std::vector<std::string> names;
        // The cut counts items, but the remainder counts levels: 20 single maps fill the list,
        // then MAP41 to MAP43 and E1 to E2 add 3 + 2 = "5 more", making 25 in all.
        const char* hint;
    } cases[] = {
        {"a megawad", numbered("MAP", 1, 32, 2),
         "FREEDOOM2.WAD has 32 levels: MAP01 to MAP32; give one with /L, or /ALL for all.\n"},
        {"episodes", joined({numbered("E1M", 1, 9, 1), numbered("E2M", 1, 9, 1)}),
         "FREEDOOM2.WAD has 18 levels: E1M1 to E1M9, E2M1 to E2M9; give one with /L, or /ALL "
         "for all.\n"},
        {"one level",
         {"MAP01"},
         "FREEDOOM2.WAD has 1 level: MAP01; give one with /L, or /ALL for all.\n"},
        {"none", {}, "FREEDOOM2.WAD has no levels.\n"},
        {"gaps, other digit counts and names without numbers",
         {"MAP01", "MAP02", "MAP04", "MAP5", "MAP6", "TITLEMAP", "E1M10", "E1M11"},
         "FREEDOOM2.WAD has 8 levels: MAP01 to MAP02, MAP04, MAP5 to MAP6, TITLEMAP, E1M10 to "
         "E1M11; give one with /L, or /ALL for all.\n"},
        {"more than 20 items",
         joined({numbered("MAP", 1, 1, 2),   numbered("MAP", 3, 3, 2),   numbered("MAP", 5, 5, 2),
                 numbered("MAP", 7, 7, 2),   numbered("MAP", 9, 9, 2),   numbered("MAP", 11, 11, 2),
                 numbered("MAP", 13, 13, 2), numbered("MAP", 15, 15, 2), numbered("MAP", 17, 17, 2),
                 numbered("MAP", 19, 19, 2), numbered("MAP", 21, 21, 2), numbered("MAP", 23, 23, 2),
                 numbered("MAP", 25, 25, 2), numbered("MAP", 27, 27, 2), numbered("MAP", 29, 29, 2),
                 numbered("MAP", 31, 31, 2), numbered("MAP", 33, 33, 2), numbered("MAP", 35, 35, 2),
                 numbered("MAP", 37, 37, 2), numbered("MAP", 39, 39, 2), numbered("MAP", 41, 43, 2),
                 numbered("E", 1, 2, 1)}),
         "FREEDOOM2.WAD has 25 levels: MAP01, MAP03, MAP05, MAP07, MAP09, MAP11, MAP13, MAP15, "
         "MAP17, MAP19, MAP21, MAP23, MAP25, MAP27, MAP29, MAP31, MAP33, MAP35, MAP37, MAP39 and "
         "5 more; give one with /L, or /ALL for all.\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(levels_hint("FREEDOOM2.WAD", c.names), c.hint);
    }
}

// An empty title keeps its column, hence the two tabs in MAP02's line, while an empty last field
// is left out together with its tab.
TEST(LevelList, OneLineALevelTabSeparated) {
    // MAP03's title holds a tab and a newline, which would split the row; each comes out as a
    // question mark.
    const std::vector<ListedLevel> levels = {
        {"MAP01", "Doom", "Doom", "MAP01: Hydroelectric Plant", ""},
        {"MAP02", "UDMF zdoom", "Hexen", "", "maps/map02.wad"},
        {"MAP03", "Hexen", "Hexen", "A\ttitle\nsplit", ""},
    };
    StringSink sink;
    write_level_list(levels, sink);
    EXPECT_EQ(sink.text(), "MAP01\tDoom\tDoom\tMAP01: Hydroelectric Plant\n"
                           "MAP02\tUDMF zdoom\tHexen\t\tmaps/map02.wad\n"
                           "MAP03\tHexen\tHexen\tA?title?split\n");
}

} // namespace
} // namespace quon
