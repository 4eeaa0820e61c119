#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "shared/vxcc/base/streams/FileOrMemoryReader.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

// Readers on several threads load and close large files at once, so the memory one closes
// is handed to another's load; each still reads its own file's bytes.
TEST(FileOrMemoryReaderThreads, LargeLoadsOnSeveralThreadsKeepTheirOwnBytes) {
  ScratchFolder scratch;
  constexpr int kThreads = 4;
  std::vector<std::string> paths;
  std::vector<std::string> contents;
  for (int t = 0; t < kThreads; ++t) {
    const size_t size = (4u << 20) + static_cast<size_t>(t) * 300000;
    paths.push_back(scratch / ("file" + std::to_string(t)));
    contents.push_back(patternBytes(size, static_cast<unsigned>(t + 1)));
    writeWholeFile(paths.back(), contents.back());
  }
  std::vector<int> mismatches(kThreads, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        const auto which = static_cast<size_t>((t + round) % kThreads);
        FileOrMemoryReader reader(paths[which].c_str(), false);
        const MemoryStream* memory = reader.memory();
        if (memory == nullptr ||
            std::string(reinterpret_cast<const char*>(memory->start()), memory->size()) !=
                contents[which]) {
          ++mismatches[static_cast<size_t>(t)];
        }
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(mismatches, std::vector<int>(kThreads, 0));
}

}  // namespace
