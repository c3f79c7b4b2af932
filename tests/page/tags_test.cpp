#include <gtest/gtest.h>

#include <cmath>

#include "page/page.h"
#include "support/test_wad.h"

namespace quon {
namespace {

using test::basic_level;
using test::run_on;

TEST(Tags, OnANamedPaperEveryTableTagStaysInsideItsDiscAndKeepsItsStretchWhereItFits) {
    // Ink boxes as Ghostscript's Helvetica-Bold draws them; the limit is the black of the
    // disc: an object's whole disc, a monster's or a start's inner one.
    for (const Game game : {Game::doom, Game::heretic, Game::hexen, Game::strife, Game::chex}) {
        for (const ThingInfo& info : thing_table(game)) {
            SCOPED_TRACE(std::string(game_title(game)) + " " + std::string(info.tag));
            const bool object = info.group == ThingGroup::object;
            const TagSetting wide = tag_setting(info.tag, info.group);
            const TagSetting inside = tag_setting(info.tag, info.group, true);
            EXPECT_EQ(wide.stretch_x, object ? 1.2 : 1);
            EXPECT_LE(inside.stretch_x, wide.stretch_x);
            EXPECT_GT(inside.stretch_x, 0.5);
            EXPECT_EQ(inside.stretch_y, wide.stretch_y);
            // Thousandths, as the documents write them.
            EXPECT_DOUBLE_EQ(inside.stretch_x * 1000, std::round(inside.stretch_x * 1000));
            // Centred as before: the glyphs' left ends move by the narrowing alone.
            if (inside.stretch_x == wide.stretch_x) {
                for (std::size_t i = 0; i < wide.count; ++i) {
                    EXPECT_EQ(inside.x[i], wide.x[i]);
                }
            }
        }
    }
    // The widest tags of Doom's objects as they were measured: medikit and armor bonus.
    EXPECT_LT(tag_setting("MK", ThingGroup::object, true).stretch_x, 1.2);
    EXPECT_LT(tag_setting("AM", ThingGroup::object, true).stretch_x, 1.2);
    EXPECT_EQ(tag_setting("SR", ThingGroup::monster, true).stretch_x, 1);
}

TEST(Tags, OnANamedPaperEveryTagIsDrawnAfterEveryDisc) {
    build::Level level = basic_level();
    level.things = build::things(
        {{1, 2, 90, 3001, 0x07}, {8, 9, 0, 2012, 0x07}, {30, 9, 0, 1, 0x07}, {60, 9, 0, 13, 0x07}});
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{"/P", "A4"}, {"/P", "A4", "/C"}}) {
        std::vector<std::string> args = {"/W", "x.wad", "/S3"};
        args.insert(args.end(), extra.begin(), extra.end());
        const auto result = run_on(test::wad_with_level(level), args);
        ASSERT_EQ(result.status, 0) << result.err;
        const std::string map = result.out.substr(result.out.rfind("/minr "));
        const auto first_tag = map.find(" t");
        ASSERT_NE(first_tag, std::string::npos) << map;
        const bool colour = extra.size() == 3;
        for (const char* disc : {" m\n", " a\n", " k\n"}) {
            const auto last = map.rfind(disc);
            EXPECT_EQ(last != std::string::npos, disc[1] != 'k' || colour) << disc;
            if (last != std::string::npos) {
                EXPECT_LT(last, first_tag) << disc;
            }
        }
        EXPECT_NE(map.find("(IM) 1 20 1 2 tm\n"), std::string::npos) << map;
        EXPECT_NE(map.find("(MK) 0.931 8 9 ta\n"), std::string::npos) << map;
    }
}

} // namespace
} // namespace quon
