/*
 * Checks map version list entries, rewrites each as one line, and writes the lines out to a file.
 * versionListLine splits an entry on white space and accepts exactly nine fields, the first two of
 * them made only of digits. It then joins the fields again with single spaces. writeVersionList
 * writes the lines in the order given.
 */
#include "tools/mapc/format/VersionListWriter.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace mapc {

namespace {

constexpr std::size_t kFieldCount = 9;
constexpr std::size_t kNumberCount = 2;

}  // namespace

bool versionListLine(const std::string& entry, std::string& line) {
  std::istringstream in(entry);
  std::vector<std::string> fields;
  for (std::string field; in >> field;) {
    fields.push_back(field);
  }
  if (fields.size() != kFieldCount) {
    return false;
  }
  for (std::size_t number = 0; number < kNumberCount; ++number) {
    // Any character outside 0-9 rejects the field, a sign included. Fields read by >> are never
    // empty, so each accepted number has at least one digit.
    if (fields[number].find_first_not_of("0123456789") != std::string::npos) {
      return false;
    }
  }
  line.clear();
  for (const std::string& field : fields) {
    // Runs of spaces or tabs become one space, so "1  2\tx ..." becomes "1 2 x ...".
    line += (line.empty() ? "" : " ") + field;
  }
  return true;
}

bool writeVersionList(const std::string& path, const std::vector<std::string>& lines) {
  const std::filesystem::path target(path);
  std::error_code error;
  if (target.has_parent_path()) {
    // The error is not checked here: if the folders cannot be made, the open below fails and the
    // function returns false.
    std::filesystem::create_directories(target.parent_path(), error);
  }
  std::ofstream out(path, std::ios::trunc);
  for (const std::string& line : lines) {
    out << line << '\n';
  }
  out.close();
  // close() flushes first, so the stream state covers failures to open, to write and to flush.
  return static_cast<bool>(out);
}

}  // namespace mapc
