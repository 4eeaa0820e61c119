/*
 * Maps untrusted request paths onto regular files under a canonical root. After the prefix, the
 * path is first checked as text for absolute forms, NUL, backslash and ".." segments. It is then
 * resolved with weakly_canonical and must still lie under the root, which catches symbolic links
 * leading out. `contents` reads whatever `find` accepts, and `contentType` uses the fixed type
 * when given, else the suffix table.
 */
#include "tools/standin/folder.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace standin {
namespace {

using Kind = Folder::Lookup::Kind;

// The decoded path is checked segment by segment, so that "..", however it was
// encoded on the wire, and absolute or drive-like forms never reach the file system.
bool isSafeRelativePath(std::string_view relative) {
  if (relative.empty() || relative.front() == '/' ||
      relative.find('\0') != std::string_view::npos ||
      relative.find('\\') != std::string_view::npos) {
    return false;
  }
  std::size_t start = 0;
  // The `<=` bound also checks the segment after the last '/'. "a/.." splits into "a" and "..",
  // and is refused.
  while (start <= relative.size()) {
    const std::size_t end = std::min(relative.find('/', start), relative.size());
    if (relative.substr(start, end - start) == "..") {
      return false;
    }
    start = end + 1;
  }
  return true;
}

bool isInside(const std::filesystem::path& root, const std::filesystem::path& candidate) {
  // Compares whole path components, so "/srv/data2" does not count as inside "/srv/data".
  return std::mismatch(root.begin(), root.end(), candidate.begin(), candidate.end()).first ==
         root.end();
}

}  // namespace

Folder::Folder(const std::filesystem::path& root, std::string prefix,
               std::optional<std::string> contentType)
    : root_(std::filesystem::canonical(root)),
      prefix_(std::move(prefix)),
      contentType_(std::move(contentType)) {
  if (prefix_.empty() || prefix_.front() != '/' || prefix_.back() != '/') {
    throw std::invalid_argument("standin: a folder prefix begins and ends with '/'");
  }
  if (!std::filesystem::is_directory(root_)) {
    throw std::filesystem::filesystem_error("not a folder", root,
                                            std::make_error_code(std::errc::not_a_directory));
  }
}

Folder::Lookup Folder::find(std::string_view requestPath) const {
  if (requestPath.empty() || requestPath.front() != '/') {
    return {Kind::Refused, {}};
  }
  // With prefix "/files/", "/files/a.json" leaves "a.json"; other paths are simply not found.
  if (requestPath.substr(0, prefix_.size()) != prefix_) {
    return {Kind::NotFound, {}};
  }
  const std::string_view relative = requestPath.substr(prefix_.size());
  // The prefix alone names the folder itself, which is not served.
  if (relative.empty()) {
    return {Kind::NotFound, {}};
  }
  if (!isSafeRelativePath(relative)) {
    return {Kind::Refused, {}};
  }
  // A symbolic link inside the folder may still point outside of it.
  std::error_code error;
  const std::filesystem::path resolved =
      std::filesystem::weakly_canonical(root_ / std::filesystem::path(relative), error);
  if (error) {
    return {Kind::NotFound, {}};
  }
  if (!isInside(root_, resolved)) {
    return {Kind::Refused, {}};
  }
  // Directories and other non-regular entries are reported as not found.
  if (!std::filesystem::is_regular_file(resolved, error)) {
    return {Kind::NotFound, {}};
  }
  return {Kind::Found, resolved};
}

std::optional<std::string> Folder::contents(std::string_view requestPath) const {
  const Lookup lookup = find(requestPath);
  if (lookup.kind != Kind::Found) {
    return std::nullopt;
  }
  std::ifstream in(lookup.file, std::ios::binary);
  if (!in) {
    return std::nullopt;
  }
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Reaching the end of the file is not an error here; only a failed read is.
  if (in.bad()) {
    return std::nullopt;
  }
  return bytes;
}

std::string Folder::contentType(const std::filesystem::path& file) const {
  return contentType_ ? *contentType_ : contentTypeFor(file);
}

std::string contentTypeFor(const std::filesystem::path& file) {
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 12> kTypes{{
      {".json", "application/json"},
      {".html", "text/html"},
      {".htm", "text/html"},
      {".txt", "text/plain"},
      {".css", "text/css"},
      {".js", "application/javascript"},
      {".xml", "application/xml"},
      {".png", "image/png"},
      {".jpg", "image/jpeg"},
      {".jpeg", "image/jpeg"},
      {".zip", "application/zip"},
      {".gpx", "application/gpx+xml"},
  }};
  // The suffix is matched case-sensitively and only the last one counts, so "a.JSON" and
  // "a.tar.gz" get octet-stream.
  const std::string extension = file.extension().string();
  for (const auto& [suffix, type] : kTypes) {
    if (extension == suffix) {
      return std::string(type);
    }
  }
  return "application/octet-stream";
}

}  // namespace standin
