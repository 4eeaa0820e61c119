/*
 * Turns the published map-version list text into records. Each line is cut into blank-separated
 * tokens; the first two are read as unsigned numbers and the other seven are kept as text. The
 * list then keeps only lines with a nonzero version and orders them newest first.
 * readMapVersionListFile bounds the file size before reading the whole file and hands the text to
 * the same parser.
 */
#include "shared/vxcc/data/versions/MapVersionList.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "shared/vxcc/base/codecs/DecodeLimits.h"
#include "shared/vxcc/base/files/FileUtils.h"

namespace {

constexpr uint32_t kEngineBuildNumber = 23617;
constexpr std::size_t kLongestLine = 1023;
constexpr std::size_t kLongestAddress = 255;
constexpr std::size_t kLongestName = 31;
constexpr std::size_t kFieldCount = 9;

bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::size_t tokenLimit(std::size_t field) {
  // baseURL, trafficService and incidentsServer hold addresses.
  return field == 2 || field == 7 || field == 8 ? kLongestAddress : kLongestName;
}

// Leading decimal digits as scanf's "%u" reads them; false without any digit.
bool scanUnsigned(std::string_view token, uint32_t& value) {
  uint32_t result = 0;
  std::size_t digits = 0;
  while (digits < token.size() && token[digits] >= '0' && token[digits] <= '9') {
    // Scanning stops at the first non-digit: "12ab" reads as 12, and "ab" gives false.
    result = result * 10 + static_cast<uint32_t>(token[digits] - '0');
    ++digits;
  }
  if (digits == 0) {
    return false;
  }
  value = result;
  return true;
}

}  // namespace

uint32_t getEngineBuildNumber() {
  return kEngineBuildNumber;
}

bool parseMapVersionLine(std::string_view line, MapVersionRecord& record) {
  if (line.size() > kLongestLine) {
    return false;
  }
  std::array<std::string_view, kFieldCount> tokens{};
  std::size_t count = 0;
  for (std::size_t at = 0; at < line.size();) {
    if (isBlank(line[at])) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < line.size() && !isBlank(line[end])) {
      ++end;
    }
    // Tokens past the ninth are counted but neither stored nor length-checked.
    if (count < kFieldCount) {
      if (end - at > tokenLimit(count)) {
        return false;
      }
      tokens[count] = line.substr(at, end - at);
    }
    ++count;
    at = end;
  }
  // Only a line of nothing but blanks reaches here with no tokens.
  if (count == 0) {
    return false;
  }
  record = MapVersionRecord();
  // A line whose first two tokens are not both numbers still counts as parsed. The record keeps a
  // version read before the failure, and every other field stays at its default.
  if (!scanUnsigned(tokens[0], record.version) ||
      !scanUnsigned(tokens[1], record.minimumRevision)) {
    return true;
  }
  std::string* texts[] = {&record.baseURL,
                          &record.routerServiceName,
                          &record.routerVersion,
                          &record.nameBrowserServiceName,
                          &record.nameBrowserVersion,
                          &record.trafficService,
                          &record.incidentsServer};
  // Missing tokens are empty views, so absent fields become empty strings.
  for (std::size_t field = 2; field < kFieldCount; ++field) {
    *texts[field - 2] = std::string(tokens[field]);
  }
  return true;
}

std::vector<MapVersionRecord> parseMapVersionList(std::string_view text) {
  std::vector<MapVersionRecord> records;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    MapVersionRecord record;
    // Version 0, whether from a failed number or a literal 0, drops the line. Since '\r' is blank,
    // CRLF lines parse the same way.
    if (parseMapVersionLine(text.substr(start, end - start), record) && record.version != 0) {
      records.push_back(std::move(record));
    }
    start = end + 1;
  }
  // Lines of equal version keep their file order. For example, "5 1 a" then "7 2 b" come out as 7,
  // then 5.
  std::stable_sort(
      records.begin(), records.end(),
      [](const MapVersionRecord& a, const MapVersionRecord& b) { return a.version > b.version; });
  return records;
}

bool readMapVersionListFile(const std::string& path, std::vector<MapVersionRecord>& records) {
  const int64_t size = fileSize(path);
  // A size of zero or less is refused, which includes an empty file.
  if (size <= 0 || static_cast<uint64_t>(size) > DecodeLimits::kMapVersionListBytes) {
    return false;
  }
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    return false;
  }
  std::string text(static_cast<std::size_t>(size), '\0');
  const std::size_t length = std::fread(text.data(), 1, text.size(), file);
  std::fclose(file);
  // A short read keeps only the bytes actually read.
  text.resize(length);
  std::vector<MapVersionRecord> parsed = parseMapVersionList(text);
  if (parsed.empty()) {
    return false;
  }
  records = std::move(parsed);
  return true;
}
