#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "../io/map_options.h"
#include "../io/output_sink.h"
#include "../page/document_writer.h"

namespace quon {

/// The SVG document of one level: the page in points, the map in map units under one
/// transform, each kind of mark in a group of its own class, a tooltip on each thing.
class SvgWriter final : public DocumentWriter {
  public:
    SvgWriter(const MapOptions& options, OutputSink& out) : options_(options), out_(out) {}
    void write_level(const MapLevel& level) override;
    /// An atlas is refused before any document starts; these write nothing.
    bool begin_atlas(std::span<const std::string> headings) override;
    void atlas_page(const MapLevel& level, const std::string& level_name, int number) override;
    void end_atlas(int pages) override;

  private:
    const MapOptions& options_;
    OutputSink& out_;
};

/// A thing's tooltip before XML escaping: its name, the skills it is present at and, where
/// it is absent in single player, that it is there in multi-player only
/// ("shotgun guy, skills 4 & 5, multi-player only").
std::string thing_title(const ThingInfo& info, std::uint8_t presence);

/// Text as XML character data or an attribute value: "&", "<", ">" and quotes escaped.
std::string xml_escaped(std::string_view text);

/// "r g b" (each 0 to 1, as setrgbcolor takes it) as "#rrggbb".
std::string hex_colour(std::string_view rgb);

} // namespace quon
