#include "pdf_writer.h"

namespace quon {

struct PdfWriter::State {};

PdfWriter::PdfWriter(const MapOptions& options, OutputSink& out)
    : options_(options), out_(out), state_(std::make_unique<State>()) {}

PdfWriter::~PdfWriter() = default;

void PdfWriter::write_level(const MapLevel&) {}

bool PdfWriter::begin_atlas(std::span<const std::string>) {
    return true;
}

void PdfWriter::atlas_page(const MapLevel&, const std::string&, int) {}

void PdfWriter::end_atlas(int) {}

} // namespace quon
