// The SVG document of a level built in memory: its structure, its escaping, the groups a style
// sheet can hide, the map's transform, and the things' tooltips.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "game/game.h"
#include "io/output_sink.h"
#include "level/map_level.h"
#include "page/page.h"
#include "run/about.h"
#include "svg/svg_writer.h"

namespace quon {
namespace {

constexpr std::uint8_t at_skill_3 = presence::skill_3 | presence::single_player;

MapThing doom_thing(std::int32_t type, std::int16_t x, std::int16_t y, std::int16_t angle = 90,
                    std::uint8_t presence = at_skill_3) {
    MapThing thing;
    thing.x = x;
    thing.y = y;
    thing.angle = angle;
    thing.type = type;
    thing.presence = presence;
    thing.info = find_thing(Game::doom, type);
    thing.kind = static_cast<std::uint16_t>(thing_index(Game::doom).place(type) - 1);
    return thing;
}

/// A room of 256 by 512 map units from the origin, its four walls joined end to start.
MapLevel tall_room() {
    MapLevel level;
    level.extent = MapExtent{0, 0, 2, 4};
    level.lines = {{0, 0, 256, 0, true},
                   {256, 0, 256, 512, true},
                   {256, 512, 0, 512, true},
                   {0, 512, 0, 0, true}};
    return level;
}

MapOptions skill_3_run(bool colour = false) {
    MapOptions options;
    options.skill_3 = true;
    options.colour = colour;
    options.program = program_text;
    options.wad_file = "test.wad";
    options.level_name = "MAP01";
    return options;
}

MapOptions on_paper(MapOptions options, int width, int height) {
    options.paper = Paper{std::to_string(width) + "x" + std::to_string(height), width, height};
    return options;
}

std::string svg_of(const MapLevel& level, const MapOptions& options) {
    StringSink out;
    SvgWriter(options, out).write_level(level);
    return out.text();
}

/// Whether the document's elements nest, each closed in order, and its character data holds
/// no "<" or "&" that is not an entity's start; the failure names the first fault.
::testing::AssertionResult well_formed(const std::string& doc) {
    std::vector<std::string> open;
    std::size_t at = 0;
    int roots = 0;
    while ((at = doc.find('<', at)) != std::string::npos) {
        const std::size_t end = doc.find('>', at);
        if (end == std::string::npos) {
            return ::testing::AssertionFailure() << "a tag is not closed at " << at;
        }
        const std::string tag = doc.substr(at + 1, end - at - 1);
        if (tag.front() == '?') {
            if (at != 0) {
                return ::testing::AssertionFailure() << "a declaration after the start";
            }
        } else if (tag.front() == '/') {
            if (open.empty() || open.back() != tag.substr(1)) {
                return ::testing::AssertionFailure() << "</" << tag.substr(1) << "> closes <"
                                                     << (open.empty() ? "" : open.back()) << ">";
            }
            open.pop_back();
        } else {
            const std::string name = tag.substr(0, tag.find_first_of(" />"));
            if (open.empty() && ++roots > 1) {
                return ::testing::AssertionFailure() << "a second root <" << name << ">";
            }
            if (tag.back() != '/') {
                open.push_back(name);
            }
            if (tag.find('<') != std::string::npos) {
                return ::testing::AssertionFailure() << "a \"<\" in <" << tag << ">";
            }
        }
        at = end + 1;
        const std::size_t next = doc.find('<', at);
        const std::string data = doc.substr(at, next - at);
        for (std::size_t amp = data.find('&'); amp != std::string::npos;
             amp = data.find('&', amp + 1)) {
            const std::size_t semicolon = data.find(';', amp);
            const std::string entity = data.substr(amp, semicolon - amp + 1);
            if (entity != "&amp;" && entity != "&lt;" && entity != "&gt;" && entity != "&quot;" &&
                entity != "&apos;") {
                return ::testing::AssertionFailure() << "a bare \"&\" in \"" << data << "\"";
            }
        }
    }
    if (!open.empty()) {
        return ::testing::AssertionFailure() << "<" << open.back() << "> is not closed";
    }
    if (doc.substr(doc.size() - 7) != "</svg>\n") {
        return ::testing::AssertionFailure() << "the document does not end with </svg>";
    }
    return ::testing::AssertionSuccess();
}

/// The group that starts with that opening tag's text, to its own end.
std::string group(const std::string& doc, const std::string& start) {
    const std::size_t at = doc.find(start);
    if (at == std::string::npos) {
        return "";
    }
    int depth = 0;
    std::size_t p = at;
    for (;;) {
        const std::size_t open = doc.find("<g", p);
        const std::size_t close = doc.find("</g>", p);
        if (close == std::string::npos) {
            return "";
        }
        if (open != std::string::npos && open < close) {
            ++depth;
            p = open + 2;
        } else {
            if (--depth == 0) {
                return doc.substr(at, close + 4 - at);
            }
            p = close + 4;
        }
    }
}

std::string attribute(const std::string& element, const std::string& name) {
    const std::size_t at = element.find(" " + name + "=\"");
    if (at == std::string::npos) {
        return "";
    }
    const std::size_t start = at + name.size() + 3;
    return element.substr(start, element.find('"', start) - start);
}

/// The definition that the first use in text refers to: the element whose id it names.
std::string definition(const std::string& doc, const std::string& text) {
    const std::size_t use = text.find("<use ");
    if (use == std::string::npos) {
        return "";
    }
    const std::string href = attribute(text.substr(use, text.find('>', use) - use), "xlink:href");
    const std::size_t at = doc.find("id=\"" + href.substr(1) + "\"");
    if (href.empty() || at == std::string::npos) {
        return "";
    }
    const std::size_t start = doc.rfind('<', at);
    const std::string name = doc.substr(start + 1, doc.find(' ', start) - start - 1);
    const std::size_t self_closed = doc.find("/>", at);
    const std::size_t closed = doc.find("</" + name + ">", at);
    const std::size_t end =
        std::min(self_closed == std::string::npos ? doc.size() : self_closed + 2,
                 closed == std::string::npos ? doc.size() : closed + name.size() + 3);
    return doc.substr(start, end - start);
}

std::vector<double> numbers(const std::string& text) {
    std::vector<double> values;
    const char* p = text.c_str();
    for (;;) {
        while (*p != '\0' && *p != '-' && *p != '.' && (*p < '0' || *p > '9')) {
            ++p;
        }
        if (*p == '\0') {
            return values;
        }
        char* end = nullptr;
        values.push_back(std::strtod(p, &end));
        p = end;
    }
}

struct Point {
    double x;
    double y;
};

/// Where the map's transform takes a map point, in the SVG's points (y down).
Point on_page(const std::string& doc, double x, double y) {
    const std::string map = doc.substr(doc.find("<g class=\"map\""));
    const std::string transform = attribute(map.substr(0, map.find('>')), "transform");
    EXPECT_EQ(transform.rfind("matrix(", 0), 0u) << transform;
    const std::vector<double> m = numbers(transform);
    EXPECT_EQ(m.size(), 6u);
    if (m.size() != 6) {
        return {0, 0};
    }
    return {m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]};
}

TEST(SvgWriter, WellFormedOnLetterAndNamedPapers) {
    MapLevel level = tall_room();
    level.things = {doom_thing(3001, 128, 256), doom_thing(5, 64, 64), doom_thing(1, 100, 100)};
    level.lines[1].kind = LineKind::red_key;
    level.lines[2].kind = LineKind::exit;
    struct Case {
        MapOptions options;
        std::string size;
    };
    const Case cases[] = {
        {skill_3_run(), "width=\"612pt\" height=\"792pt\" viewBox=\"0 0 612 792\""},
        {skill_3_run(true), "width=\"612pt\" height=\"792pt\" viewBox=\"0 0 612 792\""},
        {on_paper(skill_3_run(true), 595, 842),
         "width=\"595pt\" height=\"842pt\" viewBox=\"0 0 595 842\""},
        {on_paper(skill_3_run(), 144, 144),
         "width=\"144pt\" height=\"144pt\" viewBox=\"0 0 144 144\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size + (c.options.colour ? " /C" : ""));
        const std::string doc = svg_of(level, c.options);
        EXPECT_TRUE(well_formed(doc));
        EXPECT_EQ(doc.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg ", 0), 0u);
        const std::string root = doc.substr(0, doc.find('>', doc.find("<svg")));
        EXPECT_NE(root.find(c.size), std::string::npos) << root;
        EXPECT_NE(root.find("xml:space=\"preserve\""), std::string::npos);
        EXPECT_EQ(attribute(root, "font-family"),
                  "Helvetica, Arial, 'Liberation Sans', sans-serif");
        EXPECT_NE(doc.find("<title>MAP01  TEST.WAD</title>"), std::string::npos);
        // The header's options, as the PostScript names them.
        EXPECT_NE(doc.find("Options in effect:\n  Draw things present at skill 3.\n"
                           "  Draw objects.\n  Draw monsters.\n  Draw player start positions."),
                  std::string::npos);
        EXPECT_EQ(doc.find("Lay the page out for") != std::string::npos,
                  c.options.paper.has_value());
    }
}

TEST(SvgWriter, NamesAreEscapedWithBadBytesShownAsQuestionMarks) {
    MapLevel level = tall_room();
    level.title = "A&B<C>\"D'\x01\xff\xc3\xa9";
    // A thing no table holds, with a name that needs escaping.
    const ThingInfo odd{9999, ThingGroup::object, 20, "&<", "R&D <\"x\">", LineKind::plain, false};
    MapThing thing = doom_thing(3001, 10, 20);
    thing.info = &odd;
    thing.kind = no_thing_kind;
    level.things = {thing};
    for (const bool paged : {false, true}) {
        SCOPED_TRACE(paged ? "on a named paper" : "on Letter");
        const MapOptions options = paged ? on_paper(skill_3_run(), 595, 842) : skill_3_run();
        const std::string doc = svg_of(level, options);
        EXPECT_TRUE(well_formed(doc));
        const std::string shown = "A&amp;B&lt;C&gt;&quot;D&apos;??\xc3\xa9  TEST.WAD";
        EXPECT_NE(doc.find("<title>" + shown + "</title>"), std::string::npos);
        // On a named paper the bottom margin's title, a place for each of its 22 characters.
        const std::size_t at = doc.find("<text class=\"title\"");
        ASSERT_EQ(at != std::string::npos, paged);
        if (paged) {
            const std::string title = doc.substr(at, doc.find("</text>", at) - at);
            EXPECT_EQ(title.substr(title.find('>') + 1), shown);
            EXPECT_EQ(attribute(title, "y"), "824");
            const std::vector<double> x = numbers(attribute(title, "x"));
            ASSERT_EQ(x.size(), 22u);
            EXPECT_EQ(x[0], 36);
            EXPECT_TRUE(std::is_sorted(x.begin(), x.end()));
        }
        EXPECT_NE(doc.find("<title>R&amp;D &lt;&quot;x&quot;&gt;, skill 3</title>"),
                  std::string::npos);
        EXPECT_NE(doc.find("\">&amp;&lt;</text>"), std::string::npos);
    }
}

TEST(SvgWriter, ATitleCutToFitKeepsTheCharactersItShows) {
    MapLevel level = tall_room();
    // Omega is outside Latin-1: the PostScript shows it as "?", the SVG as itself.
    level.title = "\xce\xa9mega, a title far too long for the bottom margin of a small paper";
    const std::string doc = svg_of(level, on_paper(skill_3_run(), 300, 300));
    const std::size_t at = doc.find("<text class=\"title\"");
    ASSERT_NE(at, std::string::npos);
    const std::string title = doc.substr(at, doc.find("</text>", at) - at);
    const std::string text = title.substr(title.find('>') + 1);
    EXPECT_EQ(text.rfind("\xce\xa9mega, a title", 0), 0u) << text;
    ASSERT_GE(text.size(), 3u);
    EXPECT_EQ(text.substr(text.size() - 3), "...");
    // A place for each character: the omega's two bytes are one.
    EXPECT_EQ(numbers(attribute(title, "x")).size(), text.size() - 1);
}

TEST(SvgWriter, TooltipsNameTheSkillsAndMultiPlayerPresence) {
    using namespace presence;
    struct Case {
        std::int32_t type;
        std::uint8_t presence;
        std::string title;
    };
    const Case cases[] = {
        {3001, skill_3 | single_player, "imp, skill 3"},
        {3001, skill_3 | skills_4_5 | single_player | multi_player, "imp, skills 3, 4 & 5"},
        {3001, skills_1_2 | skill_3 | skills_4_5 | single_player, "imp, skills 1 to 5"},
        {9, skills_4_5 | multi_player, "shotgun guy, skills 4 & 5, multi-player only"},
        {9, skills_1_2 | single_player, "shotgun guy, skills 1 & 2"},
        {9, skills_1_2 | skill_3 | single_player, "shotgun guy, skills 1, 2 & 3"},
        {9, skills_1_2 | skills_4_5 | single_player, "shotgun guy, skills 1, 2, 4 & 5"},
        {5, skill_3 | multi_player, "blue keycard, skill 3, multi-player only"},
        // Player 2's start is there only when a second player is.
        {2, skills_1_2 | skill_3 | skills_4_5 | single_player | multi_player,
         "player 2 start, skills 1 to 5, multi-player only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const ThingInfo& info = *find_thing(Game::doom, c.type);
        EXPECT_EQ(thing_title(info, c.presence), c.title);
        MapLevel level = tall_room();
        level.things = {doom_thing(c.type, 30, 40, 90, c.presence)};
        MapOptions options = skill_3_run();
        options.skills_1_2 = options.skills_4_5 = options.multi_player = true;
        const std::string doc = svg_of(level, options);
        EXPECT_NE(doc.find("<title>" + xml_escaped(c.title) + "</title></use>"), std::string::npos);
    }
}

TEST(SvgWriter, EachKindOfMarkInAGroupOfItsClass) {
    MapLevel level = tall_room();
    const LineKind kinds[] = {LineKind::secret,     LineKind::red_key,     LineKind::blue_key,
                              LineKind::yellow_key, LineKind::green_key,   LineKind::several_keys,
                              LineKind::exit,       LineKind::secret_exit, LineKind::teleporter,
                              LineKind::door};
    for (const LineKind kind : kinds) {
        level.lines.push_back(MapLine{10, 10, 20, 20, false, kind});
    }
    level.sector_marks = {0};
    level.areas.points = {{0, 0}, {0, 512}, {256, 512}, {256, 0}};
    level.areas.loops = {{0, 4, 0, false}};
    level.things = {doom_thing(3001, 128, 256), doom_thing(5, 64, 64), doom_thing(2011, 80, 64),
                    doom_thing(1, 100, 100)};
    const std::string doc = svg_of(level, on_paper(skill_3_run(true), 595, 842));
    EXPECT_TRUE(well_formed(doc));
    // The page's parts, the map's groups, and a class for each kind of line ("_" a blank).
    std::istringstream classes("walls areas floor monsters starts objects keys key-band legend "
                               "scale-bar title rings_exit rings_secret-exit plain secret "
                               "red-key blue-key yellow-key green-key several-keys exit "
                               "secret-exit teleporter door");
    for (std::string cls; classes >> cls;) {
        std::replace(cls.begin(), cls.end(), '_', ' ');
        EXPECT_NE(doc.find("class=\"" + cls + "\""), std::string::npos) << cls;
    }
    // The lines under the things, the areas under the lines.
    EXPECT_LT(doc.find("class=\"areas\""), doc.find("class=\"walls\""));
    EXPECT_LT(doc.find("class=\"walls\""), doc.find("class=\"rings exit\""));
    EXPECT_LT(doc.find("class=\"rings exit\""), doc.find("<g class=\"objects\""));
    // Each class of things twice: its discs, then its tags, which let the pointer through.
    for (const std::string cls : {"objects", "keys", "monsters", "starts"}) {
        SCOPED_TRACE(cls);
        const std::string discs = group(doc, "<g class=\"" + cls + "\">");
        const std::string tags = group(doc, "<g class=\"" + cls + "\" fill=\"#fff\"");
        // Each type's disc and tag defined once, used by each thing.
        EXPECT_EQ(definition(doc, discs).rfind("<use id=\"d", 0), 0u) << discs;
        EXPECT_EQ(definition(doc, tags).rfind("<text id=\"t", 0), 0u) << tags;
        EXPECT_EQ(discs.find("<text"), std::string::npos);
        EXPECT_NE(tags.find("pointer-events=\"none\""), std::string::npos);
        EXPECT_LT(doc.find(discs), doc.find(tags));
    }
}

TEST(SvgWriter, TheMapTransformPlacesTheMapAsThePostScriptDoes) {
    struct Case {
        std::string name;
        MapLevel level;
        MapOptions options;
        /// The SVG points of the map's points (0, 0) and (256, 0).
        Point origin;
        Point along_x;
    };
    MapLevel wide;
    wide.extent = MapExtent{0, 0, 4, 2};
    wide.lines = {{0, 0, 512, 0, true}, {512, 256, 0, 256, true}};
    MapLevel wide_shifted = wide;
    wide_shifted.extent = MapExtent{-64, 32, 4, 2};
    MapLevel shifted = tall_room();
    shifted.extent = MapExtent{-128, 64, 3, 5};
    const double s = 720.0 / 512;
    const double shifted_s = std::min(540.0 / 384, 720.0 / 640);
    const Case cases[] = {
        // Upright on Letter: the extent's corner at the printable area's lower left.
        {"upright", tall_room(), skill_3_run(), {36, 756}, {36 + 256 * s, 756}},
        // Turned: map x runs down the page from its top left corner.
        {"turned", wide, skill_3_run(), {36, 36}, {36, 36 + 256 * s}},
        {"upright, its corner away from the origin",
         shifted,
         skill_3_run(),
         {36 + 128 * shifted_s, 756 + 64 * shifted_s},
         {36 + 384 * shifted_s, 756 + 64 * shifted_s}},
        {"turned, its corner away from the origin",
         wide_shifted,
         skill_3_run(),
         {36 - 32 * s, 36 + 64 * s},
         {36 - 32 * s, 36 + 320 * s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string doc = svg_of(c.level, c.options);
        const Point origin = on_page(doc, 0, 0);
        const Point along_x = on_page(doc, 256, 0);
        EXPECT_NEAR(origin.x, c.origin.x, 1e-5);
        EXPECT_NEAR(origin.y, c.origin.y, 1e-5);
        EXPECT_NEAR(along_x.x, c.along_x.x, 1e-5);
        EXPECT_NEAR(along_x.y, c.along_x.y, 1e-5);
        // The lines in whole map units, at the PostScript's widths in map units.
        const std::string walls = group(doc, "<g class=\"walls\"");
        EXPECT_NE(walls.find("\nM0 0L"), std::string::npos) << walls;
        const double scale = decide_page(c.level, "MAP01", c.options).fit.scale;
        EXPECT_EQ(attribute(walls.substr(walls.find("<path")), "stroke-width"),
                  format_fixed6(1.2 / scale));
    }
}

TEST(SvgWriter, OnANamedPaperTheMapAndTagsFollowThePage) {
    MapLevel level = tall_room();
    level.things = {doom_thing(3001, 128, 256, 0), doom_thing(2011, 64, 64)};
    for (const bool turned : {false, true}) {
        SCOPED_TRACE(turned ? "turned" : "upright");
        // A wide paper turns the tall room a quarter.
        const MapOptions options =
            turned ? on_paper(skill_3_run(), 842, 595) : on_paper(skill_3_run(), 595, 842);
        const Page page = decide_page(level, "MAP01", options);
        ASSERT_EQ(page.fit.turned, turned);
        const std::string doc = svg_of(level, options);
        EXPECT_TRUE(well_formed(doc));
        // The PostScript's corner, turn and scale, with the page's y down.
        const double s = page.fit.scale;
        const Point at = on_page(doc, page.origin_x + 100, page.origin_y + 10);
        const Point expected =
            turned ? Point{page.corner_x + 10 * s, page.height - (page.corner_y - 100 * s)}
                   : Point{page.corner_x + 100 * s, page.height - (page.corner_y + 10 * s)};
        EXPECT_NEAR(at.x, expected.x, 1e-4);
        EXPECT_NEAR(at.y, expected.y, 1e-4);
        // Tags are turned back a quarter in the map's frame to stand upright on a turned page;
        // a monster's wedge turns by its angle less 90 degrees.
        const std::string tag = definition(doc, group(doc, "<g class=\"monsters\" fill=\"#fff\""));
        EXPECT_EQ(tag.find("rotate(90) scale(20 -32)") != std::string::npos, turned) << tag;
        EXPECT_NE(tag.find("scale(20 -32)"), std::string::npos) << tag;
        const std::string monsters = group(doc, "<g class=\"monsters\">");
        EXPECT_NE(monsters.find(" transform=\"translate(128 256) rotate(-90)\"><title>imp"),
                  std::string::npos)
            << monsters;
        EXPECT_NE(definition(doc, monsters).find("xlink:href=\"#m\" transform=\"scale(20)\""),
                  std::string::npos);
        // The glyphs at the places the PostScript's ashow gives them, in the stretched space.
        const TagSetting setting = tag_setting("IM", ThingGroup::monster);
        const std::vector<double> x = numbers(attribute(tag, "x"));
        ASSERT_EQ(x.size(), 2u);
        EXPECT_NEAR(x[0], setting.x[0] / setting.stretch_x, 1e-4);
        EXPECT_NEAR(x[1], setting.x[1] / setting.stretch_x, 1e-4);
    }
}

TEST(SvgWriter, OnANamedPaperATagIsNarrowedToItsDisc) {
    // An object (not a key) whose tag's ink would pass its disc at the usual stretch.
    const ThingInfo* wide = nullptr;
    for (const ThingInfo& info : thing_table(Game::doom)) {
        if (info.group == ThingGroup::object && info.key == LineKind::plain &&
            tag_setting(info.tag, info.group, true).stretch_x < 1.2) {
            wide = &info;
            break;
        }
    }
    ASSERT_NE(wide, nullptr);
    SCOPED_TRACE(std::string(wide->tag));
    MapLevel level = tall_room();
    level.things = {doom_thing(wide->type, 64, 64)};
    for (const bool paged : {false, true}) {
        SCOPED_TRACE(paged ? "on a named paper" : "on Letter");
        const MapOptions options = paged ? on_paper(skill_3_run(), 595, 842) : skill_3_run();
        const std::string doc = svg_of(level, options);
        const std::string tag = definition(doc, group(doc, "<g class=\"objects\" fill=\"#fff\""));
        const TagSetting setting = tag_setting(wide->tag, wide->group, paged);
        const std::vector<double> scale = numbers(attribute(tag, "transform"));
        ASSERT_EQ(scale.size(), 2u) << tag;
        EXPECT_NEAR(scale[0], 20 * setting.stretch_x, 1e-4);
        EXPECT_EQ(scale[0] == 24, !paged);
        const std::vector<double> x = numbers(attribute(tag, "x"));
        ASSERT_EQ(x.size(), setting.count);
        for (std::size_t i = 0; i < x.size(); ++i) {
            EXPECT_NEAR(x[i], setting.x[i] / setting.stretch_x, 1e-4);
        }
    }
}

/// The SVG text of a page point's coordinate, y down: as the writer rounds page points.
std::string page_number(double value) {
    std::string text = std::to_string(std::round(value * 100) / 100);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') {
        text.pop_back();
    }
    return text;
}

TEST(SvgWriter, ThePagePartsInTheirPlacesWithYDown) {
    MapLevel level = tall_room();
    level.lines[0].kind = LineKind::exit;
    level.lines.push_back({11, 20, 40, 50, false, LineKind::secret});
    level.things = {doom_thing(3001, 128, 256), doom_thing(13, 64, 64)};
    const MapOptions options = on_paper(skill_3_run(true), 595, 842);
    const Page page = decide_page(level, "MAP01", options);
    const std::string doc = svg_of(level, options);
    const auto y = [&](double page_y) { return page_number(page.height - page_y); };

    // The key: each symbol 8 points across at its place, a monster's facing up; the names.
    const std::string key = group(doc, "<g class=\"key-band\">");
    ASSERT_EQ(page.key.entries.size(), 2u);
    for (const PlacedKeyEntry& placed : page.key.entries) {
        const std::string at = page_number(placed.symbol_x) + " " + y(placed.symbol_y);
        EXPECT_NE(key.find(" transform=\"matrix(4 0 0 -4 " + at + ")\"/>"), std::string::npos)
            << at << "\n"
            << key;
        EXPECT_NE(key.find("<text x=\"" + page_number(placed.name.x) + " "), std::string::npos);
        EXPECT_NE(key.find("\" y=\"" + y(placed.name.y) + "\">" + placed.name.text + "</text>"),
                  std::string::npos);
    }
    EXPECT_NE(key.find("fill=\"#d90000\""), std::string::npos) << "the red keycard's colour";

    // The legend: a kind's line 14 points long 2.5 above its baseline.
    const std::string legend = group(doc, "<g class=\"legend\"");
    ASSERT_EQ(page.legend.entries.size(), 2u);
    const PlacedLegendEntry& secret = page.legend.entries[0];
    EXPECT_NE(legend.find("<path stroke=\"#999999\" stroke-width=\"0.5\" d=\"M" +
                          page_number(secret.x) + " " + y(secret.y + 2.5) + "h14\"/>"),
              std::string::npos)
        << legend;

    // The scale bar, its ticks rising 2 points at its ends.
    const ScaleBar& bar = *page.bar;
    const std::string left = page_number(bar.left);
    const std::string right = page_number(bar.right);
    EXPECT_NE(doc.find("d=\"M" + left + " " + y(bar.y + 2) + "L" + left + " " + y(bar.y) + "L" +
                       right + " " + y(bar.y) + "L" + right + " " + y(bar.y + 2) + "\""),
              std::string::npos);

    // The north arrow's head, filled, at the place the page gives it.
    ASSERT_TRUE(page.north.has_value());
    std::string head;
    for (std::size_t i = 0; i < page.north->arrow.head.size(); ++i) {
        head += (i == 0 ? "M" : "L") + page_number(page.north->arrow.head[i][0]) + " " +
                y(page.north->arrow.head[i][1]);
    }
    EXPECT_NE(group(doc, "<g class=\"north-arrow\">").find("<path d=\"" + head + "Z\"/>"),
              std::string::npos)
        << head;

    // An exit's ring at its line's midpoint, its radius 6 points in map units.
    const std::string rings = group(doc, "<g class=\"rings exit\"");
    EXPECT_NE(rings.find("stroke=\"#00a600\""), std::string::npos);
    EXPECT_NE(
        rings.find("<circle cx=\"128\" cy=\"0\" r=\"" + format_fixed6(6 / page.fit.scale) + "\"/>"),
        std::string::npos)
        << rings;
}

TEST(SvgWriter, LinesByKindWidthAndColour) {
    MapLevel level = tall_room();
    level.lines.push_back({0, 0, 100, 100, false, LineKind::plain});
    level.lines.push_back({100, 100, 200, 100, false, LineKind::plain});
    level.lines.push_back({5, 5, 6, 6, false, LineKind::secret});
    level.lines.push_back({7, 7, -8, 8, false, LineKind::red_key});
    const double scale = decide_page(level, "MAP01", skill_3_run()).fit.scale;
    const std::string thick = format_fixed6(1.2 / scale);
    const std::string thin = format_fixed6(0.5 / scale);
    struct Case {
        bool colour;
        std::vector<std::string> paths;
    };
    const Case cases[] = {
        {false,
         {"class=\"plain\" stroke=\"#000\" stroke-width=\"" + thin +
              "\" d=\"\nM0 0L100 100L200 100",
          "class=\"plain\" stroke=\"#000\" stroke-width=\"" + thick +
              "\" d=\"\nM0 0L256 0L256 512L0 512L0 0",
          "class=\"secret\" stroke=\"#cccccc\" stroke-width=\"" + thin + "\" d=\"\nM5 5L6 6",
          "class=\"red-key\" stroke=\"#000\" stroke-width=\"" + thin + "\" d=\"\nM7 7L-8 8"}},
        {true,
         {"class=\"plain\" stroke=\"#000\" stroke-width=\"" + thin +
              "\" d=\"\nM0 0L100 100L200 100",
          "class=\"plain\" stroke=\"#000\" stroke-width=\"" + thick +
              "\" d=\"\nM0 0L256 0L256 512L0 512L0 0",
          "class=\"secret\" stroke=\"#999999\" stroke-width=\"" + thin + "\" d=\"\nM5 5L6 6",
          "class=\"red-key\" stroke=\"#d90000\" stroke-width=\"" + thick + "\" d=\"\nM7 7L-8 8"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.colour ? "/C" : "without /C");
        const std::string walls =
            group(svg_of(level, skill_3_run(c.colour)), "<g class=\"walls\" fill=\"none\" "
                                                        "stroke-linecap=\"round\"");
        std::vector<std::string> paths;
        for (std::size_t at = walls.find("<path "); at != std::string::npos;
             at = walls.find("<path ", at + 1)) {
            paths.push_back(walls.substr(at + 6, walls.find("\"/>", at) - at - 6));
        }
        EXPECT_EQ(paths, c.paths);
    }
}

TEST(SvgWriter, AreasInTheLoopsOrderWithHolesAsTheVoid) {
    MapLevel level = tall_room();
    level.sector_marks = {0, sector_secret, sector_hurts};
    level.areas.points = {{0, 0},   {0, 512}, {256, 512}, {256, 0}, {10, 10},
                          {20, 10}, {20, 20}, {10, 20},   {10, 10}, {10, 20},
                          {20, 20}, {20, 10}, {30, 30},   {30, 40}, {40, 40}};
    level.areas.loops = {{0, 4, 0, false}, {4, 4, 0, true}, {8, 4, 1, false}, {12, 3, 2, false}};
    const std::string areas = group(svg_of(level, skill_3_run(true)), "<g class=\"areas\">");
    EXPECT_EQ(areas, "<g class=\"areas\">\n"
                     "<g class=\"floor\" fill=\"#f0ede6\">\n"
                     "<path d=\"M0 0L0 512L256 512L256 0Z\"/>\n"
                     "</g>\n"
                     "<g class=\"void\" fill=\"#ffffff\">\n"
                     "<path d=\"M10 10L20 10L20 20L10 20Z\"/>\n"
                     "</g>\n"
                     "<g class=\"secret-area\" fill=\"#e0ccff\">\n"
                     "<path d=\"M10 10L10 20L20 20L20 10Z\"/>\n"
                     "</g>\n"
                     "<g class=\"hazard\" fill=\"#ffcc99\">\n"
                     "<path d=\"M30 30L30 40L40 40Z\"/>\n"
                     "</g>\n"
                     "</g>");
    EXPECT_EQ(svg_of(level, skill_3_run()).find("class=\"areas\""), std::string::npos);
}

TEST(SvgWriter, KeysInTheirColourWithColourOnly) {
    MapLevel level = tall_room();
    level.things = {doom_thing(5, 64, 64), doom_thing(13, 80, 80)};
    for (const bool colour : {false, true}) {
        SCOPED_TRACE(colour ? "/C" : "without /C");
        const std::string doc = svg_of(level, skill_3_run(colour));
        const std::string keys = group(doc, "<g class=\"keys\">");
        std::vector<std::string> fills;
        for (std::size_t at = keys.find("<use "); at != std::string::npos;
             at = keys.find("<use ", at + 1)) {
            const std::string disc = definition(doc, keys.substr(at));
            EXPECT_NE(disc.find("xlink:href=\"#o\""), std::string::npos) << disc;
            fills.push_back(attribute(disc, "fill"));
        }
        const std::vector<std::string> expected =
            colour ? std::vector<std::string>{"#004dff", "#d90000"}
                   : std::vector<std::string>{"", ""};
        EXPECT_EQ(fills, expected);
    }
}

TEST(ColourText, RgbAsHex) {
    EXPECT_EQ(hex_colour("0.85 0 0"), "#d90000");
    EXPECT_EQ(hex_colour(".8 .8 .8"), "#cccccc");
    EXPECT_EQ(hex_colour("1 1 1"), "#ffffff");
    EXPECT_EQ(hex_colour("0 0.3 1"), "#004dff");
}

} // namespace
} // namespace quon
