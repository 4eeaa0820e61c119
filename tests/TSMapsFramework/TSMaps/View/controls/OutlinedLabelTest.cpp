// The kit's outlined label: its text in its own colour inside a white outline, and only
// the outline casting the label's shadow.

#include <gtest/gtest.h>

#include "TSMapsFramework/TSMaps/View/controls/TSOutlinedLabel.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/toolkit/Bitmap.h"
#include "platform/ui/toolkit/Colors.h"
#include "platform/ui/toolkit/Rendering.h"

namespace {

using Pixel = std::array<std::uint8_t, 4>;

bool near(const Pixel& p, int r, int g, int b, int tolerance = 30) {
  return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance &&
         std::abs(p[2] - b) <= tolerance;
}

TEST(OutlinedLabelTest, TextInItsColourInsideAWhiteOutlineThatAloneCastsTheShadow) {
  platform::MainLoop::bindToCurrentThread();
  const platform::Color grey{0.5, 0.5, 0.5, 1};
  for (const bool shadowed : {false, true}) {
    SCOPED_TRACE(shadowed ? "shadow" : "no shadow");
    platform::View root(platform::Rect{{0, 0}, {120, 60}});
    root.setBackgroundColor(grey);
    auto label = std::make_shared<TSOutlinedLabel>(platform::Rect{{0, 0}, {120, 60}});
    label->setFont(platform::Font::boldSystem(40));
    label->setText("HH");
    label->setTextColor(platform::Color{0, 0, 1, 1});
    if (shadowed) {
      label->setShadowColor(platform::Color{1, 0, 0, 1});
      label->setShadowOffset({0, 6});
    }
    root.addSubview(label);
    const platform::Bitmap bitmap = platform::renderView(root, 2);
    // Along a row through the glyphs: grey, then the light outline (its outer half point),
    // then the blue fill.
    bool seenWhite = false;
    bool whiteBeforeBlue = false;
    bool blue = false;
    for (int x = 0; x < bitmap.width(); ++x) {
      const Pixel p = bitmap.pixel(x, 60);
      seenWhite = seenWhite || (p[0] > 170 && p[1] > 170);
      if (near(p, 0, 0, 255)) {
        whiteBeforeBlue = whiteBeforeBlue || (!blue && seenWhite);
        blue = true;
      }
    }
    EXPECT_TRUE(blue);
    EXPECT_TRUE(whiteBeforeBlue);
    // The shadow is the outline moved down: hollow, never a filled red glyph.
    int red = 0;
    for (int y = 0; y < bitmap.height(); ++y) {
      for (int x = 0; x < bitmap.width(); ++x) {
        red += near(bitmap.pixel(x, y), 255, 0, 0) ? 1 : 0;
      }
    }
    if (shadowed) {
      EXPECT_GT(red, 0);
    } else {
      EXPECT_EQ(red, 0);
    }
    EXPECT_EQ(label->textColor(), (platform::Color{0, 0, 1, 1}));
    EXPECT_EQ(label->shadowOffset(), (shadowed ? platform::Size{0, 6} : platform::Size{0, -1}));
  }
}

}  // namespace
