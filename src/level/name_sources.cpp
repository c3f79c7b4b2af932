#include "name_sources.h"

#include <algorithm>
#include <iterator>
#include <memory>

namespace quon {
namespace {

struct SourceName {
    std::string_view name;
    NameSourceKind kind;
};

constexpr SourceName source_names[] = {
    {"UMAPINFO", NameSourceKind::umapinfo}, {"ZMAPINFO", NameSourceKind::zmapinfo},
    {"MAPINFO", NameSourceKind::mapinfo},   {"EMAPINFO", NameSourceKind::emapinfo},
    {"DEHACKED", NameSourceKind::dehacked}, {"LANGUAGE", NameSourceKind::language},
};

/// Whether the entry's bytes can be read whole within the bound.
bool readable(const WadDirectory& wad, const DirEntry& entry) {
    const std::int64_t size = wad.handle->size();
    return entry.start() >= 0 && entry.length() > 0 && entry.length() <= name_source_limit &&
           (size < 0 || entry.start() + entry.length() <= size);
}

std::optional<std::string> read_text(WadDirectory& wad, const DirEntry& entry) {
    LumpBytes bytes;
    if (!readable(wad, entry) ||
        wad.handle->read_block(entry.start(), entry.length(), 0, bytes) != ReadStatus::ok) {
        return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

/// The source names as words, upper-case, for lump_source_kind.
constexpr std::uint64_t source_words[] = {
    name_word("UMAPINFO"), name_word("ZMAPINFO"), name_word("MAPINFO"),
    name_word("EMAPINFO"), name_word("DEHACKED"), name_word("LANGUAGE"),
};
static_assert(std::size(source_words) == std::size(source_names));

/// A name word with its ASCII lower-case letters made upper-case, all eight bytes at once.
std::uint64_t upper_word(std::uint64_t word) {
    // Bytes from 'a' to 'z' get their top bit: at least 'a', and below 'z' + 1, and ASCII.
    const std::uint64_t high = 0x8080808080808080u;
    const std::uint64_t low7 = word & ~high;
    const std::uint64_t from_a = low7 + 0x1F1F1F1F1F1F1F1Fu; // 'a' (0x61) + 0x1F sets bit 7
    const std::uint64_t past_z = low7 + 0x0505050505050505u; // '{' (0x7B) + 0x05 sets bit 7
    const std::uint64_t lower = from_a & ~past_z & ~word & high;
    return word - (lower >> 2);
}

/// The kind of the WAD lump at index, from its name's eight bytes as they lie in the
/// directory: no string is made for the thousands of lumps that are none.
std::optional<NameSourceKind> lump_source_kind(const WadDirectory& wad, std::int32_t index) {
    const std::uint64_t word = upper_word(wad.entry(index).name_word());
    for (std::size_t k = 0; k < std::size(source_words); ++k) {
        if (word == source_words[k]) {
            return source_names[k].kind;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<NameSourceKind> name_source_kind(std::string_view name) {
    const std::string stem = to_upper_ascii(name.substr(0, name.find('.')));
    for (const SourceName& source : source_names) {
        if (stem == source.name) {
            return source.kind;
        }
    }
    return std::nullopt;
}

std::vector<PlannedRead> name_source_reads(const WadDirectory& wad) {
    std::vector<PlannedRead> reads;
    for (std::int32_t i = 0; i < wad.entry_count; ++i) {
        const DirEntry entry = wad.entry(i);
        if (lump_source_kind(wad, i) && readable(wad, entry)) {
            reads.push_back(PlannedRead{entry.start(), entry.length(), name_source_owner});
        }
    }
    return reads;
}

void add_wad_names(WadDirectory& wad, LevelNames& names) {
    auto sources = std::make_shared<std::vector<NameSource>>();
    for (std::int32_t i = 0; i < wad.entry_count; ++i) {
        const auto kind = lump_source_kind(wad, i);
        if (!kind) {
            continue;
        }
        const DirEntry entry = wad.entry(i);
        if (auto text = read_text(wad, entry)) {
            sources->push_back(NameSource{*kind, std::move(*text), entry.name()});
        }
    }
    wad.handle->release(name_source_owner);
    // An include names a lump: from a file any lump is read, from a stream only the sources
    // already read are there.
    const bool seekable = wad.handle->size() >= 0;
    const NameIncluder include = [&wad, sources,
                                  seekable](std::string_view path) -> std::optional<std::string> {
        const std::string wanted = to_upper_ascii(path);
        for (const NameSource& source : *sources) {
            if (source.path == wanted) {
                return source.text;
            }
        }
        if (!seekable || wanted.size() > 8) {
            return std::nullopt;
        }
        const std::int32_t index = find_lump(wad, wanted, 0);
        return index < 0 ? std::nullopt : read_text(wad, wad.entry(index));
    };
    names.add_file(*sources, include);
}

} // namespace quon
