/*
 * Writes hand-built PNG headers into a scratch folder and checks that readPngSize takes width and
 * height from the IHDR chunk alone. Anything else is refused without touching the outputs,
 * including a missing file, a folder and a named pipe.
 */
#include "shared/vxcc/base/codecs/PngHeader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/shared/vxcc/base/PngHeaderBytes.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

TEST(PngHeaderTest, ReadsTheDeclaredSidesWithoutTheImageData) {
  ScratchFolder scratch;
  writeWholeFile(scratch / "wide.png", pngHeaderBytes(8192, 3));
  uint32_t width = 0;
  uint32_t height = 0;
  ASSERT_TRUE(readPngSize(scratch / "wide.png", width, height));
  EXPECT_EQ(width, 8192u);
  EXPECT_EQ(height, 3u);
  // The format's largest sides are read as they are: weighing them is the caller's.
  writeWholeFile(scratch / "largest.png", pngHeaderBytes(0x7FFFFFFF, 0x7FFFFFFF));
  EXPECT_TRUE(readPngSize(scratch / "largest.png", width, height));
  EXPECT_EQ(width, 0x7FFFFFFFu);
}

TEST(PngHeaderTest, AnythingButAPngHeaderOfARegularFileIsRefused) {
  ScratchFolder scratch;
  std::string otherChunk = pngHeaderBytes(4, 4);
  // Offset 12 holds the first chunk's type, after the 8-byte signature and the 4-byte length.
  otherChunk.replace(12, 4, "IDAT");
  std::string wrongLength = pngHeaderBytes(4, 4);
  // Byte 11 is the low byte of the big-endian chunk length, which is 13 for IHDR.
  wrongLength[11] = 14;
  const std::pair<const char*, std::string> cases[] = {
      {"zero width", pngHeaderBytes(0, 4)},
      {"zero height", pngHeaderBytes(4, 0)},
      {"side past the format's", pngHeaderBytes(0x80000000u, 4)},
      {"short", pngHeaderBytes(4, 4).substr(0, 23)},
      {"jpeg", std::string("\xFF\xD8\xFF\xE0", 4) + std::string(40, '\0')},
      {"another first chunk", otherChunk},
      {"IHDR of another length", wrongLength},
      {"empty", ""},
  };
  for (const auto& [what, bytes] : cases) {
    writeWholeFile(scratch / "image.png", bytes);
    uint32_t width = 7;
    uint32_t height = 7;
    EXPECT_FALSE(readPngSize(scratch / "image.png", width, height)) << what;
    // A refused read leaves the caller's values as they were.
    EXPECT_EQ(width, 7u) << what;
  }
  uint32_t width = 0;
  uint32_t height = 0;
  EXPECT_FALSE(readPngSize(scratch / "missing.png", width, height));
  EXPECT_FALSE(readPngSize(scratch.path(), width, height));
  // A pipe is never opened for reading: it would block until someone writes.
  ASSERT_EQ(::mkfifo((scratch / "pipe.png").c_str(), 0600), 0);
  EXPECT_FALSE(readPngSize(scratch / "pipe.png", width, height));
}

}  // namespace
