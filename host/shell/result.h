/*
 * Result<T> holds either a value (variant index 0) or an Error (index 1), and converts implicitly
 * from either, so a function can return a T or makeError(...) directly. Result<void> holds only an
 * optional Error. The accessors assert the matching state, so callers test ok() or the bool
 * conversion first. [[nodiscard]] makes the compiler warn when a result is dropped.
 */
#pragma once
// A small success-or-error value for shell and application code (C++20 has no std::expected).

#include <cassert>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace shell {

struct Error {
  std::string message;
};

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
  Result(Error error) : state_(std::in_place_index<1>, std::move(error)) {}

  bool ok() const { return state_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { assert(ok()); return std::get<0>(state_); }
  const T& value() const& { assert(ok()); return std::get<0>(state_); }
  // On an rvalue Result the value is moved out, as in std::move(r).value(), and not copied.
  T&& value() && { assert(ok()); return std::get<0>(std::move(state_)); }

  const Error& error() const { assert(!ok()); return std::get<1>(state_); }

 private:
  std::variant<T, Error> state_;
};

template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : error_(std::move(error)) {}

  // A default-constructed Result<void> has no error, so `return {};` means success.
  bool ok() const { return !error_.has_value(); }
  explicit operator bool() const { return ok(); }
  void value() const { assert(ok()); }
  const Error& error() const { assert(!ok()); return *error_; }

 private:
  std::optional<Error> error_;
};

inline Error makeError(std::string message) { return Error{std::move(message)}; }

}  // namespace shell
