#pragma once

#include <optional>
#include <string>
#include <utility>

namespace platform {

// What an off-screen GL call gives back: its value, or the reason it could not give one.
// GL set-up fails on machines without a usable driver, so callers get text to show, never a crash.
template <typename T>
class GLResult {
 public:
  static GLResult success(T value) { return GLResult(std::move(value), {}); }
  static GLResult failure(std::string error) { return GLResult(std::nullopt, std::move(error)); }

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }

  // Asking a failure for its value throws std::bad_optional_access.
  T& value() & { return value_.value(); }
  const T& value() const& { return value_.value(); }
  T&& value() && { return std::move(value_.value()); }

  const std::string& error() const { return error_; }

 private:
  GLResult(std::optional<T> value, std::string error)
      : value_(std::move(value)), error_(std::move(error)) {}

  std::optional<T> value_;
  std::string error_;
};

template <>
class GLResult<void> {
 public:
  static GLResult success() { return GLResult(true, {}); }
  static GLResult failure(std::string error) { return GLResult(false, std::move(error)); }

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }

  const std::string& error() const { return error_; }

 private:
  GLResult(bool ok, std::string error) : ok_(ok), error_(std::move(error)) {}

  bool ok_;
  std::string error_;
};

}  // namespace platform
