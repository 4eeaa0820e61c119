/*
 * Answers litehtml's host calls with Pango and Cairo. Fonts are heap Font records handed to
 * litehtml as opaque handles; they are measured on a private Pango context, and drawn on a second
 * context that beginDrawing builds for each pass and endDrawing frees. Widths of short runs are
 * cached by handle bytes plus text, and the cache is emptied whenever a font is freed. Pictures
 * and style sheets pass through image(), sheetToRead() and readSheet(), which resolve the address,
 * read through the sandbox and charge per-document byte and rule budgets. Clip calls are counted
 * in clipDepth_ so endDrawing can pop any left open.
 */
#include "platform/ui/web/HtmlDocumentContainer.h"

#include <cairo.h>
#include <glib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/ui/Screen.h"
#include "platform/ui/toolkit/Drawing.h"
#include "platform/ui/toolkit/FontRegistry.h"
#include "platform/ui/toolkit/Image.h"
#include "platform/ui/toolkit/TextLayout.h"
#include "platform/image/ImageDecoder.h"
#include "platform/ui/web/HtmlLimits.h"
#include "platform/ui/web/StyleRuleCount.h"
#include "platform/ui/web/WebURL.h"

namespace platform {

namespace {

// Longer runs are measured and drawn by their first part: no single word of a page can
// show more, and Pango's cost grows with the run.
constexpr std::size_t kLongestMeasuredRun = 4096;
// Byte limit passed to the sandbox read for each picture file.
constexpr std::uintmax_t kMaximumPictureFileBytes = 16 * 1024 * 1024;
// Only runs up to this many bytes enter the width cache; longer runs are measured on every call.
constexpr std::size_t kLongestCachedRun = 64;
// When the width cache holds this many entries it is emptied wholesale before the next insert,
// which bounds its memory without tracking use.
constexpr std::size_t kMaximumCachedWidths = 65536;

// Keeps at most kLongestMeasuredRun bytes, then steps back over UTF-8 continuation bytes
// (10xxxxxx) so the cut falls on a character start. For example, if byte 4096 is the second byte
// of a character that starts at 4095, the run ends at 4095, before that character. Text made only
// of continuation bytes gives an empty run.
std::string_view cutRun(std::string_view text) {
  if (text.size() <= kLongestMeasuredRun) {
    return text;
  }
  std::size_t limit = kLongestMeasuredRun;
  while (limit > 0 && (static_cast<unsigned char>(text[limit]) & 0xC0) == 0x80) {
    --limit;
  }
  return text.substr(0, limit);
}

// litehtml channels run from 0 to 255 and the toolkit's Color takes 0 to 1, so 255 maps to 1.0 and
// 128 to about 0.502.
Color colorOf(const litehtml::web_color& color) {
  return {color.red / 255.0, color.green / 255.0, color.blue / 255.0, color.alpha / 255.0};
}

// Strips ASCII controls, spaces and both kinds of quote from both ends, so ' "Times New Roman" '
// becomes Times New Roman; quotes inside the name stay.
std::string trimmedName(std::string name) {
  auto blank = [](unsigned char c) { return c <= 0x20 || c == '"' || c == '\''; };
  while (!name.empty() && blank(static_cast<unsigned char>(name.front()))) {
    name.erase(name.begin());
  }
  while (!name.empty() && blank(static_cast<unsigned char>(name.back()))) {
    name.pop_back();
  }
  return name;
}

// The Pango family of a CSS font-family list: its first name, the generic names mapped
// to the DejaVu faces, other names to the bundle's font of that name, else to DejaVu
// (serif for "Adelle-Regular", as everywhere else, sans for the rest).
std::string familyOf(const char* faceName) {
  // A null face name acts like an empty list, which maps to DejaVu Serif.
  std::string list = faceName != nullptr ? faceName : "";
  // With no comma, find gives npos and substr takes the whole list.
  const std::string first = trimmedName(list.substr(0, list.find(',')));
  std::string lower = first;
  // The lower-cased copy is used only for comparisons; the bundle lookup gets the name as written.
  for (char& c : lower) {
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  if (lower.empty() || lower == "serif") {
    return "DejaVu Serif";
  }
  if (lower == "sans-serif" || lower == "system-ui") {
    return "DejaVu Sans";
  }
  if (lower == "monospace") {
    return "DejaVu Sans Mono";
  }
  return FontRegistry::shared().bundleFamily(first).value_or(lower == "adelle-regular" ? "DejaVu Serif" : "DejaVu Sans");
}

}  // namespace

// What a litehtml font handle points to: the Pango description used for both measuring and
// drawing, litehtml's decoration bits, and ascent and descent in whole pixels, which draw_text
// uses to place the baseline and the decoration bars.
struct HtmlDocumentContainer::Font {
  PangoFontDescription* description = nullptr;
  unsigned decoration = 0;
  int ascent = 0;
  int descent = 0;
};

// The measuring context is made without a Cairo context, so create_font and text_width work before
// any beginDrawing.
HtmlDocumentContainer::HtmlDocumentContainer(std::string baseURL, WebSandbox sandbox)
    : baseURL_(std::move(baseURL)), sandbox_(std::move(sandbox)) {
  measuringContext_ = FontRegistry::shared().createContext(nullptr);
}

// endDrawing pops open clips and frees the drawing objects first. The measuring layout exists only
// if something was measured, hence the null check.
HtmlDocumentContainer::~HtmlDocumentContainer() {
  endDrawing();
  if (measuringLayout_ != nullptr) {
    g_object_unref(measuringLayout_);
  }
  g_object_unref(measuringContext_);
}

// Created on first use and then kept; each use sets its font and text again.
PangoLayout* HtmlDocumentContainer::measuringLayout() {
  if (measuringLayout_ == nullptr) {
    measuringLayout_ = pango_layout_new(measuringContext_);
  }
  return measuringLayout_;
}

// Ends any pass still open, so beginning twice does not leak the earlier context and layout. The
// drawing context is made for cr, so Pango lays text out for that target.
void HtmlDocumentContainer::beginDrawing(cairo_t* cr) {
  endDrawing();
  drawing_ = cr;
  drawingContext_ = FontRegistry::shared().createContext(cr);
  drawingLayout_ = pango_layout_new(drawingContext_);
}

// Pops every clip that set_clip pushed, restoring cr's saved states, before forgetting cr. With no
// pass open, each step finds nothing to do.
void HtmlDocumentContainer::endDrawing() {
  while (clipDepth_ > 0) {
    del_clip();
  }
  if (drawingLayout_ != nullptr) {
    g_object_unref(drawingLayout_);
    drawingLayout_ = nullptr;
  }
  if (drawingContext_ != nullptr) {
    g_object_unref(drawingContext_);
    drawingContext_ = nullptr;
  }
  drawing_ = nullptr;
}

litehtml::uint_ptr HtmlDocumentContainer::create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                                      litehtml::font_style italic, unsigned int decoration,
                                                      litehtml::font_metrics* fm) {
  // Sizes are clamped to 1 to 1000 pixels, so 0 or a negative size becomes 1.
  size = std::clamp(size, 1, 1000);
  auto* font = new Font;
  font->decoration = decoration;
  font->description = pango_font_description_new();
  pango_font_description_set_family(font->description, familyOf(faceName).c_str());
  // Weights of 600 and above are bold and all others normal; only italic is slanted.
  pango_font_description_set_weight(font->description, weight >= 600 ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(font->description,
                                   italic == litehtml::fontStyleItalic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_font_description_set_absolute_size(font->description, size * PANGO_SCALE);
  PangoFontMetrics* metrics = pango_context_get_metrics(measuringContext_, font->description, nullptr);
  // Pango metrics are in Pango units, so they are divided by PANGO_SCALE and rounded to whole
  // pixels.
  font->ascent = static_cast<int>(std::lround(pango_font_metrics_get_ascent(metrics) / double(PANGO_SCALE)));
  font->descent = static_cast<int>(std::lround(pango_font_metrics_get_descent(metrics) / double(PANGO_SCALE)));
  pango_font_metrics_unref(metrics);
  if (fm != nullptr) {
    fm->ascent = font->ascent;
    fm->descent = font->descent;
    fm->height = font->ascent + font->descent;
    // x_height is a fixed 0.53 of the size: 16 px gives 8 (8.48 rounded).
    fm->x_height = static_cast<int>(std::lround(size * 0.53));
    fm->draw_spaces = italic == litehtml::fontStyleItalic || decoration != 0;
  }
  // The handle owns the Font until delete_font frees it.
  return reinterpret_cast<litehtml::uint_ptr>(font);
}

// A null handle is ignored.
void HtmlDocumentContainer::delete_font(litehtml::uint_ptr handle) {
  auto* font = reinterpret_cast<Font*>(handle);
  if (font != nullptr) {
    pango_font_description_free(font->description);
    delete font;
    // A later font may get the same address.
    widths_.clear();
  }
}

// Null font, null text and empty text all measure 0. Runs up to kLongestCachedRun bytes are looked
// up by a key made of the handle's raw bytes followed by the text, so the same word in two fonts
// gets two entries.
int HtmlDocumentContainer::text_width(const litehtml::tchar_t* text, litehtml::uint_ptr handle) {
  auto* font = reinterpret_cast<Font*>(handle);
  if (font == nullptr || text == nullptr || *text == '\0') {
    return 0;
  }
  const std::string_view whole(text);
  std::string key;
  if (whole.size() <= kLongestCachedRun) {
    key.reserve(sizeof handle + whole.size());
    key.append(reinterpret_cast<const char*>(&handle), sizeof handle).append(whole);
    if (const auto cached = widths_.find(key); cached != widths_.end()) {
      return cached->second;
    }
  }
  // Pango is given valid UTF-8 of at most kLongestMeasuredRun bytes.
  const std::string run = validUTF8(cutRun(whole));
  PangoLayout* layout = measuringLayout();
  pango_layout_set_font_description(layout, font->description);
  pango_layout_set_text(layout, run.data(), static_cast<int>(run.size()));
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  double width = static_cast<double>(logical.width) / PANGO_SCALE;
  // A cut run's width is scaled by byte count, not character count: 8192 ASCII bytes measured by
  // their first 4096 gives twice the measured width.
  if (run.size() < whole.size() && !run.empty()) {
    width *= static_cast<double>(whole.size()) / static_cast<double>(run.size());
  }
  // Rounded up and capped at 1e9, so the cast to int stays in range.
  const int measured = static_cast<int>(std::min(1e9, std::ceil(width)));
  // key stays empty for runs too long to cache, so only those skip the insert.
  if (!key.empty()) {
    if (widths_.size() >= kMaximumCachedWidths) {
      widths_.clear();
    }
    widths_.emplace(std::move(key), measured);
  }
  return measured;
}

void HtmlDocumentContainer::draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr handle,
                                      litehtml::web_color color, const litehtml::position& pos) {
  auto* cr = reinterpret_cast<cairo_t*>(hdc);
  auto* font = reinterpret_cast<Font*>(handle);
  // Does nothing outside a drawing pass, because drawingLayout_ exists only between beginDrawing
  // and endDrawing.
  if (cr == nullptr || font == nullptr || text == nullptr || drawingLayout_ == nullptr) {
    return;
  }
  const std::string run = validUTF8(cutRun(text));
  pango_layout_set_font_description(drawingLayout_, font->description);
  pango_layout_set_text(drawingLayout_, run.data(), static_cast<int>(run.size()));
  // The baseline sits descent pixels above the bottom of litehtml's box, and the layout is moved
  // up by its own baseline so the glyphs land on it. For example, bottom 20, descent 4 and layout
  // baseline 12.5 put the layout's top at 3.5.
  const double baseline = pos.bottom() - font->descent;
  const double layoutBaseline = static_cast<double>(pango_layout_get_baseline(drawingLayout_)) / PANGO_SCALE;
  cairo_save(cr);
  setSourceColor(cr, colorOf(color));
  cairo_move_to(cr, pos.x, baseline - layoutBaseline);
  pango_cairo_show_layout(cr, drawingLayout_);
  // Decoration bars are one pixel tall and span pos.width: the underline sits one pixel below the
  // baseline, the line-through a third of the ascent above it, and the overline at the box top.
  // All bars are filled together in the text color.
  if ((font->decoration & litehtml::font_decoration_underline) != 0) {
    cairo_rectangle(cr, pos.x, baseline + 1, pos.width, 1);
  }
  if ((font->decoration & litehtml::font_decoration_linethrough) != 0) {
    cairo_rectangle(cr, pos.x, baseline - font->ascent / 3.0, pos.width, 1);
  }
  if ((font->decoration & litehtml::font_decoration_overline) != 0) {
    cairo_rectangle(cr, pos.x, pos.y, pos.width, 1);
  }
  cairo_fill(cr);
  cairo_restore(cr);
}

int HtmlDocumentContainer::pt_to_px(int pt) const {
  // 96 pixels per inch over 72 points per inch: 12 pt gives 16 px.
  return static_cast<int>(std::lround(pt * 96.0 / 72.0));
}

int HtmlDocumentContainer::get_default_font_size() const {
  return 16;
}

const litehtml::tchar_t* HtmlDocumentContainer::get_default_font_name() const {
  return "serif";
}

void HtmlDocumentContainer::draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) {
  auto* cr = reinterpret_cast<cairo_t*>(hdc);
  if (cr == nullptr) {
    return;
  }
  // A marker picture replaces the shape and is drawn scaled into the marker box; if the picture
  // does not load, nothing is drawn.
  if (!marker.image.empty()) {
    if (auto picture = image(marker.image, marker.baseurl != nullptr ? marker.baseurl : baseURL_)) {
      drawImage(cr, *picture, {{double(marker.pos.x), double(marker.pos.y)}, {double(marker.pos.width), double(marker.pos.height)}});
    }
    return;
  }
  const double cx = marker.pos.x + marker.pos.width / 2.0;
  const double cy = marker.pos.y + marker.pos.height / 2.0;
  // Shapes are centred in the marker box. Circle, disc and square are drawn in the marker color;
  // any other type draws nothing here.
  const double radius = std::min(marker.pos.width, marker.pos.height) / 2.0;
  cairo_save(cr);
  setSourceColor(cr, colorOf(marker.color));
  switch (marker.marker_type) {
    case litehtml::list_style_type_circle:
      cairo_set_line_width(cr, 1);
      // The radius is inset by half the 1-pixel line so the stroke stays inside the box.
      cairo_arc(cr, cx, cy, std::max(0.0, radius - 0.5), 0, 2 * M_PI);
      cairo_stroke(cr);
      break;
    case litehtml::list_style_type_disc:
      cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
      cairo_fill(cr);
      break;
    case litehtml::list_style_type_square:
      cairo_rectangle(cr, marker.pos.x, marker.pos.y, marker.pos.width, marker.pos.height);
      cairo_fill(cr);
      break;
    default:
      break;
  }
  cairo_restore(cr);
}

std::shared_ptr<const Image> HtmlDocumentContainer::image(const std::string& src, const std::string& base) {
  // src is resolved against base, or against the document's base when base is empty. An address
  // that does not resolve gives no picture and is not cached.
  const auto url = resolveURL(base.empty() ? baseURL_ : base, src);
  if (!url) {
    return nullptr;
  }
  // One file is one picture, whatever the query or fragment of the address naming it.
  const auto path = filePathOfURL(*url);
  // The key is the file path when the address names a file, and the address itself otherwise.
  const std::string key = path ? path->string() : *url;
  // Failures are cached too, as null, so a picture that fails is tried and logged only once.
  if (auto cached = images_.find(key); cached != images_.end()) {
    return cached->second;
  }
  std::shared_ptr<const Image> picture;
  std::string error;
  if (!path) {
    error = "pictures load only from the application's files";
  } else if (auto bytes = sandbox_.read(*path, kMaximumPictureFileBytes, error)) {
    // Its decoded size as the header states it, before any pixel is decoded.
    const auto dimensions = readImageDimensions(*bytes);
    if (!dimensions.ok()) {
      error = dimensions.error();
    } else if (std::uint64_t{dimensions.value().width} * dimensions.value().height * RGBAImage::kBytesPerPixel >
               HtmlLimits::kMaximumDecodedImageBytes - decodedImageBytes_) {
      error = "the page's pictures would pass " + std::to_string(HtmlLimits::kMaximumDecodedImageBytes) +
              " bytes decoded";
    } else if ((picture = Image::fromBytes(*bytes))) {
      decodedImageBytes_ += static_cast<std::size_t>(picture->pixelWidth()) *
                            static_cast<std::size_t>(picture->pixelHeight()) * RGBAImage::kBytesPerPixel;
    }
  }
  if (!error.empty()) {
    std::fprintf(stderr, "WebView: picture %s not shown: %s\n", urlForLog(*url).c_str(), error.c_str());
  }
  // Stored under the key whether the picture loaded or not, so later calls return the same result.
  images_[key] = picture;
  return picture;
}

void HtmlDocumentContainer::load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool) {
  // Loads at once through the caching image(), so later size queries and drawing find the picture.
  // The redraw flag is ignored.
  if (src != nullptr) {
    image(src, baseurl != nullptr ? baseurl : "");
  }
}

void HtmlDocumentContainer::get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl,
                                           litehtml::size& sz) {
  // The size is zero when src is null or the picture does not load; otherwise it is the picture's
  // size() rounded.
  sz.width = 0;
  sz.height = 0;
  if (src == nullptr) {
    return;
  }
  if (auto picture = image(src, baseurl != nullptr ? baseurl : "")) {
    sz.width = static_cast<int>(std::lround(picture->size().width));
    sz.height = static_cast<int>(std::lround(picture->size().height));
  }
}

void HtmlDocumentContainer::draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) {
  auto* cr = reinterpret_cast<cairo_t*>(hdc);
  if (cr == nullptr) {
    return;
  }
  const Rect clip{{double(bg.clip_box.x), double(bg.clip_box.y)}, {double(bg.clip_box.width), double(bg.clip_box.height)}};
  cairo_save(cr);
  // Everything is clipped to the clip box. Only the top-left radius is used, and when it is
  // positive it rounds all corners.
  if (bg.border_radius.top_left_x > 0) {
    roundedRectPath(cr, clip, bg.border_radius.top_left_x);
  } else {
    cairo_rectangle(cr, clip.origin.x, clip.origin.y, clip.size.width, clip.size.height);
  }
  cairo_clip(cr);
  // A fully transparent color skips the fill.
  if (bg.color.alpha > 0) {
    fillRect(cr, clip, colorOf(bg.color));
  }
  if (!bg.image.empty() && bg.image_size.width > 0 && bg.image_size.height > 0) {
    if (auto picture = image(bg.image, bg.baseurl)) {
      const Rect tile{{double(bg.position_x), double(bg.position_y)},
                      {double(bg.image_size.width), double(bg.image_size.height)}};
      // No-repeat draws one tile scaled to image_size. The repeat modes fill a Cairo pattern: over
      // the whole clip box for repeat, over a band one tile high across it for repeat-x, and over
      // a band one tile wide down it for repeat-y.
      if (bg.repeat == litehtml::background_repeat_no_repeat) {
        drawImage(cr, *picture, tile);
      } else {
        Rect area = clip;
        if (bg.repeat == litehtml::background_repeat_repeat_x) {
          area = {{clip.origin.x, tile.origin.y}, {clip.size.width, tile.size.height}};
        } else if (bg.repeat == litehtml::background_repeat_repeat_y) {
          area = {{tile.origin.x, clip.origin.y}, {tile.size.width, clip.size.height}};
        }
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(picture->surface());
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
        cairo_matrix_t matrix;
        // The pattern matrix maps user space to picture pixels: the tile origin is shifted to
        // zero, then the result is scaled by pixels per tile unit. For example, a 64-pixel image
        // in a 32-wide tile at x 10 samples user x 26 at picture pixel (26-10)×2 = 32.
        cairo_matrix_init_scale(&matrix, picture->pixelWidth() / tile.size.width, picture->pixelHeight() / tile.size.height);
        cairo_matrix_translate(&matrix, -tile.origin.x, -tile.origin.y);
        cairo_pattern_set_matrix(pattern, &matrix);
        cairo_set_source(cr, pattern);
        cairo_rectangle(cr, area.origin.x, area.origin.y, area.size.width, area.size.height);
        cairo_fill(cr);
        cairo_pattern_destroy(pattern);
      }
    }
  }
  cairo_restore(cr);
}

void HtmlDocumentContainer::draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders,
                                         const litehtml::position& pos, bool) {
  auto* cr = reinterpret_cast<cairo_t*>(hdc);
  if (cr == nullptr) {
    return;
  }
  // Each side with a positive width and a style other than none or hidden is filled as one solid
  // rectangle along the box edge; other styles are drawn solid as well, and the root flag is
  // ignored.
  auto side = [&](const litehtml::border& border, double x, double y, double width, double height) {
    if (border.width > 0 && border.style != litehtml::border_style_none &&
        border.style != litehtml::border_style_hidden) {
      fillRect(cr, {{x, y}, {width, height}}, colorOf(border.color));
    }
  };
  side(borders.top, pos.x, pos.y, pos.width, borders.top.width);
  side(borders.bottom, pos.x, pos.bottom() - borders.bottom.width, pos.width, borders.bottom.width);
  side(borders.left, pos.x, pos.y, borders.left.width, pos.height);
  side(borders.right, pos.right() - borders.right.width, pos.y, borders.right.width, pos.height);
}

void HtmlDocumentContainer::set_caption(const litehtml::tchar_t* caption) {
  // A null caption is stored as empty.
  caption_ = caption != nullptr ? caption : "";
}

void HtmlDocumentContainer::set_base_url(const litehtml::tchar_t* base) {
  // The new base is resolved against the current one, so a relative base builds on the document's
  // address. A base that does not resolve leaves the current base as it was.
  if (base != nullptr) {
    if (auto resolved = resolveURL(baseURL_, base)) {
      baseURL_ = *resolved;
    }
  }
}

void HtmlDocumentContainer::link(const std::shared_ptr<litehtml::document>& doc, const litehtml::element::ptr& el) {
  const char* rel = el->get_attr("rel");
  const char* href = el->get_attr("href");
  // Only links with rel=stylesheet (in any letter case) and an href are loaded.
  if (rel == nullptr || href == nullptr || g_ascii_strcasecmp(rel, "stylesheet") != 0) {
    return;
  }
  const auto url = resolveURL(baseURL_, href);
  if (!url || sheetDepths_.count(*url) != 0) {
    return;
  }
  // The address is entered at depth 1 before the sheet is read, so a repeated link, or an import
  // cycle leading back to it, is skipped even if reading fails.
  sheetDepths_[*url] = 1;
  const auto path = sheetToRead(*url);
  if (!path) {
    return;
  }
  if (const auto sheet = readSheet(*url, *path)) {
    const char* media = el->get_attr("media");
    doc->add_stylesheet(sheet->c_str(), url->c_str(), media != nullptr ? media : nullptr);
  }
}

// Non-file addresses are logged and refused. A file already in sheetFiles_ gives nullopt with no
// log, so two addresses naming one file load it once.
std::optional<std::filesystem::path> HtmlDocumentContainer::sheetToRead(const std::string& url) {
  const auto path = filePathOfURL(url);
  if (!path) {
    std::fprintf(stderr, "WebView: style sheet %s not used: style sheets load only from the application's files\n",
                 urlForLog(url).c_str());
    return std::nullopt;
  }
  // One file is read once, whatever the query or fragment of the address naming it.
  if (!sheetFiles_.insert(*path).second) {
    return std::nullopt;
  }
  return path;
}

// Reads at most kMaximumStyleSheetBytes, then charges styleRuleBound's count against the remaining
// allowance. A sheet over the allowance is dropped whole and sets styleRulesRefused_, and the
// allowance stays for smaller sheets. For example, with an allowance of 100, sheets of 60 and then
// 50 rules leave 40 after the first, and the second is refused.
std::optional<std::string> HtmlDocumentContainer::readSheet(const std::string& url, const std::filesystem::path& path) {
  std::string error;
  auto sheet = sandbox_.read(path, HtmlLimits::kMaximumStyleSheetBytes, error);
  if (sheet) {
    const std::size_t rules = styleRuleBound(*sheet);
    if (rules > styleRulesAllowed_) {
      styleRulesRefused_ = true;
      error = "the page's style rules would pass their budget";
      sheet.reset();
    } else {
      styleRulesAllowed_ -= rules;
    }
  }
  if (!sheet) {
    std::fprintf(stderr, "WebView: style sheet %s not used: %s\n", urlForLog(url).c_str(), error.c_str());
    return std::nullopt;
  }
  // NULs would end the text early anywhere further on.
  return validUTF8(*sheet);
}

// Anchor clicks and cursor changes are ignored.
void HtmlDocumentContainer::on_anchor_click(const litehtml::tchar_t*, const litehtml::element::ptr&) {}

void HtmlDocumentContainer::set_cursor(const litehtml::tchar_t*) {}

void HtmlDocumentContainer::transform_text(litehtml::tstring& text, litehtml::text_transform tt) {
  if (text.empty()) {
    return;
  }
  // The text is made valid UTF-8 first, so GLib's case functions get well-formed input. Uppercase
  // and lowercase replace the whole text.
  const std::string valid = validUTF8(text);
  gchar* changed = nullptr;
  switch (tt) {
    case litehtml::text_transform_uppercase:
      changed = g_utf8_strup(valid.c_str(), static_cast<gssize>(valid.size()));
      break;
    case litehtml::text_transform_lowercase:
      changed = g_utf8_strdown(valid.c_str(), static_cast<gssize>(valid.size()));
      break;
    // Capitalize uppercases only the first character of the text as passed. That character may
    // grow in bytes when uppercased, which the concatenation allows.
    case litehtml::text_transform_capitalize: {
      const gchar* next = g_utf8_next_char(valid.c_str());
      const auto firstLength = static_cast<gssize>(next - valid.c_str());
      gchar* first = g_utf8_strup(valid.c_str(), firstLength);
      text = std::string(first) + valid.substr(static_cast<std::size_t>(firstLength));
      g_free(first);
      return;
    }
    // None and any other transform leave the text untouched.
    default:
      return;
  }
  text = changed;
  g_free(changed);
}

void HtmlDocumentContainer::import_css(litehtml::tstring& text, const litehtml::tstring& url,
                                       litehtml::tstring& baseurl) {
  // An import resolves against the importing sheet's address, or against the document base when
  // litehtml passes none. text is cleared first, so every refusal hands back an empty sheet.
  const std::string importing = baseurl.empty() ? baseURL_ : baseurl;
  const auto resolved = resolveURL(importing, url);
  text.clear();
  if (!resolved) {
    return;
  }
  const auto parent = sheetDepths_.find(importing);
  // The depth is the importer's depth plus one; an importer missing from the map counts as 0. A
  // sheet past kMaximumImportDepth, or one already seen at any depth, is not read.
  const int depth = (parent == sheetDepths_.end() ? 0 : parent->second) + 1;
  if (depth > HtmlLimits::kMaximumImportDepth || sheetDepths_.count(*resolved) != 0) {
    return;
  }
  sheetDepths_[*resolved] = depth;
  if (const auto path = sheetToRead(*resolved)) {
    if (auto sheet = readSheet(*resolved, *path)) {
      text = std::move(*sheet);
      // baseurl becomes the imported sheet's address, so that sheet's own imports and relative
      // URLs resolve from it.
      baseurl = *resolved;
    }
  }
}

void HtmlDocumentContainer::set_clip(const litehtml::position& pos, const litehtml::border_radiuses&, bool validX,
                                     bool validY) {
  // The depth is counted even with no pass open, so set_clip and del_clip calls stay paired.
  ++clipDepth_;
  if (drawing_ == nullptr) {
    return;
  }
  constexpr double kFar = 1e7;
  cairo_save(drawing_);
  // An axis that litehtml marks invalid is left effectively unclipped by stretching the rectangle
  // kFar to both sides. Radii are ignored.
  cairo_rectangle(drawing_, validX ? pos.x : -kFar, validY ? pos.y : -kFar, validX ? pos.width : 2 * kFar,
                  validY ? pos.height : 2 * kFar);
  cairo_clip(drawing_);
}

void HtmlDocumentContainer::del_clip() {
  // Calls beyond the count are ignored, which keeps restores matched to saves.
  if (clipDepth_ == 0) {
    return;
  }
  --clipDepth_;
  if (drawing_ != nullptr) {
    cairo_restore(drawing_);
  }
}

void HtmlDocumentContainer::get_client_rect(litehtml::position& client) const {
  // The client area is the viewport given to setViewport, at the origin, truncated to whole
  // pixels.
  client = {0, 0, static_cast<int>(viewport_.width), static_cast<int>(viewport_.height)};
}

std::shared_ptr<litehtml::element> HtmlDocumentContainer::create_element(const litehtml::tchar_t*,
                                                                         const litehtml::string_map&,
                                                                         const std::shared_ptr<litehtml::document>&) {
  // Returns no custom element for any tag.
  return nullptr;
}

void HtmlDocumentContainer::get_media_features(litehtml::media_features& media) const {
  // Width and height come from the viewport and the device size from the main screen, with 96 dpi
  // and 8 bits per color.
  const Rect screen = Screen::main().bounds();
  media.type = litehtml::media_type_screen;
  media.width = static_cast<int>(viewport_.width);
  media.height = static_cast<int>(viewport_.height);
  media.device_width = static_cast<int>(screen.size.width);
  media.device_height = static_cast<int>(screen.size.height);
  media.color = 8;
  media.color_index = 0;
  media.monochrome = 0;
  media.resolution = 96;
}

void HtmlDocumentContainer::get_language(litehtml::tstring& language, litehtml::tstring& culture) const {
  language = "en";
  culture.clear();
}

}  // namespace platform
