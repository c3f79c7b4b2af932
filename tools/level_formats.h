#pragma once

// Turns a Doom-format level into the same level in Hexen format and in UDMF, so that a
// level drawn from each must give the same document. Flags, game modes, line specials and
// sector specials are carried over by what they mean, not by their bits.

#include <array>
#include <cstdio>
#include <string>

#include "wad_builder.h"

namespace quon::build {

inline int get_u16(const Bytes& bytes, std::size_t at) {
    return bytes[at] | (bytes[at + 1] << 8);
}

inline int get_i16(const Bytes& bytes, std::size_t at) {
    const int u = get_u16(bytes, at);
    return u >= 0x8000 ? u - 0x10000 : u;
}

inline std::int64_t get_i32(const Bytes& bytes, std::size_t at) {
    const std::uint32_t u = static_cast<std::uint32_t>(bytes[at]) |
                            (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
                            (static_cast<std::uint32_t>(bytes[at + 2]) << 16) |
                            (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
    return static_cast<std::int32_t>(u);
}

/// A Doom-format sector special (16 bits) in Hexen's numbering, as ZDoom translates it:
/// Doom's hazards become their Hexen numbers and 9 the secret bit; from 32 up, Boom's
/// damage, secret, friction, push and sound bits move up three places and the low five
/// bits, an effect of Doom's numbers there, stay as they are but for 9, which is none
/// (Hexen's own 9 is a secret). MBF21's bits are dropped. Any other value below 32 stays
/// as it is: none hurts or is secret in Hexen's numbering.
inline int hexen_sector_special(int doom) {
    doom &= 0xFFFF;
    if (doom >= 32) {
        const int low = doom & 0x1F;
        return ((doom & 0x0FE0) << 3) | (low == 9 ? 0 : low);
    }
    switch (doom) {
    case 4:
        return 68; // strobe hurt
    case 5:
        return 69; // hellslime
    case 7:
        return 71; // nukage
    case 9:
        return 0x0400; // secret
    case 11:
        return 75; // the exit hurt
    case 16:
        return 80; // super hellslime
    default:
        return doom;
    }
}

/// A Doom-format line special as Hexen's numbering writes what it means for drawing: the
/// special and its five arguments. Locked doors keep their key, exits and teleporters
/// their kind, doors opened where they stand become doors of sector tag 0, Boom's height
/// and light transfers Hexen's (their front sectors are control sectors either way); any
/// other special becomes none. Several Hexen forms of each kind are used, so each is read.
inline std::array<int, 6> hexen_special(int doom) {
    const auto locked_raise = [](int lock) { return std::array<int, 6>{13, 0, 16, 150, lock, 0}; };
    switch (doom) {
    case 28:
        return locked_raise(1);
    case 33:
        return locked_raise(4);
    case 134:
        return {83, 1, 0, 0, 0, 129}; // ACS_LockedExecute, red lock
    case 135:
        return {85, 1, 0, 0, 0, 132}; // ACS_LockedExecuteDoor
    case 26:
        return locked_raise(2);
    case 32:
        return {14, 0, 16, 150, 5, 0}; // Door_Animated
    case 99:
        return {83, 1, 0, 0, 0, 130};
    case 133:
        return {85, 1, 0, 0, 0, 133};
    case 27:
        return locked_raise(3);
    case 34:
        return {14, 0, 16, 150, 6, 0};
    case 136:
        return {83, 1, 0, 0, 0, 131};
    case 137:
        return {85, 1, 0, 0, 0, 134};
    case 11:
    case 197:
        return {243, 0, 0, 0, 0, 0};
    case 52:
        return {74, 2, 0, 0, 0, 0}; // Teleport_NewMap
    case 51:
    case 124:
    case 198:
        return {244, 0, 0, 0, 0, 0};
    case 39:
        return {70, 0, 5, 0, 0, 0};
    case 97:
        return {71, 0, 5, 0, 0, 0};
    case 125:
    case 126:
    case 174:
    case 195:
        return {39, 5, 0, 0, 0, 0};
    case 207:
    case 208:
    case 209:
    case 210:
    case 243:
    case 244:
        return {215, 5, 0, 0, 0, 0};
    case 242:
        return {209, 0, 0, 0, 0, 0}; // Transfer_Heights
    case 213:
        return {210, 0, 0, 0, 0, 0}; // Transfer_FloorLight
    case 261:
        return {211, 0, 0, 0, 0, 0}; // Transfer_CeilingLight
    case 1:
    case 117:
        return {12, 0, 16, 150, 0, 0}; // Door_Raise of tag 0
    case 31:
    case 118:
        return {11, 0, 16, 0, 0, 0}; // Door_Open of tag 0
    default:
        break;
    }
    if (doom >= 262 && doom <= 269) {
        return {154, 5, 0, 0, 0, 0};
    }
    if (doom >= 0x3800 && doom < 0x3C00) {
        // Boom's generalized locked door: its key in bits 6 to 8, as a lock of Generic_Door.
        constexpr int locks[8] = {100, 1, 2, 3, 4, 5, 6, 101};
        return {202, 0, 16, 0, 150, locks[(doom >> 6) & 7]};
    }
    if (doom >= 0x3C00 && doom < 0x4000 && (doom & 7) >= 6) {
        return {202, 0, 16, 0, 150, 0};
    }
    return {0, 0, 0, 0, 0, 0};
}

/// The Hexen-format lumps of a level: 16-byte linedefs, 20-byte things, sector specials in
/// Hexen's numbering, and the empty BEHAVIOR lump that marks the format.
struct HexenLevel : Level {
    Bytes behavior;
};

inline HexenLevel to_hexen(const Level& doom) {
    HexenLevel hexen;
    hexen.vertexes = doom.vertexes;
    hexen.blockmap = doom.blockmap;
    hexen.sidedefs = doom.sidedefs;
    for (std::size_t at = 0; at + 14 <= doom.linedefs.size(); at += 14) {
        Bytes& out = hexen.linedefs;
        put_u16(out, get_u16(doom.linedefs, at));
        put_u16(out, get_u16(doom.linedefs, at + 2));
        put_u16(out, get_u16(doom.linedefs, at + 4) & 0x01FF); // higher bits: activation
        for (const int byte : hexen_special(get_u16(doom.linedefs, at + 6))) {
            out.push_back(static_cast<std::uint8_t>(byte));
        }
        put_u16(out, get_u16(doom.linedefs, at + 10));
        put_u16(out, get_u16(doom.linedefs, at + 12));
    }
    hexen.sectors = doom.sectors;
    for (std::size_t at = 0; at + 26 <= doom.sectors.size(); at += 26) {
        const int converted = hexen_sector_special(get_u16(doom.sectors, at + 22));
        hexen.sectors[at + 22] = static_cast<std::uint8_t>(converted & 0xFF);
        hexen.sectors[at + 23] = static_cast<std::uint8_t>(converted >> 8);
    }
    for (std::size_t at = 0; at + 10 <= doom.things.size(); at += 10) {
        Bytes& out = hexen.things;
        const int flags = get_u16(doom.things, at + 8);
        int modes = 0x0200 | 0x0400; // cooperative and deathmatch
        if ((flags & 0x0010) == 0) {
            modes |= 0x0100;
        }
        // Doom's ambush bit becomes Hexen's ambush and dormant bits: neither is drawn.
        const int other = (flags & 0x0008) != 0 ? 0x0018 : 0;
        put_u16(out, static_cast<int>(at / 10)); // thing id
        put_u16(out, get_u16(doom.things, at));
        put_u16(out, get_u16(doom.things, at + 2));
        put_u16(out, 0); // height
        put_u16(out, get_u16(doom.things, at + 4));
        put_u16(out, get_u16(doom.things, at + 6));
        put_u16(out, (flags & 0x0007) | modes | other);
        out.insert(out.end(), 6, 0);
    }
    return hexen;
}

/// The TEXTMAP of the level. Namespace "zdoom" writes line and sector specials in Hexen's
/// numbering, and marks secrets with Hexen's bit or with "secret = true"; any other
/// namespace keeps Doom's specials. Numbers are written in the forms UDMF allows
/// (integers, floats that round back, hex and octal) and keys in mixed case, so every
/// reader path is taken.
inline std::string to_udmf(const Level& doom, const std::string& space) {
    const bool hexen_style = space == "zdoom";
    std::string text = "// converted from a Doom-format level\nnamespace = \"" + space + "\";\n";
    char buffer[160];
    const auto add = [&](int written) { text.append(buffer, static_cast<std::size_t>(written)); };
    const auto truth = [](bool on) { return on ? "true" : "false"; };
    for (std::size_t at = 0, i = 0; at + 4 <= doom.vertexes.size(); at += 4, ++i) {
        const int x = get_i16(doom.vertexes, at);
        const int y = get_i16(doom.vertexes, at + 2);
        // y as a float a quarter off, which rounds back to the integer.
        add(std::snprintf(buffer, sizeof buffer, "vertex // %zu\n{\nx = %d;\ny = %d.25;\n}\n", i, x,
                          y));
    }
    for (std::size_t at = 0, i = 0; at + 14 <= doom.linedefs.size(); at += 14, ++i) {
        const int flags = get_u16(doom.linedefs, at + 4);
        const int front = get_u16(doom.linedefs, at + 10);
        const int back = get_u16(doom.linedefs, at + 12);
        add(std::snprintf(buffer, sizeof buffer, "linedef\n{\nv1 = %d;\nV2 = 0x%x;\n",
                          get_u16(doom.linedefs, at), get_u16(doom.linedefs, at + 2)));
        if (front != 0xFFFF || i % 2 == 0) {
            add(std::snprintf(buffer, sizeof buffer, "sidefront = %d;\n",
                              front == 0xFFFF ? -1 : front));
        }
        if (back != 0xFFFF) {
            add(std::snprintf(buffer, sizeof buffer, "sideback = %d;\n", back));
        }
        if ((flags & 0x0001) != 0 || i % 3 == 0) {
            add(std::snprintf(buffer, sizeof buffer, "blocking = %s;\n",
                              truth((flags & 0x0001) != 0)));
        }
        if ((flags & 0x0020) != 0) {
            add(std::snprintf(buffer, sizeof buffer, "Secret = TRUE;\n"));
        }
        const int doom_special = get_u16(doom.linedefs, at + 6);
        if (!hexen_style) {
            add(std::snprintf(buffer, sizeof buffer, "special = %d;\n}\n", doom_special));
            continue;
        }
        std::array<int, 6> special = hexen_special(doom_special);
        const int lock_argument = special[0] == 13 || special[0] == 14 ? 4 : 5;
        const bool locked = special[0] != 0 && special[0] != 202 && special[lock_argument] != 0;
        if (locked && i % 2 == 0) {
            // The lock as locknumber instead, which wins over the special's own meaning.
            add(std::snprintf(buffer, sizeof buffer, "locknumber = %d;\n", special[lock_argument]));
            special = {243, 0, 0, 0, 0, 0};
        }
        add(std::snprintf(buffer, sizeof buffer, "special = %d;\n", special[0]));
        for (int arg = 0; arg < 5; ++arg) {
            if (special[1 + arg] != 0) {
                add(std::snprintf(buffer, sizeof buffer, "arg%d = %d;\n", arg, special[1 + arg]));
            }
        }
        add(std::snprintf(buffer, sizeof buffer, "}\n"));
    }
    for (std::size_t at = 0; at + 30 <= doom.sidedefs.size(); at += 30) {
        const int sector = get_u16(doom.sidedefs, at + 28);
        add(std::snprintf(buffer, sizeof buffer,
                          sector % 2 == 0 && sector > 0
                              ? "sidedef { texturemiddle = \"A\\\"}\"; sector = 0%o; }\n"
                              : "sidedef { texturemiddle = \"A\\\"}\"; sector = %d; }\n",
                          sector));
    }
    for (std::size_t at = 0, i = 0; at + 26 <= doom.sectors.size(); at += 26, ++i) {
        const int special = get_i16(doom.sectors, at + 22);
        const int converted = hexen_sector_special(special);
        const int rest = converted & ~0x0400;
        if (!hexen_style) {
            add(std::snprintf(buffer, sizeof buffer, "sector { heightfloor = 0; special = %d; }\n",
                              special));
        } else if ((converted & 0x0400) != 0 && i % 2 == 1) {
            // Every other secret by the "secret" key instead of the bit, with 9 where
            // nothing else is left: 9 is no secret in Hexen's numbering.
            add(std::snprintf(buffer, sizeof buffer, "sector { secret = true; special = %d; }\n",
                              rest == 0 ? 9 : rest));
        } else {
            add(std::snprintf(buffer, sizeof buffer, "sector { special = %d; }\n", converted));
        }
    }
    for (std::size_t at = 0, i = 0; at + 10 <= doom.things.size(); at += 10, ++i) {
        const int flags = get_u16(doom.things, at + 8);
        add(std::snprintf(buffer, sizeof buffer, "thing\n{\nx = %d.0;\ny = %d;\ntype = %d;\n",
                          get_i16(doom.things, at), get_i16(doom.things, at + 2),
                          get_i16(doom.things, at + 6)));
        if (get_i16(doom.things, at + 4) != 0) {
            add(std::snprintf(buffer, sizeof buffer, "angle = %d;\n",
                              get_i16(doom.things, at + 4)));
        }
        const bool easy = (flags & 0x0001) != 0;
        const bool hard = (flags & 0x0004) != 0;
        add(std::snprintf(buffer, sizeof buffer,
                          "skill1 = %s;\nskill2 = %s;\nskill3 = %s;\nskill4 = %s;\nskill5 = %s;\n",
                          truth(easy && i % 3 != 1), truth(easy && i % 3 != 2),
                          truth((flags & 0x0002) != 0), truth(hard && i % 3 != 1),
                          truth(hard && i % 3 != 2)));
        add(std::snprintf(buffer, sizeof buffer, "single = %s;\n%s = true;\n}\n",
                          truth((flags & 0x0010) == 0), i % 2 == 0 ? "coop" : "dm"));
    }
    return text;
}

inline Bytes text_bytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

/// A Hexen-format level in the lump order of Hexen's own levels.
inline WadBuilder& add_hexen_level(WadBuilder& wad, const std::string& name,
                                   const HexenLevel& level) {
    wad.lump(name, {});
    wad.lump("THINGS", level.things);
    wad.lump("LINEDEFS", level.linedefs);
    wad.lump("SIDEDEFS", level.sidedefs);
    wad.lump("VERTEXES", level.vertexes);
    wad.lump("SECTORS", level.sectors);
    if (!level.blockmap.empty()) {
        wad.lump("BLOCKMAP", level.blockmap);
    }
    wad.lump("BEHAVIOR", level.behavior);
    return wad;
}

/// A UDMF level: its marker, TEXTMAP and ENDMAP.
inline WadBuilder& add_udmf_level(WadBuilder& wad, const std::string& name,
                                  const std::string& textmap) {
    wad.lump(name, {});
    wad.lump("TEXTMAP", text_bytes(textmap));
    wad.lump("ENDMAP", {});
    return wad;
}

} // namespace quon::build
