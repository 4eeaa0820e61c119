#include "shared/vxcc/base/codecs/ChunkedUnpack.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "shared/vxcc/base/codecs/DecodeLimits.h"
#include "shared/vxcc/base/text/HexNumber.h"

namespace {

// Reads a chunk size as hexadecimal, after optional white space and "0x"; extensions
// after ";" and anything after the digits are ignored. No sign, at least one digit, at
// most INT32_MAX.
bool parseChunkSize(std::string_view line, uint64_t& size) {
  line = line.substr(0, line.find(';'));
  std::size_t position = 0;
  while (position < line.size() && std::isspace(static_cast<unsigned char>(line[position]))) {
    ++position;
  }
  if (line.size() - position >= 3 && line[position] == '0' &&
      (line[position + 1] == 'x' || line[position + 1] == 'X') &&
      hexDigitValue(line[position + 2]) >= 0) {
    position += 2;
  }
  uint64_t value = 0;
  std::size_t digits = 0;
  for (; position < line.size() && hexDigitValue(line[position]) >= 0; ++position, ++digits) {
    value = value * 16 + static_cast<uint64_t>(hexDigitValue(line[position]));
    if (value > INT32_MAX) {
      return false;
    }
  }
  if (digits == 0) {
    return false;
  }
  size = value;
  return true;
}

bool endsWithLineBreak(const std::string& line) {
  return line.size() >= 2 && line[line.size() - 2] == '\r' && line.back() == '\n';
}

}  // namespace

chunkedUnpack::chunkedUnpack(ConsumeInterface& downstream) : downstream_(downstream) {}

bool chunkedUnpack::fail() {
  stage_ = Stage::kFailed;
  line_.clear();
  line_.shrink_to_fit();
  return false;
}

std::size_t chunkedUnpack::takeLine(const char* bytes, std::size_t length, bool& complete) {
  complete = false;
  std::size_t taken = 0;
  while (taken < length) {
    // A line ends at CR LF; a bare LF belongs to the line.
    const auto* newline =
        static_cast<const char*>(std::memchr(bytes + taken, '\n', length - taken));
    const std::size_t end = newline == nullptr ? length : (newline - bytes) + 1;
    // Only what the limit still allows is kept: an endless line costs nothing more.
    const std::size_t room = DecodeLimits::kChunkLineBytes + 2 - line_.size();
    if (end - taken > room) {
      line_.append(bytes + taken, room);
      return length;
    }
    line_.append(bytes + taken, end - taken);
    taken = end;
    if (newline != nullptr && endsWithLineBreak(line_)) {
      complete = true;
      return taken;
    }
  }
  return taken;
}

bool chunkedUnpack::endLine() {
  const std::string_view line(line_.data(), line_.size() - 2);
  if (stage_ == Stage::kTrailer) {
    // Trailer lines are dropped up to the empty line that ends the body.
    if (line.empty()) {
      stage_ = Stage::kComplete;
    }
    line_.clear();
    return true;
  }
  if (!parseChunkSize(line, chunkLeft_)) {
    return fail();
  }
  line_.clear();
  stage_ = chunkLeft_ == 0 ? Stage::kTrailer : Stage::kData;
  return true;
}

bool chunkedUnpack::consume(const void* data, size_t length) {
  const auto* bytes = static_cast<const char*>(data);
  while (length > 0) {
    switch (stage_) {
      case Stage::kFailed:
        return false;
      case Stage::kComplete:
        // Nothing after the end of the trailer belongs to the body.
        return true;
      case Stage::kSizeLine:
      case Stage::kTrailer: {
        bool complete = false;
        const std::size_t taken = takeLine(bytes, length, complete);
        bytes += taken;
        length -= taken;
        if (complete) {
          if (!endLine()) {
            return false;
          }
        } else if (line_.size() > DecodeLimits::kChunkLineBytes + 1) {
          // Longer than the limit and still no line break: no size or trailer line.
          return fail();
        }
        break;
      }
      case Stage::kData: {
        const std::size_t take =
            static_cast<std::size_t>(std::min<uint64_t>(chunkLeft_, length));
        if (!downstream_.consume(bytes, take)) {
          return fail();
        }
        bytes += take;
        length -= take;
        chunkLeft_ -= take;
        if (chunkLeft_ == 0) {
          stage_ = Stage::kDataEnd;
          lineBreakSeen_ = 0;
        }
        break;
      }
      case Stage::kDataEnd:
        if (*bytes != (lineBreakSeen_ == 0 ? '\r' : '\n')) {
          return fail();
        }
        ++bytes;
        --length;
        if (++lineBreakSeen_ == 2) {
          stage_ = Stage::kSizeLine;
        }
        break;
    }
  }
  return stage_ != Stage::kFailed;
}

bool chunkedUnpack::close() {
  // The body is whole once the last chunk was seen, even without its final line break.
  return stage_ == Stage::kTrailer || stage_ == Stage::kComplete;
}
