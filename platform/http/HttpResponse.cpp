/*
 * Looks up header fields of a response and parses its Content-Type. Field names are compared
 * without regard to ASCII case, and values are returned as received.
 */
#include "platform/http/HttpResponse.h"

#include <algorithm>
#include <cctype>

namespace platform {
namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  // Casting to unsigned char keeps std::tolower defined for bytes above 127.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view trimmed(std::string_view text) {
  // Only spaces and tabs count as blank.
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && blank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

}  // namespace

std::optional<std::string> HttpResponse::header(std::string_view name) const {
  // The first matching field wins; later duplicates are ignored.
  for (const auto& [fieldName, value] : headers) {
    if (equalsIgnoringCase(fieldName, name)) {
      return value;
    }
  }
  return std::nullopt;
}

std::string HttpResponse::mediaType() const {
  const auto contentType = header("Content-Type");
  if (!contentType) {
    return {};
  }
  std::string_view type = *contentType;
  // Example: " Application/JSON ; charset=utf-8" becomes "application/json". Without a ';', find
  // returns npos and substr keeps the whole value.
  type = trimmed(type.substr(0, type.find(';')));
  std::string lowered(type);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lowered;
}

}  // namespace platform
