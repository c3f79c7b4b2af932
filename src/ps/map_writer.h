#pragma once

#include <span>
#include <string>
#include <string_view>

#include "../io/map_options.h"
#include "../io/output_sink.h"
#include "../level/map_level.h"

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

/// The set-up of the map's coordinates: the halftone screen and round caps, the map's corner
/// at the page point corner ("x y"), a quarter turn clockwise where fit is turned, the scale,
/// the move to the map's origin, and the thin lines' width.
void write_map_transform(std::string_view corner, PageFit fit, std::int64_t origin_x,
                         std::int64_t origin_y, OutputSink& out);

/// Writes the whole document of a level that has been read.
void write_map(const MapLevel& level, const MapOptions& options, OutputSink& out);

/// The atlas, every level a page of one document: its header comments and the prologue,
/// with the page count at its end. The prologue carries the Latin-1 font when the WAD's
/// name or any of the levels' names or titles that will head its pages is outside ASCII;
/// returns whether it does.
bool write_atlas_start(const MapOptions& options, std::span<const std::string> level_names,
                       OutputSink& out);

/// One page of the atlas, within save and restore: the level's title in the bottom margin,
/// then the same page set-up, lines and things as the level's own document; on a named paper,
/// the page laid out with its key, legend, scale bar and title.
void write_atlas_page(const MapLevel& level, const std::string& level_name, int number,
                      const MapOptions& options, OutputSink& out);

void write_atlas_end(int pages, OutputSink& out);

/// Whether text has a byte outside ASCII, and so is shown through the Latin-1 font.
bool needs_latin1(std::string_view text);

/// UTF-8 text as the Latin-1 font shows it: printable ASCII and U+00A0 to U+00FF as their
/// Latin-1 bytes, every other character, and every byte that is not valid UTF-8, as "?".
std::string latin1_text(std::string_view text);

/// Latin-1 bytes as a PostScript string: "(", ")" and "\\" escaped, bytes past ASCII as
/// octal escapes so that the document stays 7-bit.
std::string latin1_string(std::string_view latin1);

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

/// One "l" call per wall line; with colour, a "c" call per line of a coloured kind.
void write_wall_lines(const MapLevel& level, PageFit fit, bool colour, OutputSink& out);

/// The legend of the kinds of line the level has, and of its filled areas, in the top
/// margin of a page of that size, in rows that end at the printable area's right edge;
/// nothing when it has none but plain lines and floors.
void write_legend(const MapLevel& level, int page_width, int page_height, OutputSink& out);

/// Which of the marked areas the level's fills show.
struct AreaKinds {
    bool hazard = false;
    bool secret = false;
};
AreaKinds area_kinds(const MapLevel& level);

/// The fill colour of damaging floors, or of secret areas.
std::string_view area_rgb(bool hazard);

/// The sectors' areas, each loop filled in its sector's colour (holes white), in the
/// map's coordinates.
void write_areas(const MapLevel& level, OutputSink& out);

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

    bool operator()(const MapThing& thing) const {
        if ((thing.presence & skills_) == 0 || (thing.presence & modes_) == 0) {
            return false;
        }
        const ThingInfo& info = *thing.info;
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

/// One "m" or "a" call per selected thing of a drawn group.
void write_things(const MapLevel& level, const MapOptions& options, OutputSink& out);

} // namespace quon
