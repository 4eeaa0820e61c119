/*
 * Turns a request path into an answer read from one situation's folder under the root. Tile paths
 * are split and checked, then answered with a status text, a stored answer file or an encoded flow
 * answer with no records. Custom file names are read from the root itself. Found bodies get an
 * octet-stream or plain-text type, and rejected paths get an empty 404.
 */
#include "tools/traffic_service/TrafficServiceTree.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <optional>
#include <vector>

#include "tools/traffic_service/TrafficService.h"
#include "tools/trafficdata/FlowAnswerWriter.h"

namespace standin {

namespace {

namespace fs = std::filesystem;

constexpr const char* kOctetStream = "application/octet-stream";

std::optional<std::string> readFile(const fs::path& path) {
  std::error_code code;
  if (!fs::is_regular_file(path, code)) {
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    return std::nullopt;
  }
  return bytes;
}

std::optional<int32_t> decimal(std::string_view text) {
  int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be one int32 decimal: "", "12a" or a value past 2147483647 give nothing,
  // and a leading '-' is accepted.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

// "kind/V/tile/level/stamp/" into its five parts; nothing for any other shape.
std::optional<std::vector<std::string_view>> tileParts(std::string_view path) {
  std::vector<std::string_view> parts;
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    // Each part must end in '/', so the path needs its trailing slash; a part with no slash after
    // it or an empty part ("//") rejects the path. Example: "VxTraffic/20/7/1/5/" gives five
    // parts.
    if (slash == std::string_view::npos || slash == 0) {
      return std::nullopt;
    }
    parts.push_back(path.substr(0, slash));
    path.remove_prefix(slash + 1);
  }
  if (parts.size() != 5) {
    return std::nullopt;
  }
  // Part 0, the kind, is checked by the caller; the other four must be decimals.
  for (std::size_t part = 1; part < parts.size(); ++part) {
    if (!decimal(parts[part])) {
      return std::nullopt;
    }
  }
  return parts;
}

Rule bytesAnswer(std::string bytes) {
  Rule rule = Rule::text(std::move(bytes));
  rule.headers.emplace_back("Content-Type", kOctetStream);
  return rule;
}

}  // namespace

Rule TrafficServiceTree::tileAnswer(std::string_view tilePath) const {
  const auto parts = tileParts(tilePath);
  if (!parts || ((*parts)[0] != "VxTraffic" && (*parts)[0] != "VxIncidents")) {
    return Rule::text("", 404);
  }
  const bool incidents = (*parts)[0] == "VxIncidents";
  const std::string version((*parts)[1]);
  const std::string tile((*parts)[2]);
  const std::string level((*parts)[3]);
  const fs::path situation = root_ / situation_;
  std::error_code code;
  // Both the version and the tile are looked up in the incident folder, even for flow requests.
  if (!fs::is_directory(situation / "VxIncidents" / version, code)) {
    return bytesAnswer(TrafficService::kInvalidVersion);
  }
  if (!fs::is_regular_file(situation / "VxIncidents" / version / tile, code)) {
    return bytesAnswer(TrafficService::kInvalidTile);
  }
  const auto stampText = readFile(situation / "timestamp");
  // Only the first line of the timestamp file counts; a missing or unparsable stamp means
  // NO_UPDATE is never answered.
  const auto stamp = stampText ? decimal(std::string_view(*stampText).substr(
                                     0, stampText->find_first_of("\r\n")))
                               : std::nullopt;
  if (stamp && decimal((*parts)[4]) == stamp) {
    return bytesAnswer(TrafficService::kNoUpdate);
  }
  const fs::path answer = incidents ? situation / "VxIncidents" / version / tile
                                    : situation / "VxTraffic" / version / tile / level;
  if (auto bytes = readFile(answer)) {
    return bytesAnswer(std::move(*bytes));
  }
  // A known tile without a stored answer gets an encoded flow answer with no records and the
  // situation's stamp (0 if none); if encoding fails, it gets the UNDEFINED_ERROR text.
  const auto empty = encodeFlowAnswer(stamp.value_or(0), {});
  return empty ? bytesAnswer(std::string(empty->begin(), empty->end()))
               : bytesAnswer(TrafficService::kUndefinedError);
}

Rule TrafficServiceTree::customFile(std::string_view fileName) const {
  // A name with '/' or a leading '.' is refused, so only entries directly in the root are read.
  if (fileName.find('/') != std::string_view::npos || fileName.starts_with(".")) {
    return Rule::text("", 404);
  }
  if (auto text = readFile(root_ / std::string(fileName))) {
    Rule rule = Rule::text(std::move(*text));
    rule.headers.emplace_back("Content-Type", "text/plain");
    return rule;
  }
  return Rule::text("", 404);
}

}  // namespace standin
