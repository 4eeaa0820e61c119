/*
 * Parses a positions text line by line into records. Each line must split into exactly eight
 * bar-separated columns, and each column must be a complete number. Any bad line clears everything
 * read so far and makes the parse fail.
 */
#include "tools/fcd_service/FcdPositionsText.h"

#include <array>
#include <charconv>

namespace standin {
namespace {

constexpr std::size_t kColumns = 8;

template <typename Number>
bool readNumber(std::string_view column, Number& value) {
  if (column.empty()) {
    return false;
  }
  const char* end = column.data() + column.size();
  const auto [stop, error] = std::from_chars(column.data(), end, value);
  // The whole column must be consumed, so "12x", " 12" and "+12" are all rejected.
  return error == std::errc() && stop == end;
}

bool readLine(std::string_view line, FcdReceivedPosition& position) {
  std::array<std::string_view, kColumns> columns;
  for (std::size_t i = 0; i < kColumns; ++i) {
    const std::size_t bar = line.find('|');
    // A bar must follow each of the first seven columns and none may follow the eighth. So
    // "1|2|3|4|5|6|7|8|9" fails, because the eighth column still finds a bar.
    if ((bar == std::string_view::npos) != (i + 1 == kColumns)) {
      return false;
    }
    columns[i] = line.substr(0, bar);
    line = bar == std::string_view::npos ? std::string_view() : line.substr(bar + 1);
  }
  return readNumber(columns[0], position.latitude) && readNumber(columns[1], position.longitude) &&
         readNumber(columns[2], position.course) && readNumber(columns[3], position.time) &&
         readNumber(columns[4], position.horizontalAccuracy) &&
         readNumber(columns[5], position.altitude) &&
         readNumber(columns[6], position.verticalAccuracy) &&
         readNumber(columns[7], position.speed);
}

}  // namespace

bool parseFcdPositions(std::string_view text, std::vector<FcdReceivedPosition>& positions) {
  positions.clear();
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    FcdReceivedPosition position;
    // A final line that does not end in "\n" fails the whole text. An empty text succeeds with no
    // positions.
    if (end == std::string_view::npos || !readLine(text.substr(0, end), position)) {
      positions.clear();
      return false;
    }
    positions.push_back(position);
    text.remove_prefix(end + 1);
  }
  return true;
}

}  // namespace standin
