// The scale bar as plain view code: its round distances, sections and labels for given
// scales and formats, its colours, and hostile scales, formats and widths.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "TSMapsFramework/TSMaps/View/controls/TSMapScaleView.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/toolkit/Colors.h"

namespace {

// Before each test, platform::MainLoop is bound to the current thread, ahead of any view being
// made.
class ScaleBarTableTest : public ::testing::Test {
 protected:
  void SetUp() override { platform::MainLoop::bindToCurrentThread(); }

  // The horizontal centre of the label's frame.
  static double centreOf(const platform::Label& label) {
    return label.frame().origin.x + label.frame().size.width / 2;
  }
};

TEST_F(ScaleBarTableTest, TheBarShowsTheRoundDistanceBelowWhatTheWidthCovers) {
  struct Case {
    double viewWidth;
    float scale;
    int format;
    float scaleWidth;
    int sections;
    std::string second, third, fourth;
  };
  // The usable width is the view width less 10, so 200 points here. In the second case 200 points
  // cover 7.4 m, rounded down to 5 m, so the bar is 5 / (7.4 / 200) ≈ 135.1 points in two sections
  // of about 67.6.
  const Case cases[] = {
      // 200 points of 10 m: 2 km, shown as 1.25 km in one section.
      {210, 10.0f, 0, 125.0f, 1, "1.25 km", "0", "0"},
      // 7.4 m: 5 m in two sections.
      {210, 7.4f / 200.0f, 0, 200.0f * 5.0f / 7.4f, 2, "2.5", "5 m", "0"},
      // 5,280 ft is a mile; a foot less stays in feet.
      {210, 5290.0f / 200.0f / 3.28084f, 1, 200.0f * 5280.0f / 5290.0f, 2, "0.5", "1 mi", "0"},
      {210, 5279.0f / 200.0f / 3.28084f, 1, 200.0f * 5000.0f / 5279.0f, 2, "2500", "5000 ft", "0"},
      // 3.75 and 7.5 of a decade: three sections.
      {210, 3.8f / 200.0f, 0, 200.0f * 3.75f / 3.8f, 3, "1.25", "2.5", "3.75 m"},
      {210, 8.0f / 200.0f, 0, 200.0f * 7.5f / 8.0f, 3, "2.5", "5", "7.5 m"},
      // Yards.
      {210, 1800.0f / 200.0f / 1.09361f, 2, 200.0f / 1.0227273f, 2, "0.5", "1 mi", "0"},
      // No scale: no bar.
      {210, 0.0f, 0, 0.0f, 2, "0", "0 m", "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.second + " / " + c.third);
    TSMapScaleView view({{0, 0}, {c.viewWidth, 31}});
    view.setDistanceFormat(c.format);
    view.setScale(c.scale);
    EXPECT_NEAR(view.scaleWidth(), c.scaleWidth, 0.05);
    EXPECT_EQ(view.secondLabel()->text(), c.second);
    EXPECT_EQ(view.thirdLabel()->text(), c.third);
    EXPECT_EQ(view.fourthLabel()->text(), c.fourth);
    // The third label shows from two sections on and the fourth from three; the white section is
    // hidden when there is only one section.
    EXPECT_EQ(view.thirdLabel()->isHidden(), c.sections < 2);
    EXPECT_EQ(view.fourthLabel()->isHidden(), c.sections < 3);
    EXPECT_EQ(view.whiteScaleView()->isHidden(), c.sections == 1);
    const platform::Rect bar = view.scaleView()->frame();
    // The bar sits at x 5 and y 21, is 5 high, and is as wide as scaleWidth.
    EXPECT_EQ(bar.origin.x, 5);
    EXPECT_EQ(bar.origin.y, 21);
    EXPECT_NEAR(bar.size.width, c.scaleWidth, 0.05);
    EXPECT_EQ(bar.size.height, 5);
    // The last label sits on the bar's end; the contrasting section is the second of N.
    const auto& last = c.sections == 1   ? view.secondLabel()
                       : c.sections == 2 ? view.thirdLabel()
                                         : view.fourthLabel();
    // The last label is centred on the bar's end, within one point.
    EXPECT_NEAR(centreOf(*last), 5 + c.scaleWidth, 1.0);
    EXPECT_EQ(view.firstLabel()->frame(), (platform::Rect{{5, 3}, {10, 15}}));
    if (c.sections > 1) {
      // The test expects the white section's x origin and width each to equal one section,
      // scaleWidth / sections.
      EXPECT_NEAR(view.whiteScaleView()->frame().origin.x, c.scaleWidth / c.sections, 0.05);
      EXPECT_NEAR(view.whiteScaleView()->frame().size.width, c.scaleWidth / c.sections, 0.05);
    }
  }
  // The first case's label is centred on x = 130, as wide as its text.
  TSMapScaleView view({{0, 0}, {210, 31}});
  view.setScale(10.0f);
  // 130 is the bar's start at 5 plus its 125 points.
  EXPECT_NEAR(centreOf(*view.secondLabel()), 130, 0.5);
  EXPECT_EQ(view.secondLabel()->frame().size.width,
            std::ceil(view.secondLabel()->font().sizeOfLine("1.25 km").width));
}

TEST_F(ScaleBarTableTest, EachDecadeHasSixBarLengths) {
  struct Case {
    float value;
    int step;
    float aligned;
  };
  for (const float decade : {1.0f, 100.0f, 1000.0f}) {
    for (const Case& c :
         {Case{1.0f, 0, 1.0f}, Case{1.2f, 0, 1.0f}, Case{1.25f, 1, 1.25f}, Case{2.4f, 1, 1.25f},
          Case{2.5f, 2, 2.5f}, Case{3.75f, 3, 3.75f}, Case{4.9f, 3, 3.75f}, Case{5.0f, 4, 5.0f},
          Case{7.4f, 4, 5.0f}, Case{7.5f, 6, 7.5f}, Case{9.9f, 6, 7.5f}}) {
      SCOPED_TRACE(c.value * decade);
      // Each decade has lengths 1, 1.25, 2.5, 3.75, 5 and 7.5, with steps 0, 1, 2, 3, 4 and 6;
      // step 5 is never returned. A value is rounded down to the largest length not above it, for
      // example 4.9 to 3.75.
      EXPECT_EQ(TSMapScaleView::stepForValue(c.value * decade, 8), c.step);
      EXPECT_NEAR(TSMapScaleView::alignedValueForDistance(c.value * decade, 8), c.aligned * decade,
                  1e-4 * decade);
    }
  }
  // Trailing zeros go, and so does a bare decimal point; zeros before the point stay, so "100.000"
  // gives "100".
  EXPECT_EQ(TSMapScaleView::stringWithoutTrailingZeros("2.500"), "2.5");
  EXPECT_EQ(TSMapScaleView::stringWithoutTrailingZeros("100.000"), "100");
  EXPECT_EQ(TSMapScaleView::stringWithoutTrailingZeros("0.125"), "0.125");
  EXPECT_EQ(TSMapScaleView::stringWithoutTrailingZeros(""), "");
  // The arguments are the value, its format and the target format. Metres to feet gives 1000 →
  // 3280.84, and yards to feet multiplies by 3.
  EXPECT_NEAR(TSMapScaleView::convertDistance(1000.0f, 0, 1), 3280.84f, 0.01f);
  EXPECT_NEAR(TSMapScaleView::convertDistance(3.0f, 2, 1), 9.0f, 1e-5f);
  // Format 3 leaves the value unchanged.
  EXPECT_EQ(TSMapScaleView::convertDistance(7.0f, 0, 3), 7.0f);
  std::string unit = "unchanged";
  // Format -1 returns the value and leaves the unit string untouched.
  EXPECT_EQ(TSMapScaleView::displayedValueForDistance(2000.0f, unit, -1), 2000.0f);
  EXPECT_EQ(unit, "unchanged");
  // 2000 yards is at least 1760, so it is shown as 2000 / 1760 ≈ 1.136 mi.
  EXPECT_EQ(TSMapScaleView::displayedValueForDistance(2000.0f, unit, 2), 2000.0f / 1760.0f);
  EXPECT_EQ(unit, "mi");
  EXPECT_EQ(TSMapScaleView::displayedValueForDistance(5280.0f, unit, 1), 1.0f);
  EXPECT_EQ(unit, "mi");
  // 5279 feet is below a mile, so it stays in feet, and its aligned value is 5000.
  EXPECT_EQ(TSMapScaleView::displayedValueForDistance(5279.0f, unit, 1), 5279.0f);
  EXPECT_EQ(unit, "ft");
  EXPECT_EQ(TSMapScaleView::alignedValueForDistance(5279.0f, 8), 5000.0f);
}

TEST_F(ScaleBarTableTest, NightStyleRecoloursAndKeepsTheTexts) {
  TSMapScaleView view({{0, 0}, {200, 31}});
  // Made in night colours.
  EXPECT_TRUE(view.nightStyle());
  EXPECT_EQ(view.mainColor(), platform::whiteColor());
  EXPECT_EQ(view.outlineColor(), platform::blackColor());
  // 200 points at 3.449 cover 689.8 m, rounded down to 500 m in two sections, which gives the
  // labels "250" and "500 m".
  view.setScale(3.449f);
  const std::string second = view.secondLabel()->text();
  const std::string third = view.thirdLabel()->text();
  EXPECT_EQ(second, "250");
  EXPECT_EQ(third, "500 m");

  // Switching off night style swaps the main and outline colours of the labels and bar but keeps
  // every text.
  view.setNightStyle(false);
  EXPECT_EQ(view.secondLabel()->text(), second);
  EXPECT_EQ(view.thirdLabel()->text(), third);
  EXPECT_EQ(view.firstLabel()->text(), "0");
  EXPECT_EQ(view.mainColor(), platform::blackColor());
  EXPECT_EQ(view.outlineColor(), platform::whiteColor());
  for (const auto& label :
       {view.firstLabel(), view.secondLabel(), view.thirdLabel(), view.fourthLabel()}) {
    const platform::TextAttributes& attributes = label->attributedText().attributes;
    EXPECT_EQ(attributes.foregroundColor, platform::blackColor());
    EXPECT_EQ(attributes.strokeColor, platform::whiteColor());
    EXPECT_EQ(attributes.strokeWidth, -5.0);
    EXPECT_EQ(attributes.font, platform::Font::boldSystem(14));
  }
  EXPECT_EQ(view.scaleView()->backgroundColor(), platform::Fill(platform::blackColor()));
  EXPECT_EQ(view.scaleView()->borderColor(), platform::whiteColor());
  EXPECT_EQ(view.scaleView()->borderWidth(), 1.0);
  EXPECT_EQ(view.whiteScaleView()->backgroundColor(), platform::Fill(platform::whiteColor()));
}

TEST_F(ScaleBarTableTest, HostileScalesFormatsAndWidthsGiveAFiniteBar) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // 3 widths × 5 formats × 7 scales gives 105 views. Each bar must be finite and lie between 0 and
  // the width less 10, floored at 0.
  for (const double width : {200.0, 10.0, 0.0}) {
    for (const int format : {0, 1, 2, -1, 3}) {
      for (const float scale : {0.0f, -1.0f, nan, inf, -inf, 1e-30f, 1e30f}) {
        SCOPED_TRACE(testing::Message()
                     << "width " << width << " format " << format << " scale " << scale);
        TSMapScaleView view({{0, 0}, {width, 31}});
        view.setDistanceFormat(format);
        view.setScale(scale);
        const float bar = view.scaleWidth();
        EXPECT_TRUE(std::isfinite(bar));
        EXPECT_GE(bar, 0.0f);
        EXPECT_LE(bar, std::fmax(width - 10, 0.0));
        // A scale that is not finite or not positive, or a width of 10 or less, must give no bar
        // at all.
        if (!(std::isfinite(scale) && scale > 0.0f) || width <= 10) {
          EXPECT_EQ(bar, 0.0f);
        }
        for (const auto& label : {view.secondLabel(), view.thirdLabel(), view.fourthLabel()}) {
          const std::string& text = label->text();
          EXPECT_EQ(text.find("nan"), std::string::npos) << text;
          EXPECT_EQ(text.find("inf"), std::string::npos) << text;
          EXPECT_TRUE(std::isfinite(label->frame().origin.x));
          // Formats outside the three show no unit.
          if (format == -1 || format == 3) {
            EXPECT_EQ(text.find(' '), std::string::npos) << text;
          }
        }
      }
    }
  }
  TSMapScaleView view({{0, 0}, {200, 31}});
  // 200 points cover 2e29 km, which rounds down to 1.25e29 km and gives the same 125-point bar as
  // the first case, still labelled in km.
  view.setScale(1e30f);
  EXPECT_NEAR(view.scaleWidth(), 125.0f, 0.1f);
  const std::string huge = view.secondLabel()->text();
  EXPECT_EQ(huge.substr(huge.size() - 3), " km");
}

}  // namespace
