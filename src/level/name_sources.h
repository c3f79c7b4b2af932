#pragma once

// Where a WAD keeps the texts that name its levels, and their reading.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "../wad/wad.h"
#include "level_names.h"

namespace quon {

/// The kind of source of level names a lump or an archive's root entry is, by its name up
/// to its first dot, in any case: UMAPINFO, ZMAPINFO, MAPINFO, EMAPINFO, DEHACKED or
/// LANGUAGE.
std::optional<NameSourceKind> name_source_kind(std::string_view name);

/// The reads of the WAD's lumps that name its levels, to be planned with the levels', in
/// directory order up to name_text_limit bytes in all.
std::vector<ByteRange> name_source_reads(const WadDirectory& wad);

/// The WAD's sources of level names, in directory order, and its lumps for their includes
/// (from a stream, only the sources), as one resource file of names, read within the
/// document's budget. The reads of name_source_reads are then done.
void add_wad_names(WadDirectory& wad, LevelNames& names, NameTextBudget& budget);

} // namespace quon
