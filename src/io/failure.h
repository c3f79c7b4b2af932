#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "text.h"

namespace quon {

/// What stopped a reading, as much as the run needs to tell it and to end.
enum class FailureKind {
    /// The input is not as it should be, or does not hold what was asked.
    input,
    /// The file could not be opened or read; the text gives the system's reason.
    open,
    /// No level of the name asked for.
    unknown_level,
    /// A level's bytes (its lumps, its records, an entry's data) got no memory.
    level_memory,
    /// A WAD file's own directory got no memory.
    directory_memory,
    /// Memory ran out reading an archive, or the directory of a WAD inside one.
    archive_memory,
    /// A level left out for a failure already told with another level.
    told_before,
};

/// A failure that stops a reading: what kind, and its text, one line without its end.
struct Failure {
    FailureKind kind = FailureKind::input;
    std::string text;
    /// For a failure to allocate bytes the input sized: how many; -1 otherwise.
    std::int64_t bytes = -1;

    /// Whether memory ran out where the run cannot go on.
    bool ends_run() const {
        return kind == FailureKind::level_memory || kind == FailureKind::archive_memory;
    }
};

/// A value or the failure that stopped it from being had.
template <class T>
class Result {
  public:
    Result(T value) : state_(std::move(value)) {}
    Result(Failure failure) : state_(std::move(failure)) {}

    bool ok() const { return state_.index() == 0; }
    T& value() { return std::get<0>(state_); }
    const T& value() const { return std::get<0>(state_); }
    const Failure& failure() const { return std::get<1>(state_); }

  private:
    std::variant<T, Failure> state_;
};

} // namespace quon
