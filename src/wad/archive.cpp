// ZIP and 7z archives through libarchive: their directory, and their entries as WADs and
// texts.

#include "archive.h"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <climits>
#include <cstring>
#include <cwchar>
#include <new>

#include "archive_input.h"

namespace quon {
namespace {

/// Wide characters as UTF-8 (the character type Utf8Names sets while entries are read), "?"
/// for any that is no character.
std::string utf8_from_wide(const wchar_t* wide) {
    std::string text;
    std::mbstate_t state{};
    char bytes[MB_LEN_MAX];
    for (; *wide != 0; ++wide) {
        const std::size_t length = std::wcrtomb(bytes, *wide, &state);
        if (length == static_cast<std::size_t>(-1)) {
            text += '?';
            state = std::mbstate_t{};
        } else {
            text.append(bytes, length);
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

} // namespace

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
    archive->reader_ = std::make_unique<ArchiveReader>(*archive->source_, shown_name);
    ArchiveReader& reader = *archive->reader_;
    const Utf8Names names;
    if (auto failure = reader.start()) {
        return *failure;
    }
    ::archive* handle = reader.handle();
    for (;;) {
        archive_entry* entry = nullptr;
        const ArchiveHeader got = reader.next_header(entry);
        if (got == ArchiveHeader::end) {
            break;
        }
        if (got == ArchiveHeader::damage) {
            if (archive_read_has_encrypted_entries(handle) == 1 && archive->entries_.empty()) {
                // 7z with encrypted headers: not even the names can be read.
                return Failure{FailureKind::input,
                               shown_name + " is encrypted, which quon does not read."};
            }
            return reader.damaged(archive_error_string(handle));
        }
        const auto type = archive_entry_filetype(entry);
        archive->entries_.push_back(
            ArchiveEntry{entry_path(entry),
                         {},
                         archive_entry_size_is_set(entry) != 0 ? archive_entry_size(entry) : -1,
                         type == AE_IFREG,
                         type == AE_IFLNK,
                         archive_entry_is_encrypted(entry) != 0});
    }
    archive->seven_zip_ = archive_format(handle) == ARCHIVE_FORMAT_7ZIP;
    reader.close();

    // What macOS's zip adds is no part of the mod; a top folder every other entry lies in
    // (a mod zipped with its folder) is taken away.
    std::vector<ArchiveEntry>& entries = archive->entries_;
    const auto is_mac_extra = [](const std::string& path) {
        return starts_with_ignoring_case(path, "__MACOSX/");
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
        if (!ends_with_ignoring_case(name, ".wad")) {
            continue;
        }
        if (name.find('/') == std::string::npos) {
            found.push_back({i, true, {}});
            continue;
        }
        if (!starts_with_ignoring_case(name, "maps/")) {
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

EntryFacts Archive::facts(std::size_t entry) const {
    const ArchiveEntry& found = entries_[entry];
    return EntryFacts{found.path, shown_entry(entry), found.size, found.encrypted};
}

Failure Archive::of_entry(std::size_t entry, Failure failure) const {
    if (failure.bytes >= 0) {
        failure.text = "Could not allocate " + std::to_string(failure.bytes) + " bytes for entry " +
                       printable(entries_[entry].path) + " of " + shown_name_ + ".";
        if (failure.kind == FailureKind::directory_memory) {
            failure.kind = FailureKind::archive_memory;
        }
    }
    return failure;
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
    // What arrives is kept until the reads are planned, so that the entry decompresses
    // once: a 7z entry can be reached again only by decompressing all before it in its
    // block. A zip entry past held_entry_limit, which decompresses on its own, is instead
    // decompressed again from its start for bytes needed again.
    const bool again = !seven_zip_ && (entry.size < 0 || entry.size > held_entry_limit);
    auto source =
        make_stream_source(make_entry_input(*reader_, index, facts(index)), entry_limit, again);
    if (root_wad) {
        std::uint8_t signature[4] = {};
        if (source->read_at(0, signature, sizeof signature) < sizeof signature) {
            if (auto damage = source->failure()) {
                return *damage;
            }
            return std::optional<EntryWad>();
        }
        if (std::memcmp(signature, "IWAD", 4) != 0 && std::memcmp(signature, "PWAD", 4) != 0) {
            return std::optional<EntryWad>();
        }
    }
    const std::string shown = shown_entry(index);
    auto wad = read_wad(std::move(source), shown, shown);
    if (!wad.ok()) {
        return of_entry(index, wad.failure());
    }
    opened.wad = std::move(wad.value());
    if (auto damage = opened.damage()) {
        return *damage;
    }
    return std::optional<EntryWad>(std::move(opened));
}

std::optional<std::string> Archive::read_text(std::size_t entry, std::int64_t limit) {
    const ArchiveEntry& found = entries_[entry];
    if (!found.regular || found.encrypted || found.size > limit) {
        return std::nullopt;
    }
    auto source = make_stream_source(make_entry_input(*reader_, entry, facts(entry)), entry_limit,
                                     !seven_zip_);
    const std::int64_t want = found.size >= 0 ? found.size : limit;
    LumpBytes bytes;
    if (!try_allocate(bytes, static_cast<std::size_t>(want))) {
        return std::nullopt;
    }
    const std::size_t got = source->read_at(0, bytes.data(), bytes.size());
    if (source->failure()) {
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
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const std::string& name = entries_[i].name;
        if (!name.empty() && same_ignoring_case(name, path)) {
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
