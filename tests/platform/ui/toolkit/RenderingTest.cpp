/*
 * Renders views and windows to bitmaps and checks exact pixels: background colours at scale 1 and
 * 2, repeating patterns, alpha, clipping, hiding, rotation, label ink bounds, slider tracks with
 * caps, the window's status strip under a navigation bar, and borders. renderView and renderWindow
 * take a scale, so a point at scale 2 covers 2 by 2 pixels, and the expected pixel coordinates
 * below are point positions multiplied by that scale. pixelNear compares the RGB channels of a
 * single pixel, with an optional tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/ui/toolkit/Bitmap.h"
#include "platform/ui/toolkit/Colors.h"
#include "platform/ui/toolkit/Image.h"
#include "platform/ui/toolkit/Label.h"
#include "platform/ui/toolkit/NavigationController.h"
#include "platform/ui/toolkit/Rendering.h"
#include "platform/ui/toolkit/Slider.h"
#include "platform/ui/toolkit/Window.h"
#include "tests/platform/ui/toolkit/ToolkitTestSupport.h"

namespace platform {
namespace {

using testing::pixelNear;
using testing::ToolkitTest;

class RenderingTest : public ToolkitTest {};

TEST_F(RenderingTest, BackgroundsAreExactAtEveryScale) {
  View view(Rect{{0, 0}, {30, 20}});
  view.setBackgroundColor(rgb(170, 200, 51));
  for (double scale : {1.0, 2.0}) {
    const Bitmap bitmap = renderView(view, scale);
    // At scale 2 the 30 by 20 view becomes a 60 by 40 bitmap.
    EXPECT_EQ(bitmap.width(), static_cast<int>(30 * scale));
    EXPECT_EQ(bitmap.height(), static_cast<int>(20 * scale));
    EXPECT_TRUE(pixelNear(bitmap, 0, 0, {170, 200, 51}));
    EXPECT_TRUE(pixelNear(bitmap, bitmap.width() - 1, bitmap.height() - 1, {170, 200, 51}));
  }
  // Sizes that do not fill whole pixels round up.
  View odd(Rect{{0, 0}, {10.25, 3}});
  // 10.25 points times 2 is 20.5 pixels, which rounds up to 21.
  EXPECT_EQ(renderView(odd, 2).width(), 21);
}

TEST_F(RenderingTest, PatternsRepeatWithTheirPeriodFromTheViewOrigin) {
  View view(Rect{{0, 0}, {10, 10}});
  view.setBackgroundColor(PatternColor{Image::named("checker.png")});
  const Bitmap bitmap = renderView(view, 1);
  for (int y = 0; y < 10; ++y) {
    for (int x = 0; x < 10; ++x) {
      const bool red = (x + y) % 2 == 0;
      // The checker lands on whole pixels from (0, 0): red where x + y is even, blue where it is
      // odd. An offset pattern origin would swap the colours.
      ASSERT_TRUE(pixelNear(bitmap, x, y, red ? std::array{255, 0, 0} : std::array{0, 0, 255}));
    }
  }
}

TEST_F(RenderingTest, AlphaClippingHiddenAndTransforms) {
  View root(Rect{{0, 0}, {40, 40}});
  root.setBackgroundColor(whiteColor());
  auto half = std::make_shared<View>(Rect{{0, 0}, {10, 10}});
  half->setBackgroundColor(redColor());
  half->setAlpha(0.5);
  root.addSubview(half);
  auto clip = std::make_shared<View>(Rect{{20, 0}, {10, 10}});
  clip->setClipsToBounds(true);
  auto overflowing = std::make_shared<View>(Rect{{0, 0}, {10, 30}});
  overflowing->setBackgroundColor(blackColor());
  clip->addSubview(overflowing);
  root.addSubview(clip);
  auto hidden = std::make_shared<View>(Rect{{0, 20}, {10, 10}});
  hidden->setBackgroundColor(blackColor());
  hidden->setHidden(true);
  root.addSubview(hidden);
  auto turned = std::make_shared<View>(Rect{{20, 20}, {20, 4}});
  turned->setBackgroundColor(blackColor());
  turned->setTransform(AffineTransform::rotation(M_PI / 2));
  root.addSubview(turned);

  const Bitmap bitmap = renderView(root, 1);
  // Red at alpha 0.5 over white gives (255, 128, 128), allowed to be off by 1.
  EXPECT_TRUE(pixelNear(bitmap, 5, 5, {255, 128, 128}, 1));
  EXPECT_TRUE(pixelNear(bitmap, 25, 5, {0, 0, 0}));
  // The overflowing child reaches y = 30, but its clipping parent ends at y = 10.
  EXPECT_TRUE(pixelNear(bitmap, 25, 15, {255, 255, 255})) << "clipped away";
  EXPECT_TRUE(pixelNear(bitmap, 5, 25, {255, 255, 255})) << "hidden";
  // Turned a quarter about its centre (30, 22): now 4 wide and 20 high.
  EXPECT_TRUE(pixelNear(bitmap, 30, 14, {0, 0, 0}));
  // The original frame covered x 20..40 at y 22; after the quarter turn it covers only x 28..32,
  // so (22, 22) is white.
  EXPECT_TRUE(pixelNear(bitmap, 22, 22, {255, 255, 255}));
}

TEST_F(RenderingTest, LabelInkStaysInsideItsFrameForHugeAndHostileText) {
  std::string text;
  for (int i = 0; i < 10000; ++i) {
    // 10000 characters with a space every seventh, so text can wrap and still far overflows a
    // 60-point label.
    text += i % 7 == 0 ? " " : "W";
  }
  const std::string hostile =
      std::string("\xff\xfe bad \x01\x02 \0 nul", 16) + "\u05e9\u05dc\u05d5\u05dd";
  for (const std::string& shown : {text, hostile}) {
    // Both line-count settings are tried for each text.
    for (int lines : {1, 0}) {
      View root(Rect{{0, 0}, {100, 100}});
      root.setBackgroundColor(whiteColor());
      auto label = std::make_shared<Label>(Rect{{20, 20}, {60, 60}});
      label->setNumberOfLines(lines);
      label->setText(shown);
      root.addSubview(label);
      const Bitmap bitmap = renderView(root, 2);
      bool inked = false;
      for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
          // At scale 2 the label's frame of 20..80 points becomes pixels 40..160.
          const bool inside = x >= 40 && x < 160 && y >= 40 && y < 160;
          const bool white = bitmap.pixel(x, y) == std::array<std::uint8_t, 4>{255, 255, 255, 255};
          ASSERT_TRUE(inside || white) << "ink at " << x << "," << y;
          inked = inked || !white;
        }
      }
      // Guards against the label passing by drawing nothing at all.
      EXPECT_TRUE(inked);
    }
  }
}

TEST_F(RenderingTest, SliderTracksMeetAtTheValueAndKeepTheirLeftCap) {
  auto track = Image::named("track.png");
  ASSERT_TRUE(track);
  EXPECT_EQ(track->scale(), 2);
  Slider slider(Rect{{0, 0}, {200, 10}});
  slider.setThumbImage(Image::empty());
  // Both tracks get an 18-point fixed left cap with no right cap, so the rest of the picture
  // stretches.
  slider.setMinimumTrackImage(track->stretchable(18, 0));
  slider.setMaximumTrackImage(track->stretchable(18, 0));
  slider.setValue(std::nan(""));
  slider.setValue(7);
  // The NaN is ignored without harm, and 7 is clamped to 1, the maximum.
  EXPECT_EQ(slider.value(), 1);
  slider.setValue(0.6);
  const Bitmap bitmap = renderView(slider, 2);
  // The minimum track spans 120 points: 18 red, then green stretched, then 21 blue.
  EXPECT_TRUE(pixelNear(bitmap, 35, 10, {255, 0, 0}));
  // Pixel 35 is 17.5 points, still in the cap; pixel 38 is 19 points, past it.
  EXPECT_TRUE(pixelNear(bitmap, 38, 10, {0, 255, 0}));
  EXPECT_TRUE(pixelNear(bitmap, 190, 10, {0, 255, 0}));
  // The blue end occupies points 99..120, so pixel 236 (118 points) is blue.
  EXPECT_TRUE(pixelNear(bitmap, 236, 10, {0, 0, 255}));
  // The maximum track starts again with its cap at 120 points.
  EXPECT_TRUE(pixelNear(bitmap, 242, 10, {255, 0, 0}));
}

TEST_F(RenderingTest, WindowsDrawTheStatusStripInTheBarColourAndRenderIdentically) {
  auto windowHandle = std::make_shared<Window>();
  Window& window = *windowHandle;
  auto content = std::make_shared<ViewController>();
  auto navigation = std::make_shared<NavigationController>(content);
  navigation->navigationBar().setBarTintColor(blackColor());
  navigation->navigationBar().setTranslucent(false);
  content->view()->setBackgroundColor(whiteColor());
  content->setTitle("Cities");
  window.setRootViewController(navigation);
  window.makeKeyAndVisible();
  const Bitmap first = renderWindow(window, 2);
  // 640 by 1136 at scale 2 means the window is 320 by 568 points.
  EXPECT_EQ(first.width(), 640);
  EXPECT_EQ(first.height(), 1136);
  // With an opaque bar, the content starts below the status strip and the bar at 64 points, and is
  // 568 - 64 = 504 tall.
  EXPECT_EQ(content->view()->frame(), (Rect{{0, 64}, {320, 504}}));
  // Pixel row 10 lies in the status strip, which must take the bar's black; row 60 (30 points)
  // lies in the bar itself.
  EXPECT_TRUE(pixelNear(first, 10, 10, {0, 0, 0}));
  EXPECT_TRUE(pixelNear(first, 10, 60, {0, 0, 0}));
  EXPECT_TRUE(pixelNear(first, 10, 300, {255, 255, 255}));
  // Rendering the same window twice must give the same bytes.
  EXPECT_TRUE(first.sameContents(renderWindow(window, 2)));

  navigation->navigationBar().setBarTintColor(rgb(170, 200, 51));
  navigation->navigationBar().setTranslucent(true);
  const Bitmap second = renderWindow(window, 1);
  EXPECT_TRUE(pixelNear(second, 5, 5, {170, 200, 51}));
  // A translucent bar lets the content extend underneath it, so the content frame now fills the
  // whole window.
  EXPECT_EQ(content->view()->frame(), (Rect{{0, 0}, {320, 568}}));
  navigation->setNavigationBarHidden(true, false);
  // With the bar hidden, the strip no longer shows the green tint and is expected to be black.
  EXPECT_TRUE(pixelNear(renderWindow(window, 1), 5, 5, {0, 0, 0}));
}

TEST_F(RenderingTest, BordersLieInsideTheBoundsOverTheSubviews) {
  View bar(Rect{{0, 0}, {20, 6}});
  bar.setBackgroundColor(blackColor());
  bar.setBorderWidth(1);
  bar.setBorderColor(whiteColor());
  auto section = std::make_shared<View>(Rect{{10, 0}, {10, 6}});
  section->setBackgroundColor(rgb(255, 0, 0));
  bar.addSubview(section);
  const Bitmap bitmap = renderView(bar, 2);
  // A 1-point border is 2 pixels at scale 2, so pixels 0 and 1 are white and pixel 2 is the black
  // background.
  EXPECT_TRUE(pixelNear(bitmap, 0, 6, {255, 255, 255}));
  EXPECT_TRUE(pixelNear(bitmap, 1, 6, {255, 255, 255}));
  EXPECT_TRUE(pixelNear(bitmap, 2, 6, {0, 0, 0}));
  // The red section covers pixels 20..40, yet at row 1 the border is drawn over it; row 6 is
  // inside the border and shows red.
  EXPECT_TRUE(pixelNear(bitmap, 30, 1, {255, 255, 255}));
  EXPECT_TRUE(pixelNear(bitmap, 30, 6, {255, 0, 0}));
  for (double width : {0.0, -1.0, std::nan("")}) {
    bar.setBorderWidth(width);
    // Zero, negative and NaN widths are all read back as 0, and no border is drawn.
    EXPECT_EQ(bar.borderWidth(), 0);
    EXPECT_TRUE(pixelNear(renderView(bar, 2), 0, 6, {0, 0, 0}));
  }
}

}  // namespace
}  // namespace platform
