#pragma once

// The records of a level's binary lumps, read in place from bytes whose bounds the reader
// has checked.

#include <cstddef>
#include <cstdint>

#include "../wad/wad.h"

namespace quon {

class Vertex {
  public:
    static constexpr std::size_t size = 4;
    explicit Vertex(const std::uint8_t* bytes) : p_(bytes) {}
    std::int16_t x() const { return read_i16(p_); }
    std::int16_t y() const { return read_i16(p_ + 2); }

  private:
    const std::uint8_t* p_;
};

class Linedef {
  public:
    static constexpr std::size_t size = 14;
    static constexpr std::uint16_t blocking = 0x0001;
    static constexpr std::uint16_t secret = 0x0020;
    explicit Linedef(const std::uint8_t* bytes) : p_(bytes) {}
    std::uint16_t start_vertex() const { return read_u16(p_); }
    std::uint16_t end_vertex() const { return read_u16(p_ + 2); }
    std::uint16_t flags() const { return read_u16(p_ + 4); }
    std::uint16_t special() const { return read_u16(p_ + 6); }
    std::int16_t tag() const { return read_i16(p_ + 8); }
    std::uint16_t front_side() const { return read_u16(p_ + 10); }
    std::uint16_t back_side() const { return read_u16(p_ + 12); }

  private:
    const std::uint8_t* p_;
};

/// A Hexen-format linedef: a special and five argument bytes in place of special and tag.
class HexenLinedef {
  public:
    static constexpr std::size_t size = 16;
    /// ZDoom's flags: the line blocks players, or everything.
    static constexpr std::uint16_t blocks_players = 0x4000;
    static constexpr std::uint16_t blocks_everything = 0x8000;
    explicit HexenLinedef(const std::uint8_t* bytes) : p_(bytes) {}
    std::uint16_t start_vertex() const { return read_u16(p_); }
    std::uint16_t end_vertex() const { return read_u16(p_ + 2); }
    std::uint16_t flags() const { return read_u16(p_ + 4); }
    std::uint8_t special() const { return p_[6]; }
    /// Argument i, 0 to 4.
    std::uint8_t arg(std::size_t i) const { return p_[7 + i]; }
    std::uint16_t front_side() const { return read_u16(p_ + 12); }
    std::uint16_t back_side() const { return read_u16(p_ + 14); }

  private:
    const std::uint8_t* p_;
};

class Sidedef {
  public:
    static constexpr std::size_t size = 30;
    explicit Sidedef(const std::uint8_t* bytes) : p_(bytes) {}
    std::uint16_t sector() const { return read_u16(p_ + 28); }

  private:
    const std::uint8_t* p_;
};

class Sector {
  public:
    static constexpr std::size_t size = 26;
    explicit Sector(const std::uint8_t* bytes) : p_(bytes) {}
    /// The floor's flat name, up to eight bytes, not NUL-terminated.
    const std::uint8_t* floor_flat() const { return p_ + 4; }
    std::int16_t special() const { return read_i16(p_ + 22); }
    std::int16_t tag() const { return read_i16(p_ + 24); }

  private:
    const std::uint8_t* p_;
};

class Thing {
  public:
    static constexpr std::size_t size = 10;
    explicit Thing(const std::uint8_t* bytes) : p_(bytes) {}
    std::int16_t x() const { return read_i16(p_); }
    std::int16_t y() const { return read_i16(p_ + 2); }
    std::int16_t angle() const { return read_i16(p_ + 4); }
    std::int16_t type() const { return read_i16(p_ + 6); }
    std::uint16_t flags() const { return read_u16(p_ + 8); }
    /// Doom format gives things no id.
    std::int16_t tid() const { return 0; }

  private:
    const std::uint8_t* p_;
};

/// A Hexen-format thing: with an id, a height, a special and its arguments.
class HexenThing {
  public:
    static constexpr std::size_t size = 20;
    explicit HexenThing(const std::uint8_t* bytes) : p_(bytes) {}
    std::int16_t tid() const { return read_i16(p_); }
    std::int16_t x() const { return read_i16(p_ + 2); }
    std::int16_t y() const { return read_i16(p_ + 4); }
    std::int16_t angle() const { return read_i16(p_ + 8); }
    std::int16_t type() const { return read_i16(p_ + 10); }
    std::uint16_t flags() const { return read_u16(p_ + 12); }

  private:
    const std::uint8_t* p_;
};

class BlockmapHeader {
  public:
    static constexpr std::size_t size = 8;
    explicit BlockmapHeader(const std::uint8_t* bytes) : p_(bytes) {}
    std::int16_t origin_x() const { return read_i16(p_); }
    std::int16_t origin_y() const { return read_i16(p_ + 2); }
    std::int16_t columns() const { return read_i16(p_ + 4); }
    std::int16_t rows() const { return read_i16(p_ + 6); }

  private:
    const std::uint8_t* p_;
};

} // namespace quon
