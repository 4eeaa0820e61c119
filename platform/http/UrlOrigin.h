#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The scheme, host and port of an http or https address: what makes two addresses the
// same server. Hosts are compared as written, never through a name lookup, so
// "127.0.0.1", "localhost" and another port of the same machine are three origins.
struct UrlOrigin {
  std::string scheme;  // "http" or "https"
  std::string host;    // in lower case; an IPv6 address keeps its brackets
  long port = 0;       // the scheme's default when the address names none

  bool operator==(const UrlOrigin&) const = default;

  // "scheme://host:port", the port always written.
  std::string text() const;
};

// The origin of an absolute http or https address as the HTTP client reads it (the same
// parser, so user information, percent escapes and odd ports cannot make the two
// disagree); nullopt for any other text.
std::optional<UrlOrigin> urlOrigin(std::string_view address);

}  // namespace platform
