#pragma once

// The archive's one libarchive reader, and an entry's bytes read forward through it as they
// decompress. Private to the archive.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "../io/failure.h"
#include "wad.h"

struct archive;
struct archive_entry;

namespace quon {

/// What the messages about an entry tell of it.
struct EntryFacts {
    /// The path as stored.
    std::string path;
    /// "maps/MAP01.wad in MOD.PK3".
    std::string shown;
    /// Uncompressed bytes; -1 when the archive does not say.
    std::int64_t size = -1;
    bool encrypted = false;
};

enum class ArchiveHeader { entry, end, damage };

/// The archive's one libarchive reader over its bytes, moved from entry to entry for the
/// input that reads, which it follows by its address.
class ArchiveReader {
  public:
    ArchiveReader(WadSource& source, std::string shown_name);
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    /// Opens the reader at the archive's start, before the first entry's header.
    std::optional<Failure> start();
    /// Reads the next entry's header. A warning is damage too (a bad checksum, a size that
    /// does not agree), unless it only says a name could not be converted.
    ArchiveHeader next_header(archive_entry*& entry);
    /// The open libarchive handle; null where none is open.
    ::archive* handle() const;
    /// Closes the reader; the next reach opens it again.
    void close();
    /// Puts the reader at the data of the entry at that place in the archive's order, pos
    /// bytes in, for the input that reads: where it is already, or from where it stands
    /// when that is before the entry, or else from the start. fresh: the input starts the
    /// entry again.
    std::optional<Failure> reach(const ForwardInput& input, std::size_t entry,
                                 const EntryFacts& facts, bool fresh, std::int64_t pos);
    /// The input no longer reads: a later input is never taken for it.
    void let_go(const ForwardInput& input);

    /// The archive is damaged, for libarchive's reason.
    Failure damaged(const char* reason) const;
    /// The entry's data could not be decompressed, for the reason the open handle gives.
    Failure data_failure(const EntryFacts& facts) const;

  private:
    struct Open;
    WadSource& source_;
    std::string shown_name_;
    std::unique_ptr<Open> open_;
    /// The entry whose header was read last, and the input it is read for.
    std::int64_t at_ = -1;
    const ForwardInput* reading_for_ = nullptr;
};

/// While an archive is read, the C library's character type is UTF-8, so that libarchive
/// can give every entry's name in UTF-8 (7z stores names as UTF-16LE and libarchive
/// converts them through the locale, which in the "C" locale fails for any name outside
/// ASCII). Only archive runs pay for it.
class Utf8Names {
  public:
    Utf8Names();
    ~Utf8Names();
    Utf8Names(const Utf8Names&) = delete;
    Utf8Names& operator=(const Utf8Names&) = delete;

  private:
    void* previous_ = nullptr;
};

/// The entry's bytes as they decompress, read through the reader; a failure of the
/// decompression is the input's own failure().
std::unique_ptr<ForwardInput> make_entry_input(ArchiveReader& reader, std::size_t entry,
                                               EntryFacts facts);

} // namespace quon
