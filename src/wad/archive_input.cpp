// The archive's one libarchive reader, read from any source that can seek: libarchive
// reads a ZIP's central directory and a 7z's header at the end, then each entry's data.

#include "archive_input.h"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>
#ifndef _WIN32
#include <locale.h>
#endif

namespace quon {
namespace {

// The size of the buffer in Open, and so the most that one read callback hands to libarchive.
constexpr std::size_t read_unit = std::size_t{64} * 1024;

/// libarchive's reason without its closing dot, fit for a message; empty if it gives none.
std::string reason_text(const char* reason) {
    std::string why = reason != nullptr ? reason : "";
    // Compared as unsigned, since the bytes of a UTF-8 character may be negative as plain char and
    // would be cut off as if they were control characters.
    while (!why.empty() && (static_cast<unsigned char>(why.back()) <= ' ' || why.back() == '.')) {
        why.pop_back();
    }
    return printable(why);
}

/// A warning that only says a name could not be converted: the entry is still good.
bool only_a_name_warning(::archive* handle) {
    // libarchive has no separate code for this warning, so its wording is matched. next_header
    // relies on this to keep such an entry.
    const char* text = archive_error_string(handle);
    return text != nullptr && std::strstr(text, "cannot be converted") != nullptr;
}

#ifndef _WIN32
/// The UTF-8 character type, made once, at the first archive, and freed when the program
/// ends.
locale_t utf8_locale() {
    // A static local is made once even when threads race to it. The member's initialiser tries
    // C.UTF-8 first, and the constructor falls back to en_US.UTF-8; where the system has neither,
    // the value stays zero and callers go on with the locale they have.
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
    return utf8.value;
}
#endif

} // namespace

#ifdef _WIN32
// On Windows no locale is switched, so both of these do nothing.
Utf8Names::Utf8Names() = default;
Utf8Names::~Utf8Names() = default;
#else
// uselocale changes the calling thread only and returns what was in force before. The object must
// therefore be destroyed on the thread that made it.
Utf8Names::Utf8Names() {
    if (const locale_t utf8 = utf8_locale(); utf8 != static_cast<locale_t>(0)) {
        previous_ = uselocale(utf8);
    }
}
Utf8Names::~Utf8Names() {
    if (previous_ != nullptr) {
        uselocale(static_cast<locale_t>(previous_));
    }
}
#endif

/// An open libarchive handle over the archive's source, and where in the source it reads.
struct ArchiveReader::Open {
    ::archive* handle = nullptr;
    // Not owned: it is the source the Archive holds.
    WadSource* source = nullptr;
    // Kept here because read_at takes an explicit offset. The three callbacks move it, and it must
    // agree with where libarchive believes it is.
    std::int64_t position = 0;
    // libarchive is given a pointer into this buffer and not a copy, so it has to last beyond the
    // callback that filled it.
    std::vector<std::uint8_t> buffer = std::vector<std::uint8_t>(read_unit);

    Open() = default;
    // Not copied, because libarchive holds this object's address as its callback data and the
    // handle may be freed only once.
    Open(const Open&) = delete;
    Open& operator=(const Open&) = delete;
    ~Open() {
        // Runs before the members are destroyed, so the buffer and position still exist while
        // libarchive closes down.
        if (handle != nullptr) {
            archive_read_free(handle);
        }
    }

    // A short block is fine; a count of 0 tells libarchive that the data has ended.
    static la_ssize_t read(::archive*, void* data, const void** block) {
        auto* open = static_cast<Open*>(data);
        const std::size_t got =
            open->source->read_at(open->position, open->buffer.data(), open->buffer.size());
        open->position += static_cast<std::int64_t>(got);
        *block = open->buffer.data();
        return static_cast<la_ssize_t>(got);
    }

    // Needs a source of known size, which Archive::open provides by reading streams into memory
    // first. With 1000 bytes, an offset of -22 from SEEK_END gives 978. The end itself is a valid
    // target, anything outside is refused and leaves the position alone.
    static la_int64_t seek(::archive*, void* data, la_int64_t offset, int whence) {
        auto* open = static_cast<Open*>(data);
        const std::int64_t size = open->source->size();
        std::int64_t to = offset;
        if (whence == SEEK_CUR) {
            to = open->position + offset;
        } else if (whence == SEEK_END) {
            to = size + offset;
        }
        if (to < 0 || to > size) {
            return ARCHIVE_FATAL;
        }
        open->position = to;
        return to;
    }

    // Skips no further than the end and returns how far it got: at 900 of 1000 bytes, a request
    // for 300 gives 100.
    static la_int64_t skip(::archive*, void* data, la_int64_t request) {
        auto* open = static_cast<Open*>(data);
        const std::int64_t skipped =
            std::max<std::int64_t>(0, std::min(request, open->source->size() - open->position));
        open->position += skipped;
        return skipped;
    }
};

// Opens nothing yet; start() does that.
ArchiveReader::ArchiveReader(WadSource& source, std::string shown_name)
    : source_(source), shown_name_(std::move(shown_name)) {}

// Defined where Open is a complete type, as its unique_ptr needs.
ArchiveReader::~ArchiveReader() = default;

::archive* ArchiveReader::handle() const {
    return open_ ? open_->handle : nullptr;
}

// Frees the handle, so pointers got from handle() or next_header() are dead afterwards. With at_
// back at -1, the next reach() starts again; inputs lose nothing, as each remembers its own
// position.
void ArchiveReader::close() {
    open_.reset();
    at_ = -1;
    reading_for_ = nullptr;
}

Failure ArchiveReader::damaged(const char* reason) const {
    const std::string why = reason_text(reason);
    return Failure{FailureKind::input, shown_name_ + " is damaged (" +
                                           (why.empty() ? "the data ends early" : why) + ")."};
}

// Reads the error from the open handle, so it must be called before close(). The order of the
// tests matters: lack of memory and an unknown method are told apart before encryption, and damage
// is what remains.
Failure ArchiveReader::data_failure(const EntryFacts& facts) const {
    ::archive* handle = open_->handle;
    const std::string at = shown_name_ + ": entry " + printable(facts.path);
    const std::string why = reason_text(archive_error_string(handle));
    if (archive_errno(handle) == ENOMEM) {
        return Failure{FailureKind::level_memory, at + " could not be given memory to decompress."};
    }
    // libarchive gives an unknown method the error number of damage; its text tells.
    if (why.starts_with("Unsupported")) {
        return Failure{FailureKind::input,
                       at + " is compressed with a method quon cannot read (" + why + ")."};
    }
    if (facts.encrypted) {
        return Failure{FailureKind::input, at + " is encrypted, which quon does not read."};
    }
    return Failure{FailureKind::input,
                   at + " is damaged (" + (why.empty() ? "the data ends early" : why) + ")."};
}

// Leaves the reader before the first header, with at_ at -1, whatever was open before.
std::optional<Failure> ArchiveReader::start() {
    close();
    open_ = std::make_unique<Open>();
    open_->source = &source_;
    open_->handle = archive_read_new();
    if (open_->handle == nullptr) {
        open_.reset();
        return Failure{FailureKind::archive_memory,
                       "Could not allocate memory to read " + shown_name_ + "."};
    }
    // Only these two formats are enabled, so libarchive refuses other kinds of archive.
    archive_read_support_format_zip(open_->handle);
    archive_read_support_format_7zip(open_->handle);
    archive_read_set_read_callback(open_->handle, Open::read);
    archive_read_set_seek_callback(open_->handle, Open::seek);
    archive_read_set_skip_callback(open_->handle, Open::skip);
    // The callbacks get the address of the Open object itself, which stays put on the heap until
    // open_ is reset.
    archive_read_set_callback_data(open_->handle, open_.get());
    if (archive_read_open1(open_->handle) != ARCHIVE_OK) {
        // The message is built first, because resetting open_ frees the handle that holds the
        // error text.
        const Failure failure = damaged(archive_error_string(open_->handle));
        open_.reset();
        return failure;
    }
    return std::nullopt;
}

// The entry belongs to libarchive and is good only until the next header is read. at_ moves only
// when an entry is given, so it is the index of the current one; a warning other than the one
// about names counts as damage.
ArchiveHeader ArchiveReader::next_header(archive_entry*& entry) {
    const int status = archive_read_next_header(open_->handle, &entry);
    if (status == ARCHIVE_EOF) {
        return ArchiveHeader::end;
    }
    if (status == ARCHIVE_OK || (status == ARCHIVE_WARN && only_a_name_warning(open_->handle))) {
        ++at_;
        return ArchiveHeader::entry;
    }
    return ArchiveHeader::damage;
}

// Brings the reader to byte pos of the entry on behalf of input. Nothing needs doing if this input
// was the last to read there and has not been restarted.
std::optional<Failure> ArchiveReader::reach(const ForwardInput& input, std::size_t entry,
                                            const EntryFacts& facts, bool fresh, std::int64_t pos) {
    const auto index = static_cast<std::int64_t>(entry);
    if (open_ && at_ == index && reading_for_ == &input && !fresh) {
        return std::nullopt;
    }
    const Utf8Names names;
    // Headers go forward only. From entry 5, entry 7 is two headers on, but entry 3 needs a new
    // start and four headers. The same entry also needs a new start when another input, or this
    // one before a restart, has used up part of its data.
    if (!open_ || at_ >= index) {
        if (auto failure = start()) {
            return failure;
        }
    }
    while (at_ < index) {
        archive_entry* header = nullptr;
        const ArchiveHeader got = next_header(header);
        if (got != ArchiveHeader::entry) {
            Failure failure = damaged(
                got == ArchiveHeader::damage ? archive_error_string(open_->handle) : nullptr);
            close();
            return failure;
        }
    }
    reading_for_ = &input;
    // Back where the input had reached: the bytes before are decompressed again.
    std::uint8_t scratch[4096];
    // For a pos of 10000 this asks for 4096, 4096 and then 1808 bytes, if each read is filled. An
    // entry that ends before pos is reported as damaged, for it gave that many bytes earlier.
    while (pos > 0) {
        const la_ssize_t got = archive_read_data(
            open_->handle, scratch,
            static_cast<std::size_t>(std::min<std::int64_t>(pos, sizeof scratch)));
        if (got <= 0) {
            Failure failure = got < 0 ? data_failure(facts) : damaged(nullptr);
            close();
            return failure;
        }
        pos -= got;
    }
    return std::nullopt;
}

// Inputs are told apart by address alone. Without this, a new input placed at a destroyed one's
// address could be taken for it and go on in the middle of the entry.
void ArchiveReader::let_go(const ForwardInput& input) {
    if (reading_for_ == &input) {
        reading_for_ = nullptr;
    }
}

namespace {

/// An entry's bytes as they decompress, for a stream source. The reader is moved to this
/// entry whenever another input read last; the input then gets it back at the byte it had
/// reached.
class EntryInput final : public ForwardInput {
  public:
    // Costs no reading: the reader moves only at the first read().
    EntryInput(ArchiveReader& reader, std::size_t entry, EntryFacts facts)
        : reader_(reader), entry_(entry), facts_(std::move(facts)) {}
    ~EntryInput() override { reader_.let_go(*this); }
    EntryInput(const EntryInput&) = delete;
    EntryInput& operator=(const EntryInput&) = delete;

    // Fills dest as far as it can. A short count means the end or a failure, and the bytes that
    // came before a failure are still counted, so the caller has to ask failure() to tell which.
    // Once failed, the input gives nothing more.
    std::size_t read(std::uint8_t* dest, std::size_t size) override {
        if (failure_) {
            return 0;
        }
        if (auto failure = reader_.reach(*this, entry_, facts_, fresh_, pos_)) {
            failure_ = std::move(failure);
            return 0;
        }
        // Cleared once the reader is in place, so that the next read() goes on from here instead
        // of starting over.
        fresh_ = false;
        std::size_t total = 0;
        // archive_read_data may give less than asked before the end, so it is called until dest is
        // full or it returns 0.
        while (total < size) {
            const la_ssize_t got = archive_read_data(reader_.handle(), dest + total, size - total);
            if (got < 0) {
                failure_ = reader_.data_failure(facts_);
                // The handle is not used again after an error. Other inputs on the same reader
                // reopen the archive at their next read.
                reader_.close();
                break;
            }
            if (got == 0) {
                break;
            }
            total += static_cast<std::size_t>(got);
        }
        pos_ += static_cast<std::int64_t>(total);
        // An unknown size is -1, which pos_ cannot equal, so such an entry skips this check.
        // checked_ survives a restart, so the check is made once for each input.
        if (pos_ == facts_.size && !failure_ && !checked_) {
            // At the claimed end: one read more lets libarchive check the entry's checksum
            // and find data past the claim.
            checked_ = true;
            std::uint8_t past[1];
            const la_ssize_t got = archive_read_data(reader_.handle(), past, 1);
            if (got != 0) {
                failure_ = got < 0 ? reader_.data_failure(facts_)
                                   : Failure{FailureKind::input,
                                             facts_.shown + " decompresses past the " +
                                                 std::to_string(pos_) + " bytes it claims."};
                reader_.close();
            }
        }
        return total;
    }

    // Only sets the state; the next read() passes it to reach(), which opens the archive again and
    // steps to the entry. It refuses after a failure, which stays for good.
    bool restart() override {
        if (failure_) {
            return false;
        }
        pos_ = 0;
        fresh_ = true;
        return true;
    }

    std::optional<Failure> failure() const override { return failure_; }

  private:
    // Shared with the other inputs of the archive and not owned, so the reader must outlive this
    // object.
    ArchiveReader& reader_;
    std::size_t entry_;
    EntryFacts facts_;
    std::optional<Failure> failure_;
    // Bytes given out since the entry's start, and so the place to return to when another input
    // has moved the reader.
    std::int64_t pos_ = 0;
    bool fresh_ = true;
    bool checked_ = false;
};

} // namespace

// Several inputs may exist on one reader at a time, but reading them by turns is costly, as each
// switch back decompresses from the start of the entry again.
std::unique_ptr<ForwardInput> make_entry_input(ArchiveReader& reader, std::size_t entry,
                                               EntryFacts facts) {
    return std::make_unique<EntryInput>(reader, entry, std::move(facts));
}

} // namespace quon
