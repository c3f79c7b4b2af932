#include "name_sources.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

namespace quon {
namespace {

/// A source's name, upper-case, as a name word.
struct SourceName {
    std::uint64_t word;
    NameSourceKind kind;
};

constexpr SourceName source_names[] = {
    {name_word("UMAPINFO"), NameSourceKind::umapinfo},
    {name_word("ZMAPINFO"), NameSourceKind::zmapinfo},
    {name_word("MAPINFO"), NameSourceKind::mapinfo},
    {name_word("EMAPINFO"), NameSourceKind::emapinfo},
    {name_word("DEHACKED"), NameSourceKind::dehacked},
    {name_word("LANGUAGE"), NameSourceKind::language},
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

/// The kind a name word names, in any case.
std::optional<NameSourceKind> kind_of_word(std::uint64_t word) {
    const std::uint64_t upper = upper_word(word);
    for (const SourceName& source : source_names) {
        if (upper == source.word) {
            return source.kind;
        }
    }
    return std::nullopt;
}

/// The kind of the WAD lump at index, from its name's eight bytes as they lie in the
/// directory: no string is made for the thousands of lumps that are none.
std::optional<NameSourceKind> lump_source_kind(const WadDirectory& wad, std::int32_t index) {
    return kind_of_word(wad.entry(index).name_word());
}

} // namespace

std::optional<NameSourceKind> name_source_kind(std::string_view name) {
    const std::string_view stem = name.substr(0, name.find('.'));
    if (stem.size() > 8 || stem.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    return kind_of_word(name_word(stem));
}

std::vector<ByteRange> name_source_reads(const WadDirectory& wad) {
    // No more than a document reads for names, so that a stream holds no more for them.
    std::vector<ByteRange> reads;
    std::int64_t planned = 0;
    for (std::int32_t i = 0; i < wad.entry_count; ++i) {
        const DirEntry entry = wad.entry(i);
        if (lump_source_kind(wad, i) && readable(wad, entry) &&
            entry.length() <= name_text_limit - planned) {
            reads.push_back(ByteRange{entry.start(), entry.length()});
            planned += entry.length();
        }
    }
    return reads;
}

void add_wad_names(WadDirectory& wad, LevelNames& names, NameTextBudget& budget) {
    NameFile file;
    std::vector<std::int32_t> lumps;
    for (std::int32_t i = 0; i < wad.entry_count; ++i) {
        if (const auto kind = lump_source_kind(wad, i)) {
            const DirEntry entry = wad.entry(i);
            file.sources.push_back({*kind, entry.name(), entry.length()});
            lumps.push_back(i);
        }
    }
    // From a stream a source's bytes are there until read once: the texts read are kept for
    // the includes, which reach only the sources (all of them within the budget).
    const bool seekable = wad.handle->size() >= 0;
    std::vector<std::optional<std::string>> kept(seekable ? 0 : lumps.size());
    std::vector<bool> fetched(kept.size(), false);
    file.read = [&](std::size_t i) -> std::optional<std::string> {
        if (seekable) {
            return read_text(wad, wad.entry(lumps[i]));
        }
        if (!fetched[i]) {
            fetched[i] = true;
            kept[i] = read_text(wad, wad.entry(lumps[i]));
        }
        return kept[i];
    };
    // An include names a lump: the first source of that name, else (from a file) any lump.
    const auto lump_of = [&](std::string_view path) -> std::optional<std::size_t> {
        const std::string wanted = to_upper_ascii(path);
        for (std::size_t i = 0; i < file.sources.size(); ++i) {
            if (file.sources[i].path == wanted) {
                return i;
            }
        }
        return std::nullopt;
    };
    const auto other_lump = [&](std::string_view path) -> std::int32_t {
        const std::string wanted = to_upper_ascii(path);
        return !seekable || wanted.size() > 8 ? -1 : find_lump(wad, wanted, 0);
    };
    file.include_size = [&](std::string_view path) -> std::optional<std::int64_t> {
        if (const auto source = lump_of(path)) {
            return file.sources[*source].size;
        }
        const std::int32_t index = other_lump(path);
        return index < 0 ? std::nullopt : std::optional(wad.entry(index).length());
    };
    file.include = [&](std::string_view path) -> std::optional<std::string> {
        if (const auto source = lump_of(path)) {
            return file.read(*source);
        }
        const std::int32_t index = other_lump(path);
        return index < 0 ? std::nullopt : read_text(wad, wad.entry(index));
    };
    names.add_file(file, budget);
}

} // namespace quon
