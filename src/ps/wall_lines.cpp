#include <algorithm>
#include <cstring>
#include <string>

#include "map_writer.h"

namespace quon {
namespace {

constexpr double blocking_line_width = 1.2;
constexpr float ordinary_line_width = 0.5f;

/// A short fixed text copied in one fixed-size move; texts longer than the capacity
/// (widths of levels far beyond the format's range) take the general path.
class Piece {
  public:
    static constexpr std::size_t capacity = 32;
    explicit Piece(std::string_view text) : text_(text), size_(text.size()) {
        std::memcpy(padded_, text.data(), std::min(text.size(), capacity));
    }
    /// Writes the text at p (which has capacity bytes of room) and returns its end.
    char* copy_to(char* p) const {
        if (size_ <= capacity) {
            std::memcpy(p, padded_, capacity);
        } else {
            std::memcpy(p, text_.data(), size_);
        }
        return p + size_;
    }
    std::size_t size() const { return size_; }

  private:
    std::string text_;
    std::size_t size_;
    char padded_[capacity] = {};
};

} // namespace

void write_wall_lines(const MapLevel& level, PageFit fit, OutputSink& out) {
    // A document has only two widths: format each once.
    const Piece thick(format_fixed6(blocking_line_width / fit.scale) + " ");
    const Piece thin(format_fixed6(ordinary_line_width / fit.scale) + " ");
    const Piece gray(".8 l\n");
    const Piece black("0 l\n");
    const std::size_t longest_line =
        4 * 7 + std::max({Piece::capacity, thick.size(), thin.size()}) + Piece::capacity;

    for (const MapLine& line : level.lines) {
        const Piece& width = line.blocking ? thick : thin;
        const Piece& shade = line.secret ? gray : black;

        char* p = out.reserve(longest_line);
        p = write_short_int(p, line.end_x);
        *p++ = ' ';
        p = write_short_int(p, line.end_y);
        *p++ = ' ';
        p = write_short_int(p, line.start_x);
        *p++ = ' ';
        p = write_short_int(p, line.start_y);
        *p++ = ' ';
        p = width.copy_to(p);
        out.commit(shade.copy_to(p));
    }
}

} // namespace quon
