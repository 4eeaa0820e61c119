/*
 * Tests KeyedBlobCache, which stores NUL-terminated, front-coded string blobs under integer keys
 * and evicts first in, first out, holding four keys at once in these tests. A blob is checked
 * whole before insertion. A malformed one is refused, logged under the Core module, and leaves
 * every key and the eviction order as they were. The program replaces global operator new so that
 * one test can make every allocation fail during an insert and check that no key then reads
 * another key's strings.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/codecs/KeyedBlobCache.h"

using namespace std::string_literals;

namespace {

// While set, every operator new of this test program fails.
std::atomic<bool> failAllocations{false};

}  // namespace

// Replaces the allocator for the whole test program. A zero-byte request asks malloc for one byte,
// since malloc(0) may return null, which this code would treat as failure and throw.
void* operator new(std::size_t size) {
  void* memory = failAllocations.load() ? nullptr : std::malloc(size == 0 ? 1 : size);
  if (memory == nullptr) {
    throw std::bad_alloc();
  }
  return memory;
}

// Both the plain and the sized delete are replaced, so every block from the malloc above goes back
// through free.
void operator delete(void* memory) noexcept {
  std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}

namespace {

// The first field is read in full. Byte 5 after its NUL reuses the first five bytes of the
// previous string, "Main ", and appends "Road", giving "Main Road". "Elm" starts with a letter and
// so stands alone.
const std::string kMainStreetBlob = "Main Street\0\x05Road\0Elm\0"s;

// Takes the bytes by value so the MemoryStream can point at a mutable copy.
bool insertBytes(KeyedBlobCache& cache, std::string bytes, std::int32_t key) {
  MemoryStream blob(reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size());
  return cache.insert(blob, key);
}

std::vector<std::string> fieldsOf(const KeyedBlobCache& cache, std::int32_t key) {
  std::vector<std::string> fields;
  std::string field;
  // Field numbers start at 1, and the loop stops at the first number getField refuses, so the
  // fields come back in order.
  for (std::int32_t number = 1; cache.getField(number, field, key); ++number) {
    fields.push_back(field);
  }
  return fields;
}

std::vector<std::int32_t> keysHeld(const KeyedBlobCache& cache, std::int32_t from,
                                   std::int32_t to) {
  std::vector<std::int32_t> keys;
  for (std::int32_t key = from; key <= to; ++key) {
    if (cache.contains(key)) {
      keys.push_back(key);
    }
  }
  return keys;
}

}  // namespace

TEST(KeyedBlobCache, DecodesFrontCodedFields) {
  KeyedBlobCache cache;
  ASSERT_TRUE(insertBytes(cache, kMainStreetBlob, 7));
  EXPECT_TRUE(cache.contains(7));
  EXPECT_EQ(fieldsOf(cache, 7), (std::vector<std::string>{"Main Street", "Main Road", "Elm"}));

  // Each refusal (field 0, a field past the last, or an absent key) also clears the output string.
  std::string out = "stale";
  EXPECT_FALSE(cache.getField(0, out, 7));
  EXPECT_EQ(out, "");
  out = "stale";
  EXPECT_FALSE(cache.getField(4, out, 7));
  EXPECT_EQ(out, "");
  out = "stale";
  EXPECT_FALSE(cache.getField(1, out, 8));
  EXPECT_EQ(out, "");
}

TEST(KeyedBlobCache, EvictsFirstInFirstOut) {
  KeyedBlobCache cache;
  for (std::int32_t key = 10; key <= 14; ++key) {
    ASSERT_TRUE(insertBytes(cache, "blob " + std::to_string(key) + '\0', key));
  }
  // Five inserts into four slots push out key 10, the first one in.
  EXPECT_EQ(keysHeld(cache, 0, 20), (std::vector<std::int32_t>{11, 12, 13, 14}));
  // Key 14 took over slot 0 and holds its own blob, not key 10's.
  EXPECT_EQ(fieldsOf(cache, 14), (std::vector<std::string>{"blob 14"}));

  ASSERT_TRUE(insertBytes(cache, "blob 15\0"s, 15));
  EXPECT_EQ(keysHeld(cache, 0, 20), (std::vector<std::int32_t>{12, 13, 14, 15}));
  EXPECT_EQ(fieldsOf(cache, 12), (std::vector<std::string>{"blob 12"}));
}

TEST(KeyedBlobCache, AnInsertThatMeetsAnAllocationFailureLeavesEveryKeyItsOwnStrings) {
  KeyedBlobCache cache;
  // Index 0 is empty so that each key indexes its own fields directly.
  const std::vector<std::vector<std::string>> fields = {
      {}, {"a0", "a1", "a2"}, {"b0", "b1", "b2"}, {"c0", "c1", "c2"},
      {"d0", "d1", "d2"}, {"e0", "e1"}, {"f0", "f1"}};
  const auto blobOf = [&](std::int32_t key) {
    std::string blob;
    for (const std::string& field : fields[static_cast<std::size_t>(key)]) {
      blob += field + '\0';
    }
    return blob;
  };
  const auto expectEveryKeyReadsItsOwn = [&](const char* when) {
    for (std::int32_t key = 1; key < static_cast<std::int32_t>(fields.size()); ++key) {
      if (cache.contains(key)) {
        EXPECT_EQ(fieldsOf(cache, key), fields[static_cast<std::size_t>(key)])
            << "key " << key << " " << when;
      }
    }
  };
  for (std::int32_t key = 1; key <= 4; ++key) {
    ASSERT_TRUE(insertBytes(cache, blobOf(key), key));
  }
  // Key 5 evicts key 1; whatever step of it fails, no key may end up with another's
  // strings, neither now nor after the next insert.
  const std::string five = blobOf(5);
  bool stored = false;
  // With the flag set, every allocation inside the insert fails, so the insert may return false or
  // throw bad_alloc; both outcomes are accepted.
  failAllocations = true;
  try {
    stored = insertBytes(cache, five, 5);
  } catch (const std::bad_alloc&) {
  }
  failAllocations = false;
  EXPECT_EQ(cache.contains(5), stored);
  expectEveryKeyReadsItsOwn("after the failing insert");
  ASSERT_TRUE(insertBytes(cache, blobOf(6), 6));
  EXPECT_TRUE(cache.contains(6));
  expectEveryKeyReadsItsOwn("after the next insert");
}

TEST(KeyedBlobCache, PresentKeyIsNeverReplaced) {
  KeyedBlobCache cache;
  ASSERT_TRUE(insertBytes(cache, kMainStreetBlob, 1));
  // Inserting under a key already held reports success but keeps the first blob.
  EXPECT_TRUE(insertBytes(cache, "Other\0"s, 1));
  EXPECT_EQ(fieldsOf(cache, 1), (std::vector<std::string>{"Main Street", "Main Road", "Elm"}));
}

TEST(KeyedBlobCache, ClearEmptiesAndRestartsAtSlotZero) {
  KeyedBlobCache cache;
  for (std::int32_t key = 1; key <= 6; ++key) {
    ASSERT_TRUE(insertBytes(cache, "x\0"s, key));
  }
  // Clearing drops every key and resets the eviction order, so the fifth insert afterwards evicts
  // key 21.
  cache.clear();
  EXPECT_TRUE(keysHeld(cache, 0, 10).empty());
  // Refilling after the clear evicts the first key inserted after it, as
  // from a new cache.
  for (std::int32_t key = 21; key <= 25; ++key) {
    ASSERT_TRUE(insertBytes(cache, "y" + std::to_string(key) + '\0', key));
  }
  EXPECT_EQ(keysHeld(cache, 0, 30), (std::vector<std::int32_t>{22, 23, 24, 25}));
  EXPECT_EQ(fieldsOf(cache, 25), (std::vector<std::string>{"y25"}));
}

TEST(KeyedBlobCache, AcceptsWellFormedEdgeBlobs) {
  const std::string longest(1023, 'L');
  struct Case {
    const char* name;
    std::string blob;
    std::vector<std::string> fields;
  };
  // A field starting with a byte from 1 to 31, as in these cases, reuses that many bytes of the
  // previous string, up to its whole length. Prefix plus rest may reach 1023 bytes (31 + 992).
  // High bytes such as 0xC3 and 0xFF start a full string.
  const std::vector<Case> cases = {
      {"empty blob", "", {}},
      {"lone NUL", "\0"s, {""}},
      {"empty fields between strings", "ab\0\0cd\0"s, {"ab", "", "cd"}},
      {"1023-byte string", longest + '\0', {longest}},
      {"prefix equal to the previous length", "abc\0\x03\0\x03z\0"s, {"abc", "abc", "abcz"}},
      {"prefix byte 1", "abc\0\x01x\0"s, {"abc", "ax"}},
      {"prefix byte 31",
       std::string(40, 'p') + "\0\x1Fq\0"s,
       {std::string(40, 'p'), std::string(31, 'p') + "q"}},
      {"prefix up to 1023 bytes",
       std::string(31, 'a') + '\0' + '\x1F' + std::string(992, 'b') + '\0',
       {std::string(31, 'a'), std::string(31, 'a') + std::string(992, 'b')}},
      {"high bytes start full strings", "\xC3\x89glise\0\xFF\0"s, {"\xC3\x89glise", "\xFF"}},
  };
  for (const Case& c : cases) {
    KeyedBlobCache cache;
    EXPECT_TRUE(insertBytes(cache, c.blob, 3)) << c.name;
    EXPECT_TRUE(cache.contains(3)) << c.name;
    EXPECT_EQ(fieldsOf(cache, 3), c.fields) << c.name;
  }
}

TEST(KeyedBlobCache, RefusesMalformedBlobsWhole) {
  struct Case {
    const char* name;
    std::string blob;
  };
  // Each case breaks one rule: a string over 1023 bytes; a prefix longer than the previous string
  // (4 against "abc", 1 against an empty field); a prefix on the first string; a blob not ending
  // in NUL; or 31 + 993 bytes.
  const std::vector<Case> cases = {
      {"1024-byte string", std::string(1024, 'L') + '\0'},
      {"prefix one above the previous length", "abc\0\x04x\0"s},
      {"prefix after an empty field", "a\0\0\x01x\0"s},
      {"front-coded first string", "\x02x\0"s},
      {"missing final NUL", "Main Street\0Elm"s},
      {"missing only NUL", "x"},
      {"prefix and rest above 1023 bytes",
       std::string(31, 'a') + '\0' + '\x1F' + std::string(993, 'b') + '\0'},
  };
  KeyedBlobCache cache;
  // With all four slots filled, any eviction caused by a refused blob would show up as a lost key.
  for (std::int32_t key = 1; key <= 4; ++key) {
    ASSERT_TRUE(insertBytes(cache, kMainStreetBlob, key));
  }
  for (const Case& c : cases) {
    EXPECT_FALSE(insertBytes(cache, c.blob, 99)) << c.name;
    EXPECT_FALSE(cache.contains(99)) << c.name;
    EXPECT_EQ(keysHeld(cache, 0, 100), (std::vector<std::int32_t>{1, 2, 3, 4})) << c.name;
  }
  for (std::int32_t key = 1; key <= 4; ++key) {
    EXPECT_EQ(fieldsOf(cache, key), (std::vector<std::string>{"Main Street", "Main Road", "Elm"}));
  }
  // A refused blob did not use up the next slot: key 1 is still the first to go.
  ASSERT_TRUE(insertBytes(cache, "new\0"s, 5));
  // Key 1, the oldest, is the one evicted, just as before any refusal.
  EXPECT_EQ(keysHeld(cache, 0, 10), (std::vector<std::int32_t>{2, 3, 4, 5}));
}

TEST(KeyedBlobCache, RefusalIsLoggedUnderCore) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("blob_cache_log_" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  EngineLog& log = EngineLog::instance();
  ASSERT_TRUE(log.setLogFolder(folder.string(), 0));
  log.setOutputBits(EngineLog::kAppendToFile);
  log.setModuleEnabled(static_cast<int32_t>(EngineLogModule::Core), true);

  KeyedBlobCache cache;
  // Prefix 9 exceeds the three bytes of "abc", so the blob is refused.
  EXPECT_FALSE(insertBytes(cache, "abc\0\x09x\0"s, 42));

  // Logging is switched off and the files are removed before the checks, so a failed expectation
  // leaves nothing behind.
  log.setModuleEnabled(static_cast<int32_t>(EngineLogModule::Core), false);
  log.setOutputBits(0);
  std::ifstream file(folder / "Core.appLog");
  std::stringstream content;
  content << file.rdbuf();
  log.deleteLogFiles(EngineLog::kAllModules);
  std::filesystem::remove_all(folder);

  const std::string line = content.str();
  // The line must carry the ERROR level between tabs and name the refused key.
  EXPECT_NE(line.find("\tERROR\t\t"), std::string::npos) << line;
  EXPECT_NE(line.find("key 42"), std::string::npos) << line;
}
