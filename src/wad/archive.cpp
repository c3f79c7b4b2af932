// ZIP and 7z archives through libarchive, read from any source that can seek: libarchive
// reads a ZIP's central directory and a 7z's header at the end, then each entry's data.

#include "archive.h"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <cstdio>
#include <cstring>
#include <new>

#include "map_level.h"

namespace quon {
namespace {

constexpr std::size_t read_unit = 64 * 1024;

bool starts_with_ci(std::string_view text, std::string_view start) {
    return text.size() >= start.size() &&
           to_upper_ascii(std::string(text.substr(0, start.size()))) ==
               to_upper_ascii(std::string(start));
}

bool ends_with_ci(std::string_view text, std::string_view end) {
    return text.size() >= end.size() &&
           to_upper_ascii(std::string(text.substr(text.size() - end.size()))) ==
               to_upper_ascii(std::string(end));
}

} // namespace

/// An open libarchive reader over the archive's source.
struct Archive::Reader {
    ::archive* handle = nullptr;
    WadSource* source = nullptr;
    std::int64_t position = 0;
    std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(read_unit);

    ~Reader() {
        if (handle != nullptr) {
            archive_read_free(handle);
        }
    }

    static la_ssize_t read(::archive*, void* data, const void** block) {
        auto* reader = static_cast<Reader*>(data);
        const std::size_t got =
            reader->source->read_at(reader->position, reader->buffer.data(), reader->buffer.size());
        reader->position += static_cast<std::int64_t>(got);
        *block = reader->buffer.data();
        return static_cast<la_ssize_t>(got);
    }

    static la_int64_t seek(::archive*, void* data, la_int64_t offset, int whence) {
        auto* reader = static_cast<Reader*>(data);
        const std::int64_t size = reader->source->size();
        std::int64_t to = offset;
        if (whence == SEEK_CUR) {
            to = reader->position + offset;
        } else if (whence == SEEK_END) {
            to = size + offset;
        }
        if (to < 0 || to > size) {
            return ARCHIVE_FATAL;
        }
        reader->position = to;
        return to;
    }

    static la_int64_t skip(::archive*, void* data, la_int64_t request) {
        auto* reader = static_cast<Reader*>(data);
        const std::int64_t skipped =
            std::max<std::int64_t>(0, std::min(request, reader->source->size() - reader->position));
        reader->position += skipped;
        return skipped;
    }
};

bool starts_as_archive(WadSource& source) {
    std::uint8_t start[6] = {};
    if (source.read_at(0, start, sizeof start) < 4) {
        return false;
    }
    const bool zip = start[0] == 'P' && start[1] == 'K' &&
                     ((start[2] == 3 && start[3] == 4) || (start[2] == 5 && start[3] == 6));
    constexpr std::uint8_t seven_zip[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
    return zip || std::memcmp(start, seven_zip, sizeof seven_zip) == 0;
}

Archive::~Archive() = default;

Failure Archive::damaged(const char* reason) const {
    std::string why = reason != nullptr ? reason : "";
    while (!why.empty() && (static_cast<unsigned char>(why.back()) <= ' ' || why.back() == '.')) {
        why.pop_back();
    }
    why = why.empty() ? "unknown damage" : printable(why);
    return Failure{"Error: " + shown_name_ + " is a damaged archive: " + why + ".\n"};
}

std::optional<Failure> Archive::start_reading() {
    reader_ = std::make_unique<Reader>();
    reader_at_ = -1;
    reader_->source = source_.get();
    reader_->handle = archive_read_new();
    if (reader_->handle == nullptr) {
        return Failure{"Error: Could not allocate memory to read " + shown_name_ + ".\n"};
    }
    archive_read_support_format_zip(reader_->handle);
    archive_read_support_format_7zip(reader_->handle);
    archive_read_set_read_callback(reader_->handle, Reader::read);
    archive_read_set_seek_callback(reader_->handle, Reader::seek);
    archive_read_set_skip_callback(reader_->handle, Reader::skip);
    archive_read_set_callback_data(reader_->handle, reader_.get());
    if (archive_read_open1(reader_->handle) != ARCHIVE_OK) {
        const Failure failure = damaged(archive_error_string(reader_->handle));
        reader_.reset();
        return failure;
    }
    return std::nullopt;
}

Result<std::unique_ptr<Archive>> Archive::open(std::unique_ptr<WadSource> source,
                                               const std::string& shown_name) {
    std::unique_ptr<Archive> archive(new Archive());
    archive->shown_name_ = shown_name;
    if (source->size() < 0) {
        // A stream: read whole, so that the archive can be read out of order.
        switch (source->reach(stream_limit)) {
        case ReadStatus::ok:
            return Failure{"Error: " + shown_name + " is an archive larger than the " +
                           std::to_string(stream_limit) +
                           " bytes (1 GiB) that quon reads from a stream.\n"};
        case ReadStatus::no_memory:
            return lump_allocation_failure(source->arrived());
        case ReadStatus::ended:
            break;
        }
        const std::int64_t length = source->arrived();
        source->plan({PlannedRead{0, length, 0}});
        LumpBytes bytes;
        if (source->read_block(0, length, 0, bytes) != ReadStatus::ok) {
            return lump_allocation_failure(length);
        }
        source = std::make_unique<MemorySource>(std::move(bytes));
    }
    archive->source_ = std::move(source);
    if (auto failure = archive->start_reading()) {
        return *failure;
    }
    ::archive* handle = archive->reader_->handle;
    for (;;) {
        archive_entry* entry = nullptr;
        const int status = archive_read_next_header(handle, &entry);
        if (status == ARCHIVE_EOF) {
            break;
        }
        // A warning is damage too: a bad checksum, a size that does not agree.
        if (status != ARCHIVE_OK) {
            return archive->damaged(archive_error_string(handle));
        }
        const char* path = archive_entry_pathname(entry);
        archive->entries_.push_back(ArchiveEntry{
            path != nullptr ? path : "",
            archive_entry_size_is_set(entry) != 0 ? archive_entry_size(entry) : -1,
            archive_entry_filetype(entry) == AE_IFREG, archive_entry_is_encrypted(entry) != 0});
        ++archive->reader_at_;
    }
    archive->reader_.reset();
    archive->reader_at_ = -1;
    return archive;
}

std::vector<ArchiveMap> Archive::maps(std::vector<std::string>& left_out) const {
    std::vector<ArchiveMap> found;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const std::string& path = entries_[i].path;
        if (!entries_[i].regular || !starts_with_ci(path, "maps/") || !ends_with_ci(path, ".wad")) {
            continue;
        }
        const std::string name = path.substr(5, path.size() - 5 - 4);
        if (name.empty() || name.find('/') != std::string::npos) {
            continue; // not directly in maps/
        }
        if (name.size() > 8) {
            left_out.push_back("Error: " + shown_entry(i) +
                               " names a map of more than 8 characters.\n");
            continue;
        }
        found.push_back({to_upper_ascii(name), i});
    }
    return found;
}

void list_archive(const Archive& archive, OutputSink& out) {
    const std::vector<ArchiveEntry>& entries = archive.entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        out.put("Item=");
        out.put_padded(static_cast<std::int64_t>(i), 5);
        out.put(", Size=");
        if (entries[i].size >= 0) {
            out.put_padded(entries[i].size, 10);
        } else {
            out.put("         ?");
        }
        out.put(", Path=");
        out.put(printable(entries[i].path));
        out.put_char('\n');
    }
}

std::string Archive::shown_entry(std::size_t entry) const {
    return printable(entries_[entry].path) + " in " + shown_name_;
}

Result<std::unique_ptr<WadSource>> Archive::extract(std::size_t index) {
    const ArchiveEntry& entry = entries_[index];
    const std::string shown = shown_entry(index);
    if (entry.encrypted) {
        return Failure{"Error: " + shown + " is encrypted, which quon does not read.\n"};
    }
    if (entry.size > entry_limit) {
        return Failure{"Error: " + shown + " claims " + std::to_string(entry.size) +
                       " bytes, past the 1 GiB that quon reads.\n"};
    }
    // Entries are read in the archive's order: the reader goes on from where it is, or
    // starts again for an earlier entry.
    if (!reader_ || reader_at_ >= static_cast<std::int64_t>(index)) {
        if (auto failure = start_reading()) {
            return *failure;
        }
    }
    ::archive* handle = reader_->handle;
    while (reader_at_ < static_cast<std::int64_t>(index)) {
        archive_entry* header = nullptr;
        if (archive_read_next_header(handle, &header) != ARCHIVE_OK) {
            const Failure failure = damaged(archive_error_string(handle));
            reader_.reset();
            return failure;
        }
        ++reader_at_;
    }
    // Up to the size it claims, or to the limit when it claims none; one byte more is
    // asked for, to catch data past the claim.
    const std::int64_t most = entry.size >= 0 ? entry.size : entry_limit;
    std::vector<std::uint8_t> data;
    LumpBytes block;
    std::int64_t have = 0;
    if (entry.size >= 0 && !try_allocate(block, static_cast<std::size_t>(entry.size))) {
        return lump_allocation_failure(entry.size);
    }
    std::uint8_t spare[1];
    for (;;) {
        std::uint8_t* into = spare;
        std::size_t want = 1;
        if (have < most) {
            want = static_cast<std::size_t>(
                std::min<std::int64_t>(most - have, static_cast<std::int64_t>(read_unit)));
            if (entry.size >= 0) {
                into = block.data() + have;
            } else {
                try {
                    data.resize(static_cast<std::size_t>(have) + want);
                } catch (const std::bad_alloc&) {
                    return lump_allocation_failure(have + static_cast<std::int64_t>(want));
                }
                into = data.data() + have;
            }
        }
        const la_ssize_t got = archive_read_data(handle, into, want);
        if (got < 0) {
            const Failure failure = damaged(archive_error_string(handle));
            reader_.reset();
            return failure;
        }
        if (got == 0) {
            break;
        }
        if (have >= most) {
            reader_.reset();
            if (entry.size < 0) {
                return Failure{"Error: " + shown + " holds more than the 1 GiB that quon reads.\n"};
            }
            return Failure{"Error: " + shown + " decompresses past the " +
                           std::to_string(entry.size) + " bytes it claims.\n"};
        }
        have += got;
    }
    if (entry.size >= 0) {
        if (have != entry.size) {
            reader_.reset();
            return Failure{"Error: " + shown + " holds " + std::to_string(have) +
                           " bytes, not the " + std::to_string(entry.size) + " it claims.\n"};
        }
        return std::unique_ptr<WadSource>(std::make_unique<MemorySource>(std::move(block)));
    }
    // Archives from a seekable source give every entry's size: this is seldom taken.
    return std::unique_ptr<WadSource>(
        std::make_unique<MemorySource>(std::span(data.data(), static_cast<std::size_t>(have))));
}

} // namespace quon
