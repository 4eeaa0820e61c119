#pragma once

#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ui/Color.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/toolkit/Font.h"

typedef struct _PangoLayout PangoLayout;
typedef struct _cairo cairo_t;

namespace platform {

enum class TextAlignment { Left, Center, Right };
enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };

// How the glyphs are inked: filled, outlined with a line of the width (in the context's
// line join), or both, the outline over the fill. A shadow is the same inking, moved, in
// its colour, drawn first.
struct TextInk {
  std::optional<Color> fill;
  std::optional<Color> stroke;
  double strokeLineWidth = 1;
  std::optional<Size> shadowOffset;
  Color shadowColor;
};

// The text as Pango must get it: valid UTF-8, with every invalid byte and every NUL
// written as U+FFFD.
std::string validUTF8(std::string_view text);

// One block of text laid out by Pango with the toolkit's fonts. With a width the text
// wraps (or is truncated, by the mode) to it; with `numberOfLines` above 0 only that many
// lines are shown, the last truncated with "…" in a truncating mode. Text far beyond what
// `visibleHeight` can show is not laid out at all, so that a huge text costs what fits.
class TextLayout {
 public:
  struct Options {
    double width = 0;  // 0: no wrapping, one line per paragraph
    int numberOfLines = 0;
    LineBreakMode lineBreakMode = LineBreakMode::WordWrap;
    TextAlignment alignment = TextAlignment::Left;
    double visibleHeight = std::numeric_limits<double>::infinity();
  };

  // Laid out for measuring, or for drawing into `cr` (following its transformation).
  TextLayout(std::string_view text, const Font& font, const Options& options,
             cairo_t* cr = nullptr);
  ~TextLayout();
  TextLayout(const TextLayout&) = delete;
  TextLayout& operator=(const TextLayout&) = delete;

  // The extent of the shown lines in points.
  Size size() const;
  int lineCount() const;
  // Draws the shown lines with the block's top-left corner at `origin`; alignment works
  // within the width of the options.
  void draw(cairo_t* cr, Point origin, const Color& color) const;
  void draw(cairo_t* cr, Point origin, const TextInk& ink) const;

 private:
  // Shows the lines filled in the current source, or adds their outlines to the path.
  void render(cairo_t* cr, Point origin, bool asPath) const;

  PangoLayout* layout_ = nullptr;
  int shownLines_ = 0;
  double alignmentOffset_ = 0;
};

}  // namespace platform
