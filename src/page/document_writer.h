#pragma once

#include <span>
#include <string>

#include "../level/map_level.h"

namespace quon {

/// Writes a document in one format: a level's own document, or an atlas of a page a level.
/// Every format draws the same page, as decide_page gives it.
class DocumentWriter {
  public:
    virtual ~DocumentWriter() = default;

    /// The whole document of a level that has been read.
    virtual void write_level(const MapLevel& level) = 0;

    /// The start of an atlas whose pages are headed by headings (titles or names); returns
    /// whether a heading outside ASCII can be shown on a page.
    virtual bool begin_atlas(std::span<const std::string> headings) = 0;
    virtual void atlas_page(const MapLevel& level, const std::string& level_name, int number) = 0;
    /// The atlas's end, after its last page or when it is ended early.
    virtual void end_atlas(int pages) = 0;
};

} // namespace quon
