#pragma once

// What a page shows and where, decided once for every format: the paper, the map's place and
// turn, the texts, the key and the legend in page points, and the styles of lines, areas and
// things. The writers draw these parts; none of them decides a position of its own.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../io/map_options.h"
#include "../io/text.h"
#include "../level/map_level.h"
#include "page_layout.h"

namespace quon {

/// How the level sits on the page.
struct PageFit {
    /// Page points per map unit, along both axes.
    double scale = 1.0;
    /// Drawn a quarter turn clockwise: map x runs down the page.
    bool turned = false;
};

/// Fits the level's extent to US Letter's printable area, 540 by 720 points; columns and
/// rows must be positive.
PageFit fit_page(MapExtent extent);

/// Fits width by height map units to an area of that many points, upright or turned a
/// quarter, whichever gives the larger scale (turned where they are equal).
PageFit fit_area(double width, double height, double area_width, double area_height);

/// Text for a pdfmark: a PostScript string when it is ASCII, else a UTF-16BE hex string
/// with its byte order mark, controls and bytes that are not valid UTF-8 as "?".
std::string pdf_text_string(std::string_view text);

/// How a kind of line is drawn in colour: "red green blue" for setrgbcolor (empty for the
/// kinds drawn without colour) and its name in the legend (empty for plain lines).
struct KindStyle {
    std::string_view rgb;
    std::string_view name;
};

const KindStyle& kind_style(LineKind kind);

/// The walls' widths on paper, in points: blocking lines thicker, as every format draws them.
inline constexpr double blocking_line_width = 1.2;
inline constexpr double ordinary_line_width = 0.5;

/// Which of the marked areas the level's fills show.
struct AreaKinds {
    bool hazard = false;
    bool secret = false;
};
AreaKinds area_kinds(const MapLevel& level);

/// The fill colour of damaging floors, or of secret areas.
std::string_view area_rgb(bool hazard);

/// Which things a run draws: present at a chosen skill, in single player or, with /MUL, in a
/// multi-player mode, and of a group drawn.
class ThingFilter {
  public:
    explicit ThingFilter(const MapOptions& options)
        : skills_(static_cast<std::uint8_t>((options.skills_1_2 ? presence::skills_1_2 : 0) |
                                            (options.skill_3 ? presence::skill_3 : 0) |
                                            (options.skills_4_5 ? presence::skills_4_5 : 0))),
          modes_(static_cast<std::uint8_t>(presence::single_player |
                                           (options.multi_player ? presence::multi_player : 0))),
          monsters_(options.draw_monsters), starts_(options.draw_player_starts),
          objects_(options.draw_objects), multi_player_(options.multi_player) {}

    bool operator()(const MapThing& thing) const { return present(thing) && draws(*thing.info); }

    /// Whether the thing is present at a chosen skill and in a mode drawn.
    bool present(const MapThing& thing) const {
        return (thing.presence & skills_) != 0 && (thing.presence & modes_) != 0;
    }

    /// Whether things of that table entry are drawn where present.
    bool draws(const ThingInfo& info) const {
        switch (info.group) {
        case ThingGroup::monster:
            return monsters_;
        case ThingGroup::player_start:
            return starts_ && (!info.multi_player_only || multi_player_);
        case ThingGroup::object:
            return objects_;
        }
        return false;
    }

  private:
    std::uint8_t skills_;
    std::uint8_t modes_;
    bool monsters_;
    bool starts_;
    bool objects_;
    bool multi_player_;
};

/// The text of a page's bottom margin: the level's heading and the WAD's name.
std::string page_title(const std::string& heading, const MapOptions& options);

/// The sentences of a document's header that name the options in effect ("Draw objects."),
/// with the game whose things are drawn where it is not Doom.
std::vector<std::string> options_in_effect(const MapOptions& options, Game game);

/// The file's own name, without its folders, upper-cased: the atlas's title.
std::string wad_title(const std::string& wad_file);

/// What heads the level's page: its own title where its WAD gives one, else its name.
const std::string& shown_level(const MapLevel& level, const std::string& level_name);

/// Latin-1 bytes as a PostScript or PDF string: "(", ")" and "\\" escaped, bytes past ASCII as
/// octal escapes so that the document stays 7-bit.
std::string latin1_string(std::string_view latin1);

/// Text as a PostScript or PDF string: "(", ")" and "\\" escaped, control bytes as "?".
std::string postscript_string(std::string_view text);

/// UTF-8 text as a UTF-8 document shows it: controls and invalid bytes as "?".
std::string shown_utf8(std::string_view text);

/// The gray of secret lines: lighter without colour, darker over the floors' fills.
std::string_view secret_line_gray(bool colour);

/// The fill colour of an area loop: the void for a hole, else its sector's by its marks.
std::string_view loop_rgb(const MapLevel& level, const AreaLoops::Loop& loop);

/// Width in 1/1000 em of an ASCII character in Helvetica-Bold, the tags' font.
int helvetica_bold_units(char c);

/// Where a disc's tag is set, in the disc's units (its radius 1): the glyphs' stretch, the
/// left end of each glyph on the baseline, as PostScript's ashow with its spacing sets them.
struct TagSetting {
    double stretch_x = 1;
    double stretch_y = 1;
    double baseline = -0.55;
    /// Added after each glyph's advance.
    double spacing = -0.1;
    std::array<double, 4> x{};
    std::size_t count = 0;
};

/// The tag of a thing of that group: objects' tags are stretched wider. With inside, the
/// stretch is narrowed where the ink would pass the black of the disc.
TagSetting tag_setting(std::string_view tag, ThingGroup group, bool inside = false);

/// The page, decided once: everything a writer needs beyond the level's own lines, areas
/// and things.
struct Page {
    double width = 612;
    double height = 792;
    /// Laid out for a named paper (/P): key, scale bar, upright tags, least disc size.
    bool paged = false;
    /// The map's transformation: the page point of the map's origin corner, the turn and
    /// scale, and the map point at that corner.
    double corner_x = 0;
    double corner_y = 0;
    PageFit fit;
    std::int32_t origin_x = 0;
    std::int32_t origin_y = 0;
    /// Map units: no disc is smaller (0 off a named paper).
    double least_radius = 0;
    /// The tags are turned a quarter back so that they stand upright on a turned map.
    bool upright_tags = false;
    /// Map units: the exits' rings (0: no rings).
    double ring_radius = 0;
    /// The bottom margin's text as given (UTF-8) and as placed (Latin-1, cut to fit).
    std::string title;
    bool titled = true;
    PlacedText placed_title;
    double title_size = 8;
    std::vector<LegendEntry> legend_entries;
    Legend legend;
    std::vector<KeyEntry> key_entries;
    KeyBand key;
    std::optional<ScaleBar> bar;
    std::optional<NorthArrow> north;
    /// With /T, the level's links and their marks on the page.
    LinkPlan links;
    PlacedLinks placed_links;
};

/// The frame of a page's map: where its map points lie on the paper.
MapFrame map_frame(const Page& page);

/// Decides the page of the level on options' paper, or on US Letter without one, as the
/// PostScript lays it out; a level's own Letter page has no title, an atlas's pages do.
Page decide_page(const MapLevel& level, const std::string& level_name, const MapOptions& options,
                 bool atlas_page = false);

/// A disc's radius in map units on the page: 20 for objects, the table's for the others,
/// never below the page's least.
double disc_radius(const ThingInfo& info, const Page& page);

/// The points of the wedge that shows where a monster or start faces, in its disc's units,
/// pointing up before its turn by angle - 90 degrees: an apex, and a 20-degree arc of radius
/// .97 as one cubic Bezier curve (start, two controls, end).
struct FacingWedge {
    std::array<double, 2> apex;
    std::array<double, 2> start;
    std::array<double, 2> control1;
    std::array<double, 2> control2;
    std::array<double, 2> end;
};
const FacingWedge& facing_wedge();

} // namespace quon
