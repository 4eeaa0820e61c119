/*
 * Runs one inserter thread, which keeps reinserting whichever of eight keys is missing and so
 * evicts others, against eight reader threads asking for fields of the same keys. A reader that
 * gets a field must get exactly that key's string for that number. A reader that is refused must
 * be left with an empty string. Any other outcome, or a refused insert, counts as a wrong answer,
 * while the thread sanitizer flags any data race inside the cache.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "shared/vxcc/base/codecs/KeyedBlobCache.h"

namespace {

constexpr int kKeys = 8;
constexpr int kRounds = 10000;
constexpr int kReaders = 8;
constexpr int kFieldsPerBlob = 20;

// Strings "key <k> field <i>", front-coded as the map data writes them.
std::string blobOfKey(int key) {
  std::string blob;
  const std::string stem = "key " + std::to_string(key) + " field ";
  for (int field = 1; field <= kFieldsPerBlob; ++field) {
    if (field == 1) {
      blob += stem;
    } else {
      blob += static_cast<char>(stem.size());
    }
    blob += std::to_string(field);
    blob += '\0';
  }
  return blob;
}

}  // namespace

TEST(KeyedBlobCacheThreads, ReadersSeeOnlyTheirKeysStringsWhileAnInserterEvicts) {
  KeyedBlobCache cache;
  std::vector<std::string> blobs;
  for (int key = 0; key < kKeys; ++key) {
    blobs.push_back(blobOfKey(key));
  }
  std::atomic<int> wrongAnswers{0};
  std::atomic<int> hits{0};

  std::vector<std::thread> threads;
  threads.emplace_back([&] {
    for (int round = 0; round < kRounds; ++round) {
      const int key = round % kKeys;
      if (!cache.contains(key)) {
        MemoryStream blob(reinterpret_cast<std::uint8_t*>(blobs[key].data()), blobs[key].size());
        if (!cache.insert(blob, key)) {
          ++wrongAnswers;
        }
      }
    }
  });
  for (int reader = 0; reader < kReaders; ++reader) {
    threads.emplace_back([&, reader] {
      std::string field;
      for (int round = 0; round < kRounds; ++round) {
        const int key = (round + reader) % kKeys;
        const int number = 1 + (round * 7 + reader) % kFieldsPerBlob;
        if (cache.getField(number, field, key)) {
          ++hits;
          if (field != "key " + std::to_string(key) + " field " + std::to_string(number)) {
            ++wrongAnswers;
          }
        } else if (!field.empty()) {
          ++wrongAnswers;
        }
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(wrongAnswers.load(), 0);
  // Nothing to assert on the hit count: scheduling decides it.
  RecordProperty("hits", hits.load());
}
