/*
 * Parses and checks the service's http(s) addresses. afterScheme and hasScheme classify the
 * scheme, addressHost extracts the host, mayCarrySecrets decides from scheme and host whether a
 * password may be sent, and resolveServiceAddress joins relative addresses onto a base, then
 * rejects results containing blanks or control characters or lacking a host.
 */
#include "app/service/ServiceAddress.h"

#include <algorithm>
#include <cctype>

namespace {

bool startsWith(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         });
}

std::optional<std::string_view> afterScheme(std::string_view address) {
  for (const std::string_view scheme : {"http://", "https://"}) {
    if (startsWith(address, scheme)) {
      return address.substr(scheme.size());
    }
  }
  return std::nullopt;
}

// Whether the text begins with a scheme: a letter, then letters, digits, "+", "-" or
// ".", then ":".
bool hasScheme(std::string_view address) {
  // Without a colon, or with a non-letter first, it is no scheme, except that a leading ":" counts
  // as one so the address is rejected rather than joined to the base.
  const auto colon = address.find(':');
  if (colon == std::string_view::npos || colon == 0 ||
      !std::isalpha(static_cast<unsigned char>(address[0]))) {
    return colon == 0;
  }
  return std::all_of(
      address.begin(), address.begin() + static_cast<std::ptrdiff_t>(colon), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
      });
}

bool isLoopbackIPv4(std::string_view host) {
  int parts = 0;
  std::size_t start = 0;
  while (start <= host.size()) {
    const std::size_t end = std::min(host.find('.', start), host.size());
    const std::string_view part = host.substr(start, end - start);
    if (part.empty() || part.size() > 3 ||
        !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        std::stoi(std::string(part)) > 255 || (parts == 0 && part != "127")) {
      return false;
    }
    ++parts;
    start = end + 1;
  }
  return parts == 4;
}

}  // namespace

std::optional<std::string> addressHost(std::string_view address) {
  const auto rest = afterScheme(address);
  if (!rest) {
    return std::nullopt;
  }
  // The authority ends at the first "/", "?" or "#"; everything after is path, query or fragment.
  std::string_view authority = rest->substr(0, rest->find_first_of("/?#"));
  // The last "@" ends any user information, so a "user@host" authority yields "host".
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    authority.remove_prefix(at + 1);
  }
  std::string_view host;
  // A bracketed IPv6 host keeps its colons: "[::1]:8080" gives "::1"; an unclosed bracket gives
  // nullopt.
  if (!authority.empty() && authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string_view::npos) {
      return std::nullopt;
    }
    host = authority.substr(1, close - 1);
  } else {
    host = authority.substr(0, authority.find(':'));
  }
  if (host.empty()) {
    return std::nullopt;
  }
  std::string lower(host);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

bool mayCarrySecrets(std::string_view address) {
  const auto host = addressHost(address);
  if (!host) {
    return false;
  }
  // Any https address with a host qualifies, case-insensitively; plain http only for loopback
  // hosts.
  if (startsWith(address, "https://")) {
    return true;
  }
  return *host == "localhost" || *host == "::1" || isLoopbackIPv4(*host);
}

std::optional<std::string> resolveServiceAddress(std::string_view address, std::string_view base) {
  std::string resolved;
  if (afterScheme(address)) {
    // An address under the base is already whole; one on another host or port stays
    // as it is too.
    resolved = std::string(address);
  } else if (hasScheme(address)) {
    return std::nullopt;  // some other scheme
  } else {
    std::string_view trimmedBase = base;
    // Trailing slashes come off the base and one slash is added only when the address lacks one,
    // so a base ending in "/v1/" and the address "cities" join to ".../v1/cities" with a single
    // slash.
    while (!trimmedBase.empty() && trimmedBase.back() == '/') {
      trimmedBase.remove_suffix(1);
    }
    resolved = std::string(trimmedBase) + (address.empty() || address.front() != '/' ? "/" : "") +
               std::string(address);
  }
  // Bytes up to 0x20 (space and controls) and 0x7f reject the result; bytes above 0x7f pass.
  const bool clean = std::none_of(resolved.begin(), resolved.end(),
                                  [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
  if (!clean || !addressHost(resolved)) {
    return std::nullopt;
  }
  return resolved;
}
