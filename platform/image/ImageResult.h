#pragma once

#include <optional>
#include <string>
#include <utility>

namespace platform {

// What an image file operation gives back: its value, or the reason it could not give one.
// Pictures come from disk and the network, so a bad one is text to log, never a crash.
template <typename T>
class ImageResult {
 public:
  static ImageResult success(T value) { return ImageResult(std::move(value), {}); }
  static ImageResult failure(std::string error) { return ImageResult(std::nullopt, std::move(error)); }

  bool ok() const { return value_.has_value(); }
  explicit operator bool() const { return ok(); }

  // Asking a failure for its value throws std::bad_optional_access.
  T& value() & { return value_.value(); }
  const T& value() const& { return value_.value(); }
  T&& value() && { return std::move(value_.value()); }

  const std::string& error() const { return error_; }

 private:
  ImageResult(std::optional<T> value, std::string error)
      : value_(std::move(value)), error_(std::move(error)) {}

  std::optional<T> value_;
  std::string error_;
};

template <>
class ImageResult<void> {
 public:
  static ImageResult success() { return ImageResult(true, {}); }
  static ImageResult failure(std::string error) { return ImageResult(false, std::move(error)); }

  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }

  const std::string& error() const { return error_; }

 private:
  ImageResult(bool ok, std::string error) : ok_(ok), error_(std::move(error)) {}

  bool ok_;
  std::string error_;
};

}  // namespace platform
