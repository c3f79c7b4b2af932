// Each game's table of things: facts that a wrong table would break, the rules every row
// follows, and the page that lists the tables.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "game/game.h"

namespace quon {
namespace {

using K = LineKind;
using G = ThingGroup;

constexpr Game all_games[] = {Game::doom, Game::heretic, Game::hexen, Game::strife, Game::chex};

/// Its tag, with the radius of a monster's disc in three places and a player start's
/// after it, as one text to compare: "(SR)  20", "(P1) 16", "(BK)".
std::string tag_and_radius(const ThingInfo& info) {
    std::string tag = "(" + std::string(info.tag) + ")";
    std::string radius = std::to_string(info.radius);
    switch (info.group) {
    case G::monster:
        return tag + " " + std::string(3 - std::min<std::size_t>(3, radius.size()), ' ') + radius;
    case G::player_start:
        return tag + " " + radius;
    case G::object:
        return tag;
    }
    return {};
}

TEST(Things, FactsOfEachGame) {
    struct Case {
        Game game;
        std::int32_t type;
        /// Null when the game draws no such thing.
        const char* tag_and_radius;
        ThingGroup group = G::object;
        LineKind key = K::plain;
        bool multi_player_only = false;
    };
    const Case cases[] = {
        {Game::doom, 7, "(SP) 128", G::monster},
        {Game::doom, 3003, "(BR)  24", G::monster},
        {Game::doom, 13, "(RK)", G::object, K::red_key},
        // Heretic's numbers are its own: 7 is D'Sparil, not Doom's spider mastermind.
        {Game::heretic, 7, "(DP)  28", G::monster},
        {Game::heretic, 9, "(MA)  28", G::monster},
        {Game::heretic, 73, "(GK)", G::object, K::green_key},
        {Game::heretic, 79, "(BK)", G::object, K::blue_key},
        {Game::heretic, 80, "(YK)", G::object, K::yellow_key},
        {Game::heretic, 5, "(FG)  16", G::monster},
        {Game::heretic, 2002, "(FI)", G::object},
        {Game::heretic, 1, "(P1) 16", G::player_start},
        {Game::heretic, 11, "(DS) 16", G::player_start, K::plain, true},
        {Game::heretic, 14, "(TX) 16", G::player_start},
        {Game::heretic, 3001, nullptr},
        {Game::heretic, 13, "(MS)", G::object},
        // Hexen's 9 is a rock (the first of its numbers), not the minotaur.
        {Game::hexen, 9, nullptr},
        {Game::hexen, 10200, "(KO)  65", G::monster},
        {Game::hexen, 10030, "(ET)  25", G::monster},
        {Game::hexen, 9100, "(P5) 16", G::player_start, K::plain, true},
        {Game::hexen, 9103, "(P8) 16", G::player_start, K::plain, true},
        {Game::hexen, 8030, "(K1)", G::object, K::several_keys},
        {Game::hexen, 8200, "(KB)", G::object, K::several_keys},
        {Game::hexen, 3000, nullptr},
        {Game::hexen, 10201, nullptr},
        {Game::hexen, 3001, nullptr},
        {Game::strife, 1, "(P1) 18", G::player_start},
        {Game::strife, 8, "(P8) 18", G::player_start, K::plain, true},
        {Game::strife, 118, "(R1) 18", G::player_start},
        {Game::strife, 127, "(R0) 18", G::player_start},
        {Game::strife, 14, "(TX) 16", G::player_start},
        {Game::strife, 128, "(EN) 130", G::monster},
        {Game::strife, 204, "(KG)   6", G::monster},
        {Game::strife, 72, "(BA)  20", G::monster},
        {Game::strife, 13, "(IC)", G::object, K::several_keys},
        {Game::strife, 3003, "(TE)  20", G::monster},
        {Game::strife, 9001, nullptr},
        {Game::chex, 3003, "(FL)  44", G::monster},
        {Game::chex, 9, "(FB)  20", G::monster},
        {Game::chex, 5, "(BK)", G::object, K::blue_key},
        {Game::chex, 2006, "(LD)", G::object},
        {Game::chex, 7, nullptr},
        {Game::chex, 2023, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(game_title(c.game)) + " " + std::to_string(c.type));
        const ThingInfo* info = find_thing(c.game, c.type);
        if (c.tag_and_radius == nullptr) {
            EXPECT_EQ(info, nullptr);
            continue;
        }
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(tag_and_radius(*info), c.tag_and_radius);
        EXPECT_EQ(info->group, c.group);
        EXPECT_EQ(info->key, c.key);
        EXPECT_EQ(info->multi_player_only, c.multi_player_only);
    }
}

/// Whether a name is written as every name is: in lower case, but for the words kept as the
/// games write them, which are never written otherwise.
bool written_in_the_names_style(std::string_view name) {
    constexpr std::string_view kept[] = {"D'Sparil", "Korax", "Macil", "BFG9000", "ID"};
    const auto lower = [](std::string_view text) {
        std::string lowered(text);
        std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return lowered;
    };
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find(' ', start), name.size());
        const std::string_view word = name.substr(start, end - start);
        const auto* keep = std::find_if(std::begin(kept), std::end(kept), [&](std::string_view k) {
            return lower(k) == lower(word);
        });
        if (keep != std::end(kept) ? word != *keep : word != lower(word)) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

TEST(Things, NamesAreLowerCaseButTheKeptWords) {
    const struct {
        Game game;
        std::int32_t type;
        const char* name;
    } names[] = {
        {Game::doom, 3001, "imp"},
        {Game::doom, 2006, "BFG9000"},
        {Game::doom, 72, "commander keen"},
        {Game::heretic, 1, "player 1 start"},
        {Game::heretic, 73, "green key"},
        {Game::heretic, 5, "fire gargoyle"},
        {Game::heretic, 7, "D'Sparil"},
        {Game::heretic, 15, "disciple of D'Sparil"},
        {Game::hexen, 10200, "Korax"},
        {Game::hexen, 10100, "zedek (fighter)"},
        {Game::hexen, 9003, "heart of D'Sparil"},
        {Game::hexen, 18, "wraithverge piece 1"},
        {Game::strife, 64, "Macil"},
        {Game::strife, 200, "Macil"},
        {Game::strife, 13, "ID card"},
        {Game::strife, 184, "ID badge"},
        {Game::chex, 3003, "flembrane"},
        {Game::chex, 2018, "chex(r) armor"},
    };
    for (const auto& c : names) {
        SCOPED_TRACE(std::string(game_title(c.game)) + " " + std::to_string(c.type));
        const ThingInfo* info = find_thing(c.game, c.type);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->name, c.name);
    }
    // The rule every row's name is checked by, on names that follow it and names that break it.
    const struct {
        const char* name;
        bool follows;
    } styles[] = {
        {"green key", true}, {"Green key", false},       {"green Key", false},
        {"ID card", true},   {"id card", false},         {"Id card", false},
        {"Korax", true},     {"korax", false},           {"heart of D'sparil", false},
        {"bfg9000", false},  {"grenade launcher", true}, {"macil", false},
    };
    for (const auto& c : styles) {
        EXPECT_EQ(written_in_the_names_style(c.name), c.follows) << c.name;
    }
}

bool drawn_without_mul(std::int32_t type) {
    return type == 1 || type == 14 || (type >= 118 && type <= 127);
}

TEST(Things, EveryRowFollowsTheRules) {
    for (const Game game : all_games) {
        SCOPED_TRACE(game_title(game));
        const std::span<const ThingInfo> table = thing_table(game);
        ASSERT_FALSE(table.empty());
        std::set<std::int32_t> types;
        for (const ThingInfo& info : table) {
            SCOPED_TRACE(info.type);
            EXPECT_TRUE(types.insert(info.type).second) << "listed twice";
            EXPECT_EQ(find_thing(game, info.type), &info);
            EXPECT_EQ(info.tag.size(), 2U);
            EXPECT_TRUE(written_in_the_names_style(info.name)) << info.name;
            EXPECT_GT(info.radius, 0);
            EXPECT_EQ(info.multi_player_only,
                      info.group == G::player_start && !drawn_without_mul(info.type));
            if (info.group != G::object) {
                EXPECT_EQ(info.key, K::plain);
            }
            if (info.key != K::plain) {
                const bool coloured =
                    game == Game::doom || game == Game::heretic || game == Game::chex;
                EXPECT_EQ(info.key == K::several_keys, !coloured);
                EXPECT_TRUE(game == Game::heretic || info.key != K::green_key);
            }
        }
        EXPECT_TRUE(std::is_sorted(
            table.begin(), table.end(),
            [](const ThingInfo& a, const ThingInfo& b) { return a.group < b.group; }))
            << "monsters, then player starts, then objects";
        // Every game draws its teleport destinations as Doom does.
        ASSERT_NE(find_thing(game, 14), nullptr);
        EXPECT_EQ(tag_and_radius(*find_thing(game, 14)), "(TX) 16");
        // Types the table does not list find nothing, whether in its range or out of it.
        for (std::int32_t type = -2; type <= 11000; ++type) {
            if (!types.contains(type)) {
                EXPECT_EQ(find_thing(game, type), nullptr) << type;
            }
        }
        EXPECT_EQ(find_thing(game, std::numeric_limits<std::int32_t>::max()), nullptr);
        EXPECT_EQ(find_thing(game, std::numeric_limits<std::int32_t>::min()), nullptr);
    }
}

/// How the page names the colour a key is drawn in with /C.
std::string key_colour(LineKind key) {
    switch (key) {
    case K::red_key:
        return "red";
    case K::blue_key:
        return "blue";
    case K::yellow_key:
        return "yellow";
    case K::green_key:
        return "green";
    case K::several_keys:
        return "purple";
    default:
        return "";
    }
}

/// "2, 3, 4 and 11".
std::string listed(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) {
        text += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
    }
    return text;
}

/// What Doom's rows say that the program does not hold: the aside after a name ("shotgun
/// guy (former sergeant)") and the name Freedoom gives the thing, by type.
struct OtherNames {
    std::string aside;
    std::string freedoom;
};

/// The other names of Doom's rows on the page, from its Doom heading to the next heading.
std::map<std::int32_t, OtherNames> doom_other_names(const std::string& page) {
    std::map<std::int32_t, OtherNames> names;
    const std::size_t start = page.find("## " + std::string(game_title(Game::doom)) + "\n");
    std::istringstream lines(page.substr(start == std::string::npos ? page.size() : start + 3));
    for (std::string line; std::getline(lines, line) && !line.starts_with("## ");) {
        if (!line.starts_with("| (")) {
            continue;
        }
        std::vector<std::string> cells;
        for (std::size_t at = 1, bar; (bar = line.find(" |", at)) != std::string::npos;
             at = bar + 2) {
            cells.push_back(line.substr(at + 1, bar - at - 1));
        }
        if (cells.size() != 5) {
            continue;
        }
        OtherNames& other = names[std::stoi(cells[1])];
        const std::size_t aside = cells[2].find(" (");
        if (aside != std::string::npos && cells[2].ends_with(")")) {
            other.aside = cells[2].substr(aside);
        }
        other.freedoom = cells[4];
    }
    return names;
}

/// The page's tables, from its first game's heading to its end; Doom's with a column of
/// Freedoom's names.
std::string tables_page(const std::map<std::int32_t, OtherNames>& doom_names) {
    std::ostringstream page;
    for (const Game game : all_games) {
        const bool doom = game == Game::doom;
        const std::span<const ThingInfo> table = thing_table(game);
        page << "## " << game_title(game) << "\n";
        std::vector<std::string> multi;
        for (const ThingInfo& info : table) {
            if (info.multi_player_only) {
                multi.push_back(std::to_string(info.type));
            }
        }
        const struct {
            ThingGroup group;
            std::string heading;
            const char* last_column;
        } parts[] = {
            {G::monster, "Monsters.", "radius"},
            {G::player_start, "Player starts (" + listed(multi) + " only with `/MUL`).", "radius"},
            {G::object, "Objects.", "key"},
        };
        for (const auto& part : parts) {
            page << "\n**" << part.heading << "**\n\n"
                 << "| tag | type | thing | " << part.last_column
                 << (doom ? " | in Freedoom |\n|---|---|---|---|---|\n"
                          : " |\n|---|---|---|---|\n");
            for (const ThingInfo& info : table) {
                if (info.group != part.group) {
                    continue;
                }
                const auto other = doom_names.find(info.type);
                const bool named = doom && other != doom_names.end();
                page << "| (" << info.tag << ") | " << info.type << " | " << info.name
                     << (named ? other->second.aside : "") << " | "
                     << (info.group == G::object ? key_colour(info.key)
                                                 : std::to_string(info.radius))
                     << (doom ? " | " + (named ? other->second.freedoom : "?") : "") << " |\n";
            }
        }
        page << (game == Game::chex ? "" : "\n");
    }
    return page.str();
}

TEST(Things, PageListsTheTables) {
    const std::string path = std::string(QUON_SOURCE_DIR) + "/docs/things.md";
    std::ifstream file(path, std::ios::binary);
    ASSERT_TRUE(file) << path;
    std::ostringstream text;
    text << file.rdbuf();
    const std::string page = text.str();
    const std::size_t start = page.find("## " + std::string(game_title(Game::doom)) + "\n");
    ASSERT_NE(start, std::string::npos) << path << " has no Doom heading";
    const std::string expected = tables_page(doom_other_names(page));
    EXPECT_TRUE(page.substr(start) == expected)
        << path << " should read, from its Doom heading to its end:\n"
        << expected;
}

} // namespace
} // namespace quon
