#pragma once

#include <curl/curl.h>

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// libcurl's own address parser, which the transfers use, so that what is checked about
// an address is what is then requested. Internal to the HTTP client.
class CurlUrl {
 public:
  // An absolute address with a scheme; empty (false) when libcurl cannot read it.
  static CurlUrl parse(std::string_view address);
  // `reference` (a redirect's Location) taken against `base` as libcurl does when it
  // follows a redirect; empty when either cannot be read.
  static CurlUrl resolve(std::string_view base, std::string_view reference);

  CurlUrl(CurlUrl&& other) noexcept;
  CurlUrl& operator=(CurlUrl&&) = delete;
  CurlUrl(const CurlUrl&) = delete;
  ~CurlUrl();

  explicit operator bool() const { return handle_ != nullptr; }

  // One part (CURLUPART_SCHEME, CURLUPART_HOST…); nullopt when the address has none.
  std::optional<std::string> part(CURLUPart which, unsigned flags = 0) const;

 private:
  explicit CurlUrl(CURLU* handle) : handle_(handle) {}

  CURLU* handle_ = nullptr;
};

}  // namespace platform
