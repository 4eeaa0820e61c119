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

const char* skipBlanks(const char* text) {
  while (isBlank(*text)) {
    ++text;
  }
  return text;
}

const char* skipWord(const char* text) {
  while (*text != '\0' && !isBlank(*text)) {
    ++text;
  }
  return text;
}

// The line's integer, and whether at most one word follows it.
bool parseChannelLine(const std::string& line, long& value) {
  const char* text = line.c_str();
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text, &end, 10);
  if (end == text || errno == ERANGE) {
    value = 0;
    return false;
  }
  return *skipBlanks(skipWord(skipBlanks(end))) == '\0';
}

}  // namespace

bool readGradientChannelFile(std::vector<uint8_t>& list, const std::string& path) {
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
    // A value outside a byte is left out rather than cut to its low byte (300 would
    // give a wrong colour), and an empty line adds nothing: a 0 would shift every later
    // entry of the four-channel table.
    if (valid && value >= 0 && value <= 255) {
      list.push_back(static_cast<uint8_t>(value));
    } else {
      engineLog(EngineLogModule::Core, "Invalid gradient channel value = %ld", value);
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
