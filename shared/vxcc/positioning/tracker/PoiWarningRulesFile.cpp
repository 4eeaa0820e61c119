#include "shared/vxcc/positioning/tracker/PoiWarningRulesFile.h"

#include <cctype>
#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

#include "shared/vxcc/base/files/FileUtils.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/text/AsciiLower.h"

namespace {

// The next line without its line end ("\n" or "\r\n") into `line`; false at the end of the
// file. A line longer than the limit is read to its end but not kept: `tooLong` tells.
bool readLine(std::FILE* file, std::string& line, bool& tooLong) {
  line.clear();
  tooLong = false;
  int c = std::getc(file);
  if (c == EOF) {
    return false;
  }
  // Room for the limit and a "\r" of the line end.
  for (; c != EOF && c != '\n'; c = std::getc(file)) {
    if (line.size() <= kMaxWarningRuleLineBytes) {
      line.push_back(static_cast<char>(c));
    } else {
      tooLong = true;
    }
  }
  if (!tooLong && line.ends_with('\r')) {
    line.pop_back();
  }
  tooLong = tooLong || line.size() > kMaxWarningRuleLineBytes;
  return true;
}

// A distance as the C library's atoi reads it (blanks, a sign, the digits; no digits give
// 0), or nothing when it lies outside the 32-bit range.
std::optional<int32_t> distanceOf(std::string_view field) {
  while (!field.empty() && std::isspace(static_cast<unsigned char>(field.front())) != 0) {
    field.remove_prefix(1);
  }
  if (field.starts_with('+')) {
    field.remove_prefix(1);
    if (field.starts_with('-')) {
      return 0;
    }
  }
  int32_t value = 0;
  if (std::from_chars(field.data(), field.data() + field.size(), value).ec ==
      std::errc::result_out_of_range) {
    return std::nullopt;
  }
  return value;
}

std::vector<std::string_view> fieldsOf(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t comma = line.find(','); comma != std::string_view::npos;
       comma = line.find(',')) {
    fields.push_back(line.substr(0, comma));
    line.remove_prefix(comma + 1);
  }
  fields.push_back(line);
  return fields;
}

PoiWarningRuleLine ruleLineOf(std::string_view line) {
  const std::vector<std::string_view> fields = fieldsOf(line);
  for (std::string_view field : fields) {
    engineLog(EngineLogModule::MapMatcher, "%.*s ", static_cast<int>(field.size()), field.data());
  }
  PoiWarningRuleLine ruleLine;
  ruleLine.countryKey = fields[0];
  ruleLine.rule.adviceName = fields[1];
  ruleLine.rule.random = fields.size() > 2 && asciiLowered(fields[2]) == "true";
  for (std::size_t i = 3; i < fields.size(); ++i) {
    if (const std::optional<int32_t> distance = distanceOf(fields[i])) {
      ruleLine.rule.distances.push_back(*distance);
    }
  }
  return ruleLine;
}

}  // namespace

std::vector<PoiWarningRuleLine> readPoiWarningRules(std::FILE* file) {
  std::vector<PoiWarningRuleLine> lines;
  std::string line;
  bool tooLong = false;
  while (readLine(file, line, tooLong)) {
    if (tooLong) {
      engineLog(EngineLogModule::MapMatcher, "Skipping a warning rules line longer than %zu bytes",
                kMaxWarningRuleLineBytes);
      continue;
    }
    if (line.starts_with('#') || line.find(',') == std::string::npos) {
      continue;
    }
    lines.push_back(ruleLineOf(line));
  }
  return lines;
}

bool addWarningRulesFile(PoiWarningRules& rules, int32_t type, const std::string& path) {
  std::FILE* file = openRegularFileForReading(path);
  if (file == nullptr) {
    return false;
  }
  engineLog(EngineLogModule::MapMatcher, "Adding rules for POI type %d:", type);
  std::vector<PoiWarningRuleLine> lines = readPoiWarningRules(file);
  std::fclose(file);
  for (PoiWarningRuleLine& line : lines) {
    rules.insert_or_assign({type, std::move(line.countryKey)}, std::move(line.rule));
  }
  return true;
}
