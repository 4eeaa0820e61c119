/*
 * Composes labels on one thread while the main thread flips the label options and the map language
 * 2000 times, so ThreadSanitizer can report unsynchronized access to the shared settings. Field 0
 * is never empty here, so every composed label must be non-empty.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "shared/vxcc/base/text/LabelLanguages.h"

namespace {

TEST(LabelLanguagesThreadsTest, SettingsChangeWhileLabelsAreComposed) {
  std::atomic<bool> done{false};
  std::thread composer([&] {
    std::string out;
    while (!done.load()) {
      composeBilingualLabel(out, "Londres#London#Londra");
      EXPECT_FALSE(out.empty());
    }
  });
  for (int i = 0; i < 2000; ++i) {
    setLabelLanguageOptions(i % 2 == 0 ? 3 : 1, 1, i % 3 == 0, false);
    setMapLabelLanguage(i % 2 == 0 ? 2 : 1);
  }
  done.store(true);
  composer.join();
}

}  // namespace
