#include "svg_writer.h"

namespace quon {

void SvgWriter::write_level(const MapLevel& level) {
    (void)level;
}

bool SvgWriter::begin_atlas(std::span<const std::string>) {
    return true;
}

void SvgWriter::atlas_page(const MapLevel&, const std::string&, int) {}

void SvgWriter::end_atlas(int) {}

} // namespace quon
