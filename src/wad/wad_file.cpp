#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "wad.h"

namespace quon {
namespace {

/// A directory up to this size is read whole even when the file cannot hold it:
/// the entries it lacks are left empty.
constexpr std::int64_t small_directory_bytes = 65535;
/// Unit of reading from a source whose size is unknown (a pipe, a device).
constexpr std::int64_t read_chunk = 1 << 20;

class FileSource final : public WadSource {
  public:
    FileSource(std::FILE* file, std::int64_t size) : file_(file), size_(size) {}
    ~FileSource() override { std::fclose(file_); }

    std::size_t read_at(std::int64_t offset, std::uint8_t* dest, std::size_t size) override {
        if (offset < 0 || offset > LONG_MAX) {
            return 0;
        }
        errno = 0;
        if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) {
            error_ = errno != 0 ? errno : EIO;
            return 0;
        }
        const std::size_t got = std::fread(dest, 1, size, file_);
        if (got < size && std::ferror(file_)) {
            error_ = errno != 0 ? errno : EIO;
            std::clearerr(file_);
        }
        return got;
    }
    std::int64_t size() const override { return size_; }

  private:
    std::FILE* file_;
    std::int64_t size_;
};

/// Unit of memory for what arrives from a stream. Large, so that the memory a block
/// takes beyond its bytes (its allocation's header page) is small beside them; pages of a
/// block that nothing has arrived in yet take no memory.
constexpr std::int64_t stream_block = 16 << 20;

/// A source that is read only forward. Every byte read is kept, in blocks that are never
/// moved, so that a later read of earlier bytes needs no seek, and memory is what has
/// arrived.
class StreamSource final : public WadSource {
  public:
    StreamSource(std::FILE* file, bool owned) : file_(file), owned_(owned) {}
    ~StreamSource() override {
        if (owned_) {
            std::fclose(file_);
        }
    }

    std::size_t read_at(std::int64_t offset, std::uint8_t* dest, std::size_t size) override {
        if (offset < 0 || offset >= stream_limit) {
            return 0;
        }
        const std::int64_t end = std::min(offset + static_cast<std::int64_t>(size), stream_limit);
        pull(end);
        std::int64_t at = offset;
        const std::int64_t stop = std::min(end, have_);
        while (at < stop) {
            const std::int64_t in_block = at % stream_block;
            const std::int64_t count = std::min(stop - at, stream_block - in_block);
            std::memcpy(dest + (at - offset),
                        blocks_[static_cast<std::size_t>(at / stream_block)].get() + in_block,
                        static_cast<std::size_t>(count));
            at += count;
        }
        return static_cast<std::size_t>(std::max<std::int64_t>(stop - offset, 0));
    }
    std::int64_t size() const override { return -1; }
    std::int64_t forward_limit() const override { return stream_limit; }

  private:
    /// Reads forward until the first end bytes have arrived, or the stream ends.
    void pull(std::int64_t end) {
        while (have_ < end && !ended_) {
            const std::int64_t in_block = have_ % stream_block;
            if (in_block == 0) {
                blocks_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(stream_block));
            }
            const auto want =
                static_cast<std::size_t>(std::min(end - have_, stream_block - in_block));
            errno = 0;
            const std::size_t got = std::fread(blocks_.back().get() + in_block, 1, want, file_);
            have_ += static_cast<std::int64_t>(got);
            if (got < want) {
                if (std::ferror(file_)) {
                    error_ = errno != 0 ? errno : EIO;
                }
                ended_ = true;
            }
        }
    }

    std::FILE* file_;
    bool owned_;
    std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
    std::int64_t have_ = 0;
    bool ended_ = false;
};

std::string open_failure_text(const std::string& file_name, int error) {
    return "Could not open " + printable(to_upper_ascii(file_name)) + ": " + std::strerror(error) +
           "\n";
}

Failure directory_allocation_failure(std::int64_t bytes) {
    return Failure{"Error: Could not allocate " + std::to_string(bytes) + " bytes.\n"};
}

} // namespace

std::string to_upper_ascii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    return upper;
}

std::size_t MemorySource::read_at(std::int64_t offset, std::uint8_t* dest, std::size_t size) {
    if (offset < 0 || offset >= static_cast<std::int64_t>(bytes_.size())) {
        return 0;
    }
    const std::size_t from = static_cast<std::size_t>(offset);
    const std::size_t got = std::min(size, bytes_.size() - from);
    std::memcpy(dest, bytes_.data() + from, got);
    return got;
}

Result<std::unique_ptr<WadSource>> open_file_source(const std::string& name) {
    if (name == "-") {
#ifdef _WIN32
        _setmode(_fileno(stdin), _O_BINARY);
#endif
        // Unbuffered, so that no byte past the last one asked for leaves the pipe.
        std::setvbuf(stdin, nullptr, _IONBF, 0);
        return std::unique_ptr<WadSource>(std::make_unique<StreamSource>(stdin, false));
    }
    errno = 0;
    std::FILE* file = std::fopen(name.c_str(), "rb");
    if (file == nullptr) {
        return Failure{open_failure_text(name, errno != 0 ? errno : ENOENT)};
    }
    // Unbuffered: each read takes just the bytes asked for, so nothing of the file but
    // its header, directory and the level's lumps is read.
    std::setvbuf(file, nullptr, _IONBF, 0);
    std::error_code ec;
    const bool regular = std::filesystem::is_regular_file(name, ec);
    const auto size = regular ? std::filesystem::file_size(name, ec) : 0;
    if (!regular || ec || size > static_cast<std::uintmax_t>(INT64_MAX)) {
        // A pipe, a FIFO or a device: read forward.
        return std::unique_ptr<WadSource>(std::make_unique<StreamSource>(file, true));
    }
    return std::unique_ptr<WadSource>(
        std::make_unique<FileSource>(file, static_cast<std::int64_t>(size)));
}

namespace {

/// Reads from a source of unknown size, growing with the bytes that arrive, so that a
/// false length costs no memory; false when the source holds fewer bytes.
bool read_growing(WadSource& source, std::int64_t offset, std::int64_t length,
                  std::vector<std::uint8_t>& bytes) {
    bytes.clear();
    while (static_cast<std::int64_t>(bytes.size()) < length) {
        const auto have = static_cast<std::int64_t>(bytes.size());
        const auto want = static_cast<std::size_t>(std::min(read_chunk, length - have));
        bytes.resize(bytes.size() + want);
        const std::size_t got =
            source.read_at(offset + have, bytes.data() + static_cast<std::size_t>(have), want);
        if (got < want) {
            return false;
        }
    }
    return true;
}

} // namespace

bool read_whole(WadSource& source, std::int64_t offset, std::int64_t length, LumpBytes& bytes,
                std::size_t padding) {
    if (source.size() < 0) {
        std::vector<std::uint8_t> grown;
        if (!read_growing(source, offset, length, grown)) {
            return false;
        }
        bytes = LumpBytes(grown.size() + padding);
        std::copy(grown.begin(), grown.end(), bytes.data());
    } else {
        if (offset + length > source.size()) {
            return false;
        }
        bytes = LumpBytes(static_cast<std::size_t>(length) + padding);
        if (source.read_at(offset, bytes.data(), static_cast<std::size_t>(length)) !=
            static_cast<std::size_t>(length)) {
            return false;
        }
    }
    std::fill(bytes.data() + bytes.size() - padding, bytes.data() + bytes.size(), 0);
    return true;
}

std::string DirEntry::name() const {
    std::string text;
    for (std::size_t k = 0; k < 8 && p_[8 + k] != 0; ++k) {
        text.push_back(static_cast<char>(p_[8 + k]));
    }
    return text;
}

Result<WadDirectory> open_wad(const std::string& file_name, const SourceOpener& open) {
    auto opened = open(file_name);
    if (!opened.ok()) {
        return opened.failure();
    }
    WadDirectory wad;
    wad.handle = std::move(opened.value());
    WadSource& source = *wad.handle;
    const std::string upper_name = printable(to_upper_ascii(file_name));

    std::uint8_t header_bytes[WadHeader::size];
    if (source.read_at(0, header_bytes, sizeof header_bytes) < sizeof header_bytes) {
        if (source.error() != 0) {
            return Failure{open_failure_text(file_name, source.error())};
        }
        return Failure{"Error: " + upper_name + " is too short to be a WAD file.\n"};
    }
    WadHeader header;
    header.lump_count = read_i32(header_bytes + 4);
    header.directory_offset = read_i32(header_bytes + 8);
    if (header.lump_count < 0 || header.directory_offset < 0) {
        return Failure{"Error: " + upper_name + " has a damaged header.\n"};
    }
    const std::int64_t directory_bytes =
        static_cast<std::int64_t>(header.lump_count) * static_cast<std::int64_t>(DirEntry::size);
    if (directory_bytes == 0) {
        return wad; // a WAD without entries: nothing to list, no level to draw
    }
    const std::int64_t directory_end = header.directory_offset + directory_bytes;
    if (source.forward_limit() >= 0 && directory_end > source.forward_limit()) {
        return Failure{"Error: " + upper_name + " claims a directory that ends at byte " +
                       std::to_string(directory_end) + ", past the " +
                       std::to_string(source.forward_limit()) +
                       " bytes (1 GiB) that quon reads from a stream.\n"};
    }
    const Failure too_many{"Error: " + upper_name + " claims " + std::to_string(header.lump_count) +
                           " directory entries, more than the file holds.\n"};
    const bool large = directory_bytes > small_directory_bytes;
    if (large && source.size() >= 0 && directory_bytes > source.size()) {
        return too_many;
    }

    try {
        if (!large || source.size() >= 0) {
            // Entries the file does not hold stay zero: empty names, start and length 0.
            wad.entries.assign(static_cast<std::size_t>(directory_bytes), 0);
            source.read_at(header.directory_offset, wad.entries.data(), wad.entries.size());
        } else if (!read_growing(source, header.directory_offset, directory_bytes, wad.entries)) {
            return too_many;
        }
    } catch (const std::bad_alloc&) {
        return directory_allocation_failure(directory_bytes);
    }
    wad.entry_count = header.lump_count;
    return wad;
}

bool entry_has_name(const WadDirectory& wad, std::int32_t index, std::string_view name) {
    const std::uint8_t* entry_name =
        wad.entries.data() + static_cast<std::size_t>(index) * DirEntry::size + 8;
    for (std::size_t k = 0; k < 8; ++k) {
        const char wanted = k < name.size() ? name[k] : '\0';
        if (static_cast<char>(entry_name[k]) != wanted) {
            return false;
        }
        if (wanted == '\0') {
            return true;
        }
    }
    return true;
}

std::int32_t find_lump(const WadDirectory& wad, std::string_view name, std::int32_t start) {
    for (std::int32_t i = std::max<std::int32_t>(start, 0); i < wad.entry_count; ++i) {
        if (entry_has_name(wad, i, name)) {
            return i;
        }
    }
    return -1;
}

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
