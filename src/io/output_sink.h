#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace quon {

/// Buffered text output with printf-identical number formatting.
/// Writes go to an in-memory buffer and leave in large blocks through write_bytes.
class OutputSink {
  public:
    /// Longest text one put_int or put_fixed6 call may produce.
    static constexpr std::size_t max_number_text = 352;

    explicit OutputSink(std::size_t capacity = std::size_t{64} * 1024);
    virtual ~OutputSink() = default;
    OutputSink(const OutputSink&) = delete;
    OutputSink& operator=(const OutputSink&) = delete;

    void put(std::string_view text);
    void put_char(char c);
    /// As printf's "%d" / "%ld".
    void put_int(std::int64_t value);
    /// As printf's "%*d" with a minimum width, right-aligned.
    void put_padded(std::int64_t value, int width);
    /// As printf's "%f": six digits after the point, correctly rounded.
    void put_fixed6(double value);
    /// As printf's "%.Nf" with N decimals, then without trailing zeros or point ("20",
    /// "0.931"); "-0" as "0".
    void put_trimmed(double value, int decimals);

    /// Room for at least n bytes; write into it, then hand the end pointer to commit.
    char* reserve(std::size_t n) {
        if (static_cast<std::size_t>(end_ - next_) < n) {
            make_room(n);
        }
        return next_;
    }
    void commit(char* end) { next_ = end; }

    /// Sends everything buffered on; false once any write has failed.
    bool flush();
    /// Bytes written so far, those still buffered included.
    std::uint64_t position() const {
        return flushed_ + static_cast<std::uint64_t>(next_ - buffer_.get());
    }
    /// The errno value of the first failed write, 0 if none failed.
    int error() const { return error_; }

  protected:
    /// Delivers a block of bytes; returns false and sets errno on failure.
    virtual bool write_bytes(const char* data, std::size_t size) = 0;

  private:
    void make_room(std::size_t n);

    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_;
    char* next_;
    char* end_;
    int error_ = 0;
    std::uint64_t flushed_ = 0;
};

/// Writes to a C stream (standard output or standard error).
class FileSink final : public OutputSink {
  public:
    explicit FileSink(std::FILE* file) : file_(file) {}
    ~FileSink() override { flush(); }

  protected:
    bool write_bytes(const char* data, std::size_t size) override;

  private:
    std::FILE* file_;
};

/// Collects everything written, for tests and the fuzzer.
class StringSink final : public OutputSink {
  public:
    StringSink() : OutputSink(4096) {}
    /// All text so far, flushed.
    const std::string& text() {
        flush();
        return text_;
    }

  protected:
    bool write_bytes(const char* data, std::size_t size) override {
        text_.append(data, size);
        return true;
    }

  private:
    std::string text_;
};

/// Writes value as printf's "%d" at p and returns the end; p needs 20 free bytes.
char* write_int(char* p, std::int64_t value);

/// The digits of a number below 10,000, without leading zeros, and how many they are: an
/// entry of eight bytes, which an index reaches by a scaled address.
struct ShortDigits {
    char digits[4];
    std::uint32_t length;
};

/// The ShortDigits of every number from 0 to 9999.
inline constexpr std::array<ShortDigits, 10000> short_digits = [] {
    std::array<ShortDigits, 10000> table{};
    for (int n = 0; n < 10000; ++n) {
        ShortDigits& entry = table[static_cast<std::size_t>(n)];
        const int length = n >= 1000 ? 4 : n >= 100 ? 3 : n >= 10 ? 2 : 1;
        for (int k = length - 1, rest = n; k >= 0; --k, rest /= 10) {
            entry.digits[k] = static_cast<char>('0' + rest % 10);
        }
        entry.length = static_cast<std::uint32_t>(length);
    }
    return table;
}();

/// The two digits, with a leading zero, of every number from 0 to 99.
inline constexpr std::array<char, 200> two_digits = [] {
    std::array<char, 200> table{};
    for (std::size_t n = 0; n < 100; ++n) {
        table[2 * n] = static_cast<char>('0' + n / 10);
        table[2 * n + 1] = static_cast<char>('0' + n % 10);
    }
    return table;
}();

/// write_int for a 16-bit field (any value from -99,999 to 99,999): the hot path of the
/// drawing passes. p needs 6 free bytes; bytes past the returned end may be overwritten.
inline char* write_short_int(char* p, int value) {
    // In 64 bits, so that the index needs no widening.
    std::int64_t magnitude = value;
    if (magnitude < 0) {
        *p++ = '-';
        magnitude = -magnitude;
    }
    const auto u = static_cast<std::uint64_t>(magnitude);
    if (u >= 10000) {
        const std::uint64_t first = u / 10000;
        const std::uint64_t rest = u - first * 10000;
        *p = static_cast<char>('0' + first);
        std::memcpy(p + 1, &two_digits[2 * (rest / 100)], 2);
        std::memcpy(p + 3, &two_digits[2 * (rest % 100)], 2);
        return p + 5;
    }
    // Four bytes are copied whatever the length: a short number's extra bytes land past
    // its end.
    const ShortDigits& entry = short_digits[u];
    std::memcpy(p, entry.digits, 4);
    return p + entry.length;
}
/// value as printf's "%f".
std::string format_fixed6(double value);
/// value as put_trimmed writes it.
std::string format_trimmed(double value, int decimals);

} // namespace quon
