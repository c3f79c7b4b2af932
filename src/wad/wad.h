#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../io/failure.h"
#include "../io/output_sink.h"

namespace quon {

/// Little-endian field readers over bytes whose bounds the caller has checked.
inline std::uint16_t read_u16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::int16_t read_i16(const std::uint8_t* p) {
    return static_cast<std::int16_t>(read_u16(p));
}
inline std::int32_t read_i32(const std::uint8_t* p) {
    const std::uint32_t u =
        static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
        (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    return static_cast<std::int32_t>(u);
}
inline std::uint64_t read_u64(const std::uint8_t* p) {
    // Written out, so that the compiler makes it one load.
    return static_cast<std::uint64_t>(p[0]) | (static_cast<std::uint64_t>(p[1]) << 8) |
           (static_cast<std::uint64_t>(p[2]) << 16) | (static_cast<std::uint64_t>(p[3]) << 24) |
           (static_cast<std::uint64_t>(p[4]) << 32) | (static_cast<std::uint64_t>(p[5]) << 40) |
           (static_cast<std::uint64_t>(p[6]) << 48) | (static_cast<std::uint64_t>(p[7]) << 56);
}

/// A lump name as one word, so that names compare eight bytes at a time: its bytes up to
/// the first NUL (at most eight), the first in the lowest byte, zero past them.
constexpr std::uint64_t name_word(std::string_view name) {
    std::uint64_t word = 0;
    for (std::size_t k = 0; k < 8 && k < name.size() && name[k] != '\0'; ++k) {
        word |= std::uint64_t{static_cast<unsigned char>(name[k])} << (8 * k);
    }
    return word;
}

/// The eight name bytes of a directory entry, read as one word, cleared from their first
/// NUL on: the name_word of the entry's name.
inline std::uint64_t trimmed_name_word(std::uint64_t bytes) {
    // The lowest byte that is zero sets its top bit here (higher ones may be wrong, and
    // are cleared anyway).
    const std::uint64_t zeros = (bytes - 0x0101010101010101u) & ~bytes & 0x8080808080808080u;
    const std::uint64_t first = zeros & (0 - zeros);
    return bytes & ((first >> 7) - 1);
}

/// A name looked for in the directory, compared with an entry's eight name bytes in one
/// masked test: its bytes, and the NUL after them when it has fewer than eight.
class LumpName {
  public:
    constexpr explicit LumpName(std::string_view name) : word_(name_word(name)) {
        std::size_t length = 0;
        while (length < 8 && length < name.size() && name[length] != '\0') {
            ++length;
        }
        mask_ = length >= 7 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * length + 8)) - 1;
    }
    /// Whether the eight name bytes at p hold this name.
    bool matches(const std::uint8_t* p) const { return (read_u64(p) & mask_) == word_; }

  private:
    std::uint64_t word_;
    std::uint64_t mask_ = 0;
};

/// A lump's bytes in one block. Not cleared first: the read that fills it is checked.
class LumpBytes {
  public:
    LumpBytes() = default;
    explicit LumpBytes(std::size_t size)
        : data_(std::make_unique_for_overwrite<std::uint8_t[]>(size)), size_(size) {}
    const std::uint8_t* data() const { return data_.get(); }
    std::uint8_t* data() { return data_.get(); }
    std::size_t size() const { return size_; }

  private:
    std::unique_ptr<std::uint8_t[]> data_;
    std::size_t size_ = 0;
};

/// Gives bytes a block of size bytes; false when memory runs out.
inline bool try_allocate(LumpBytes& bytes, std::size_t size) {
    try {
        bytes = LumpBytes(size);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

/// The message for a level's bytes that get no memory: on standard output, status 255.
Failure lump_allocation_failure(std::int64_t bytes);

enum class ReadStatus {
    ok,
    /// The source holds fewer bytes (or a read failed: error() tells).
    ended,
    /// The bytes could not be given memory.
    no_memory,
};

/// Bytes a later read takes whole.
struct ByteRange {
    std::int64_t offset = 0;
    std::int64_t length = 0;
};

class WadSource;

/// A part of the reads planned on a source (a level's lumps, the texts that name levels):
/// while it lasts, a stream keeps the bytes its reads still need; once released or ended,
/// they are given up.
class PlannedPart {
  public:
    PlannedPart() = default;
    PlannedPart(WadSource& source, std::size_t part) : source_(&source), part_(part) {}
    PlannedPart(PlannedPart&& other) noexcept
        : source_(std::exchange(other.source_, nullptr)), part_(other.part_) {}
    PlannedPart& operator=(PlannedPart&& other) noexcept {
        if (this != &other) {
            release();
            source_ = std::exchange(other.source_, nullptr);
            part_ = other.part_;
        }
        return *this;
    }
    PlannedPart(const PlannedPart&) = delete;
    PlannedPart& operator=(const PlannedPart&) = delete;
    ~PlannedPart() { release(); }

    /// The part's reads are done, or will not be made.
    void release();

  private:
    WadSource* source_ = nullptr;
    std::size_t part_ = 0;
};

/// The bytes of a WAD file: a file on disk, a stream read forward, or memory in tests and
/// the fuzzer.
class WadSource {
  public:
    virtual ~WadSource() = default;
    /// Reads up to size bytes at offset into dest; returns how many were read.
    /// Fewer means the end of the data or a failure; a failure also sets error().
    virtual std::size_t read_at(std::int64_t offset, std::uint8_t* dest, std::size_t size) = 0;
    /// Total size in bytes, or -1 when it cannot be known in advance.
    virtual std::int64_t size() const = 0;
    /// For a source read only forward (a pipe, standard input): how far into it quon
    /// reads. -1 for a source that can seek.
    virtual std::int64_t forward_limit() const { return -1; }
    /// How many bytes are known to be there: the size, or what has arrived of a stream.
    virtual std::int64_t arrived() const { return size(); }
    /// Whether the source holds at least end bytes; a stream reads forward to tell.
    virtual ReadStatus reach(std::int64_t end) {
        return end <= size() ? ReadStatus::ok : ReadStatus::ended;
    }
    /// Reads length bytes at offset into a new block, followed by padding NUL bytes.
    virtual ReadStatus read_block(std::int64_t offset, std::int64_t length, std::size_t padding,
                                  LumpBytes& bytes);
    /// A planned read and the part it belongs to.
    struct PartRead {
        ByteRange bytes;
        std::size_t part = 0;
    };

    /// The reads still to come, in parts, as they are planned.
    class Plan {
      public:
        /// Begins a part: the reads added from now on are its.
        void begin_part() { ++parts_; }
        /// A read of the part begun last.
        void add(ByteRange bytes) { reads_.push_back({bytes, parts_ - 1}); }

      private:
        friend class WadSource;
        std::vector<PartRead> reads_;
        std::size_t parts_ = 0;
    };

    /// Plans the reads still to come, once for the source: a stream then keeps only the
    /// bytes they need, each part's until it is released. Gives the parts, in order.
    std::vector<PlannedPart> plan(Plan plan);
    /// The errno value of the last failed read, 0 if none failed.
    int error() const { return error_; }
    /// The failure of what the bytes come from, once met (an archive's entry that cannot be
    /// decompressed): it explains a read that came up short.
    virtual std::optional<Failure> failure() const { return std::nullopt; }

  protected:
    // NOLINTNEXTLINE(performance-unnecessary-value-param): an override may keep the reads.
    virtual void keep_for(std::vector<PartRead> reads) { static_cast<void>(reads); }
    virtual void release_part(std::size_t part) { static_cast<void>(part); }

    int error_ = 0;

  private:
    friend class PlannedPart;
};

inline void PlannedPart::release() {
    if (source_ != nullptr) {
        std::exchange(source_, nullptr)->release_part(part_);
    }
}

/// A WAD file held in memory.
class MemorySource final : public WadSource {
  public:
    explicit MemorySource(LumpBytes bytes) : bytes_(std::move(bytes)) {}
    /// A copy of the bytes.
    explicit MemorySource(std::span<const std::uint8_t> bytes);
    std::size_t read_at(std::int64_t offset, std::uint8_t* dest, std::size_t size) override;
    std::int64_t size() const override { return static_cast<std::int64_t>(bytes_.size()); }

  private:
    LumpBytes bytes_;
};

/// Opens the named WAD file for reading, or gives the open-failure report.
using SourceOpener = std::function<Result<std::unique_ptr<WadSource>>(const std::string& name)>;

/// The most quon reads from a source that cannot seek: it holds all of it in memory.
inline constexpr std::int64_t stream_limit = std::int64_t{1} << 30;

/// The opener for files on disk (binary mode, read only); "-" is standard input. A file
/// that cannot seek (standard input, a pipe, a FIFO, a device) is read forward into
/// memory, no further than the reads ask and at most stream_limit bytes.
Result<std::unique_ptr<WadSource>> open_file_source(const std::string& name);

/// A source that reads the open file forward, as open_file_source does for a pipe; closes
/// it at the end when owned.
std::unique_ptr<WadSource> make_stream_source(std::FILE* file, bool owned);

/// Bytes that arrive in order only: a pipe, or an archive's entry as it decompresses.
class ForwardInput {
  public:
    virtual ~ForwardInput() = default;
    /// Reads up to size bytes; fewer only at the end or on a failure.
    virtual std::size_t read(std::uint8_t* dest, std::size_t size) = 0;
    /// Starts again from the first byte; false when the input cannot.
    virtual bool restart() { return false; }
    /// The errno value of the last failed read, 0 if none failed.
    virtual int error() const { return 0; }
    /// The input's own failure, once met (an entry that cannot be decompressed): it
    /// explains a read that came up short.
    virtual std::optional<Failure> failure() const { return std::nullopt; }
};

/// A source that reads the input forward, no further than limit bytes, keeping only the
/// bytes its reads need. Where the input can start again, no byte is kept for later before
/// the reads are planned: bytes needed again are read again from the start.
std::unique_ptr<WadSource> make_stream_source(std::unique_ptr<ForwardInput> input,
                                              std::int64_t limit, bool restartable);

/// The 12-byte file header.
struct WadHeader {
    static constexpr std::size_t size = 12;
    std::int32_t lump_count = 0;
    std::int32_t directory_offset = 0;
};

/// One 16-byte directory entry, read in place.
class DirEntry {
  public:
    static constexpr std::size_t size = 16;
    explicit DirEntry(const std::uint8_t* bytes) : p_(bytes) {}
    std::int32_t start() const { return read_i32(p_); }
    std::int32_t length() const { return read_i32(p_ + 4); }
    /// The name's bytes up to the first NUL, at most eight.
    std::string name() const;
    /// The name as name_word gives it.
    std::uint64_t name_word() const { return trimmed_name_word(read_u64(p_ + 8)); }
    bool has_name(const LumpName& name) const { return name.matches(p_ + 8); }

  private:
    const std::uint8_t* p_;
};

/// The directory in memory with the open file it came from.
struct WadDirectory {
    std::unique_ptr<WadSource> handle;
    /// The directory's entries in their 16-byte file layout.
    LumpBytes entries;
    std::int32_t entry_count = 0;
    /// Signed IWAD: a game's own WAD, or one made as such.
    bool iwad = false;

    DirEntry entry(std::int32_t index) const {
        return DirEntry(entries.data() + static_cast<std::size_t>(index) * DirEntry::size);
    }
};

/// Reads the header and the whole directory of the named WAD file.
Result<WadDirectory> open_wad(const std::string& file_name,
                              const SourceOpener& open = open_file_source);

/// Reads the header and the whole directory from an opened source; shown_name names the
/// WAD in messages, file_name in the report of a failed read.
Result<WadDirectory> read_wad(std::unique_ptr<WadSource> source, const std::string& file_name,
                              const std::string& shown_name);

/// Index of the first entry at or after start whose name matches over at most eight
/// characters, case-sensitive; -1 if none.
std::int32_t find_lump(const WadDirectory& wad, std::string_view name, std::int32_t start);

/// Whether the entry's name matches over at most eight characters, case-sensitive.
inline bool entry_has_name(const WadDirectory& wad, std::int32_t index, std::string_view name) {
    return wad.entry(index).has_name(LumpName(name));
}

/// Writes one "Item=..." line per directory entry.
void list_directory(const WadDirectory& wad, OutputSink& out);

} // namespace quon
