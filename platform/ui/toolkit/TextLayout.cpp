/*
 * Builds a Pango layout once, in the constructor, from text, font and options; the layout is then
 * used to measure (size, lineCount) and to draw with fill, stroke and shadow. The text is first
 * cut to a byte bound derived from the box, then made valid UTF-8. One clipped line is laid out
 * unwrapped with a hand-computed alignment offset, and every other case lets Pango wrap and
 * ellipsize. When shownLines_ is below Pango's line count, size and render walk only the shown
 * lines. Construction must happen on the main thread.
 */
#include "platform/ui/toolkit/TextLayout.h"

#include <cairo.h>
#include <glib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "platform/ui/toolkit/Drawing.h"
#include "platform/ui/toolkit/FontRegistry.h"
#include "platform/ui/toolkit/MainThread.h"

namespace platform {

namespace {

// The narrowest a character can be, in ems, and the lowest a line can be: a bound on how
// much text could ever be seen in a box.
constexpr double kNarrowestCharacterEm = 0.1;
// Together with kNarrowestCharacterEm this gives how many characters and lines a box could ever
// show.
constexpr double kLowestLineEm = 0.8;
// This is the floor of the byte bound, so tiny boxes still get some text.
constexpr std::size_t kMinimumCharacters = 256;

// Cuts the text at a character boundary at most `limit` bytes in.
std::string_view cutAt(std::string_view text, std::size_t limit) {
  // cutAt backs up over continuation bytes so the cut never splits a character. For example, if
  // byte limit is the second byte of a two-byte character, the cut moves one byte earlier.
  if (text.size() <= limit) {
    return text;
  }
  while (limit > 0 && (static_cast<unsigned char>(text[limit]) & 0xC0) == 0x80) {
    --limit;
  }
  return text.substr(0, limit);
}

// Returns npos (no cut) when the width is unknown or the line count is unbounded. For a 17-point
// font, a width of 100 and one line: ceil(100 / 1.7) = 59 characters, then 59 × 1 × 4 × 2 = 472
// bytes, above the 256 floor.
std::size_t visibleCharacterBound(const Font& font, const TextLayout::Options& options) {
  if (options.width <= 0) {
    return std::string::npos;
  }
  const double size = std::max(1.0, font.pointSize());
  const double perLine = std::ceil(options.width / (size * kNarrowestCharacterEm));
  double lines = std::isfinite(options.visibleHeight)
                     ? std::ceil(std::max(0.0, options.visibleHeight) / (size * kLowestLineEm)) + 1
                     : std::numeric_limits<double>::infinity();
  if (options.numberOfLines > 0) {
    lines = std::min(lines, static_cast<double>(options.numberOfLines));
  }
  if (!std::isfinite(lines)) {
    return std::string::npos;
  }
  // Four bytes per character at most, and a margin for the ellipsis to have something to cut.
  return std::max<std::size_t>(kMinimumCharacters,
                               static_cast<std::size_t>(perLine * lines * 4 * 2));
}

// Modes without truncation, such as wrapping and clipping, get no ellipsis.
PangoEllipsizeMode ellipsizeMode(LineBreakMode mode) {
  switch (mode) {
    case LineBreakMode::TruncateHead:
      return PANGO_ELLIPSIZE_START;
    case LineBreakMode::TruncateMiddle:
      return PANGO_ELLIPSIZE_MIDDLE;
    case LineBreakMode::TruncateTail:
      return PANGO_ELLIPSIZE_END;
    default:
      return PANGO_ELLIPSIZE_NONE;
  }
}

}  // namespace

// g_utf8_validate_len stops validEnd at the first invalid byte. The valid run is copied, that one
// byte is replaced by a fixed three-byte sequence and skipped, and the scan resumes, so each
// invalid byte gets its own replacement.
std::string validUTF8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  const char* at = text.data();
  const char* end = text.data() + text.size();
  while (at < end) {
    const gchar* validEnd = nullptr;
    g_utf8_validate_len(at, static_cast<gsize>(end - at), &validEnd);
    out.append(at, validEnd);
    at = validEnd;
    if (at < end) {
      out += "\xEF\xBF\xBD";
      ++at;
    }
  }
  return out;
}

TextLayout::TextLayout(std::string_view text, const Font& font, const Options& options,
                       cairo_t* cr) {
  requireMainThread("TextLayout");
  auto& registry = FontRegistry::shared();
  PangoContext* context = registry.createContext(cr);
  layout_ = pango_layout_new(context);
  // The layout keeps its own reference to the context, so the local one is released right away.
  g_object_unref(context);

  PangoFontDescription* description = registry.describe(font);
  pango_layout_set_font_description(layout_, description);
  // The layout copies the font description, so the local copy is freed.
  pango_font_description_free(description);

  // The cut comes first so the bound applies to the caller's bytes; the replacements can then make
  // the result longer than the bound.
  const std::string shown = validUTF8(cutAt(text, visibleCharacterBound(font, options)));
  pango_layout_set_text(layout_, shown.data(), static_cast<int>(shown.size()));

  switch (options.alignment) {
    case TextAlignment::Left:
      pango_layout_set_alignment(layout_, PANGO_ALIGN_LEFT);
      break;
    case TextAlignment::Center:
      pango_layout_set_alignment(layout_, PANGO_ALIGN_CENTER);
      break;
    case TextAlignment::Right:
      pango_layout_set_alignment(layout_, PANGO_ALIGN_RIGHT);
      break;
  }
  if (options.numberOfLines == 1) {
    // In single-paragraph mode, line breaks in the text do not start new lines.
    pango_layout_set_single_paragraph_mode(layout_, TRUE);
  }
  const PangoEllipsizeMode ellipsize = ellipsizeMode(options.lineBreakMode);
  // One clipped line is laid out unwrapped and aligned by hand; Pango would wrap it.
  const bool clippedLine =
      options.numberOfLines == 1 && options.lineBreakMode == LineBreakMode::Clip;
  // The unwrapped width gives the offset. For a width of 100 and 60-wide text, centring gives 20
  // and right alignment gives 40. 130-wide text centred gives -15, so the overflow is split over
  // both sides.
  if (clippedLine && options.width > 0) {
    PangoRectangle logical;
    pango_layout_get_extents(layout_, nullptr, &logical);
    const double width = static_cast<double>(logical.width) / PANGO_SCALE;
    if (options.alignment == TextAlignment::Center) {
      alignmentOffset_ = (options.width - width) / 2;
    } else if (options.alignment == TextAlignment::Right) {
      alignmentOffset_ = options.width - width;
    }
  } else if (options.width > 0) {
    // The width is converted to Pango units, PANGO_SCALE per point.
    pango_layout_set_width(layout_, static_cast<int>(std::lround(options.width * PANGO_SCALE)));
    pango_layout_set_wrap(layout_, options.lineBreakMode == LineBreakMode::CharWrap
                                       ? PANGO_WRAP_CHAR
                                       : PANGO_WRAP_WORD_CHAR);
    // A negative height is a line count: the last shown line carries the ellipsis.
    if (ellipsize != PANGO_ELLIPSIZE_NONE && options.numberOfLines > 0) {
      pango_layout_set_ellipsize(layout_, ellipsize);
      pango_layout_set_height(layout_, -options.numberOfLines);
    }
  }
  const int lines = pango_layout_get_line_count(layout_);
  // With numberOfLines 3, text that wraps to 5 lines shows 3 when nothing ellipsizes it away.
  shownLines_ = options.numberOfLines > 0 ? std::min(lines, options.numberOfLines) : lines;
}

TextLayout::~TextLayout() {
  if (layout_ != nullptr) {
    g_object_unref(layout_);
  }
}

int TextLayout::lineCount() const {
  return shownLines_;
}

Size TextLayout::size() const {
  PangoRectangle logical;
  // When every line is shown, the whole logical extents are used, including their x offset.
  // Otherwise the width is the widest shown line and the height ends at the bottom of the last
  // shown line.
  if (shownLines_ == pango_layout_get_line_count(layout_)) {
    pango_layout_get_extents(layout_, nullptr, &logical);
    return {static_cast<double>(logical.x + logical.width) / PANGO_SCALE,
            static_cast<double>(logical.height) / PANGO_SCALE};
  }
  double width = 0;
  double bottom = 0;
  PangoLayoutIter* iter = pango_layout_get_iter(layout_);
  for (int line = 0; line < shownLines_; ++line) {
    PangoRectangle lineRect;
    pango_layout_iter_get_line_extents(iter, nullptr, &lineRect);
    width = std::max(width, static_cast<double>(lineRect.x + lineRect.width) / PANGO_SCALE);
    bottom = static_cast<double>(lineRect.y + lineRect.height) / PANGO_SCALE;
    if (!pango_layout_iter_next_line(iter)) {
      break;
    }
  }
  pango_layout_iter_free(iter);
  return {width, bottom};
}

void TextLayout::draw(cairo_t* cr, Point origin, const Color& color) const {
  TextInk ink;
  ink.fill = color;
  draw(cr, origin, ink);
}

void TextLayout::draw(cairo_t* cr, Point origin, const TextInk& ink) const {
  // Nothing is drawn when neither fill nor stroke would be visible: a fill needs some alpha, and a
  // stroke also needs a positive line width.
  const bool fills = ink.fill && ink.fill->alpha > 0;
  const bool strokes = ink.stroke && ink.stroke->alpha > 0 && ink.strokeLineWidth > 0;
  if (!fills && !strokes) {
    return;
  }
  cairo_save(cr);
  cairo_set_line_width(cr, strokes ? ink.strokeLineWidth : 1);
  // A fill is painted directly. A stroke first clears any pending path, builds the glyph outline
  // and then strokes it; the stroke uses up the path.
  auto inkAt = [&](Point at, const Color* fillColor, const Color* strokeColor) {
    if (fillColor != nullptr) {
      setSourceColor(cr, *fillColor);
      render(cr, at, false);
    }
    if (strokeColor != nullptr) {
      cairo_new_path(cr);
      render(cr, at, true);
      setSourceColor(cr, *strokeColor);
      cairo_stroke(cr);
    }
  };
  // The shadow is drawn first, so it lies underneath, using the same fill and stroke choice in the
  // shadow colour.
  if (ink.shadowOffset && ink.shadowColor.alpha > 0) {
    inkAt({origin.x + ink.shadowOffset->width, origin.y + ink.shadowOffset->height},
          fills ? &ink.shadowColor : nullptr, strokes ? &ink.shadowColor : nullptr);
  }
  inkAt(origin, fills ? &*ink.fill : nullptr, strokes ? &*ink.stroke : nullptr);
  cairo_restore(cr);
}

// When every line is shown, the whole layout is drawn from the origin plus the alignment offset.
// Otherwise each shown line is drawn on its own: Pango draws a single line from its baseline, so
// the pen moves to each line's baseline and to its own x offset for alignment.
void TextLayout::render(cairo_t* cr, Point origin, bool asPath) const {
  if (shownLines_ == pango_layout_get_line_count(layout_)) {
    cairo_move_to(cr, origin.x + alignmentOffset_, origin.y);
    if (asPath) {
      pango_cairo_layout_path(cr, layout_);
    } else {
      pango_cairo_show_layout(cr, layout_);
    }
    return;
  }
  PangoLayoutIter* iter = pango_layout_get_iter(layout_);
  for (int line = 0; line < shownLines_; ++line) {
    const int baseline = pango_layout_iter_get_baseline(iter);
    PangoRectangle lineRect;
    pango_layout_iter_get_line_extents(iter, nullptr, &lineRect);
    cairo_move_to(cr, origin.x + alignmentOffset_ + static_cast<double>(lineRect.x) / PANGO_SCALE,
                  origin.y + static_cast<double>(baseline) / PANGO_SCALE);
    if (asPath) {
      pango_cairo_layout_line_path(cr, pango_layout_iter_get_line_readonly(iter));
    } else {
      pango_cairo_show_layout_line(cr, pango_layout_iter_get_line_readonly(iter));
    }
    if (!pango_layout_iter_next_line(iter)) {
      break;
    }
  }
  pango_layout_iter_free(iter);
}

}  // namespace platform
