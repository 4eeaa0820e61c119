/*
 * Checks how Label and the drawing helpers put text and shadows into cairo: stroke widths in
 * attributed text, stroke and fill modes set on the context, shadows from the label and from the
 * context, stroked paths casting the context shadow, and resizable images whose caps are wider
 * than the view. Labels are drawn at scale 2 on a plain grey background, so every pixel that
 * differs from kGrey is ink. scanRow reports the first such pixel on a row and whether black or
 * white pixels appear there. PassLabel replaces the label's text drawing with a test-supplied
 * function that calls the label's own drawText with a chosen text pass.
 */
#include <gtest/gtest.h>

#include <cairo.h>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/ui/toolkit/Bitmap.h"
#include "platform/ui/toolkit/Colors.h"
#include "platform/ui/toolkit/GraphicsState.h"
#include "platform/ui/toolkit/Image.h"
#include "platform/ui/toolkit/ImageView.h"
#include "platform/ui/toolkit/Label.h"
#include "platform/ui/toolkit/Rendering.h"
#include "tests/platform/ui/toolkit/ToolkitTestSupport.h"

namespace platform {
namespace {

using testing::pixelNear;
using testing::ToolkitTest;

using Pixel = std::array<std::uint8_t, 4>;

// The exact bytes the background colour below renders to; scanRow skips pixels equal to it.
constexpr Pixel kGrey{128, 128, 128, 255};
const Color kGreyColor{128 / 255.0, 128 / 255.0, 128 / 255.0, 1};

bool isBlack(const Pixel& p) {
  // The loose thresholds count anti-aliased pixels near pure black or white as that colour.
  return p[0] < 40 && p[1] < 40 && p[2] < 40;
}
bool isWhite(const Pixel& p) {
  return p[0] > 215 && p[1] > 215 && p[2] > 215;
}

// A label that draws its text through its own override, with the context state set first.
class PassLabel : public Label {
 public:
  using Label::Label;
  // This must be set before the label is rendered, because calling an empty std::function throws
  // std::bad_function_call.
  std::function<void(PassLabel&, cairo_t*, const Rect&)> passes;
  void drawTextInRect(cairo_t* cr, const Rect& rect) override { passes(*this, cr, rect); }
  using Label::drawText;
  using Label::textPass;
};

Bitmap renderOnGrey(const std::shared_ptr<Label>& label) {
  View root(Rect{{0, 0}, label->frame().size});
  root.setBackgroundColor(kGreyColor);
  // The label is moved to the origin, so the bitmap is exactly the label at twice its size; a 120
  // by 60 label gives 240 by 120 pixels and row 60 is its middle.
  label->setFrame({{0, 0}, label->frame().size});
  root.addSubview(label);
  return renderView(root, 2);
}

// The first pixel off the background walking right along the row, and whether a black
// pixel follows somewhere on the row.
struct RowScan {
  std::optional<Pixel> first;
  bool black = false;
  // Set when any pixel on the row counts as white.
  bool white = false;
};

RowScan scanRow(const Bitmap& bitmap, int y) {
  RowScan scan;
  for (int x = 0; x < bitmap.width(); ++x) {
    const Pixel p = bitmap.pixel(x, y);
    if (p == kGrey) {
      continue;
    }
    if (!scan.first) {
      scan.first = p;
    }
    scan.black = scan.black || isBlack(p);
    scan.white = scan.white || isWhite(p);
  }
  return scan;
}

class TextDrawingTest : public ToolkitTest {};

TEST_F(TextDrawingTest, AttributedStrokeWidthOutlinesFillsOrBoth) {
  struct Case {
    double strokeWidth;
    bool black;  // the glyphs' fill
    bool white;  // the outline
  };
  // A negative width draws both fill and outline, a positive width draws the outline only, and
  // zero draws the fill only.
  for (const Case& c : {Case{-10, true, true}, Case{10, false, true}, Case{0, true, false}}) {
    SCOPED_TRACE(c.strokeWidth);
    auto label = std::make_shared<Label>(Rect{{0, 0}, {120, 60}});
    AttributedText text{"HH", {}};
    text.attributes.font = Font::boldSystem(40);
    text.attributes.foregroundColor = blackColor();
    text.attributes.strokeColor = whiteColor();
    text.attributes.strokeWidth = c.strokeWidth;
    label->setAttributedText(text);
    EXPECT_EQ(label->attributedText(), text);
    EXPECT_EQ(label->font(), Font::boldSystem(40));
    const RowScan scan = scanRow(renderOnGrey(label), 60);
    ASSERT_TRUE(scan.first);
    EXPECT_EQ(scan.black, c.black);
    EXPECT_EQ(scan.white, c.white);
    // The outline lies around the fill: coming from outside, it is met first.
    if (c.white) {
      // The first non-grey pixel must be white or lighter than the grey in red; anti-aliasing the
      // white outline against the grey can leave a blend that is not white.
      EXPECT_TRUE(isWhite(*scan.first) || (*scan.first)[0] > 128);
    }
  }
  // Plain text set afterwards drops the attributes but keeps the font they set.
  auto label = std::make_shared<Label>(Rect{{0, 0}, {120, 60}});
  // The fields are, in order: font, foreground colour, stroke width and stroke colour, so this is
  // the fill-and-outline case.
  label->setAttributedText({"HH", {Font::boldSystem(40), blackColor(), -10, whiteColor()}});
  label->setText("HH");
  EXPECT_EQ(label->attributedText().attributes, TextAttributes{});
  EXPECT_FALSE(scanRow(renderOnGrey(label), 60).white);
}

TEST_F(TextDrawingTest, ContextModesStrokeWithTheContextLineThenFill) {
  auto label = std::make_shared<PassLabel>(Rect{{0, 0}, {120, 60}});
  label->setFont(Font::boldSystem(40));
  label->setText("HH");
  label->setTextColor(blackColor());
  bool strokeOnly = false;
  label->passes = [&](PassLabel& self, cairo_t* cr, const Rect& rect) {
    // The 3-point width and round join are set on the context itself, so the stroke pass must take
    // them from there.
    cairo_set_line_width(cr, 3);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    setTextDrawingMode(cr, TextDrawingMode::Stroke);
    auto pass = self.textPass();
    // The stroke pass uses a white text colour, while the fill pass keeps the label's black.
    pass.textColor = whiteColor();
    self.drawText(cr, rect, pass);
    // The mode is returned to Fill after the stroke pass, so the second drawText fills.
    setTextDrawingMode(cr, TextDrawingMode::Fill);
    if (!strokeOnly) {
      self.drawText(cr, rect, self.textPass());
    }
  };
  RowScan scan = scanRow(renderOnGrey(label), 60);
  ASSERT_TRUE(scan.first);
  EXPECT_TRUE(scan.black);
  EXPECT_TRUE(scan.white);
  // A red channel above the grey background's 128 shows that the white stroke is reached before
  // the black fill.
  EXPECT_GT((*scan.first)[0], 128);
  strokeOnly = true;
  // The same label is rendered again; passes reads strokeOnly through its reference capture, so
  // the fill pass is skipped.
  scan = scanRow(renderOnGrey(label), 60);
  EXPECT_TRUE(scan.white);
  EXPECT_FALSE(scan.black);
}

// A full block's right edge is a straight line, so the shadow beside it is measurable.
TEST_F(TextDrawingTest, ShadowsAreTheSameInkMovedWithoutBlur) {
  const Color red{1, 0, 0, 1};
  enum class Source { Label, Context };
  for (const Source source : {Source::Label, Source::Context}) {
    SCOPED_TRACE(source == Source::Label ? "label shadow" : "context shadow");
    auto label = std::make_shared<PassLabel>(Rect{{0, 0}, {80, 60}});
    label->setFont(Font::system(30));
    label->setText("\u2588");
    label->setTextColor(blackColor());
    label->passes = [&](PassLabel& self, cairo_t* cr, const Rect& rect) {
      auto pass = self.textPass();
      if (source == Source::Label) {
        pass.shadowColor = red;
        // 4 by 3 points is 8 by 6 pixels at scale 2.
        pass.shadowOffset = {4, 3};
      } else {
        setShadow(cr, Shadow{{4, 3}, red});
      }
      self.drawText(cr, rect, pass);
      // The context shadow is cleared after drawing, so nothing drawn later casts it.
      setShadow(cr, std::nullopt);
    };
    const Bitmap bitmap = renderOnGrey(label);
    // The block's right edge on a middle row.
    int edge = -1;
    for (int x = 0; x < bitmap.width(); ++x) {
      if (isBlack(bitmap.pixel(x, 60))) {
        // This keeps overwriting edge, so it ends up as the last black pixel on the row, the
        // block's right edge.
        edge = x;
      }
    }
    ASSERT_GT(edge, 0);
    // 4 points (8 pixels) of shadow beside it, then the background at once.
    EXPECT_TRUE(pixelNear(bitmap, edge + 2, 60, {255, 0, 0}));
    EXPECT_TRUE(pixelNear(bitmap, edge + 7, 60, {255, 0, 0}));
    // 10 pixels out lies past the 8-pixel shadow, and exact grey there shows there is no blur.
    EXPECT_TRUE(pixelNear(bitmap, edge + 10, 60, {128, 128, 128}));
  }
}

TEST_F(TextDrawingTest, StrokedPathsCastTheContextShadow) {
  Bitmap bitmap(40, 40);
  cairo_t* cr = cairo_create(bitmap.surface());
  // A 3-point downward shadow in red, under a 2-point blue line at y = 10.
  setShadow(cr, Shadow{{0, 3}, Color{1, 0, 0, 1}});
  cairo_set_line_width(cr, 2);
  cairo_move_to(cr, 0, 10);
  cairo_line_to(cr, 40, 10);
  strokePathWithShadow(cr, Color{0, 0, 1, 1});
  // strokePathWithShadow consumes the path, leaving no current point behind.
  EXPECT_FALSE(cairo_has_current_point(cr));
  cairo_destroy(cr);
  // cairo requires a flush before the surface's pixels are read directly.
  cairo_surface_flush(bitmap.surface());
  EXPECT_TRUE(pixelNear(bitmap, 20, 10, {0, 0, 255}));
  EXPECT_TRUE(pixelNear(bitmap, 20, 13, {255, 0, 0}));
  // The bitmap has no background, so below the shadow the alpha stays 0.
  EXPECT_EQ(bitmap.pixel(20, 16)[3], 0);
}

// Columns of a 62 x 4 picture: 10 green, 21 blue, 31 red.
std::shared_ptr<const Image> capsPicture() {
  RGBAImage pixels{62, 4, {}};
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 62; ++x) {
      const Pixel p = x < 10   ? Pixel{0, 255, 0, 255}
                      : x < 31 ? Pixel{0, 0, 255, 255}
                               : Pixel{255, 0, 0, 255};
      // Each pixel's four bytes are appended in row-major order, which is the layout fromRGBA
      // receives.
      pixels.pixels.insert(pixels.pixels.end(), p.begin(), p.end());
    }
  }
  return Image::fromRGBA(pixels, 1);
}

TEST_F(TextDrawingTest, CapsWiderThanTheViewShareItInProportion) {
  const auto picture = capsPicture();
  ASSERT_TRUE(picture);
  struct Case {
    EdgeInsets caps;
    std::vector<std::pair<int, Pixel>> columns;
  };
  const Case cases[] = {
      // Left 0 and right 31: the right cap takes all 20 points.
      {{0, 0, 0, 31}, {{0, {255, 0, 0, 255}}, {10, {255, 0, 0, 255}}, {19, {255, 0, 0, 255}}}},
      // Left 10 and right 30 in 20: 5 and 15.
      {{0, 10, 0, 30}, {{2, {0, 255, 0, 255}}, {7, {255, 0, 0, 255}}, {18, {255, 0, 0, 255}}}},
      // Caps beyond the picture itself are cut to it: left 50 leaves 12 for the right.
      {{0, 50, 0, 50}, {{1, {0, 255, 0, 255}}, {19, {255, 0, 0, 255}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caps.left);
    ImageView view(Rect{{0, 0}, {20, 4}});
    view.setImage(picture->resizable(c.caps));
    const Bitmap bitmap = renderView(view, 1);
    for (const auto& [x, expected] : c.columns) {
      // Scaling the caps down blends the colours a little, hence the tolerance of 2.
      EXPECT_TRUE(pixelNear(bitmap, x, 2, {expected[0], expected[1], expected[2]}, 2))
          << "column " << x;
    }
  }
}

}  // namespace
}  // namespace platform
