/*
 * Reads and parses the head of an HTTP answer from a buffered connection. readAnswerLine pulls one
 * line at a time and receives more bytes as needed. parseStatusLine takes the status code from the
 * first line, and readHeaders collects the following lines into the header map under size and
 * count limits. The two value parsers interpret a comma-separated token list and a Content-Length.
 */
#include "shared/vxcc/base/http/HttpAnswer.h"

#include <strings.h>

#include <cctype>
#include <cstring>
#include <limits>

#include "shared/vxcc/base/codecs/DecodeLimits.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/text/TextUtils.h"

namespace {

bool isBlank(char c) {
  return c == ' ' || c == '\t';
}

}  // namespace

LineResult readAnswerLine(HttpConnection& connection, std::string& line, std::size_t& consumed) {
  // Bytes before scanned are known to hold no line end, so each pass after receiveMore resumes
  // there instead of rescanning.
  std::size_t scanned = 0;
  for (;;) {
    const char* begin = connection.unreadBegin();
    const std::size_t size = connection.unreadSize();
    for (std::size_t i = scanned; i < size; ++i) {
      if (begin[i] == '\n') {
        line.assign(begin, i);
        consumed = i + 1;
        connection.consume(consumed);
        return LineResult::kLine;
      }
      if (begin[i] == '\r') {
        if (i + 1 < size || connection.atEnd()) {
          line.assign(begin, i);
          // Either a CR alone or CR LF ends the line. For "HTTP/1.1 200 OK\r\n" the line is 15
          // characters long and 17 bytes are consumed.
          consumed = i + 1 + (i + 1 < size && begin[i + 1] == '\n' ? 1 : 0);
          connection.consume(consumed);
          return LineResult::kLine;
        }
        // The line feed that may follow has not arrived yet.
        break;
      }
      scanned = i + 1;
    }
    // Only a line ended by LF or CR is returned. Unterminated bytes at the end of the stream give
    // kNoLine and stay unconsumed.
    if (connection.atEnd()) {
      return LineResult::kNoLine;
    }
    // Compaction inside receiveMore keeps the unread bytes, so `scanned` stays valid.
    if (!connection.receiveMore()) {
      return LineResult::kNoLine;
    }
  }
}

bool parseStatusLine(const std::string& line, int16_t& status) {
  // Skips blanks, the version word and blanks again, then reads the code: "HTTP/1.1 404 Not Found"
  // gives 404. A fourth digit, as in 2000, fails, and so does a missing code. The value therefore
  // never exceeds 999 and fits int16_t.
  std::size_t position = 0;
  while (position < line.size() && isBlank(line[position])) {
    ++position;
  }
  while (position < line.size() && !isBlank(line[position])) {
    ++position;
  }
  while (position < line.size() && isBlank(line[position])) {
    ++position;
  }
  int value = 0;
  int digits = 0;
  while (position < line.size() && std::isdigit(static_cast<unsigned char>(line[position]))) {
    value = value * 10 + (line[position] - '0');
    ++position;
    if (++digits > 3) {
      return false;
    }
  }
  if (digits == 0) {
    return false;
  }
  status = static_cast<int16_t>(value);
  return true;
}

bool readHeaders(HttpConnection& connection, HttpHeaders& headers, std::size_t statusLineBytes) {
  std::string line;
  std::string* lastValue = nullptr;
  std::size_t blockBytes = statusLineBytes;
  std::size_t blockLines = 1;
  for (;;) {
    std::size_t consumed = 0;
    if (readAnswerLine(connection, line, consumed) != LineResult::kLine) {
      return false;
    }
    // A server that keeps the block coming is cut here: the receive time-out never fires
    // while bytes arrive.
    blockBytes += consumed;
    if (blockBytes > DecodeLimits::kHttpHeaderBlockBytes) {
      engineLogError(EngineLogModule::HttpManager, "header block longer than %zu bytes",
                     DecodeLimits::kHttpHeaderBlockBytes);
      return false;
    }
    if (++blockLines > DecodeLimits::kHttpHeaderLines) {
      engineLogError(EngineLogModule::HttpManager, "header block of more than %zu lines",
                     DecodeLimits::kHttpHeaderLines);
      return false;
    }
    if (line.empty()) {
      return true;
    }
    // A line starting with a blank continues the previous header. Its text, leading blanks
    // included, is appended to that value, and with no previous header the block fails.
    if (isBlank(line[0])) {
      if (lastValue == nullptr) {
        return false;
      }
      *lastValue += line;
      continue;
    }
    const std::size_t colon = line.find(':');
    // Lines without a colon are skipped.
    if (colon == std::string::npos) {
      continue;
    }
    // Blanks before the colon are trimmed from the name, which is then lower-cased. The value
    // loses only its leading blanks. A continuation line after a repeated name extends the first
    // value.
    std::size_t nameEnd = colon;
    while (nameEnd > 0 && isBlank(line[nameEnd - 1])) {
      --nameEnd;
    }
    std::string name = line.substr(0, nameEnd);
    for (char& c : name) {
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    std::size_t valueBegin = colon + 1;
    while (valueBegin < line.size() && isBlank(line[valueBegin])) {
      ++valueBegin;
    }
    // try_emplace keeps the first value of a repeated name.
    lastValue = &headers.try_emplace(std::move(name), line.substr(valueBegin)).first->second;
  }
}

bool headerHasToken(const std::string& value, const char* token) {
  std::size_t begin = 0;
  // The <= test means an empty value, or a trailing comma, still yields one last empty piece. Each
  // piece is trimmed and compared case-insensitively, so "keep-alive, Upgrade" holds "upgrade".
  while (begin <= value.size()) {
    std::size_t end = value.find(',', begin);
    if (end == std::string::npos) {
      end = value.size();
    }
    const std::string piece(trimmed(std::string_view(value).substr(begin, end - begin)));
    if (strcasecmp(piece.c_str(), token) == 0) {
      return true;
    }
    begin = end + 1;
  }
  return false;
}

LengthResult parseContentLength(const std::string& value, uint64_t& length) {
  std::size_t position = 0;
  while (position < value.size() && std::isspace(static_cast<unsigned char>(value[position]))) {
    ++position;
  }
  bool negative = false;
  if (position < value.size() && (value[position] == '-' || value[position] == '+')) {
    negative = value[position] == '-';
    ++position;
  }
  // No digit after the optional sign, which includes an empty value, reports the length as absent.
  // A minus followed by digits is invalid.
  if (position >= value.size() || !std::isdigit(static_cast<unsigned char>(value[position]))) {
    return LengthResult::kAbsent;
  }
  if (negative) {
    return LengthResult::kInvalid;
  }
  uint64_t number = 0;
  constexpr uint64_t kMax = static_cast<uint64_t>(std::numeric_limits<long>::max());
  while (position < value.size() && std::isdigit(static_cast<unsigned char>(value[position]))) {
    const auto digit = static_cast<uint64_t>(value[position] - '0');
    // Stops before number × 10 + digit would exceed the largest long. Parsing ends at the first
    // non-digit, so "12abc" gives 12.
    if (number > (kMax - digit) / 10) {
      return LengthResult::kInvalid;
    }
    number = number * 10 + digit;
    ++position;
  }
  length = number;
  return LengthResult::kLength;
}
