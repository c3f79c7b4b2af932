#include "output_sink.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>

namespace quon {

OutputSink::OutputSink(std::size_t capacity)
    : buffer_(new char[capacity]), capacity_(capacity), next_(buffer_.get()),
      end_(buffer_.get() + capacity) {}

void OutputSink::make_room(std::size_t n) {
    flush();
    if (n > capacity_) {
        capacity_ = n;
        buffer_.reset(new char[capacity_]);
        next_ = buffer_.get();
        end_ = next_ + capacity_;
    }
}

bool OutputSink::flush() {
    const std::size_t size = static_cast<std::size_t>(next_ - buffer_.get());
    next_ = buffer_.get();
    flushed_ += size;
    if (error_ != 0) {
        return false;
    }
    if (size > 0 && !write_bytes(buffer_.get(), size)) {
        error_ = errno != 0 ? errno : EIO;
        return false;
    }
    return true;
}

void OutputSink::put(std::string_view text) {
    while (!text.empty()) {
        char* p = reserve(1);
        const std::size_t n = std::min(text.size(), static_cast<std::size_t>(end_ - p));
        std::memcpy(p, text.data(), n);
        commit(p + n);
        text.remove_prefix(n);
    }
}

void OutputSink::put_char(char c) {
    char* p = reserve(1);
    *p = c;
    commit(p + 1);
}

char* write_int(char* p, std::int64_t value) {
    if (value > -100000 && value < 100000) {
        return write_short_int(p, static_cast<int>(value));
    }
    return std::to_chars(p, p + 20, value).ptr;
}

void OutputSink::put_int(std::int64_t value) {
    commit(write_int(reserve(20), value));
}

void OutputSink::put_padded(std::int64_t value, int width) {
    char digits[20];
    const std::size_t n = static_cast<std::size_t>(write_int(digits, value) - digits);
    const std::size_t pad =
        width > 0 && static_cast<std::size_t>(width) > n ? static_cast<std::size_t>(width) - n : 0;
    char* p = reserve(pad + n);
    std::memset(p, ' ', pad);
    std::memcpy(p + pad, digits, n);
    commit(p + pad + n);
}

void OutputSink::put_fixed6(double value) {
    char* p = reserve(max_number_text);
    commit(std::to_chars(p, p + max_number_text, value, std::chars_format::fixed, 6).ptr);
}

namespace {

/// put_trimmed's text at p, which has max_number_text bytes of room; returns its end.
char* write_trimmed(char* p, double value, int decimals) {
    // Whole numbers, most of what the writers give, the short way.
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        return write_int(p, static_cast<std::int64_t>(value));
    }
    char* end =
        std::to_chars(p, p + OutputSink::max_number_text, value, std::chars_format::fixed, decimals)
            .ptr;
    if (std::find(p, end, '.') != end) {
        while (end[-1] == '0') {
            --end;
        }
        if (end[-1] == '.') {
            --end;
        }
    }
    if (end - p == 2 && p[0] == '-' && p[1] == '0') {
        p[0] = '0';
        --end;
    }
    return end;
}

} // namespace

void OutputSink::put_trimmed(double value, int decimals) {
    char* p = reserve(max_number_text);
    commit(write_trimmed(p, value, decimals));
}

std::string format_trimmed(double value, int decimals) {
    char text[OutputSink::max_number_text];
    return std::string(text, write_trimmed(text, value, decimals));
}

std::string format_fixed6(double value) {
    char text[OutputSink::max_number_text];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
    return std::string(text, result.ptr);
}

bool FileSink::write_bytes(const char* data, std::size_t size) {
    errno = 0;
    if (std::fwrite(data, 1, size, file_) != size) {
        return false;
    }
    return std::fflush(file_) == 0;
}

} // namespace quon
