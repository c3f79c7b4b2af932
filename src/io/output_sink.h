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

/// The text of a number from -9,999 to 9,999, its sign and its digits without leading
/// zeros, and its length: an entry of eight bytes, copied whole in one move and reached by a
/// scaled address.
struct ShortDigits {
    char text[7];
    std::uint8_t length;
};

/// The ShortDigits of every number from -9,999 to 9,999, the number plus 9,999 its index.
inline constexpr std::array<ShortDigits, 19999> short_digits = [] {
    std::array<ShortDigits, 19999> table{};
    // Each entry's text is followed by a space, which write_short_int_spaced keeps.
    for (int n = 0; n <= 9999; ++n) {
        const int digits = n >= 1000 ? 4 : n >= 100 ? 3 : n >= 10 ? 2 : 1;
        ShortDigits& plus = table[std::size_t{9999} + static_cast<std::size_t>(n)];
        for (int k = digits - 1, rest = n; k >= 0; --k, rest /= 10) {
            plus.text[k] = static_cast<char>('0' + rest % 10);
        }
        plus.text[digits] = ' ';
        plus.length = static_cast<std::uint8_t>(digits);
        if (n > 0) {
            ShortDigits& minus = table[static_cast<std::size_t>(9999 - n)];
            minus.text[0] = '-';
            for (int k = 0; k <= digits; ++k) {
                minus.text[k + 1] = plus.text[k];
            }
            minus.length = static_cast<std::uint8_t>(digits + 1);
        }
    }
    return table;
}();

/// The four digits, with leading zeros, of every number from 0 to 9999.
inline constexpr std::array<char, 40000> four_digits = [] {
    std::array<char, 40000> table{};
    for (int n = 0; n < 10000; ++n) {
        for (int k = 3, rest = n; k >= 0; --k, rest /= 10) {
            table[std::size_t{4} * static_cast<std::size_t>(n) + static_cast<std::size_t>(k)] =
                static_cast<char>('0' + rest % 10);
        }
    }
    return table;
}();

/// write_int for a 16-bit field (any value from -99,999 to 99,999): the hot path of the
/// drawing passes. p needs 8 free bytes; bytes past the returned end may be overwritten.
inline char* write_short_int(char* p, int value) {
    // The whole entry is copied whatever the length: a short number's extra bytes land past
    // its end.
    const auto at = static_cast<std::uint64_t>(std::int64_t{value} + 9999);
    if (at < short_digits.size()) {
        const ShortDigits& entry = short_digits[at];
        std::memcpy(p, &entry, sizeof entry);
        return p + entry.length;
    }
    // Five digits, after a sign where it is negative. In 64 bits, so that the index needs no
    // widening.
    std::int64_t magnitude = value;
    if (magnitude < 0) {
        *p++ = '-';
        magnitude = -magnitude;
    }
    const auto u = static_cast<std::uint64_t>(magnitude);
    const std::uint64_t first = u / 10000;
    const std::uint64_t rest = u - first * 10000;
    *p = static_cast<char>('0' + first);
    std::memcpy(p + 1, &four_digits[4 * rest], 4);
    return p + 5;
}
/// write_short_int, then a space.
inline char* write_short_int_spaced(char* p, int value) {
    const auto at = static_cast<std::uint64_t>(std::int64_t{value} + 9999);
    if (at < short_digits.size()) {
        const ShortDigits& entry = short_digits[at];
        std::memcpy(p, &entry, sizeof entry);
        return p + entry.length + 1;
    }
    p = write_short_int(p, value);
    *p = ' ';
    return p + 1;
}
/// value as printf's "%f".
std::string format_fixed6(double value);
/// value as put_trimmed writes it.
std::string format_trimmed(double value, int decimals);

} // namespace quon
