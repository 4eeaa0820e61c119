/*
 * Eight threads share one UserDefaults. Each writes 200 dictionaries under its own keys and checks
 * them at once, while all of them also overwrite and read one shared key, and on every fiftieth
 * step synchronize and remove a key that was never written. After the joins and a final
 * synchronize, a second instance loaded from the same file must return every per-thread
 * dictionary.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/defaults/UserDefaults.h"
#include "tests/platform/files/ScratchFolder.h"

namespace platform {
namespace {

TEST(UserDefaultsThreads, ConcurrentUseLosesNothing) {
  ScratchFolder folder;
  // The test never creates the Preferences folder before the store writes into it.
  const auto file = folder.path() / "Preferences" / "app.plist";
  UserDefaults defaults(file);
  constexpr int kThreads = 8;
  constexpr int kKeysPerThread = 200;

  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&defaults, t] {
      for (int i = 0; i < kKeysPerThread; ++i) {
        // Keys never clash across threads: thread 3 at step 17 writes "t3.17".
        const std::string key = "t" + std::to_string(t) + "." + std::to_string(i);
        EXPECT_TRUE(defaults.set(key, PlistDictionary{{"thread", t}, {"index", i}}));
        EXPECT_TRUE(defaults.contains(key));
        defaults.set("shared", i);
        defaults.getInteger("shared");
        // Steps 0, 50, 100 and 150 pass this test, so each thread synchronizes four times while
        // the other threads are still writing.
        if (i % 50 == 0) {
          EXPECT_TRUE(defaults.synchronize());
          defaults.remove("t" + std::to_string(t) + ".gone");
        }
      }
    });
  }
  for (auto& thread : threads) {
    thread.join();
  }
  ASSERT_TRUE(defaults.synchronize());

  const UserDefaults reloaded(file);
  for (int t = 0; t < kThreads; ++t) {
    for (int i = 0; i < kKeysPerThread; ++i) {
      const std::string key = "t" + std::to_string(t) + "." + std::to_string(i);
      EXPECT_EQ(reloaded.getDictionary(key), (PlistDictionary{{"thread", t}, {"index", i}})) << key;
    }
  }
  EXPECT_TRUE(reloaded.getInteger("shared"));
}

}  // namespace
}  // namespace platform
