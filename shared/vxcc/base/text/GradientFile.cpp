#include "shared/vxcc/base/text/GradientFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "shared/vxcc/base/log/EngineLog.h"

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The line's one integer, and whether nothing else stands on it.
bool parseChannelLine(const std::string& line, long& value) {
  const char* text = line.c_str();
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text, &end, 10);
  if (end == text || errno == ERANGE) {
    value = 0;
    return false;
  }
  for (; *end != '\0'; ++end) {
    if (!isBlank(*end)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool readGradientFile(std::vector<uint8_t>& list, const std::string& path) {
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rbe"));
  if (file == nullptr) {
    return false;
  }
  list.clear();
  std::string line;
  bool tooLong = false;
  const auto finishLine = [&] {
    long value = 0;
    const bool valid = !tooLong && parseChannelLine(line, value);
    if (valid && value >= 0 && value <= 255) {
      list.push_back(static_cast<uint8_t>(value));
    } else {
      engineLog(EngineLogModule::Core, "Invalid gradient channel value = %d",
                static_cast<int>(value));
    }
    line.clear();
    tooLong = false;
  };
  int c = 0;
  while (list.size() < GradientFile::kMaxValues && (c = std::fgetc(file.get())) != EOF) {
    if (c == '\n') {
      finishLine();
    } else if (line.size() < GradientFile::kMaxLineBytes) {
      line.push_back(static_cast<char>(c));
    } else {
      tooLong = true;
    }
  }
  if (!line.empty() && list.size() < GradientFile::kMaxValues) {
    finishLine();
  }
  return true;
}
