/*
 * Runs styleart preview on the maps under YPK_DATA_DIR and checks the PNG it writes: the colours
 * each style paints, byte-for-byte repeat runs, and the exit codes for bad views. Every test goes
 * through preview(), which passes the arguments by position, and then reads the image back with
 * colourCounts. The fixture's SetUp stops the test when YPK_DATA_DIR is unset, so the maps path is
 * only used once it is known.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include "platform/image/PNGReader.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

// Exact colours count the pixels inside shapes and lines, away from anti-aliased edges.
std::map<uint32_t, int> colourCounts(const std::string& path) {
  // The pixels are read as four bytes each. The key packs the red, green and blue bytes into one
  // number so it can be compared with hex constants; alpha is dropped.
  const auto image = platform::readPNGFile(path);
  EXPECT_TRUE(image.ok()) << image.error();
  std::map<uint32_t, int> counts;
  // On a failed read the map comes back empty. Callers' checks then fail on counts rather than
  // reading pixels that are not there.
  if (!image.ok()) {
    return counts;
  }
  const auto& pixels = image.value().pixels;
  // The i + 3 bound stops before a trailing partial pixel, so every read stays inside the buffer.
  for (std::size_t i = 0; i + 3 < pixels.size(); i += 4) {
    ++counts[static_cast<uint32_t>(pixels[i]) << 16 | pixels[i + 1] << 8 | pixels[i + 2]];
  }
  return counts;
}

// The styleart command line is positional: style file under YPK_SOURCE_STYLES, maps folder,
// output, fonts, centre, zoom, size. Arguments are not quoted, so none may contain spaces.
int preview(const std::string& style, const std::string& maps, const std::string& output,
            const std::string& centre, const std::string& zoom, const std::string& size) {
  const std::string command = std::string(YPK_STYLEART) + " preview " + YPK_SOURCE_STYLES + style +
                              " " + maps + " " + output + " " + YPK_FONTS + " " + centre + " " +
                              zoom + " " + size + " 2>/dev/null";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class StyleartPreview : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* data = std::getenv("YPK_DATA_DIR");
    ASSERT_NE(data, nullptr);
    maps = std::string(data) + "/maps";
  }

  ScratchFolder scratch;
  std::string maps;
};

// Over the open sea south of the harbour there is only the sea, in each style's colour.
TEST_F(StyleartPreview, OpenSeaIsTheStylesSeaColour) {
  const struct {
    const char* style;
    uint32_t sea;
  } cases[] = {{"DayStyle/daystyle.json", 0xA3CCE9}, {"NightStyle/nightstyle.json", 0x16344D}};
  for (const auto& c : cases) {
    const std::string out = scratch / "sea.png";
    // The same output name is reused for both styles; each run overwrites the last before it is
    // read.
    ASSERT_EQ(preview(c.style, maps, out, "7.4400,43.7250", "16", "32x24"), 0) << c.style;
    const auto counts = colourCounts(out);
    // Exactly one colour must appear, and it must cover all 32 * 24 = 768 pixels.
    ASSERT_EQ(counts.size(), 1u) << c.style;
    EXPECT_EQ(counts.begin()->first, c.sea) << c.style;
    EXPECT_EQ(counts.begin()->second, 32 * 24);
  }
}

// Over the harbour: land, sea, buildings, primary roads and POI plates, each in its colour;
// night draws none of day's.
TEST_F(StyleartPreview, TheHarbourShowsAreasRoadsAndIcons) {
  ASSERT_EQ(preview("DayStyle/daystyle.json", maps, scratch / "day.png", "7.4235,43.7350", "16",
                    "512x384"),
            0);
  const auto day = colourCounts(scratch / "day.png");
  // Land, sea, building fill, primary fill, secondary fill, the transport plate.
  for (const uint32_t colour : {0xF4F1EAu, 0xA3CCE9u, 0xDED5CCu, 0xF8C978u, 0xFCE49Eu, 0x2E8C9Au}) {
    // count() guards the at() call, which would throw for a colour that is absent. The threshold
    // of 50 pixels keeps stray edge pixels from passing.
    EXPECT_GT(day.count(colour) ? day.at(colour) : 0, 50) << std::hex << colour;
  }
  ASSERT_EQ(preview("NightStyle/nightstyle.json", maps, scratch / "night.png", "7.4235,43.7350",
                    "16", "512x384"),
            0);
  const auto night = colourCounts(scratch / "night.png");
  // These are the day colours: land, sea, building fill and primary fill. None of them may appear
  // in the night render.
  for (const uint32_t colour : {0xF4F1EAu, 0xA3CCE9u, 0xDED5CCu, 0xF8C978u}) {
    EXPECT_EQ(night.count(colour), 0u) << std::hex << colour;
  }
  EXPECT_GT(night.count(0x1F2631u) ? night.at(0x1F2631u) : 0, 50);
}

TEST_F(StyleartPreview, DrawsTheSameBytesTwice) {
  for (const char* run : {"first.png", "second.png"}) {
    // The fractional zoom 15.5 is drawn twice to separate files, and both files must be identical
    // bytes.
    ASSERT_EQ(preview("NightStyle/nightstyle.json", maps, scratch / run, "7.4235,43.7350", "15.5",
                      "200x150"),
              0);
  }
  EXPECT_EQ(readWholeFile(scratch / "first.png"), readWholeFile(scratch / "second.png"));
}

TEST_F(StyleartPreview, RefusesABadViewOrAFolderWithoutAMap) {
  const std::string out = scratch / "out.png";
  const struct {
    const char* centre;
    const char* zoom;
    const char* size;
    int status;
  } cases[] = {
      {"7.42,43.73x", "16", "64x64", 2}, {"7.42", "16", "64x64", 2},
      {"7.42,91", "16", "64x64", 2},     {"7.42,43.73", "19", "64x64", 2},
      {"7.42,43.73", "16z", "64x64", 2}, {"7.42,43.73", "16", "0x64", 2},
      {"7.42,43.73", "16", "9000x64", 2},
  };
  // Each case breaks one part of the view: a trailing x on the centre, a missing latitude,
  // latitude 91, zoom 19, a non-numeric zoom, a zero width, or a width of 9000. All of them must
  // exit with 2.
  for (const auto& c : cases) {
    EXPECT_EQ(preview("DayStyle/daystyle.json", maps, out, c.centre, c.zoom, c.size), c.status)
        << c.centre << " " << c.zoom << " " << c.size;
  }
  // The scratch folder holds no map, so the run exits with 1 and must leave no output file behind.
  EXPECT_EQ(preview("DayStyle/daystyle.json", scratch.path(), out, "7.42,43.73", "16", "64x64"), 1);
  EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
