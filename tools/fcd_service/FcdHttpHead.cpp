/*
 * Splits a block of "Name: value" lines into name and value pairs.
 */
#include "tools/fcd_service/FcdHttpHead.h"

#include <string>

namespace standin {

bool readHeaderFields(std::string_view lines, Headers& fields) {
  while (!lines.empty()) {
    const std::size_t end = lines.find("\r\n");
    const std::string_view field = lines.substr(0, end);
    // A last line without "\r\n" is still read, and afterwards the view is empty. Empty input
    // returns true with no fields added.
    lines = end == std::string_view::npos ? std::string_view() : lines.substr(end + 2);
    const std::size_t colon = field.find(':');
    if (colon == std::string_view::npos) {
      return false;
    }
    std::string_view value = field.substr(colon + 1);
    // Only the value is trimmed of spaces and tabs; the name is kept exactly as it stands before
    // the colon.
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) {
      value.remove_prefix(1);
    }
    while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) {
      value.remove_suffix(1);
    }
    fields.emplace_back(std::string(field.substr(0, colon)), std::string(value));
  }
  return true;
}

}  // namespace standin
