#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "../io/map_options.h"
#include "../io/output_sink.h"
#include "../page/document_writer.h"

namespace quon {

/// The PDF document: a page a level, written front to back with its cross-reference table
/// at the end, so that it can go to a pipe; one page's content is held at a time.
class PdfWriter final : public DocumentWriter {
  public:
    PdfWriter(const MapOptions& options, OutputSink& out);
    ~PdfWriter() override;
    void write_level(const MapLevel& level) override;
    bool begin_atlas(std::span<const std::string> headings) override;
    void atlas_page(const MapLevel& level, const std::string& level_name, int number) override;
    void end_atlas(int pages) override;

  private:
    struct State;
    const MapOptions& options_;
    OutputSink& out_;
    std::unique_ptr<State> state_;
};

} // namespace quon
