#pragma once

#include <cstddef>
#include <cstdint>

namespace quon {

/// What a line is, for drawing: of the kinds that apply, the first in this order.
enum class LineKind : std::uint8_t {
    plain,
    /// A secret line, or one whose front side faces a secret sector: drawn light gray.
    secret,
    red_key,
    blue_key,
    yellow_key,
    /// Heretic's green key.
    green_key,
    /// Any key, all keys, or a lock that names no one key.
    several_keys,
    exit,
    secret_exit,
    teleporter,
    /// A door opened where it stands.
    door,
};
inline constexpr std::size_t line_kind_count = 11;

/// An exit or a secret exit.
constexpr bool is_exit(LineKind kind) {
    return kind == LineKind::exit || kind == LineKind::secret_exit;
}

} // namespace quon
