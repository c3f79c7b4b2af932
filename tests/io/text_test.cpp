/*
 * Runs the text helpers over short literals: searching, comparing and changing case, where only A
 * to Z and a to z count as letters. Bytes past ASCII must pass through the case helpers unchanged.
 */
#include "io/text.h"

#include <gtest/gtest.h>

namespace quon {
namespace {

TEST(Text, FindsANeedleWithoutRegardToAsciiCase) {
    struct Case {
        std::string_view text;
        std::string_view needle;
        std::size_t at;
    };
    const Case cases[] = {
        {"MAP05: hall", "5: ", 4},
        {"e1m1: Hangar", "E1M1: ", 0},
        {"the end E1M1: ", "e1m1: ", 8},
        {"ab", "abc", std::string_view::npos},
        {"", "a", std::string_view::npos},
        {"abc", "", 0},
        {"", "", 0},
        // Only ASCII letters fold: "@" is no "`", and bytes past ASCII stay themselves.
        {"@", "`", std::string_view::npos},
        {"\xC9t\xE9", "\xE9", 2},
        {"\xC9t\xE9", "\xC9T", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " / " + std::string(c.needle));
        EXPECT_EQ(find_ignoring_case(c.text, c.needle), c.at);
    }
}

TEST(Text, ComparesAndRaisesOnlyAsciiLetters) {
    EXPECT_TRUE(same_ignoring_case("MapInfo", "MAPINFO"));
    EXPECT_FALSE(same_ignoring_case("MAP", "MAP0"));
    // These two differ by 0x20, 0x5B against 0x7B, just as an upper and a lower case letter do, so
    // folding by that bit alone would make them equal.
    EXPECT_FALSE(same_ignoring_case("[", "{"));
    EXPECT_TRUE(starts_with_ignoring_case("maps/MAP01.wad", "MAPS/"));
    EXPECT_FALSE(starts_with_ignoring_case("map", "maps/"));
    EXPECT_TRUE(ends_with_ignoring_case("MAP01.WAD", ".wad"));
    EXPECT_FALSE(ends_with_ignoring_case("ad", ".wad"));
    EXPECT_EQ(to_upper_ascii("doom2.wad \xE9"), "DOOM2.WAD \xE9");
    EXPECT_EQ(to_lower_ascii("ZMAPINFO_1"), "zmapinfo_1");
    // Letters are raised, the slash stays, and the tab and 0x7F each become a question mark.
    EXPECT_EQ(printable_name("mods/a\tb\x7F.pk3"), "MODS/A?B?.PK3");
}

} // namespace
} // namespace quon
