/*
 * Opens a WAD from a file, a stream or memory, and reads its header and directory so that lumps
 * can be found by name or listed. open_file_source picks the kind of source, open_wad passes it on
 * to read_wad, and read_directory fills the WadDirectory that find_lump and list_directory then
 * walk. The directory keeps the source it was read from. Reads go through read_at, which may come
 * up short, and read_block, which turns a short read into a status. Failures travel back as
 * Failure values holding the message to show.
 */
#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <utility>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "wad.h"

namespace quon {
namespace {

// Owns the FILE and closes it on destruction, so the pointer given must not be null. A read at the
// remembered position skips the seek; since position_ starts at -1 and offsets are not negative,
// the first read seeks.
class FileSource final : public WadSource {
  public:
    FileSource(std::FILE* file, std::int64_t size) : file_(file), size_(size) {}
    ~FileSource() override { std::fclose(file_); }

    std::size_t read_at(std::int64_t offset, std::uint8_t* dest, std::size_t size) override {
        // fseek takes a long, which has 32 bits on Windows, so a larger offset must be turned away
        // before the cast.
        if (offset < 0 || offset > LONG_MAX) {
            return 0;
        }
        errno = 0;
        // A lump read in pieces is read on from where the last piece ended, without a seek.
        if (offset != position_ && std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) {
            error_ = errno != 0 ? errno : EIO;
            position_ = -1;
            return 0;
        }
        const std::size_t got = std::fread(dest, 1, size, file_);
        position_ = offset + static_cast<std::int64_t>(got);
        // A short count alone is just the end of the file and leaves error_ as it was. On a real
        // error the stream's flag is cleared and the position forgotten, which makes the next read
        // seek afresh.
        if (got < size && std::ferror(file_)) {
            error_ = errno != 0 ? errno : EIO;
            std::clearerr(file_);
            position_ = -1;
        }
        return got;
    }
    std::int64_t size() const override { return size_; }

  private:
    std::FILE* file_;
    std::int64_t size_;
    /// Where the file stands, or -1 when not known.
    std::int64_t position_ = -1;
};

// Also used by read_directory for an error during reading, so that is reported in the same words.
// Makes the name printable itself and therefore takes it raw.
Failure open_failure(const std::string& file_name, int error) {
    return Failure{FailureKind::open,
                   "Could not open " + printable_name(file_name) + ": " + std::strerror(error)};
}

Failure directory_allocation_failure(std::int64_t bytes) {
    return Failure{FailureKind::directory_memory,
                   "Could not allocate " + std::to_string(bytes) + " bytes.", bytes};
}

} // namespace

// Differs from the directory's failure in its kind and in having no full stop at the end of the
// message.
Failure lump_allocation_failure(std::int64_t bytes) {
    return Failure{FailureKind::level_memory,
                   "Could not allocate " + std::to_string(bytes) + " bytes", bytes};
}

// Copies the bytes, so the span's owner may go away afterwards.
MemorySource::MemorySource(std::span<const std::uint8_t> bytes) : bytes_(bytes.size()) {
    std::copy(bytes.begin(), bytes.end(), bytes_.data());
}

std::size_t MemorySource::read_at(std::int64_t offset, std::uint8_t* dest, std::size_t size) {
    if (offset < 0 || offset >= static_cast<std::int64_t>(bytes_.size())) {
        return 0;
    }
    const std::size_t from = static_cast<std::size_t>(offset);
    // Cuts the read at the end: with 12 bytes held, asking for 8 at offset 10 gives 2. The check
    // above keeps the subtraction from wrapping.
    const std::size_t got = std::min(size, bytes_.size() - from);
    std::memcpy(dest, bytes_.data() + from, got);
    return got;
}

Result<std::unique_ptr<WadSource>> open_file_source(const std::string& name) {
    if (name == "-") {
#ifdef _WIN32
        // In text mode Windows would turn CR LF pairs into LF and take a Ctrl-Z byte as the end,
        // which would corrupt binary data.
        _setmode(_fileno(stdin), _O_BINARY);
#endif
        // Unbuffered, so that no byte past the last one asked for leaves the pipe.
        std::setvbuf(stdin, nullptr, _IONBF, 0);
        return std::unique_ptr<WadSource>(make_stream_source(stdin, false));
    }
    errno = 0;
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr) {
        return open_failure(name, errno != 0 ? errno : ENOENT);
    }
    // Unbuffered: each read takes just the bytes asked for, so nothing of the file but
    // its header, directory and the level's lumps is read.
    std::setvbuf(file, nullptr, _IONBF, 0);
    std::error_code ec;
    const bool regular = std::filesystem::is_regular_file(name, ec);
    const auto size = regular ? std::filesystem::file_size(name, ec) : 0;
    // A file whose type or size cannot be found out also comes here, because FileSource needs a
    // known size.
    if (!regular || ec || size > static_cast<std::uintmax_t>(INT64_MAX)) {
        // A pipe, a FIFO or a device: read forward.
        return std::unique_ptr<WadSource>(make_stream_source(file, true));
    }
    return std::unique_ptr<WadSource>(
        std::make_unique<FileSource>(file, static_cast<std::int64_t>(size)));
}

// Reads exactly length bytes or reports why not; after any status but ok the contents of bytes are
// not to be used. A negative size() means the length is unknown, so only the short read shows the
// end. The padding after the data is zeroed: length 10 with padding 2 leaves bytes 10 and 11 as 0.
ReadStatus WadSource::read_block(std::int64_t offset, std::int64_t length, std::size_t padding,
                                 LumpBytes& bytes) {
    if (offset < 0 || length < 0 || (size() >= 0 && offset + length > size())) {
        return ReadStatus::ended;
    }
    if (!try_allocate(bytes, static_cast<std::size_t>(length) + padding)) {
        return ReadStatus::no_memory;
    }
    if (read_at(offset, bytes.data(), static_cast<std::size_t>(length)) !=
        static_cast<std::size_t>(length)) {
        return ReadStatus::ended;
    }
    std::fill(bytes.data() + length, bytes.data() + bytes.size(), 0);
    return ReadStatus::ok;
}

// Gives back one PlannedPart for each part, numbered from 0, then hands the plan's reads over to
// keep_for. The plan is taken by value so that its reads can be moved out.
std::vector<PlannedPart> WadSource::plan(Plan plan) {
    std::vector<PlannedPart> planned;
    planned.reserve(plan.parts_);
    for (std::size_t part = 0; part < plan.parts_; ++part) {
        planned.emplace_back(*this, part);
    }
    keep_for(std::move(plan.reads_));
    return planned;
}

std::string DirEntry::name() const {
    std::string text;
    // The name field is bytes 8 to 15 of the entry. A shorter name ends at its first zero byte,
    // while one of eight characters has no terminator, hence the bound.
    for (std::size_t k = 0; k < 8 && p_[8 + k] != 0; ++k) {
        text.push_back(static_cast<char>(p_[8 + k]));
    }
    return text;
}

namespace {

/// The first bytes of a file as a message can show them: printable ASCII as it is, any
/// other byte as "?".
std::string shown_bytes(const std::uint8_t* bytes, std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += bytes[i] >= 0x20 && bytes[i] < 0x7F ? static_cast<char>(bytes[i]) : '?';
    }
    return text;
}

} // namespace

Result<WadDirectory> open_wad(const std::string& file_name, const SourceOpener& open) {
    auto opened = open(file_name);
    if (!opened.ok()) {
        return opened.failure();
    }
    // Passes the name twice: raw for open_failure, printable for the messages that insert it
    // directly.
    return read_wad(std::move(opened.value()), file_name, printable_name(file_name));
}

namespace {

/// Reads the header and the whole directory into wad, from its source.
std::optional<Failure> read_directory(WadDirectory& wad, const std::string& file_name,
                                      const std::string& upper_name) {
    WadSource& source = *wad.handle;

    std::uint8_t header_bytes[WadHeader::size];
    if (source.read_at(0, header_bytes, sizeof header_bytes) < sizeof header_bytes) {
        // Tells a failed read from a file that is merely shorter than a header.
        if (source.error() != 0) {
            return open_failure(file_name, source.error());
        }
        return Failure{FailureKind::input, upper_name + " is too short to be a WAD file."};
    }
    if (std::memcmp(header_bytes, "IWAD", 4) != 0 && std::memcmp(header_bytes, "PWAD", 4) != 0) {
        return Failure{FailureKind::input, upper_name + " is not a WAD file: it starts with " +
                                               shown_bytes(header_bytes, 4) +
                                               ", not IWAD or PWAD."};
    }
    wad.iwad = header_bytes[0] == 'I';
    WadHeader header;
    header.lump_count = read_i32(header_bytes + 4);
    header.directory_offset = read_i32(header_bytes + 8);
    if (header.lump_count < 0 || header.directory_offset < 0) {
        return Failure{FailureKind::input, upper_name + " has a damaged header."};
    }
    // Multiplied in 64 bits: 200,000,000 entries of 16 bytes make 3,200,000,000, more than a
    // 32-bit integer holds.
    const std::int64_t directory_bytes =
        static_cast<std::int64_t>(header.lump_count) * static_cast<std::int64_t>(DirEntry::size);
    if (directory_bytes == 0) {
        return std::nullopt; // a WAD without entries: nothing to list, no level to draw
    }
    const std::int64_t directory_end = header.directory_offset + directory_bytes;
    // Checked before read_block, so that a huge claimed offset is refused without reading towards
    // it. A negative limit means there is none.
    if (source.forward_limit() >= 0 && directory_end > source.forward_limit()) {
        return Failure{FailureKind::input, upper_name + " claims a directory that ends at byte " +
                                               std::to_string(directory_end) + ", past the " +
                                               std::to_string(source.forward_limit()) +
                                               " bytes (1 GiB) that quon reads from a stream."};
    }
    const auto outside = [&](std::int64_t file_bytes) {
        return Failure{FailureKind::input, "The directory of " + upper_name + " ends at byte " +
                                               std::to_string(directory_end) +
                                               ", past the end of the file (" +
                                               std::to_string(file_bytes) + " bytes)."};
    };
    if (source.size() >= 0 && directory_end > source.size()) {
        return outside(source.size());
    }
    switch (source.read_block(header.directory_offset, directory_bytes, 0, wad.entries)) {
    case ReadStatus::ok:
        break;
    case ReadStatus::no_memory:
        // From a stream, what could not be held may be the bytes before the directory.
        return directory_allocation_failure(
            source.arrived() < header.directory_offset ? directory_end : directory_bytes);
    case ReadStatus::ended:
        if (source.error() != 0) {
            return open_failure(file_name, source.error());
        }
        // A known size was checked above, so the read itself came up short here, and the count of
        // bytes that arrived serves as the file's length.
        return outside(source.arrived());
    }
    // Set only once the entries are in memory, as find_lump and list_directory index them up to
    // this count.
    wad.entry_count = header.lump_count;
    return std::nullopt;
}

} // namespace

// Takes over the source, which lives on in the returned directory, or is destroyed with it on
// failure.
Result<WadDirectory> read_wad(std::unique_ptr<WadSource> opened, const std::string& file_name,
                              const std::string& upper_name) {
    WadDirectory wad;
    wad.handle = std::move(opened);
    if (auto failure = read_directory(wad, file_name, upper_name)) {
        // A source that fails on its own (an archive's entry that cannot be decompressed)
        // tells why the read came up short.
        if (auto own = wad.handle->failure()) {
            return *own;
        }
        return *failure;
    }
    return wad;
}

// Returns the first match at or after start, or -1. A negative start counts as 0, and names may
// repeat, so pass the last result plus 1 to find the next.
std::int32_t find_lump(const WadDirectory& wad, std::string_view name, std::int32_t start) {
    const LumpName wanted(name);
    for (std::int32_t i = std::max<std::int32_t>(start, 0); i < wad.entry_count; ++i) {
        if (wad.entry(i).has_name(wanted)) {
            return i;
        }
    }
    return -1;
}

// Prints entries in directory order, with start and length as stored, not checked against the
// source's size.
void list_directory(const WadDirectory& wad, OutputSink& out) {
    for (std::int32_t i = 0; i < wad.entry_count; ++i) {
        const DirEntry entry = wad.entry(i);
        out.put("Item=");
        out.put_padded(i, 5);
        out.put(", Start=");
        out.put_padded(entry.start(), 8);
        out.put(", Len=");
        out.put_padded(entry.length(), 8);
        out.put(", Name=");
        out.put(entry.name());
        out.put_char('\n');
    }
}

} // namespace quon
