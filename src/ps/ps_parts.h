#pragma once

// What the parts of the PostScript writer share: the document, the page and its pieces.

#include <span>
#include <string>
#include <string_view>

#include "../io/map_options.h"
#include "../io/output_sink.h"
#include "../level/map_level.h"
#include "../page/document_writer.h"
#include "../page/links.h"
#include "../page/page.h"
#include "map_writer.h"

namespace quon {

/// The set-up of the map's coordinates: the halftone screen and round caps, the map's corner
/// at the page point corner ("x y"), a quarter turn clockwise where fit is turned, the scale,
/// the move to the map's origin, and the thin lines' width.
void write_map_transform(std::string_view corner, PageFit fit, std::int64_t origin_x,
                         std::int64_t origin_y, OutputSink& out);

/// Page points to a hundredth, without trailing zeros, written at p: finer than any printer,
/// and cheaper to write than six digits. Returns the text's end.
char* write_points(char* p, double value);
/// The longest text of write_points.
inline constexpr std::size_t longest_points = 24;
void put_points(double value, OutputSink& out);
/// Two page points, "x y".
void put_point(double x, double y, OutputSink& out);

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

/// One "l" call per wall line; with colour, a "c" call per line of a coloured kind.
void write_wall_lines(const MapLevel& level, PageFit fit, bool colour, OutputSink& out);

/// The legend's entries (of the kinds of line the level has and of its filled areas, and of
/// its links) in the top margin of a page of that size, in rows that end at the printable
/// area's right edge; nothing without entries.
void write_legend(const std::vector<LegendEntry>& entries, int page_width, int page_height,
                  OutputSink& out);

/// The procedures of /T's marks, and the page's matrix (pm) before the map's is set up: the
/// marks are drawn in it.
void write_link_procedures(OutputSink& out);

/// A link's box at a page point ("lk").
void write_link_box(std::string_view text, double width, double x, double y, std::string_view rgb,
                    OutputSink& out);

/// The links' target sectors' loops, dashed, in the map's coordinates at that scale.
void write_link_outlines(const MapLevel& level, const LinkPlan& plan, double scale,
                         OutputSink& out);

/// The teleporters' arrows, then the "?" of missing destinations, then the boxes, in the
/// page's coordinates.
void write_link_marks(const LinkPlan& plan, const PlacedLinks& placed, OutputSink& out);

/// The sectors' areas, each loop filled in its sector's colour (holes white), in the
/// map's coordinates.
void write_areas(const MapLevel& level, OutputSink& out);

/// A tag's start on a named paper: "(SR) 1 20 " for a monster's of that radius, "(BK) 1.2 " for
/// an object's.
std::string paged_tag_text(const ThingInfo& info, double radius);

/// One "m" or "a" call per selected thing of a drawn group; on a named paper then one "tm" or
/// "ta" call per thing for its tag.
void write_things(const MapLevel& level, const MapOptions& options, OutputSink& out);

/// Draws the page's parts in their places: the key, the legend, the scale bar, the title (in
/// the Latin-1 font where latin1_title), then the map.
void write_laid_out_page(const MapLevel& level, const PageLayout& layout, bool latin1_title,
                         const MapOptions& options, OutputSink& out);

} // namespace quon
