#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// One of the router's text files, held whole in memory and handed out piece by piece.
// Only regular files up to kMaxBytes are read: a folder or a FIFO is never opened as a
// file, and no input decides how much is allocated beyond that cap.
class RouterTextFile {
 public:
  static constexpr std::size_t kMaxBytes = 4u << 20;
  // A line longer than this is read in several pieces, each taken as a line of its own.
  static constexpr std::size_t kMaxPieceBytes = 399;

  enum class OpenResult { kOpened, kMissing, kTooLarge };

  OpenResult open(const std::string& path);

  // The next piece of at most maxBytes bytes, ending after a line end if one comes first;
  // the line end ("\n", "\r\n") is not part of the answer. False at the end of the file.
  bool nextPiece(std::size_t maxBytes, std::string_view& piece);

  // The next piece of kMaxPieceBytes outside comments. A piece beginning with "/*" opens a
  // comment; when "*/" follows later in that piece the comment ends there, otherwise it
  // ends with the next piece holding "*/". Both are skipped.
  bool nextLine(std::string_view& line);

 private:
  std::string bytes_;
  std::size_t position_ = 0;
};
