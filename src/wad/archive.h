#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "../io/failure.h"
#include "../io/output_sink.h"
#include "wad.h"

namespace quon {

/// An entry of an archive as its directory gives it.
struct ArchiveEntry {
    /// The path as stored, in UTF-8 where the archive gives it so.
    std::string path;
    /// The path the layout is read from: the path without the top folder every entry
    /// shares; empty for that folder itself.
    std::string name;
    /// Uncompressed bytes; -1 when the archive does not say.
    std::int64_t size = -1;
    bool regular = true;
    bool link = false;
    bool encrypted = false;
};

/// An entry that gives levels: a map (maps/NAME.wad) or a WAD at the archive's root.
struct LevelPlace {
    std::size_t entry = 0;
    bool root_wad = false;
    /// A map's NAME, upper-cased.
    std::string name;
};

/// An entry opened as a WAD, read forward as it decompresses.
struct EntryWad {
    WadDirectory wad;
    std::size_t entry = 0;
    /// The decompression's own failure, once met: it explains a read that came up short.
    std::optional<Failure> damage() const { return wad.handle->failure(); }
};

class ArchiveReader;
struct EntryFacts;

/// The most quon takes of one entry.
inline constexpr std::int64_t entry_limit = std::int64_t{1} << 30;
/// The largest zip entry opened as a WAD whose bytes are held as they arrive, so that it
/// is decompressed once.
inline constexpr std::int64_t held_entry_limit = std::int64_t{64} << 20;

/// Whether the source starts as a ZIP archive (.pk3, .pke, .zip) or a 7z archive (.pk7)
/// does.
bool starts_as_archive(WadSource& source);

/// A ZIP or 7z archive, read with libarchive. Entries are decompressed on request, read
/// forward; nothing else of the archive is held.
class Archive {
  public:
    ~Archive();
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    /// Reads the archive's directory. A source read forward (a pipe) is first read whole,
    /// within stream_limit, as an archive must be read out of order. shown_name names the
    /// archive in messages.
    static Result<std::unique_ptr<Archive>> open(std::unique_ptr<WadSource> source,
                                                 const std::string& shown_name);

    const std::vector<ArchiveEntry>& entries() const { return entries_; }

    /// The entries that give levels, in the order of their names without regard to case,
    /// and the failures of maps whose name is too long to be a level's.
    std::vector<LevelPlace> places(std::vector<Failure>& left_out) const;

    /// Opens the entry as a WAD and reads its directory. A WAD at the root that is none
    /// (no signature) gives nothing, in silence.
    Result<std::optional<EntryWad>> open_wad(std::size_t entry, bool root_wad);

    /// The text of the first entry at the archive's root (in the order of names without
    /// regard to case) whose name is stem with any extension, in any case, up to limit
    /// bytes; nothing where there is none or it cannot be read.
    std::optional<std::string> root_text(std::string_view stem, std::size_t limit);

    /// The root entries whose names the test takes, in the order of names without regard
    /// to case, each with its whole text; an entry claiming more than limit bytes, or
    /// that cannot be read, is passed over.
    std::vector<std::pair<std::string, std::string>>
    root_texts(const std::function<bool(std::string_view name)>& wanted, std::int64_t limit);

    /// The whole text of the entry at that path (without the top folder, in any case),
    /// within limit bytes; nothing where there is none or it cannot be read.
    std::optional<std::string> entry_text(std::string_view path, std::int64_t limit);

    /// The root entries whose names the test takes, in the order of names without regard
    /// to case, as their places in entries().
    std::vector<std::size_t>
    root_entries(const std::function<bool(std::string_view name)>& wanted) const;

    /// The place in entries() of the first entry at that path (without the top folder, in
    /// any case), or nothing.
    std::optional<std::size_t> find_entry(std::string_view path) const;

    /// The whole text of the entry at that place, up to limit bytes; nothing where it
    /// cannot be read.
    std::optional<std::string> text_at(std::size_t entry, std::int64_t limit) {
        return read_text(entry, limit);
    }

    /// After its reads are planned: reads on through the entry, keeping what they need,
    /// where the archive cannot reach the entry again without decompressing all before it.
    void settle(EntryWad& wad);

    /// The failure of a read from the entry, told as the entry's where memory ran out.
    Failure of_entry(std::size_t entry, Failure failure) const;

    /// "maps/MAP01.wad in MOD.PK3": the entry named for messages.
    std::string shown_entry(std::size_t entry) const;

  private:
    Archive() = default;
    /// The entry's whole text, up to limit bytes; nothing where it cannot be read.
    std::optional<std::string> read_text(std::size_t entry, std::int64_t limit);
    /// What the messages about the entry tell of it.
    EntryFacts facts(std::size_t entry) const;

    std::unique_ptr<WadSource> source_;
    std::string shown_name_;
    std::vector<ArchiveEntry> entries_;
    bool seven_zip_ = false;
    /// The archive's one libarchive reader, over source_.
    std::unique_ptr<ArchiveReader> reader_;
};

/// One line per entry: its index, its uncompressed size ("?" where the archive does not
/// give it) and its path.
void list_archive(const Archive& archive, OutputSink& out);

} // namespace quon
