// Sources read only forward: a pipe, or an archive's entry as it decompresses.

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <utility>

#include "wad.h"

namespace quon {
namespace {

/// Unit of memory for what arrives from a stream: small beside the lumps, so that bytes
/// kept for a read cost little more than the bytes it needs.
constexpr std::int64_t stream_block = 1 << 20;
/// Bytes no read needs are read into this much room and dropped.
constexpr std::size_t discard_room = std::size_t{64} * 1024;

/// An open file read forward, unbuffered as opened.
class FileInput final : public ForwardInput {
  public:
    FileInput(std::FILE* file, bool owned) : file_(file), owned_(owned) {}
    ~FileInput() override {
        if (owned_) {
            std::fclose(file_);
        }
    }
    std::size_t read(std::uint8_t* dest, std::size_t size) override {
        errno = 0;
        const std::size_t got = std::fread(dest, 1, size, file_);
        if (got < size && std::ferror(file_)) {
            error_ = errno != 0 ? errno : EIO;
        }
        return got;
    }
    int error() const override { return error_; }

  private:
    std::FILE* file_;
    bool owned_;
    int error_ = 0;
};

/// The planned reads of a stream, in the order of their bytes, each to come or done: which
/// read of given bytes comes first, whether any read to come needs a range of bytes, and the
/// reads of a part, each told in log n, however many reads there are.
class PlannedReads {
  public:
    void assign(const std::vector<WadSource::PartRead>& reads) {
        reads_.clear();
        for (const auto& [bytes, part] : reads) {
            if (bytes.offset >= 0 && bytes.length > 0) {
                reads_.push_back({bytes.offset, bytes.offset + bytes.length, part});
            }
        }
        // Stable, so that of reads of the same bytes the one planned first comes first.
        std::stable_sort(reads_.begin(), reads_.end(), [](const Read& a, const Read& b) {
            return a.offset != b.offset ? a.offset < b.offset : a.end < b.end;
        });
        const std::size_t count = reads_.size();
        leaves_ = 1;
        while (leaves_ < count) {
            leaves_ *= 2;
        }
        ends_.assign(2 * leaves_, -1);
        for (std::size_t i = 0; i < count; ++i) {
            ends_[leaves_ + i] = reads_[i].end;
        }
        for (std::size_t k = leaves_ - 1; k >= 1; --k) {
            ends_[k] = std::max(ends_[2 * k], ends_[2 * k + 1]);
        }
        open_from_.resize(count + 1);
        for (std::size_t i = 0; i <= count; ++i) {
            open_from_[i] = static_cast<std::uint32_t>(i);
        }
        by_part_.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            by_part_[i] = static_cast<std::uint32_t>(i);
        }
        std::stable_sort(
            by_part_.begin(), by_part_.end(),
            [this](std::uint32_t a, std::uint32_t b) { return reads_[a].part < reads_[b].part; });
    }

    /// Marks the first read to come of exactly these bytes as made.
    void consume(std::int64_t offset, std::int64_t end) {
        const auto first = std::lower_bound(
            reads_.begin(), reads_.end(), Read{offset, end, 0}, [](const Read& a, const Read& b) {
                return a.offset != b.offset ? a.offset < b.offset : a.end < b.end;
            });
        const std::size_t i = open_at(static_cast<std::size_t>(first - reads_.begin()));
        if (i < reads_.size() && reads_[i].offset == offset && reads_[i].end == end) {
            make(i);
        }
    }

    /// Whether a read to come needs any byte from begin to end.
    bool needed(std::int64_t begin, std::int64_t end) const {
        // The reads that begin before end, and the furthest any of them to come reaches.
        const auto past =
            std::lower_bound(reads_.begin(), reads_.end(), end,
                             [](const Read& read, std::int64_t at) { return read.offset < at; });
        std::size_t low = leaves_;
        std::size_t high = leaves_ + static_cast<std::size_t>(past - reads_.begin());
        std::int64_t furthest = -1;
        while (low < high) {
            if ((low & 1) != 0) {
                furthest = std::max(furthest, ends_[low++]);
            }
            if ((high & 1) != 0) {
                furthest = std::max(furthest, ends_[--high]);
            }
            low /= 2;
            high /= 2;
        }
        return furthest > begin;
    }

    /// Marks the part's reads to come as made, telling made(offset, end) of each.
    template <class Made>
    void release(std::size_t part, const Made& made) {
        auto at =
            std::lower_bound(by_part_.begin(), by_part_.end(), part,
                             [this](std::uint32_t i, std::size_t p) { return reads_[i].part < p; });
        for (; at != by_part_.end() && reads_[*at].part == part; ++at) {
            if (ends_[leaves_ + *at] >= 0) {
                make(*at);
                made(reads_[*at].offset, reads_[*at].end);
            }
        }
    }

  private:
    struct Read {
        std::int64_t offset;
        std::int64_t end;
        std::size_t part;
    };

    /// The first read to come at or after position i, or the count of reads.
    std::size_t open_at(std::size_t i) {
        if (i >= reads_.size()) {
            return reads_.size();
        }
        std::size_t root = i;
        while (open_from_[root] != root) {
            root = open_from_[root];
        }
        while (open_from_[i] != root) {
            i = std::exchange(open_from_[i], static_cast<std::uint32_t>(root));
        }
        return root;
    }

    void make(std::size_t i) {
        open_from_[i] = static_cast<std::uint32_t>(i + 1);
        std::size_t k = leaves_ + i;
        ends_[k] = -1;
        for (k /= 2; k >= 1; k /= 2) {
            ends_[k] = std::max(ends_[2 * k], ends_[2 * k + 1]);
        }
    }

    std::vector<Read> reads_;
    /// A tree of the furthest end of the reads to come below each node, -1 for none; the
    /// leaves from leaves_ on are the reads in order.
    std::vector<std::int64_t> ends_;
    std::size_t leaves_ = 1;
    /// Links towards the first read to come at or after each position, shortened as they
    /// are followed; a read to come links to itself.
    std::vector<std::uint32_t> open_from_;
    /// The reads' positions by part.
    std::vector<std::uint32_t> by_part_;
};

/// A source that is read only forward. Until the run's reads are planned every byte that
/// arrives is kept (unless the input can start again), in blocks that are never moved;
/// after that, only blocks that a planned read still needs. A block is freed once no read
/// needs it, so memory is what the remaining reads need.
class StreamSource final : public WadSource {
  public:
    StreamSource(std::unique_ptr<ForwardInput> input, std::int64_t limit, bool restartable)
        : input_(std::move(input)), limit_(limit), restartable_(restartable) {}

    std::size_t read_at(std::int64_t offset, std::uint8_t* dest, std::size_t size) override {
        if (offset < 0 || offset >= limit_) {
            return 0;
        }
        const std::int64_t end = std::min(offset + static_cast<std::int64_t>(size), limit_);
        pull(end, offset);
        std::int64_t at = copy_held(offset, std::min(end, have_), dest);
        if (at < std::min(end, have_) && start_again()) {
            pull(end, offset);
            at = copy_held(offset, std::min(end, have_), dest);
        }
        return static_cast<std::size_t>(at - offset);
    }
    std::int64_t size() const override { return -1; }
    std::int64_t forward_limit() const override { return limit_; }
    std::int64_t arrived() const override { return have_; }
    std::optional<Failure> failure() const override { return input_->failure(); }

    ReadStatus reach(std::int64_t end) override {
        if (end > limit_) {
            return ReadStatus::ended;
        }
        pull(end);
        return have_ >= end ? ReadStatus::ok : failed_status();
    }

    ReadStatus read_block(std::int64_t offset, std::int64_t length, std::size_t padding,
                          LumpBytes& bytes) override {
        const std::int64_t end = offset + length;
        if (offset < 0 || length < 0 || end > limit_) {
            return ReadStatus::ended;
        }
        consume(offset, length);
        for (bool again = false;; again = true) {
            if (offset >= have_ && !needed(offset, end)) {
                // Not yet arrived, and no other read needs these bytes: they go straight
                // into the block, and are never held twice.
                pull(offset);
                if (have_ < offset) {
                    return failed_status();
                }
                if (!try_allocate(bytes, static_cast<std::size_t>(length) + padding)) {
                    return ReadStatus::no_memory;
                }
                const std::size_t got = read_input(bytes.data(), static_cast<std::size_t>(length));
                have_ += static_cast<std::int64_t>(got);
                if (got < static_cast<std::size_t>(length)) {
                    return ReadStatus::ended;
                }
                break;
            }
            pull(end, offset);
            if (have_ < end) {
                return failed_status();
            }
            if (bytes.size() != static_cast<std::size_t>(length) + padding &&
                !try_allocate(bytes, static_cast<std::size_t>(length) + padding)) {
                return ReadStatus::no_memory;
            }
            if (copy_held(offset, end, bytes.data(), true) == end) {
                break;
            }
            // Dropped already: from the start again, where the input can.
            if (again || !start_again()) {
                return ReadStatus::ended;
            }
        }
        std::fill(bytes.data() + length, bytes.data() + bytes.size(), 0);
        return ReadStatus::ok;
    }

    void keep_for(std::vector<PartRead> reads) override {
        planned_.assign(reads);
        planning_ = true;
        free_unneeded(0, static_cast<std::int64_t>(blocks_.size()));
    }

    void release_part(std::size_t part) override {
        planned_.release(part, [this](std::int64_t offset, std::int64_t end) {
            free_unneeded(offset / stream_block, end / stream_block + 1);
        });
    }

  private:
    ReadStatus failed_status() const {
        return out_of_memory_ ? ReadStatus::no_memory : ReadStatus::ended;
    }

    /// Marks the first planned read of exactly these bytes as made.
    void consume(std::int64_t offset, std::int64_t length) {
        planned_.consume(offset, offset + length);
    }

    /// Whether the read being made or a read still to come needs any byte from begin to
    /// end.
    bool needed(std::int64_t begin, std::int64_t end) const {
        if (keep_from_ >= 0 && keep_from_ < end && keep_end_ > begin) {
            return true;
        }
        if (!planning_) {
            return !restartable_;
        }
        return planned_.needed(begin, end);
    }

    bool block_needed(std::int64_t block) const {
        return needed(block * stream_block, (block + 1) * stream_block);
    }

    void free_unneeded(std::int64_t first, std::int64_t last) {
        last = std::min(last, static_cast<std::int64_t>(blocks_.size()));
        for (std::int64_t k = first; k < last; ++k) {
            if (blocks_[static_cast<std::size_t>(k)] && !block_needed(k)) {
                blocks_[static_cast<std::size_t>(k)].reset();
            }
        }
    }

    /// Starts the input again from its first byte, dropping what is held; false where the
    /// input cannot, or a failure ended it.
    bool start_again() {
        if (!restartable_ || out_of_memory_ || input_->error() != 0 || !input_->restart()) {
            return false;
        }
        blocks_.clear();
        held_from_.clear();
        have_ = 0;
        ended_ = false;
        return true;
    }

    /// Copies the held bytes from offset up to end into dest; returns where the copy
    /// stopped (end, or the first byte not held). With release, each block is freed once
    /// copied when no read still needs it.
    std::int64_t copy_held(std::int64_t offset, std::int64_t end, std::uint8_t* dest,
                           bool release = false) {
        std::int64_t at = offset;
        while (at < end) {
            const std::int64_t block = at / stream_block;
            const std::int64_t in_block = at % stream_block;
            const std::int64_t count = std::min(end - at, stream_block - in_block);
            if (block >= static_cast<std::int64_t>(blocks_.size())) {
                break;
            }
            auto& held = blocks_[static_cast<std::size_t>(block)];
            if (!held || in_block < held_from_[static_cast<std::size_t>(block)]) {
                break;
            }
            std::memcpy(dest + (at - offset), held.get() + in_block,
                        static_cast<std::size_t>(count));
            at += count;
            if (release && !block_needed(block)) {
                held.reset();
            }
        }
        return at;
    }

    std::size_t read_input(std::uint8_t* dest, std::size_t size) {
        const std::size_t got = input_->read(dest, size);
        if (got < size) {
            error_ = input_->error();
            ended_ = true;
        }
        return got;
    }

    /// Reads forward until the first end bytes have arrived, or the stream ends, or the
    /// bytes to keep get no memory. Bytes from keep_from on are kept for the read that
    /// asks for them.
    void pull(std::int64_t end, std::int64_t keep_from = -1) {
        keep_from_ = keep_from;
        keep_end_ = end;
        while (have_ < end && !ended_ && !out_of_memory_) {
            const std::int64_t block = have_ / stream_block;
            const std::int64_t in_block = have_ % stream_block;
            auto want = static_cast<std::size_t>(std::min(end - have_, stream_block - in_block));
            std::uint8_t* into = nullptr;
            try {
                if (static_cast<std::int64_t>(blocks_.size()) <= block) {
                    blocks_.resize(static_cast<std::size_t>(block) + 1);
                    held_from_.resize(blocks_.size());
                }
                auto& held = blocks_[static_cast<std::size_t>(block)];
                if (!held && block_needed(block)) {
                    // A block begun after a read straight into a lump's block holds only
                    // what follows it.
                    held = std::make_unique_for_overwrite<std::uint8_t[]>(stream_block);
                    held_from_[static_cast<std::size_t>(block)] = in_block;
                }
                if (held) {
                    into = held.get() + in_block;
                } else {
                    if (!discard_) {
                        discard_ = std::make_unique_for_overwrite<std::uint8_t[]>(discard_room);
                    }
                    into = discard_.get();
                    want = std::min(want, discard_room);
                }
            } catch (const std::bad_alloc&) {
                out_of_memory_ = true;
                break;
            }
            have_ += static_cast<std::int64_t>(read_input(into, want));
        }
        keep_from_ = keep_end_ = -1;
    }

    std::unique_ptr<ForwardInput> input_;
    std::int64_t limit_;
    bool restartable_;
    /// Block k holds bytes k * stream_block onwards; empty where nothing is kept.
    std::vector<std::unique_ptr<std::uint8_t[]>> blocks_;
    /// Where in its block the bytes held begin.
    std::vector<std::int64_t> held_from_;
    std::unique_ptr<std::uint8_t[]> discard_;
    PlannedReads planned_;
    bool planning_ = false;
    /// The bytes the read being made keeps, while it pulls them.
    std::int64_t keep_from_ = -1;
    std::int64_t keep_end_ = -1;
    std::int64_t have_ = 0;
    bool ended_ = false;
    bool out_of_memory_ = false;
};

} // namespace

std::unique_ptr<WadSource> make_stream_source(std::FILE* file, bool owned) {
    return make_stream_source(std::make_unique<FileInput>(file, owned), stream_limit, false);
}

std::unique_ptr<WadSource> make_stream_source(std::unique_ptr<ForwardInput> input,
                                              std::int64_t limit, bool restartable) {
    return std::make_unique<StreamSource>(std::move(input), limit, restartable);
}

} // namespace quon
