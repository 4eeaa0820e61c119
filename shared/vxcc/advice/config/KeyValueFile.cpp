#include "shared/vxcc/advice/config/KeyValueFile.h"

#include <algorithm>

#include "shared/vxcc/advice/config/ConfigurationText.h"

namespace {

constexpr std::string_view kKeyEnds = "#= \t\r\n";
constexpr std::string_view kSeparators = "= \t";
constexpr std::string_view kValueEnds = ";#\r\n\t";

// The end of the run from `at` of bytes outside `stops`.
std::size_t runEnd(std::string_view text, std::size_t at, std::string_view stops) {
  const std::size_t end = text.find_first_of(stops, at);
  return end == std::string_view::npos ? text.size() : end;
}

std::string_view cut(std::string_view run) {
  return run.substr(0, std::min(run.size(), KeyValueFile::kMaxTextLength));
}

}  // namespace

KeyValueFile::KeyValueFile(const std::string& path) : open_(readConfigurationText(path, text_)) {}

void KeyValueFile::readKeyValueFile() {
  readText(text_);
}

void KeyValueFile::readText(std::string_view text) {
  entries_.clear();
  std::size_t at = 0;
  while (at < text.size()) {
    // A carriage return ends a key as a line feed does, so lines ending in CR LF read like
    // the others.
    const std::size_t keyEnd = runEnd(text, at, kKeyEnds);
    if (keyEnd > at) {
      const std::string_view key = cut(text.substr(at, keyEnd - at));
      const std::size_t valueStart =
          std::min(text.find_first_not_of(kSeparators, keyEnd), text.size());
      const std::size_t valueEnd = runEnd(text, valueStart, kValueEnds);
      entries_.insert_or_assign(std::string(key),
                                std::string(cut(text.substr(valueStart, valueEnd - valueStart))));
      at = valueEnd;
    }
    const std::size_t lineEnd = text.find('\n', at);
    at = lineEnd == std::string_view::npos ? text.size() : lineEnd + 1;
  }
}
