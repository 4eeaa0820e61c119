#include "tools/mapc/VersionListCommand.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace mapc {

namespace {

constexpr std::size_t kFieldCount = 9;

// The entry's nine white-space separated fields; the two numbers must be decimal.
bool parseEntry(const std::string& entry, std::vector<std::string>& fields) {
  std::istringstream in(entry);
  fields.clear();
  for (std::string field; in >> field;) {
    fields.push_back(field);
  }
  if (fields.size() != kFieldCount) {
    return false;
  }
  for (std::size_t number = 0; number < 2; ++number) {
    if (fields[number].find_first_not_of("0123456789") != std::string::npos) {
      return false;
    }
  }
  return true;
}

}  // namespace

int runVersionListCommand(int argc, char** argv) {
  std::string output;
  std::vector<std::string> lines;
  bool usable = argc % 2 == 0;
  for (int i = 0; usable && i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--output") == 0) {
      output = argv[i + 1];
    } else if (std::strcmp(argv[i], "--entry") == 0) {
      std::vector<std::string> fields;
      if (!parseEntry(argv[i + 1], fields)) {
        std::fprintf(stderr, "mapc versionlist: an entry needs nine fields, two numbers first\n");
        return 2;
      }
      std::string line;
      for (const std::string& field : fields) {
        line += (line.empty() ? "" : " ") + field;
      }
      lines.push_back(line);
    } else {
      usable = false;
    }
  }
  if (!usable || output.empty()) {
    std::fprintf(stderr, "usage: mapc versionlist --output FILE --entry \"<nine fields>\"...\n");
    return 2;
  }
  const std::filesystem::path target(output);
  std::error_code error;
  if (target.has_parent_path()) {
    std::filesystem::create_directories(target.parent_path(), error);
  }
  std::ofstream out(output, std::ios::trunc);
  for (const std::string& line : lines) {
    out << line << '\n';
  }
  out.close();
  if (!out) {
    std::fprintf(stderr, "mapc versionlist: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}

}  // namespace mapc
