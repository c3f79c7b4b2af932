#pragma once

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

} // namespace quon
