#include "shared/vxcc/router/config/RouterTextFile.h"

#include "shared/vxcc/base/streams/ReadWholeFile.h"

namespace {

std::string_view withoutLineEnd(std::string_view piece) {
  if (!piece.empty() && piece.back() == '\n') {
    // Only an LF, optionally preceded by a CR, is removed. A lone CR stays in the piece.
    piece.remove_suffix(1);
    if (!piece.empty() && piece.back() == '\r') {
      piece.remove_suffix(1);
    }
  }
  return piece;
}

}  // namespace

RouterTextFile::OpenResult RouterTextFile::open(const std::string& path) {
  // Reset so that reopening starts from the beginning of the new contents.
  position_ = 0;
  switch (readRegularFileCapped(path, kMaxBytes, bytes_)) {
    case CappedReadResult::kMissing:
      return OpenResult::kMissing;
    case CappedReadResult::kTooLarge:
      return OpenResult::kTooLarge;
    case CappedReadResult::kRead:
      break;
  }
  return OpenResult::kOpened;
}

bool RouterTextFile::nextPiece(std::size_t maxBytes, std::string_view& piece) {
  // A maxBytes of 0 could never advance, so it ends the reading.
  if (position_ >= bytes_.size() || maxBytes == 0) {
    return false;
  }
  const std::string_view rest = std::string_view(bytes_).substr(position_);
  const std::string_view window = rest.substr(0, maxBytes);
  const std::size_t newline = window.find('\n');
  // For "ab\r\ncd" with maxBytes 10, the first piece covers 4 bytes and reads "ab", and the next
  // reads "cd".
  const std::size_t length = newline == std::string_view::npos ? window.size() : newline + 1;
  position_ += length;
  piece = withoutLineEnd(rest.substr(0, length));
  return true;
}

bool RouterTextFile::nextLine(std::string_view& line) {
  std::string_view piece;
  while (nextPiece(kMaxPieceBytes, piece)) {
    if (piece.substr(0, 2) != "/*") {
      line = piece;
      return true;
    }
    if (piece.find("*/", 2) != std::string_view::npos) {
      continue;
    }
    while (nextPiece(kMaxPieceBytes, piece) && piece.find("*/") == std::string_view::npos) {
    }
  }
  return false;
}
