#include "shared/vxcc/base/ChunkedUnpack.h"

#include <cctype>
#include <cstdint>

namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') {
    return c - '0';
  }
  if (c >= 'a' && c <= 'f') {
    return c - 'a' + 10;
  }
  if (c >= 'A' && c <= 'F') {
    return c - 'A' + 10;
  }
  return -1;
}

// Reads a chunk size as hexadecimal, after optional white space and "0x"; extensions
// after ";" and anything after the digits are ignored. No sign, at least one digit, at
// most INT32_MAX.
bool parseChunkSize(std::string_view line, std::size_t& size) {
  line = line.substr(0, line.find(';'));
  std::size_t position = 0;
  while (position < line.size() && std::isspace(static_cast<unsigned char>(line[position]))) {
    ++position;
  }
  if (line.size() - position >= 3 && line[position] == '0' &&
      (line[position + 1] == 'x' || line[position + 1] == 'X') &&
      hexValue(line[position + 2]) >= 0) {
    position += 2;
  }
  uint64_t value = 0;
  std::size_t digits = 0;
  for (; position < line.size() && hexValue(line[position]) >= 0; ++position, ++digits) {
    value = value * 16 + static_cast<uint64_t>(hexValue(line[position]));
    if (value > INT32_MAX) {
      return false;
    }
  }
  if (digits == 0) {
    return false;
  }
  size = static_cast<std::size_t>(value);
  return true;
}

}  // namespace

chunkedUnpack::chunkedUnpack(ConsumeInterface& downstream) : downstream_(downstream) {
  pending_.reserve(1024);
}

bool chunkedUnpack::fail() {
  stage_ = Stage::kFailed;
  pending_.clear();
  committed_ = 0;
  return false;
}

bool chunkedUnpack::readSizeLine(std::size_t lineEnd) {
  const std::string_view line(pending_.data() + committed_, lineEnd - committed_);
  if (!parseChunkSize(line, chunkSize_)) {
    return fail();
  }
  committed_ = lineEnd + 2;
  stage_ = chunkSize_ == 0 ? Stage::kTrailer : Stage::kData;
  return true;
}

bool chunkedUnpack::decode() {
  for (;;) {
    const std::size_t available = pending_.size() - committed_;
    switch (stage_) {
      case Stage::kFailed:
        return false;
      case Stage::kComplete:
        // Nothing after the end of the trailer belongs to the body.
        pending_.clear();
        committed_ = 0;
        return true;
      case Stage::kSizeLine:
      case Stage::kTrailer: {
        const std::size_t lineEnd = pending_.find("\r\n", committed_);
        if (lineEnd == std::string::npos) {
          if (stage_ == Stage::kSizeLine && available > kMaxSizeLine) {
            return fail();
          }
          return true;
        }
        if (stage_ == Stage::kSizeLine) {
          if (!readSizeLine(lineEnd)) {
            return false;
          }
        } else {
          // Trailer lines are dropped up to the empty line that ends the body.
          stage_ = lineEnd == committed_ ? Stage::kComplete : Stage::kTrailer;
          committed_ = lineEnd + 2;
        }
        break;
      }
      case Stage::kData: {
        if (available < chunkSize_ + 2) {
          return true;
        }
        const char* data = pending_.data() + committed_;
        if (data[chunkSize_] != '\r' || data[chunkSize_ + 1] != '\n') {
          return fail();
        }
        if (!downstream_.consume(data, chunkSize_)) {
          return fail();
        }
        committed_ += chunkSize_ + 2;
        stage_ = Stage::kSizeLine;
        break;
      }
    }
  }
}

bool chunkedUnpack::consume(const void* data, size_t length) {
  if (stage_ == Stage::kFailed) {
    return false;
  }
  if (stage_ == Stage::kComplete) {
    return true;
  }
  if (committed_ > 0 && committed_ >= pending_.size() / 2) {
    pending_.erase(0, committed_);
    committed_ = 0;
  }
  pending_.append(static_cast<const char*>(data), length);
  return decode();
}

bool chunkedUnpack::close() {
  // The body is whole once the last chunk was seen, even without its final line break.
  return stage_ == Stage::kTrailer || stage_ == Stage::kComplete;
}
