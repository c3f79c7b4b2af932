#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "text.h"

namespace quon {

enum class Stream { standard_output, standard_error };

/// A run-ending failure: the whole message text, where it goes, and the exit status.
struct Failure {
    std::string message;
    Stream stream = Stream::standard_error;
    int status = 1;
    /// For a failure to allocate bytes the input sized: how many; -1 otherwise.
    std::int64_t allocation = -1;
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
