/*
 * Checks RouterTextFile's reading: lines longer than its piece limit come back in pieces, line
 * ends are dropped while other bytes stay, comments opened at a line's start hide whole lines, and
 * only regular files up to its size cap open. linesOf gathers every piece of one file so each test
 * compares whole lists.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "shared/vxcc/router/config/RouterTextFile.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

std::vector<std::string> linesOf(const std::string& path) {
  RouterTextFile file;
  // Each piece is copied into an owned string, so the list outlives the file object.
  EXPECT_EQ(file.open(path), RouterTextFile::OpenResult::kOpened);
  std::vector<std::string> lines;
  std::string_view line;
  while (file.nextLine(line)) {
    lines.emplace_back(line);
  }
  return lines;
}

TEST(RouterTextFileTest, LongLinesComeInPiecesOf399) {
  ScratchFolder scratch;
  struct Case {
    size_t length;
    std::vector<size_t> pieces;
  };
  // A line of 399 characters fills a piece; its line end comes alone as an empty piece.
  const std::vector<Case> cases{{398, {398}}, {399, {399, 0}}, {400, {399, 1}}, {100000, {}}};
  for (const Case& c : cases) {
    writeWholeFile(scratch / "long.txt", std::string(c.length, 'x') + "\nH:next\n");
    const std::vector<std::string> lines = linesOf(scratch / "long.txt");
    std::vector<size_t> sizes;
    size_t total = 0;
    // The last line is H:next, so only the pieces before it are measured; a 400-character line
    // gives 399 and 1.
    for (size_t i = 0; i + 1 < lines.size(); ++i) {
      sizes.push_back(lines[i].size());
      total += lines[i].size();
      EXPECT_LE(lines[i].size(), RouterTextFile::kMaxPieceBytes);
    }
    // The 100000-character case lists no sizes; it checks only that each piece fits the limit and
    // that the pieces add up to the line.
    if (!c.pieces.empty()) {
      EXPECT_EQ(sizes, c.pieces) << c.length;
    }
    EXPECT_EQ(total, c.length);
    EXPECT_EQ(lines.back(), "H:next") << c.length;
  }
}

TEST(RouterTextFileTest, LineEndsAndBytesAreKeptApart) {
  ScratchFolder scratch;
  // The length 11 keeps the NUL: a, CRLF, b, LF, an empty line, then c, NUL, d, a lone CR and e.
  writeWholeFile(scratch / "ends.txt", std::string("a\r\nb\n\nc\0d\re", 11) + "\nlast");
  // CRLF and LF both end lines and are dropped; the NUL and the lone CR stay inside the fourth
  // line, and a last line with no line end is still returned.
  EXPECT_EQ(linesOf(scratch / "ends.txt"),
            (std::vector<std::string>{"a", "b", "", std::string("c\0d\re", 5), "last"}));
}

TEST(RouterTextFileTest, CommentsEndWhereTheyClose) {
  ScratchFolder scratch;
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases{
      // A comment closed on its own line hides that line only.
      {"/* one line */\nH:a\nH:b\n", {"H:a", "H:b"}},
      // An open comment runs to the next line holding "*/", that line included.
      {"/* open\nH:a\nstill */ H:b\nH:c\n", {"H:c"}},
      // "/*/" opens without closing.
      {"/*/\nH:a\n*/\nH:b\n", {"H:b"}},
      // A comment left open hides the rest of the file.
      {"H:a\n/*\nH:b\n", {"H:a"}},
      // Only a line beginning with "/*" opens a comment.
      {"H:a /*\nH:b\n", {"H:a /*", "H:b"}},
  };
  for (const Case& c : cases) {
    writeWholeFile(scratch / "comments.txt", c.text);
    EXPECT_EQ(linesOf(scratch / "comments.txt"), c.lines) << c.text;
  }
}

TEST(RouterTextFileTest, OnlyRegularFilesWithinTheCapAreRead) {
  ScratchFolder scratch;
  RouterTextFile file;
  EXPECT_EQ(file.open(scratch / "absent.txt"), RouterTextFile::OpenResult::kMissing);
  // A directory and a FIFO answer kMissing just as an absent path does.
  EXPECT_EQ(file.open(scratch.path()), RouterTextFile::OpenResult::kMissing);
  ASSERT_EQ(mkfifo((scratch / "fifo.txt").c_str(), 0600), 0);
  EXPECT_EQ(file.open(scratch / "fifo.txt"), RouterTextFile::OpenResult::kMissing);

  // A file of exactly kMaxBytes opens; one byte more is kTooLarge.
  writeWholeFile(scratch / "cap.txt", std::string(RouterTextFile::kMaxBytes, '\n'));
  EXPECT_EQ(file.open(scratch / "cap.txt"), RouterTextFile::OpenResult::kOpened);
  writeWholeFile(scratch / "over.txt", std::string(RouterTextFile::kMaxBytes + 1, '\n'));
  EXPECT_EQ(file.open(scratch / "over.txt"), RouterTextFile::OpenResult::kTooLarge);
  std::string_view line;
  // After the refused open nextLine yields nothing, although cap.txt was open on this object
  // before.
  EXPECT_FALSE(file.nextLine(line));

  writeWholeFile(scratch / "empty.txt", "");
  EXPECT_EQ(file.open(scratch / "empty.txt"), RouterTextFile::OpenResult::kOpened);
  // An empty file opens but yields no lines.
  EXPECT_FALSE(file.nextLine(line));
}

}  // namespace
