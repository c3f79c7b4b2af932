// ZIP and 7z archives through libarchive, read from any source that can seek: libarchive
// reads a ZIP's central directory and a 7z's header at the end, then each entry's data.

#include "archive.h"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#ifndef _WIN32
#include <locale.h>
#endif

namespace quon {
namespace {

constexpr std::size_t read_unit = 64 * 1024;

bool starts_with_ci(std::string_view text, std::string_view start) {
    return text.size() >= start.size() &&
           to_upper_ascii(text.substr(0, start.size())) == to_upper_ascii(start);
}

bool ends_with_ci(std::string_view text, std::string_view end) {
    return text.size() >= end.size() &&
           to_upper_ascii(text.substr(text.size() - end.size())) == to_upper_ascii(end);
}

/// While an archive is read, the C library's character type is UTF-8, so that libarchive
/// can give every entry's name in UTF-8 (7z stores names as UTF-16LE and libarchive
/// converts them through the locale, which in the "C" locale fails for any name outside
/// ASCII). Only archive runs pay for it.
class Utf8Names {
  public:
#ifdef _WIN32
    Utf8Names() = default;
#else
    Utf8Names() {
        // Made once, at the first archive, and freed when the program ends.
        static const struct Made {
            locale_t value = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
            Made() {
                if (value == static_cast<locale_t>(0)) {
                    value = newlocale(LC_CTYPE_MASK, "en_US.UTF-8", static_cast<locale_t>(0));
                }
            }
            ~Made() {
                if (value != static_cast<locale_t>(0)) {
                    freelocale(value);
                }
            }
            Made(const Made&) = delete;
            Made& operator=(const Made&) = delete;
        } utf8;
        if (utf8.value != static_cast<locale_t>(0)) {
            previous_ = uselocale(utf8.value);
        }
    }
    ~Utf8Names() {
        if (previous_ != static_cast<locale_t>(0)) {
            uselocale(previous_);
        }
    }
    Utf8Names(const Utf8Names&) = delete;
    Utf8Names& operator=(const Utf8Names&) = delete;

  private:
    locale_t previous_ = static_cast<locale_t>(0);
#endif
};

/// Wide characters as UTF-8, "?" for any that is no character.
std::string utf8_from_wide(const wchar_t* wide) {
    std::string text;
    for (; *wide != 0; ++wide) {
        const auto c = static_cast<std::uint32_t>(*wide);
        if (c < 0x80) {
            text += static_cast<char>(c);
        } else if (c < 0x800) {
            text += static_cast<char>(0xC0 | (c >> 6));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000 && (c < 0xD800 || c > 0xDFFF)) {
            text += static_cast<char>(0xE0 | (c >> 12));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c >= 0x10000 && c < 0x110000) {
            text += static_cast<char>(0xF0 | (c >> 18));
            text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            text += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            text += '?';
        }
    }
    return text;
}

/// The entry's path: UTF-8 where libarchive can give it, else the bytes it holds, else
/// the wide form converted here, else "?".
std::string entry_path(archive_entry* entry) {
    if (const char* utf8 = archive_entry_pathname_utf8(entry)) {
        return utf8;
    }
    if (const char* bytes = archive_entry_pathname(entry)) {
        return bytes;
    }
    if (const wchar_t* wide = archive_entry_pathname_w(entry)) {
        return utf8_from_wide(wide);
    }
    return "?";
}

/// libarchive's reason without its closing dot, fit for a message; empty if it gives none.
std::string reason_text(const char* reason) {
    std::string why = reason != nullptr ? reason : "";
    while (!why.empty() && (static_cast<unsigned char>(why.back()) <= ' ' || why.back() == '.')) {
        why.pop_back();
    }
    return printable(why);
}

/// A warning that only says a name could not be converted: the entry is still good.
bool only_a_name_warning(::archive* handle) {
    const char* text = archive_error_string(handle);
    return text != nullptr && std::strstr(text, "cannot be converted") != nullptr;
}

} // namespace

/// An open libarchive reader over the archive's source.
class Archive::Reader {
  public:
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

/// An entry's bytes as they decompress, for a stream source. The archive's one reader is
/// lent to the input that reads; an input it was taken from gets it back at the byte it
/// had reached.
class Archive::EntryInput final : public ForwardInput {
  public:
    EntryInput(Archive& archive, std::size_t entry, std::shared_ptr<std::optional<Failure>> damage)
        : archive_(archive), entry_(entry), serial_(++archive.serials_),
          damage_(std::move(damage)) {}

    std::size_t read(std::uint8_t* dest, std::size_t size) override {
        if (*damage_) {
            return 0;
        }
        if (auto failure = archive_.lend_reader(entry_, serial_, fresh_, pos_)) {
            *damage_ = std::move(failure);
            return 0;
        }
        fresh_ = false;
        std::size_t total = 0;
        while (total < size) {
            const la_ssize_t got =
                archive_read_data(archive_.reader_->handle, dest + total, size - total);
            if (got < 0) {
                *damage_ = archive_.data_failure(entry_);
                archive_.reader_.reset();
                break;
            }
            if (got == 0) {
                break;
            }
            total += static_cast<std::size_t>(got);
        }
        pos_ += static_cast<std::int64_t>(total);
        if (pos_ == archive_.entries_[entry_].size && !*damage_ && !checked_) {
            // At the claimed end: one read more lets libarchive check the entry's checksum
            // and find data past the claim.
            checked_ = true;
            std::uint8_t past[1];
            const la_ssize_t got = archive_read_data(archive_.reader_->handle, past, 1);
            if (got != 0) {
                *damage_ = got < 0
                               ? archive_.data_failure(entry_)
                               : Failure{FailureKind::input,
                                         archive_.shown_entry(entry_) + " decompresses past the " +
                                             std::to_string(pos_) + " bytes it claims."};
                archive_.reader_.reset();
            }
        }
        return total;
    }

    bool restart() override {
        if (*damage_) {
            return false;
        }
        pos_ = 0;
        fresh_ = true;
        return true;
    }

  private:
    Archive& archive_;
    std::size_t entry_;
    std::uint64_t serial_;
    std::shared_ptr<std::optional<Failure>> damage_;
    std::int64_t pos_ = 0;
    bool fresh_ = true;
    bool checked_ = false;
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
    const std::string why = reason_text(reason);
    return Failure{FailureKind::input, shown_name_ + " is damaged (" +
                                           (why.empty() ? "the data ends early" : why) + ")."};
}

Failure Archive::data_failure(std::size_t entry) const {
    ::archive* handle = reader_->handle;
    const std::string at = shown_name_ + ": entry " + printable(entries_[entry].path);
    const std::string why = reason_text(archive_error_string(handle));
    if (archive_errno(handle) == ENOMEM) {
        return Failure{FailureKind::level_memory, at + " could not be given memory to decompress."};
    }
    // libarchive gives an unknown method the error number of damage; its text tells.
    if (why.starts_with("Unsupported")) {
        return Failure{FailureKind::input,
                       at + " is compressed with a method quon cannot read (" + why + ")."};
    }
    if (entries_[entry].encrypted) {
        return Failure{FailureKind::input, at + " is encrypted, which quon does not read."};
    }
    return Failure{FailureKind::input,
                   at + " is damaged (" + (why.empty() ? "the data ends early" : why) + ")."};
}

std::optional<Failure> Archive::start_reading() {
    reader_ = std::make_unique<Reader>();
    reader_at_ = -1;
    reading_for_ = 0;
    reader_->source = source_.get();
    reader_->handle = archive_read_new();
    if (reader_->handle == nullptr) {
        reader_.reset();
        return Failure{FailureKind::archive_memory,
                       "Could not allocate memory to read " + shown_name_ + "."};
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

namespace {

enum class Header { entry, end, damage };

/// Reads the next header. A warning is damage too (a bad checksum, a size that does not
/// agree), unless it only says a name could not be converted.
Header next_header(::archive* handle, archive_entry*& entry) {
    const int status = archive_read_next_header(handle, &entry);
    if (status == ARCHIVE_EOF) {
        return Header::end;
    }
    return status == ARCHIVE_OK || (status == ARCHIVE_WARN && only_a_name_warning(handle))
               ? Header::entry
               : Header::damage;
}

} // namespace

std::optional<Failure> Archive::lend_reader(std::size_t entry, std::uint64_t serial, bool fresh,
                                            std::int64_t pos) {
    const auto index = static_cast<std::int64_t>(entry);
    if (reader_ && reader_at_ == index && reading_for_ == serial && !fresh) {
        return std::nullopt;
    }
    const Utf8Names names;
    if (!reader_ || reader_at_ >= index) {
        if (auto failure = start_reading()) {
            return failure;
        }
    }
    while (reader_at_ < index) {
        archive_entry* header = nullptr;
        const Header got = next_header(reader_->handle, header);
        if (got != Header::entry) {
            Failure failure =
                damaged(got == Header::damage ? archive_error_string(reader_->handle) : nullptr);
            reader_.reset();
            return failure;
        }
        ++reader_at_;
    }
    reading_for_ = serial;
    // Back where the input had reached: the bytes before are decompressed again.
    std::uint8_t scratch[4096];
    while (pos > 0) {
        const la_ssize_t got = archive_read_data(
            reader_->handle, scratch,
            static_cast<std::size_t>(std::min<std::int64_t>(pos, sizeof scratch)));
        if (got <= 0) {
            Failure failure = got < 0 ? data_failure(entry) : damaged(nullptr);
            reader_.reset();
            return failure;
        }
        pos -= got;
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
            return Failure{FailureKind::input, shown_name + " is an archive larger than the " +
                                                   std::to_string(stream_limit) +
                                                   " bytes (1 GiB) that quon reads from a stream."};
        case ReadStatus::no_memory:
            return lump_allocation_failure(source->arrived());
        case ReadStatus::ended:
            break;
        }
        const std::int64_t length = source->arrived();
        LumpBytes bytes;
        {
            WadSource::Plan whole;
            whole.begin_part();
            whole.add({0, length});
            const std::vector<PlannedPart> planned = source->plan(std::move(whole));
            if (source->read_block(0, length, 0, bytes) != ReadStatus::ok) {
                return lump_allocation_failure(length);
            }
        }
        source = std::make_unique<MemorySource>(std::move(bytes));
    }
    archive->source_ = std::move(source);
    const Utf8Names names;
    if (auto failure = archive->start_reading()) {
        return *failure;
    }
    ::archive* handle = archive->reader_->handle;
    for (;;) {
        archive_entry* entry = nullptr;
        const Header got = next_header(handle, entry);
        if (got == Header::end) {
            break;
        }
        if (got == Header::damage) {
            if (archive_read_has_encrypted_entries(handle) == 1 && archive->entries_.empty()) {
                // 7z with encrypted headers: not even the names can be read.
                return Failure{FailureKind::input,
                               shown_name + " is encrypted, which quon does not read."};
            }
            return archive->damaged(archive_error_string(handle));
        }
        const auto type = archive_entry_filetype(entry);
        archive->entries_.push_back(
            ArchiveEntry{entry_path(entry),
                         {},
                         archive_entry_size_is_set(entry) != 0 ? archive_entry_size(entry) : -1,
                         type == AE_IFREG,
                         type == AE_IFLNK,
                         archive_entry_is_encrypted(entry) != 0});
        ++archive->reader_at_;
    }
    archive->seven_zip_ = archive_format(handle) == ARCHIVE_FORMAT_7ZIP;
    archive->reader_.reset();
    archive->reader_at_ = -1;

    // What macOS's zip adds is no part of the mod; a top folder every other entry lies in
    // (a mod zipped with its folder) is taken away.
    std::vector<ArchiveEntry>& entries = archive->entries_;
    const auto is_mac_extra = [](const std::string& path) {
        return starts_with_ci(path, "__MACOSX/");
    };
    std::optional<std::string> top;
    bool one_top = true;
    for (const ArchiveEntry& entry : entries) {
        if (is_mac_extra(entry.path)) {
            continue;
        }
        const auto slash = entry.path.find('/');
        const std::string folder =
            slash == std::string::npos ? std::string() : entry.path.substr(0, slash + 1);
        if (folder.empty() || (top && *top != folder)) {
            one_top = false;
            break;
        }
        top = folder;
    }
    if (!top || to_upper_ascii(*top) == "MAPS/") {
        one_top = false;
    }
    for (ArchiveEntry& entry : entries) {
        if (is_mac_extra(entry.path)) {
            continue;
        }
        entry.name = one_top ? entry.path.substr(top->size()) : entry.path;
    }
    return archive;
}

std::vector<LevelPlace> Archive::places(std::vector<Failure>& left_out) const {
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (!entries_[i].name.empty() && (entries_[i].regular || entries_[i].link)) {
            order.push_back(i);
        }
    }
    // Entries whose names differ only in case keep the archive's order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return to_upper_ascii(entries_[a].name) < to_upper_ascii(entries_[b].name);
    });
    std::vector<LevelPlace> found;
    for (const std::size_t i : order) {
        const std::string& name = entries_[i].name;
        if (!ends_with_ci(name, ".wad")) {
            continue;
        }
        if (name.find('/') == std::string::npos) {
            found.push_back({i, true, {}});
            continue;
        }
        if (!starts_with_ci(name, "maps/")) {
            continue;
        }
        const std::string map = name.substr(5, name.size() - 5 - 4);
        if (map.empty() || map.find('/') != std::string::npos) {
            continue; // not directly in maps/
        }
        if (map.size() > 8) {
            left_out.push_back(Failure{FailureKind::input,
                                       shown_entry(i) + " names a map of more than 8 characters."});
            continue;
        }
        found.push_back({i, false, to_upper_ascii(map)});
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

std::optional<Failure> Archive::explain(const EntryWad& wad, const Failure* failure) const {
    if (*wad.damage) {
        return **wad.damage;
    }
    if (failure == nullptr) {
        return std::nullopt;
    }
    Failure told = *failure;
    if (told.bytes >= 0) {
        told.text = "Could not allocate " + std::to_string(told.bytes) + " bytes for entry " +
                    printable(entries_[wad.entry].path) + " of " + shown_name_ + ".";
        if (told.kind == FailureKind::directory_memory) {
            told.kind = FailureKind::archive_memory;
        }
    }
    return told;
}

Result<std::optional<EntryWad>> Archive::open_wad(std::size_t index, bool root_wad) {
    const ArchiveEntry& entry = entries_[index];
    const std::string at = shown_name_ + ": entry " + printable(entry.path);
    if (entry.link) {
        return Failure{FailureKind::input, at + " is a symbolic link, which quon does not follow."};
    }
    if (entry.encrypted) {
        return Failure{FailureKind::input, at + " is encrypted, which quon does not read."};
    }
    if (entry.size > entry_limit) {
        return Failure{FailureKind::input, shown_entry(index) + " claims " +
                                               std::to_string(entry.size) +
                                               " bytes, past the 1 GiB that quon reads."};
    }
    EntryWad opened;
    opened.entry = index;
    opened.damage = std::make_shared<std::optional<Failure>>();
    // What arrives is kept until the reads are planned, so that the entry decompresses
    // once: a 7z entry can be reached again only by decompressing all before it in its
    // block. A zip entry past held_entry_limit, which decompresses on its own, is instead
    // decompressed again from its start for bytes needed again.
    const bool again = !seven_zip_ && (entry.size < 0 || entry.size > held_entry_limit);
    auto source = make_stream_source(std::make_unique<EntryInput>(*this, index, opened.damage),
                                     entry_limit, again);
    if (root_wad) {
        std::uint8_t signature[4] = {};
        if (source->read_at(0, signature, sizeof signature) < sizeof signature) {
            if (*opened.damage) {
                return **opened.damage;
            }
            return std::optional<EntryWad>();
        }
        if (std::memcmp(signature, "IWAD", 4) != 0 && std::memcmp(signature, "PWAD", 4) != 0) {
            return std::optional<EntryWad>();
        }
    }
    const std::string shown = shown_entry(index);
    auto wad = read_wad(std::move(source), shown, shown);
    if (auto failure = explain(opened, wad.ok() ? nullptr : &wad.failure())) {
        return *failure;
    }
    opened.wad = std::move(wad.value());
    return std::optional<EntryWad>(std::move(opened));
}

std::optional<std::string> Archive::read_text(std::size_t entry, std::int64_t limit) {
    const ArchiveEntry& found = entries_[entry];
    if (!found.regular || found.encrypted || found.size > limit) {
        return std::nullopt;
    }
    auto damage = std::make_shared<std::optional<Failure>>();
    auto source = make_stream_source(std::make_unique<EntryInput>(*this, entry, damage),
                                     entry_limit, !seven_zip_);
    const std::int64_t want = found.size >= 0 ? found.size : limit;
    LumpBytes bytes;
    if (!try_allocate(bytes, static_cast<std::size_t>(want))) {
        return std::nullopt;
    }
    const std::size_t got = source->read_at(0, bytes.data(), bytes.size());
    if (*damage) {
        return std::nullopt;
    }
    return std::string(reinterpret_cast<const char*>(bytes.data()), got);
}

std::optional<std::string> Archive::root_text(std::string_view stem, std::size_t limit) {
    const auto texts = root_texts(
        [&](std::string_view name) {
            return to_upper_ascii(name.substr(0, name.find('.'))) == to_upper_ascii(stem);
        },
        static_cast<std::int64_t>(limit));
    if (texts.empty()) {
        return std::nullopt;
    }
    return texts.front().second.substr(0, limit);
}

std::vector<std::size_t>
Archive::root_entries(const std::function<bool(std::string_view name)>& wanted) const {
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const std::string& name = entries_[i].name;
        if (!name.empty() && name.find('/') == std::string::npos && wanted(name)) {
            found.push_back(i);
        }
    }
    std::stable_sort(found.begin(), found.end(), [&](std::size_t a, std::size_t b) {
        return to_upper_ascii(entries_[a].name) < to_upper_ascii(entries_[b].name);
    });
    return found;
}

std::vector<std::pair<std::string, std::string>>
Archive::root_texts(const std::function<bool(std::string_view name)>& wanted, std::int64_t limit) {
    std::vector<std::pair<std::string, std::string>> texts;
    for (const std::size_t i : root_entries(wanted)) {
        if (auto text = read_text(i, limit)) {
            texts.emplace_back(entries_[i].name, std::move(*text));
        }
    }
    return texts;
}

std::optional<std::size_t> Archive::find_entry(std::string_view path) const {
    // Compared in place, so that an include of a name no entry has costs no allocation an
    // entry.
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const std::string& name = entries_[i].name;
        if (!name.empty() && name.size() == path.size() &&
            std::equal(name.begin(), name.end(), path.begin(),
                       [&](char a, char b) { return upper(a) == upper(b); })) {
            return i;
        }
    }
    return std::nullopt;
}

std::optional<std::string> Archive::entry_text(std::string_view path, std::int64_t limit) {
    const std::optional<std::size_t> found = find_entry(path);
    return found ? read_text(*found, limit) : std::nullopt;
}

void Archive::settle(EntryWad& wad) {
    const std::int64_t size = entries_[wad.entry].size;
    if (seven_zip_ && size > 0) {
        static_cast<void>(wad.wad.handle->reach(size));
    }
}

} // namespace quon
