/*
 * Tests that readers of a StyleCollection see whole, consistent content while another thread
 * reloads it from alternating day and night files. It also tests that a reload or switchStyle
 * leaves nothing of the earlier content. Four reader threads each query through a different entry
 * point and count any answer that matches neither file. Meanwhile the main thread reloads 50
 * times.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "shared/vxcc/style/StyleCollection.h"

// Readers of a collection while its content is reloaded from another file: each answer is
// wholly one file's, and nothing of the previous file survives a reload.
namespace {

// The styles folder comes from a build-time macro; each style sits in its own subfolder.
const std::string kStyles = YPK_SOURCE_STYLES;
// The code whose zoom-16 line colour tells the day style from the night style.
constexpr uint16_t kMotorway = 9;

void loadStyle(StyleCollection& style, const char* name) {
  const std::string folder = kStyles + name + "/";
  std::string file = name;
  // The DayStyle folder holds daystyle.json, and every other name is read as nightstyle.json.
  file = folder + (file == "DayStyle" ? "daystyle.json" : "nightstyle.json");
  style.prepareLoad(0, folder, file, 1, 2);
  ASSERT_TRUE(style.load());
}

TEST(StyleReloadTest, ReadersSeeOneFileAtATime) {
  StyleCollection style;
  loadStyle(style, "DayStyle");
  const GLColor day =
      style.findStyle(StyleCollection::StyleMap::Styles, kMotorway, 16)->line.fillColor.value;
  const GLColor dayLandColour = style.snapshot()->world.landColor.value;
  loadStyle(style, "NightStyle");
  const GLColor night =
      style.findStyle(StyleCollection::StyleMap::Styles, kMotorway, 16)->line.fillColor.value;
  // The two colours must differ, or a reader could not tell which file an answer came from.
  ASSERT_NE(day, night);

  std::atomic<bool> done{false};
  std::atomic<int> mixed{0};
  std::vector<std::thread> readers;
  for (int reader = 0; reader < 4; ++reader) {
    // Each reader uses one query path chosen by its index, and it loops until done is set after
    // the reloads.
    readers.emplace_back([&, reader] {
      std::vector<float> widths;
      while (!done.load()) {
        switch (reader) {
          case 0: {
            const auto record = style.findStyle(StyleCollection::StyleMap::Styles, kMotorway, 16);
            if (record == nullptr ||
                (record->line.fillColor.value != day && record->line.fillColor.value != night)) {
              mixed.fetch_add(1);
            }
            break;
          }
          case 1:
            // The widths are indexed by zoom, and a zero at 16 means the code was missing when
            // read.
            style.getStyles(StyleCollection::StyleMap::Styles, kMotorway, widths, 0);
            if (widths[16] == 0.0f) {
              mixed.fetch_add(1);
            }
            break;
          case 2:
            // A zero means the reader saw content with no classes at all.
            if (style.maxFunctionalClass(1, 16) == 0) {
              mixed.fetch_add(1);
            }
            break;
          default: {
            // A snapshot's records and settings come from the same file.
            const auto content = style.snapshot();
            const auto record = content->find(false, kMotorway, 16);
            const bool dayLand = content->world.landColor.value == dayLandColour;
            // The land colour decides which file this snapshot came from, so the record's colour
            // and the five traffic colours must come from that same file.
            if (record == nullptr || record->line.fillColor.value != (dayLand ? day : night) ||
                content->navigation.routeTrafficColors.size() != 5) {
              mixed.fetch_add(1);
            }
            break;
          }
        }
      }
    });
  }
  // Loading starts with the day file, because night was the last one loaded above, so every round
  // changes the content.
  for (int round = 0; round < 50; ++round) {
    loadStyle(style, round % 2 == 0 ? "DayStyle" : "NightStyle");
  }
  done.store(true);
  for (std::thread& reader : readers) {
    reader.join();
  }
  EXPECT_EQ(mixed.load(), 0);
}

TEST(StyleReloadTest, AReloadKeepsNothingOfThePreviousFile) {
  StyleCollection style;
  loadStyle(style, "DayStyle");
  const auto day = style.snapshot();
  loadStyle(style, "NightStyle");
  const auto night = style.snapshot();
  // Every traffic colour differs between the two files, so any colour carried over from the day
  // file would fail here.
  for (const auto& [type, colour] : night->navigation.routeTrafficColors) {
    EXPECT_NE(colour, day->navigation.routeTrafficColors.at(type)) << type;
  }
  // After switchStyle the snapshot has no records and no code names, and the request flag reads 0.
  style.switchStyle();
  EXPECT_TRUE(style.snapshot()->styles.empty());
  EXPECT_TRUE(style.snapshot()->codeNames.empty());
  EXPECT_EQ(style.requestFlag(), 0u);
}

}  // namespace
