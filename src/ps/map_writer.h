#pragma once

// The PostScript writer, as the run sees it.

#include <span>
#include <string>

#include "../io/map_options.h"
#include "../io/output_sink.h"
#include "../level/map_level.h"
#include "../page/document_writer.h"

namespace quon {

/// The PostScript document, as DSC pages on a named paper.
class PostScriptWriter final : public DocumentWriter {
  public:
    PostScriptWriter(const MapOptions& options, OutputSink& out) : options_(options), out_(out) {}
    void write_level(const MapLevel& level) override;
    bool begin_atlas(std::span<const std::string> headings) override;
    void atlas_page(const MapLevel& level, const std::string& level_name, int number) override;
    void end_atlas(int pages) override;

  private:
    const MapOptions& options_;
    OutputSink& out_;
};

} // namespace quon
