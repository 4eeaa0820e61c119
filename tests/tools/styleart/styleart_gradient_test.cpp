// styleart gradient: the kit's terrain colours, read back as the renderer reads them.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "shared/vxcc/base/text/GradientFile.h"
#include "tests/shared/vxcc/base/ScratchFolder.h"

namespace {

// Runs the styleart binary through the shell with its error output discarded. It returns the exit
// code, or -1 when the child did not exit normally, for example when a signal killed it.
int styleart(const std::string& arguments) {
  const std::string command = std::string(YPK_STYLEART) + " " + arguments + " 2>/dev/null";
  const int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StyleartGradient, WhiteLowGroundThenALightRampByHeight) {
  ScratchFolder scratch;
  ASSERT_EQ(styleart("gradient --output " + scratch / "gradient.txt"), 0);
  std::vector<uint8_t> channels;
  ASSERT_TRUE(readGradientChannelFile(channels, scratch / "gradient.txt"));
  // The gradient holds 1500 entries of four channels each.
  ASSERT_EQ(channels.size(), 1500u * 4);
  // Each entry covers two metres and this lambda leaves out the fourth channel. For example, 2998
  // m is entry 1499, which starts at byte 5996, the last entry.
  const auto entry = [&channels](int metres) {
    const auto at = static_cast<std::size_t>(metres / 2) * 4;
    return std::array<int, 3>{channels[at], channels[at + 1], channels[at + 2]};
  };
  const struct {
    int metres;
    std::array<int, 3> colour;
  } stops[] = {{0, {255, 255, 255}},   {40, {255, 255, 255}},   {300, {236, 230, 214}},
               {700, {214, 203, 183}}, {1500, {196, 188, 176}}, {2998, {250, 250, 250}}};
  for (const auto& stop : stops) {
    EXPECT_EQ(entry(stop.metres), stop.colour) << stop.metres << " m";
  }
  // Halfway between two stops, halfway between their colours.
  EXPECT_EQ(entry(500), (std::array<int, 3>{225, 217, 199}));
  // Every fourth byte, starting at index 3, is alpha, and the whole ramp must be opaque.
  for (std::size_t alpha = 3; alpha < channels.size(); alpha += 4) {
    ASSERT_EQ(channels[alpha], 255) << alpha;
  }
}

TEST(StyleartGradient, UsageAndUnwritableFiles) {
  ScratchFolder scratch;
  // Exit code 2 is for usage errors: no output option, or a misspelt one. Exit code 1 is for an
  // output path whose folder does not exist.
  EXPECT_EQ(styleart("gradient"), 2);
  EXPECT_EQ(styleart("gradient --out " + scratch / "g.txt"), 2);
  EXPECT_EQ(styleart("gradient --output " + scratch / "missing/folder/g.txt"), 1);
}

}  // namespace
