#pragma once

#include <optional>
#include <string>

#include "platform/ui/toolkit/AttributedText.h"
#include "platform/ui/toolkit/Font.h"
#include "platform/ui/toolkit/TextLayout.h"
#include "platform/ui/toolkit/View.h"

namespace platform {

// Text in one font and colour, centred vertically in the bounds. One line by default;
// `numberOfLines` 0 lets it take as many as fit. Truncating modes end a cut line with
// "…". With `adjustsFontSizeToFitWidth` a single line shrinks its font to fit the width,
// down to `minimumScaleFactor` of its size. The ink never leaves the bounds.
// Attributed text carries its own font, colour and outline for the whole text; plain text
// set afterwards drops them. The text is inked as the context's text drawing mode and
// shadow say (GraphicsState), unless the attributes ask for an outline; the label's own
// shadow colour, when set, takes the place of the context's shadow.
class Label : public View {
 public:
  Label();
  explicit Label(const Rect& frame);
  const char* className() const override { return "Label"; }

  const std::string& text() const { return text_; }
  void setText(std::string text);
  // The text with the attributes it was set with, or with none.
  AttributedText attributedText() const;
  void setAttributedText(AttributedText text);
  const Font& font() const { return font_; }
  void setFont(Font font);
  const Color& textColor() const { return textColor_; }
  void setTextColor(Color color);
  const std::optional<Color>& shadowColor() const { return shadowColor_; }
  void setShadowColor(std::optional<Color> color);
  Size shadowOffset() const { return shadowOffset_; }
  void setShadowOffset(Size offset);
  TextAlignment textAlignment() const { return alignment_; }
  void setTextAlignment(TextAlignment alignment);
  int numberOfLines() const { return numberOfLines_; }
  void setNumberOfLines(int lines);
  LineBreakMode lineBreakMode() const { return lineBreakMode_; }
  void setLineBreakMode(LineBreakMode mode);
  bool adjustsFontSizeToFitWidth() const { return adjustsFontSize_; }
  void setAdjustsFontSizeToFitWidth(bool adjusts);
  double minimumScaleFactor() const { return minimumScaleFactor_; }
  void setMinimumScaleFactor(double factor);
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled);

  // The font the text is drawn with at the current width (smaller when it was adjusted).
  Font fontForDrawing() const;
  Size sizeThatFits(Size size) const override;
  void draw(cairo_t* cr, const Rect& bounds) override;

 protected:
  // What one drawing of the text uses: subclasses that draw the text several times over
  // change it between the drawings without marking the label for display again.
  struct TextPass {
    Color textColor;
    std::optional<Color> shadowColor;
    Size shadowOffset;
  };
  TextPass textPass() const;
  // Draws the text into the rectangle; overridden to draw it in several passes.
  virtual void drawTextInRect(cairo_t* cr, const Rect& rect);
  // The one way a label's text is drawn.
  void drawText(cairo_t* cr, const Rect& rect, const TextPass& pass) const;

 private:
  TextLayout::Options layoutOptions(double width, double height) const;

  std::string text_;
  std::optional<TextAttributes> attributes_;
  Font font_ = Font::system(17);
  Color textColor_{0, 0, 0, 1};
  std::optional<Color> shadowColor_;
  Size shadowOffset_{0, -1};
  TextAlignment alignment_ = TextAlignment::Left;
  int numberOfLines_ = 1;
  LineBreakMode lineBreakMode_ = LineBreakMode::TruncateTail;
  bool adjustsFontSize_ = false;
  double minimumScaleFactor_ = 0;
  bool enabled_ = true;
};

}  // namespace platform
