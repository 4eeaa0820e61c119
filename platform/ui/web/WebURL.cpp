/*
 * Parses, resolves and converts the addresses a web view meets. A scheme is read up to the first
 * colon, and a base address is split into scheme, authority, path and query. A relative reference
 * is merged into that base, with dot segments removed from the path. File addresses map to local
 * paths by percent-decoding, and back by percent-encoding. Addresses are cut and cleaned for
 * logging.
 */
#include "platform/ui/web/WebURL.h"

#include <cctype>
#include <vector>

#include "platform/text/PercentEncoding.h"

namespace platform {

namespace {

bool isSchemeCharacter(char c, bool first) {
  const auto u = static_cast<unsigned char>(c);
  return std::isalpha(u) != 0 || (!first && (std::isdigit(u) != 0 || c == '+' || c == '-' || c == '.'));
}

// Browsers drop leading and trailing blanks and control characters from addresses.
std::string_view trimmed(std::string_view text) {
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20) {
    text.remove_prefix(1);
  }
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20) {
    text.remove_suffix(1);
  }
  return text;
}

struct Parts {
  std::string scheme;
  bool hasAuthority = false;
  std::string authority;
  std::string path;
  bool hasQuery = false;
  std::string query;
};

Parts split(std::string_view url) {
  Parts parts;
  parts.scheme = urlScheme(url);
  std::string_view rest = url.substr(parts.scheme.empty() ? 0 : parts.scheme.size() + 1);
  if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
    rest = rest.substr(0, hash);
  }
  if (rest.substr(0, 2) == "//") {
    parts.hasAuthority = true;
    rest.remove_prefix(2);
    const auto end = rest.find_first_of("/?");
    parts.authority = std::string(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end);
  }
  if (const auto question = rest.find('?'); question != std::string_view::npos) {
    parts.hasQuery = true;
    parts.query = std::string(rest.substr(question + 1));
    rest = rest.substr(0, question);
  }
  parts.path = std::string(rest);
  return parts;
}

// Removes "." and ".." segments; ".." never climbs above the root.
std::string removeDotSegments(const std::string& path) {
  std::vector<std::string> segments;
  std::size_t start = 0;
  const bool absolute = !path.empty() && path.front() == '/';
  if (absolute) {
    start = 1;
  }
  bool trailingSlash = false;
  // A path ending in '/' yields a last empty segment, which is kept so the slash survives. A final
  // "." or ".." sets trailingSlash, so "a/b/.." becomes "a/", and "/../x" becomes "/x".
  while (start <= path.size()) {
    const auto end = path.find('/', start);
    const std::string segment = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
    trailingSlash = false;
    if (segment == ".") {
      trailingSlash = true;
    } else if (segment == "..") {
      if (!segments.empty()) {
        segments.pop_back();
      }
      trailingSlash = true;
    } else {
      segments.push_back(segment);
    }
    if (end == std::string::npos) {
      break;
    }
    start = end + 1;
  }
  std::string result = absolute ? "/" : "";
  for (std::size_t i = 0; i < segments.size(); ++i) {
    result += segments[i];
    if (i + 1 < segments.size()) {
      result += '/';
    }
  }
  if (trailingSlash && !result.empty() && result.back() != '/') {
    result += '/';
  }
  return result;
}

std::string join(const Parts& parts, std::string_view fragment) {
  std::string url = parts.scheme + ":";
  if (parts.hasAuthority) {
    url += "//" + parts.authority;
  }
  url += parts.path;
  if (parts.hasQuery) {
    url += "?" + parts.query;
  }
  return url + std::string(fragment);
}

}  // namespace

// Any character outside the scheme set before a colon means there is no scheme, so "x/y:z" is read
// as relative. Text without a colon has no scheme either.
std::string urlScheme(std::string_view url) {
  for (std::size_t i = 0; i < url.size(); ++i) {
    if (url[i] == ':') {
      std::string scheme(url.substr(0, i));
      for (char& c : scheme) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      }
      return scheme;
    }
    if (!isSchemeCharacter(url[i], i == 0)) {
      return {};
    }
  }
  return {};
}

// A reference with a scheme of its own is returned as it stands, not normalised. Otherwise the
// base must have a scheme and either an authority or a path starting with '/'.
std::optional<std::string> resolveURL(std::string_view base, std::string_view reference) {
  reference = trimmed(reference);
  if (reference.empty()) {
    return std::nullopt;
  }
  if (!urlScheme(reference).empty()) {
    return std::string(reference);
  }
  const Parts baseParts = split(trimmed(base));
  if (baseParts.scheme.empty() || (!baseParts.hasAuthority && (baseParts.path.empty() || baseParts.path[0] != '/'))) {
    return std::nullopt;
  }
  std::string_view fragment;
  std::string_view body = reference;
  if (const auto hash = body.find('#'); hash != std::string_view::npos) {
    fragment = body.substr(hash);
    body = body.substr(0, hash);
  }
  Parts result = baseParts;
  // A reference starting with "//" takes only the base's scheme; its authority, path and query all
  // come from the reference.
  if (body.substr(0, 2) == "//") {
    Parts other = split(baseParts.scheme + ":" + std::string(body));
    other.path = removeDotSegments(other.path);
    return join(other, fragment);
  }
  // A reference that is only a fragment keeps the base's path and query; the base's own fragment
  // was already dropped by split.
  if (body.empty()) {
    return join(result, fragment);
  }
  result.hasQuery = false;
  result.query.clear();
  std::string_view path = body;
  if (const auto question = body.find('?'); question != std::string_view::npos) {
    result.hasQuery = true;
    result.query = std::string(body.substr(question + 1));
    path = body.substr(0, question);
  }
  if (path.empty()) {
    result.path = baseParts.path;
  } else if (path.front() == '/') {
    result.path = removeDotSegments(std::string(path));
  } else {
    // A relative path is appended to the base path up to and including its last '/'. For example,
    // base "/a/b/c" with "d/../e" gives "/a/b/d/../e" and then "/a/b/e". A base with an authority
    // but no path uses "/".
    const auto slash = baseParts.path.rfind('/');
    const std::string directory = slash == std::string::npos ? "/" : baseParts.path.substr(0, slash + 1);
    result.path = removeDotSegments((directory.empty() ? "/" : directory) + std::string(path));
  }
  return join(result, fragment);
}

// Only an empty host or "localhost" is accepted. Decoding happens after the split, so an encoded
// "%3F" stays in the path as '?' instead of starting a query.
std::optional<std::filesystem::path> filePathOfURL(std::string_view url) {
  if (urlScheme(url) != "file") {
    return std::nullopt;
  }
  const Parts parts = split(url);
  if (parts.hasAuthority && !parts.authority.empty() && parts.authority != "localhost") {
    return std::nullopt;
  }
  if (parts.path.empty() || parts.path.front() != '/') {
    return std::nullopt;
  }
  const std::string decoded = percentDecode(parts.path);
  if (decoded.find('\0') != std::string::npos) {
    return std::nullopt;
  }
  return std::filesystem::path(decoded);
}

// Every byte outside letters, digits and "/-_.~" is written as %XX in upper-case hex; a space
// becomes "%20". filePathOfURL decodes this back to the same path.
std::string fileURLOfPath(const std::filesystem::path& path) {
  static const char* kHex = "0123456789ABCDEF";
  std::string url = "file://";
  for (unsigned char c : path.string()) {
    if (std::isalnum(c) != 0 || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      url += static_cast<char>(c);
    } else {
      url += '%';
      url += kHex[c >> 4];
      url += kHex[c & 0xF];
    }
  }
  return url;
}

// The cut at 256 bytes comes before the replacement and may split a multi-byte character. Control
// bytes and DEL become '?', so the address stays on one log line.
std::string urlForLog(std::string_view url) {
  constexpr std::size_t kLongest = 256;
  std::string shown(url.substr(0, kLongest));
  for (char& c : shown) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      c = '?';
    }
  }
  if (url.size() > kLongest) {
    shown += "...";
  }
  return shown;
}

}  // namespace platform
