/*
 * Runs EngineLog from several threads at once. The first test has eight threads write numbered
 * error lines to one module file. It then checks that each line arrives whole, exactly once, and
 * in the order its thread wrote it. The second test changes the output bits, module and level
 * switches and folder while four threads keep logging, and checks only that all these calls run
 * side by side to the end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <regex>
#include <thread>

#include "shared/vxcc/base/log/EngineLog.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

TEST(EngineLogThreads, ConcurrentLinesStayWholeAndInThreadOrder) {
  ScratchFolder scratch;
  EngineLog& log = EngineLog::instance();
  log.setOutputBits(EngineLog::kAppendToFile);
  log.setModuleEnabled(static_cast<int32_t>(EngineLogModule::Router), true);
  ASSERT_TRUE(log.setLogFolder(scratch / "logs", 0));

  constexpr int kThreads = 8;
  constexpr int kLinesPerThread = 500;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < kLinesPerThread; ++i) {
        engineLogError(EngineLogModule::Router, "msg %d", t * kLinesPerThread + i);
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }

  const std::string text = readWholeFile(scratch / "logs/Router.appLog");
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  const auto lines = splitLinesOf(text);
  // The file must hold 8 × 500 = 4000 lines, so no line was lost, merged or split.
  ASSERT_EQ(lines.size(), static_cast<size_t>(kThreads * kLinesPerThread));
  const std::regex line(
      "^t([0-9]+)\tERROR\t\t[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\tmsg ([0-9]+)$");
  std::map<std::string, int> lastByThread;
  std::vector<bool> seen(kThreads * kLinesPerThread, false);
  for (const std::string& entry : lines) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(entry, match, line)) << entry;
    const int number = std::stoi(match[2]);
    ASSERT_LT(number, kThreads * kLinesPerThread);
    EXPECT_FALSE(seen[number]);
    seen[number] = true;
    // Lines are grouped by their t-number tag, and each thread's numbers must rise, so its lines
    // keep the order it wrote them.
    auto [it, inserted] = lastByThread.emplace(match[1], number);
    if (!inserted) {
      EXPECT_GT(number, it->second) << "thread " << match[1];
      it->second = number;
    }
  }
  // There must be eight distinct tags, one for each writing thread.
  EXPECT_EQ(lastByThread.size(), static_cast<size_t>(kThreads));
}

TEST(EngineLogThreads, SwitchesChangeWhileThreadsLog) {
  ScratchFolder scratch;
  EngineLog& log = EngineLog::instance();
  ASSERT_TRUE(log.setLogFolder(scratch / "logs", 0));
  std::atomic<bool> done{false};
  std::vector<std::thread> writers;
  for (int t = 0; t < 4; ++t) {
    writers.emplace_back([&done] {
      while (!done) {
        engineLog(EngineLogModule::Core, "line");
        engineLogError(EngineLogModule::Router, "error");
      }
    });
  }
  for (int round = 0; round < 200; ++round) {
    log.setOutputBits(round % 2 == 0 ? EngineLog::kAppendToFile : 0);
    log.setModuleEnabled(static_cast<int32_t>(EngineLogModule::Core), round % 3 == 0);
    log.setLevelSwitches(round % 2 == 0, round % 5 != 0, false);
    // Rounds 0, 50, 100 and 150 move the log to a fresh folder while the writers run.
    if (round % 50 == 0) {
      log.setLogFolder(scratch / ("logs" + std::to_string(round)), 0);
    }
  }
  done = true;
  for (auto& writer : writers) {
    writer.join();
  }
}

}  // namespace
