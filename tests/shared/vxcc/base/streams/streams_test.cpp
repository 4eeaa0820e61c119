/*
 * Exercises MemoryStream growth, in-place overwrites, bounded reads and wrapped caller buffers. It
 * also covers FileStream opening, folder creation, write-error reporting and taking over an open
 * FILE*. Last come FileOrMemoryReader's whole-file loads, seek and tell in both modes, and the
 * empty state left by every failure. The files live in a ScratchFolder per test, filled through
 * the patternBytes and writeWholeFile helpers. Huge allocations are made to fail softly so the
 * refusal paths can run.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "shared/vxcc/base/streams/FileOrMemoryReader.h"
#include "shared/vxcc/base/streams/FileStream.h"
#include "shared/vxcc/base/streams/MemoryStream.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace fs = std::filesystem;

// Allocations that cannot be served must come back as null here, as they do without the
// sanitizer, so that the refusal paths can be tested.
extern "C" const char* __asan_default_options() {
  return "allocator_may_return_null=1";
}

namespace {

// Copies exactly size() bytes, so NULs in the data are kept in the comparison.
std::string contentOf(const MemoryStream& stream) {
  return std::string(reinterpret_cast<const char*>(stream.start()), stream.size());
}

TEST(MemoryStreamTest, GrowsByTheFactorStepsWithContentIntact) {
  MemoryStream stream(65536);
  const std::string bytes = patternBytes(100000);
  std::vector<size_t> capacities{stream.capacity()};
  for (size_t offset = 0; offset < bytes.size(); offset += 1000) {
    ASSERT_TRUE(stream.consume(bytes.data() + offset, 1000));
    if (stream.capacity() != capacities.back()) {
      capacities.push_back(stream.capacity());
    }
  }
  // Each step is the previous capacity times 1.2, rounded down: 65536 → 78643 → 94371 → 113245.
  // This is the first capacity that holds 100000 bytes.
  EXPECT_EQ(capacities, (std::vector<size_t>{65536, 78643, 94371, 113245}));
  EXPECT_EQ(contentOf(stream), bytes);
  EXPECT_EQ(stream.position(), bytes.size());
}

TEST(MemoryStreamTest, GrowthRuleTable) {
  struct Case {
    size_t capacity, needed, expected;
  };
  // The new capacity is the larger of the needed size and 1.2 times the old one, rounded down. For
  // example, 1024 → 1228 (1228.8), 4 → 10 because 4.8 is too small, and 5 → 6 exactly. A result of
  // 0 means a size that cannot be served.
  const Case cases[] = {
      {65536, 100000, 113245},
      {65536, 65536, 65536},
      {0, 4, 4},
      {0, 10, 10},
      {4, 10, 10},
      {5, 6, 6},
      {5, 7, 7},
      {1024, 1025, 1228},
      {0, SIZE_MAX, 0},
      {16, SIZE_MAX / 2, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MemoryStream::grownCapacity(c.capacity, c.needed), c.expected)
        << c.capacity << " -> " << c.needed;
  }
}

TEST(MemoryStreamTest, TinyCapacitiesGrowToo) {
  // Capacities 0, 1 and 4 still grow to hold 10 bytes, so growth does not stall at a tiny or zero
  // start.
  for (size_t capacity : {0u, 1u, 4u}) {
    MemoryStream stream(capacity);
    ASSERT_TRUE(stream.ownsStorage());
    EXPECT_TRUE(stream.consume("0123456789", 10)) << capacity;
    EXPECT_EQ(contentOf(stream), "0123456789");
    EXPECT_GE(stream.capacity(), 10u);
  }
}

TEST(MemoryStreamTest, WritesBeforeTheDataEndOverwriteInPlace) {
  MemoryStream stream(1024);
  ASSERT_TRUE(stream.consume("abcdef", 6));
  ASSERT_TRUE(stream.setPosition(1));
  // Writing at position 1 overwrites "bc" and moves the position to 3. The next four bytes replace
  // "def" and extend the data by one byte, to seven.
  ASSERT_TRUE(stream.consume("XY", 2));
  EXPECT_EQ(contentOf(stream), "aXYdef");
  EXPECT_EQ(stream.position(), 3u);
  ASSERT_TRUE(stream.consume("1234", 4));
  EXPECT_EQ(contentOf(stream), "aXY1234");
  EXPECT_TRUE(stream.consume(nullptr, 0));
  EXPECT_EQ(contentOf(stream), "aXY1234");
  // Seven bytes end at position 7, so position 8 is past the data and is refused.
  EXPECT_FALSE(stream.setPosition(8));
  EXPECT_TRUE(stream.close());

  // clear drops the data but keeps the storage, and a reservation below the current capacity
  // simply succeeds.
  stream.clear();
  EXPECT_EQ(stream.size(), 0u);
  EXPECT_EQ(stream.capacity(), 1024u);
  EXPECT_TRUE(stream.reserve(5000));
  EXPECT_GE(stream.capacity(), 5000u);
  EXPECT_TRUE(stream.reserve(10));
}

TEST(MemoryStreamTest, ReadsStayWithinTheData) {
  uint8_t bytes[] = {1, 2, 3, 4, 5};
  MemoryStream stream(bytes, sizeof bytes);
  uint8_t out[4] = {};
  ASSERT_TRUE(stream.read(out, 3));
  EXPECT_EQ(out[2], 3);
  EXPECT_EQ(stream.remaining(), 2u);
  // A read longer than what remains fails without moving the cursor, so the two bytes can still be
  // read whole afterwards.
  EXPECT_FALSE(stream.read(out, 3));
  EXPECT_EQ(stream.remaining(), 2u);
  EXPECT_TRUE(stream.read(out, 2));
  EXPECT_TRUE(stream.read(out, 0));
}

// A wrapped buffer is not owned. It cannot be reserved, even by 0, and it is not freed or
// rewritten when the stream ends.
TEST(MemoryStreamTest, WrappedBufferNeverGrowsAndIsLeftToItsOwner) {
  char buffer[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  const std::string caller = "0123456789";
  {
    MemoryStream stream(reinterpret_cast<uint8_t*>(buffer), sizeof buffer);
    EXPECT_FALSE(stream.ownsStorage());
    EXPECT_FALSE(stream.reserve(0));
    EXPECT_FALSE(stream.reserve(4));
    ASSERT_TRUE(stream.consume("AB", 2));
    // At position 2, seven bytes would need 9 of the 8 available, so the write is refused whole
    // and nothing is copied.
    EXPECT_FALSE(stream.consume(caller.data(), 7));
    EXPECT_EQ(stream.position(), 2u);
    EXPECT_EQ(std::string(buffer, 8), "ABcdefgh");
    EXPECT_EQ(caller, "0123456789");
    EXPECT_TRUE(stream.consume(nullptr, 0));
    stream.clear();
    // clear on a wrapped buffer leaves its size at the full 8 bytes.
    EXPECT_EQ(stream.size(), 8u);
  }
  EXPECT_EQ(std::string(buffer, 8), "ABcdefgh");
}

TEST(MemoryStreamTest, OverflowingSizesAreRefusedWithoutChange) {
  MemoryStream stream(16);
  ASSERT_TRUE(stream.consume("abc", 3));
  const char byte = 'x';
  // Never read: the needed size overflows before any copy.
  EXPECT_FALSE(stream.consume(&byte, SIZE_MAX));
  EXPECT_FALSE(stream.consume(&byte, SIZE_MAX - 2));
  EXPECT_FALSE(stream.consume(&byte, SIZE_MAX / 2));
  EXPECT_EQ(contentOf(stream), "abc");
  EXPECT_EQ(stream.capacity(), 16u);
  EXPECT_EQ(stream.position(), 3u);
}

TEST(FileStreamTest, OpenCreatesMissingFolders) {
  ScratchFolder scratch;
  const std::string path = scratch / "d1/d2/d3/f";
  FileStream stream;
  // Mode "w+" creates the missing d1/d2/d3 folders. A 1 GiB reservation on a file succeeds, and a
  // second close is harmless.
  ASSERT_TRUE(stream.open(path.c_str(), "w+"));
  EXPECT_TRUE(stream.reserve(1u << 30));
  EXPECT_TRUE(stream.consume("hello", 5));
  EXPECT_TRUE(stream.consume(nullptr, 0));
  EXPECT_TRUE(stream.close());
  EXPECT_EQ(stream.file(), nullptr);
  EXPECT_TRUE(stream.close());
  EXPECT_EQ(readWholeFile(path), "hello");

  FileStream reader(path.c_str(), "r");
  ASSERT_NE(reader.file(), nullptr);
  // A failed open drops the file that was open, and a null mode is refused. After that, writes to
  // the closed stream fail.
  EXPECT_FALSE(reader.open("", "r"));
  EXPECT_EQ(reader.file(), nullptr);
  EXPECT_FALSE(reader.open(path.c_str(), nullptr));
  EXPECT_FALSE(reader.consume("x", 1));
}

// The path is left as given, trailing slash included.
TEST(FileStreamTest, MakeFoldersKeepsTheCallersText) {
  ScratchFolder scratch;
  std::string path = scratch / "a/b/";
  EXPECT_TRUE(FileStream::makeFolders(path));
  EXPECT_EQ(path, scratch / "a/b/");
  EXPECT_TRUE(fs::is_directory(scratch / "a/b"));
  EXPECT_TRUE(FileStream::makeFolders(scratch / "a"));
  writeWholeFile(scratch / "file", "");
  // A regular file in the path cannot become a folder, so both making folders through it and
  // opening a file below it fail.
  EXPECT_FALSE(FileStream::makeFolders(scratch / "file"));
  EXPECT_FALSE(FileStream(std::string(scratch / "file/x").c_str(), "w").file());
}

// /dev/full opens but refuses every write. A small write may be buffered, so the loss can surface
// at consume or at close; the check only requires that both did not succeed.
TEST(FileStreamTest, LostBytesAreReported) {
  FileStream stream("/dev/full", "w");
  ASSERT_NE(stream.file(), nullptr);
  const std::string bytes = patternBytes(1000);
  const bool consumed = stream.consume(bytes.data(), bytes.size());
  const bool closed = stream.close();
  EXPECT_FALSE(consumed && closed);

  FileStream large("/dev/full", "w");
  const std::string many = patternBytes(1 << 20);
  // One MiB cannot all sit in the stream's buffer, so the failure already shows at consume.
  EXPECT_FALSE(large.consume(many.data(), many.size()));
}

// The stream takes ownership of the FILE*; leaving the block closes it, so "kept" is on disk when
// the file is read back.
TEST(FileStreamTest, TakesOverAnOpenFile) {
  ScratchFolder scratch;
  const std::string path = scratch / "taken";
  {
    FileStream stream(fopen(path.c_str(), "w"));
    ASSERT_NE(stream.file(), nullptr);
    EXPECT_TRUE(stream.consume("kept", 4));
  }
  EXPECT_EQ(readWholeFile(path), "kept");
}

class FileOrMemoryReaderTest : public ::testing::Test {
 protected:
  ScratchFolder scratch;
};

TEST_F(FileOrMemoryReaderTest, WholeFileLoadsAreByteExact) {
  // The sizes straddle 65536, and the capacity check shows that even an empty file gets a buffer
  // of at least 65536 bytes.
  for (size_t size : {0u, 1u, 65535u, 65536u, 65537u, 200000u}) {
    const std::string path = scratch / ("file" + std::to_string(size));
    const std::string bytes = patternBytes(size, static_cast<unsigned>(size));
    writeWholeFile(path, bytes);
    FileOrMemoryReader reader(path.c_str(), false);
    ASSERT_NE(reader.memory(), nullptr) << size;
    EXPECT_EQ(reader.file(), nullptr);
    EXPECT_EQ(reader.memory()->size(), size);
    EXPECT_EQ(reader.memory()->cursor(), reader.memory()->start());
    EXPECT_EQ(contentOf(*reader.memory()), bytes) << size;
    EXPECT_GE(reader.memory()->capacity(), std::max<size_t>(size, 65536));
  }
}

// Large loads hand their memory on to the next large load: whichever buffer a load gets,
// fresh or handed on, larger or smaller than the file before, it holds this file's bytes only,
// and keeps them when the file is cut short.
TEST_F(FileOrMemoryReaderTest, LargeLoadsOneAfterAnotherAreByteExact) {
  constexpr size_t kMiB = 1u << 20;
  // The sizes alternate between larger and smaller, so a handed-on buffer is sometimes bigger than
  // the new file. size() must still equal this file's length, with no bytes left over from the
  // earlier, larger file.
  for (size_t size : {5 * kMiB, 6 * kMiB, 5 * kMiB + 3, 12 * kMiB, 4 * kMiB, 6 * kMiB - 1}) {
    const std::string path = scratch / ("large" + std::to_string(size));
    const std::string bytes = patternBytes(size, static_cast<unsigned>(size));
    writeWholeFile(path, bytes);
    FileOrMemoryReader reader(path.c_str(), false);
    ASSERT_NE(reader.memory(), nullptr) << size;
    EXPECT_EQ(reader.memory()->size(), size);
    EXPECT_EQ(reader.memory()->cursor(), reader.memory()->start());
    EXPECT_GE(reader.memory()->capacity(), size);
    // The bytes are the reader's own: a file cut short meanwhile changes nothing.
    ASSERT_EQ(truncate(path.c_str(), 0), 0);
    EXPECT_TRUE(contentOf(*reader.memory()) == bytes) << size;
    fs::remove(path);
  }
}

TEST_F(FileOrMemoryReaderTest, MissingFileIsReportedAndLeavesTheReaderEmpty) {
  const std::string path = scratch / "missing";
  FileOrMemoryReader reader;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(reader.open(path.c_str(), false));
  // The exact message, spacing and newline included, is written to stderr.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "File " + path + " not found !! \n");
  EXPECT_EQ(reader.memory(), nullptr);
  EXPECT_EQ(reader.file(), nullptr);
  // An empty reader ignores seek and reports 0.
  reader.seek(10);
  EXPECT_EQ(reader.tell(), 0u);
}

TEST_F(FileOrMemoryReaderTest, FolderLeavesTheReaderEmpty) {
  FileOrMemoryReader reader(scratch.path().c_str(), false);
  EXPECT_EQ(reader.memory(), nullptr);
  EXPECT_EQ(reader.file(), nullptr);
  EXPECT_EQ(reader.tell(), 0u);
  // /dev/zero has no end, so it cannot be loaded whole and the reader stays empty.
  FileOrMemoryReader device("/dev/zero", false);
  EXPECT_EQ(device.memory(), nullptr);
}

// Whether a huge allocation is refused rather than promised: with overcommit always on, the
// kernel may hand out the address space and the read would really run.
bool hugeAllocationsFail() {
  // If the policy cannot be read, mode stays 1 and the huge-allocation tests skip.
  std::ifstream policy("/proc/sys/vm/overcommit_memory");
  int mode = 1;
  policy >> mode;
  return mode != 1;
}

TEST(MemoryStreamTest, FailedAllocationLeavesAnEmptyStream) {
  if (!hugeAllocationsFail()) {
    GTEST_SKIP() << "the kernel overcommits without limit";
  }
  // The request is 2^42 bytes (4 TiB). On failure the stream owns nothing, has capacity 0 and
  // refuses writes.
  MemoryStream stream(size_t{1} << 42);
  EXPECT_FALSE(stream.ownsStorage());
  EXPECT_EQ(stream.capacity(), 0u);
  EXPECT_FALSE(stream.consume("x", 1));
}

TEST_F(FileOrMemoryReaderTest, FileTooLargeForMemoryLeavesTheReaderEmpty) {
  if (!hugeAllocationsFail()) {
    GTEST_SKIP() << "the kernel overcommits without limit";
  }
  const std::string path = scratch / "sparse";
  FILE* file = fopen(path.c_str(), "w");
  ASSERT_NE(file, nullptr);
  // The sparse 4 TiB file takes almost no disk space, yet its size alone makes the load fail.
  const bool sized = ftruncate(fileno(file), off_t{1} << 42) == 0;
  fclose(file);
  if (!sized) {
    GTEST_SKIP() << "no sparse file of 4 TiB on this file system";
  }
  FileOrMemoryReader reader;
  EXPECT_FALSE(reader.open(path.c_str(), false));
  EXPECT_EQ(reader.memory(), nullptr);
  EXPECT_EQ(reader.tell(), 0u);
}

TEST_F(FileOrMemoryReaderTest, SeekAndTellAgreeInBothModes) {
  const std::string path = scratch / "data";
  const std::string bytes = patternBytes(100000);
  writeWholeFile(path, bytes);
  for (bool keepFile : {false, true}) {
    FileOrMemoryReader reader(path.c_str(), keepFile);
    ASSERT_EQ(keepFile, reader.file() != nullptr);
    ASSERT_EQ(!keepFile, reader.memory() != nullptr);
    // Seeking to 100000, the exact end of the data, is allowed in both modes.
    for (uint64_t offset : {0u, 1u, 65536u, 99999u, 100000u}) {
      reader.seek(offset);
      EXPECT_EQ(reader.tell(), offset) << keepFile;
    }
    reader.seek(70000);
    char byte = 0;
    if (keepFile) {
      ASSERT_EQ(fread(&byte, 1, 1, reader.file()->file()), 1u);
    } else {
      ASSERT_TRUE(reader.memory()->read(&byte, 1));
    }
    EXPECT_EQ(byte, bytes[70000]);
    // One byte read after seeking to 70000 moves tell to 70001, whether it was read from the FILE
    // or from memory.
    EXPECT_EQ(reader.tell(), 70001u);
    reader.close();
    EXPECT_EQ(reader.memory(), nullptr);
    EXPECT_EQ(reader.file(), nullptr);
  }
  // Past the data the memory cursor stops at the end.
  FileOrMemoryReader memory(path.c_str(), false);
  // Past the data, seek clamps to the data size instead of failing.
  memory.seek(1u << 30);
  EXPECT_EQ(memory.tell(), bytes.size());
  EXPECT_EQ(memory.memory()->remaining(), 0u);
}

TEST_F(FileOrMemoryReaderTest, ReopeningDropsWhatWasOpen) {
  const std::string path = scratch / "data";
  writeWholeFile(path, "abc");
  FileOrMemoryReader reader(path.c_str(), true);
  ASSERT_NE(reader.file(), nullptr);
  // Reopening in memory mode drops the file that was kept.
  EXPECT_TRUE(reader.open(path.c_str(), false));
  EXPECT_EQ(reader.file(), nullptr);
  ASSERT_NE(reader.memory(), nullptr);
  testing::internal::CaptureStderr();
  // A failed open also drops the memory loaded before. The not-found message is captured only to
  // keep it off the test output.
  EXPECT_FALSE(reader.open(std::string(scratch / "gone").c_str(), false));
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(reader.memory(), nullptr);
}

}  // namespace
