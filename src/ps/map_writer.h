#pragma once

#include <optional>

#include "../io/failure.h"
#include "../io/output_sink.h"
#include "../run/options.h"
#include "../wad/wad.h"

namespace quon {

/// How the level sits on the page.
struct PageFit {
    /// Page points per map unit, along both axes.
    double scale = 1.0;
    /// Drawn a quarter turn clockwise: map x runs down the page.
    bool turned = false;
};

/// Fits the blockmap's extent to the printable area; columns and rows must be positive.
PageFit fit_page(BlockmapHeader header);

/// Loads the level and writes the whole document; nothing is written when it fails.
std::optional<Failure> write_map(WadDirectory& wad, const MapOptions& options, OutputSink& out);

/// One "l" call per linedef; every vertex index must be within the level (write_map
/// checks them before the document begins).
void write_wall_lines(const LevelData& level, PageFit fit, OutputSink& out);

/// One "m" or "a" call per selected thing of a drawn group.
void write_things(const LevelData& level, const MapOptions& options, OutputSink& out);

} // namespace quon
