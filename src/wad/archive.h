#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../io/failure.h"
#include "../io/output_sink.h"
#include "wad.h"

namespace quon {

/// An entry of an archive as its directory gives it.
struct ArchiveEntry {
    std::string path;
    /// Uncompressed bytes; -1 when the archive does not say.
    std::int64_t size = -1;
    bool regular = true;
    bool encrypted = false;
};

/// A map of an archive: an entry maps/NAME.wad directly in its maps folder.
struct ArchiveMap {
    /// NAME, upper-cased.
    std::string name;
    std::size_t entry = 0;
};

/// The most quon takes of one entry.
inline constexpr std::int64_t entry_limit = std::int64_t{1} << 30;

/// Whether the source starts as a ZIP archive (.pk3, .pke, .zip) or a 7z archive (.pk7)
/// does.
bool starts_as_archive(WadSource& source);

/// A ZIP or 7z archive, read with libarchive. Entries are decompressed one at a time, on
/// request; nothing else of the archive is held.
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

    /// The maps, in the archive's order, and the messages for maps/ entries whose name is
    /// too long to be a level's.
    std::vector<ArchiveMap> maps(std::vector<std::string>& left_out) const;

    /// The entry's bytes as a source a WAD is read from; fails on damage, encryption, or
    /// more bytes than the entry claims or quon takes.
    Result<std::unique_ptr<WadSource>> extract(std::size_t entry);

    /// "maps/MAP01.wad in MOD.PK3": the entry named for messages.
    std::string shown_entry(std::size_t entry) const;

  private:
    struct Reader;
    Archive() = default;
    Failure damaged(const char* reason) const;
    std::optional<Failure> start_reading();

    std::unique_ptr<WadSource> source_;
    std::string shown_name_;
    std::vector<ArchiveEntry> entries_;
    /// The reader that is open, and the entry whose header it read last.
    std::unique_ptr<Reader> reader_;
    std::int64_t reader_at_ = -1;
};

/// One line per entry: its index, its uncompressed size ("?" where the archive does not
/// give it) and its path.
void list_archive(const Archive& archive, OutputSink& out);

} // namespace quon
