#include <optional>
#include <string_view>

#include "tools/fcd_service/FcdHttpHead.h"
#include "tools/fcd_service/FcdUploadService.h"
#include "tools/standin/headers.h"

namespace standin {
namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kHeadEnd = "\r\n\r\n";

// Reads `name="value"` (or an unquoted value) out of a Content-Disposition value.
bool dispositionParameter(std::string_view disposition, std::string_view name, std::string& value) {
  while (!disposition.empty()) {
    const std::size_t end = disposition.find(';');
    const std::string_view item = trimmedSpaces(disposition.substr(0, end));
    disposition = end == std::string_view::npos ? std::string_view() : disposition.substr(end + 1);
    const std::size_t equals = item.find('=');
    if (equals == std::string_view::npos ||
        !headerNameEquals(trimmedSpaces(item.substr(0, equals)), name)) {
      continue;
    }
    std::string_view raw = trimmedSpaces(item.substr(equals + 1));
    if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') {
      raw = raw.substr(1, raw.size() - 2);
    } else if (raw.find('"') != std::string_view::npos) {
      return false;
    }
    value.assign(raw);
    return true;
  }
  return false;
}

// The header block of one part, without its closing empty line.
bool readPartHead(std::string_view head, FcdReceivedPart& part) {
  Headers fields;
  if (!readHeaderFields(head, fields)) {
    return false;
  }
  const std::optional<std::string> disposition = findHeader(fields, "Content-Disposition");
  if (!disposition || !dispositionParameter(*disposition, "name", part.name)) {
    return false;
  }
  dispositionParameter(*disposition, "filename", part.fileName);
  part.contentType = findHeader(fields, "Content-Type").value_or("");
  return true;
}

}  // namespace

// The engine frames a part as "--B\r\n", its head, an empty line and the data, and the
// next delimiter follows the data directly (no line break of its own); the last
// delimiter is "--B--" and ends the body.
bool parseFcdMultipart(const std::string& body, const std::string& boundary,
                       std::vector<FcdReceivedPart>& parts) {
  parts.clear();
  if (boundary.empty()) {
    return false;
  }
  const std::string delimiter = "--" + boundary;
  const std::string_view text = body;
  if (!text.starts_with(delimiter)) {
    return false;
  }
  std::size_t at = delimiter.size();
  for (;;) {
    const std::string_view rest = text.substr(at);
    if (rest == "--") {
      return true;
    }
    if (!rest.starts_with(kLineEnd)) {
      parts.clear();
      return false;
    }
    const std::size_t headStart = at + kLineEnd.size();
    const std::size_t headEnd = text.find(kHeadEnd, headStart);
    if (headEnd == std::string_view::npos) {
      parts.clear();
      return false;
    }
    FcdReceivedPart part;
    if (!readPartHead(text.substr(headStart, headEnd - headStart), part)) {
      parts.clear();
      return false;
    }
    const std::size_t dataStart = headEnd + kHeadEnd.size();
    const std::size_t next = text.find(delimiter, dataStart);
    if (next == std::string_view::npos) {
      parts.clear();
      return false;
    }
    part.data.assign(text.substr(dataStart, next - dataStart));
    parts.push_back(std::move(part));
    at = next + delimiter.size();
  }
}

}  // namespace standin
