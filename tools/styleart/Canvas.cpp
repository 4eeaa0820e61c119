/*
 * Wraps an ARGB32 Cairo image surface and its context, and writes the finished pixels as PNG:
 * either straight RGBA converted back from Cairo's premultiplied values, or the alpha byte alone
 * as grey. Text is drawn through faceFor, which loads each font file once into a shared cache.
 * Both writers flush the surface and read its raw rows, so they are called after all drawing.
 */
#include "tools/styleart/Canvas.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <map>
#include <vector>

#include "platform/image/PNGWriter.h"

namespace {

// Faces stay loaded for the tool's life; Cairo keeps references to them.
cairo_font_face_t* faceFor(const std::string& file) {
  static FT_Library library = nullptr;
  static std::map<std::string, cairo_font_face_t*> faces;
  // Initialisation is tried on the first call. If it fails, the library stays null and the next
  // call tries again. A failed FT_New_Face is not cached either, so a missing font file fails on
  // every call.
  if (library == nullptr && FT_Init_FreeType(&library) != 0) {
    return nullptr;
  }
  const auto found = faces.find(file);
  if (found != faces.end()) {
    return found->second;
  }
  FT_Face face = nullptr;
  if (FT_New_Face(library, file.c_str(), 0, &face) != 0) {
    return nullptr;
  }
  cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
  faces.emplace(file, cairoFace);
  return cairoFace;
}

}  // namespace

// surface_ is declared before cr_, so the surface already exists when cairo_create takes it as its
// target; swapping the two members would break this.
Canvas::Canvas(int width, int height)
    : width_(width),
      height_(height),
      surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
      cr_(cairo_create(surface_)) {}

Canvas::~Canvas() {
  cairo_destroy(cr_);
  cairo_surface_destroy(surface_);
}

// rgb is 0xRRGGBB: 0x3C78C8 gives red 60/255, green 120/255 and blue 200/255, and any top byte is
// ignored.
void Canvas::setColour(uint32_t rgb, double alpha) {
  cairo_set_source_rgba(cr_, ((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                        (rgb & 0xFF) / 255.0, alpha);
}

void Canvas::centredText(const std::string& text, double x, double y, double size,
                         const std::string& fontFile) {
  cairo_font_face_t* face = faceFor(fontFile);
  if (face == nullptr) {
    return;
  }
  // Face, size and options are set on the shared context on each call and stay set afterwards.
  cairo_set_font_face(cr_, face);
  cairo_set_font_size(cr_, size);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_set_font_options(cr_, options);
  cairo_font_options_destroy(options);
  cairo_text_extents_t extents;
  cairo_text_extents(cr_, text.c_str(), &extents);
  // The extents give the ink box relative to the origin. For ink width 20 and x_bearing 2 the
  // origin goes to x - 12, so the ink spans x - 10 to x + 10. The vertical term does the same with
  // y_bearing, which is negative above the baseline.
  cairo_move_to(cr_, x - extents.width / 2 - extents.x_bearing,
                y - extents.height / 2 - extents.y_bearing);
  cairo_show_text(cr_, text.c_str());
}

bool Canvas::writePNG(const std::string& path, std::string& error) {
  cairo_surface_flush(surface_);
  platform::RGBAImage image;
  image.width = width_;
  image.height = height_;
  image.pixels.resize(static_cast<std::size_t>(width_) * height_ * 4);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  for (int y = 0; y < height_; ++y) {
    const auto* row =
        reinterpret_cast<const uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < width_; ++x) {
      // An ARGB32 pixel is one native 32-bit word with alpha in the top byte; channels 0, 1 and 2
      // take red, green and blue with shifts of 16, 8 and 0.
      const uint32_t pixel = row[x];
      const uint32_t alpha = pixel >> 24;
      uint8_t* out = &image.pixels[(static_cast<std::size_t>(y) * width_ + x) * 4];
      // Cairo keeps premultiplied colour; PNG wants it straight.
      for (int channel = 0; channel < 3; ++channel) {
        const uint32_t value = (pixel >> (16 - channel * 8)) & 0xFF;
        // Rounded division by alpha undoes premultiplication: alpha 128 with a stored value of 64
        // gives (64 * 255 + 64) / 128 = 128. A fully transparent pixel has no colour to recover,
        // so it becomes 0.
        out[channel] = alpha == 0 ? 0 : static_cast<uint8_t>((value * 255 + alpha / 2) / alpha);
      }
      out[3] = static_cast<uint8_t>(alpha);
    }
  }
  const auto written = platform::writePNG(path, image);
  if (!written) {
    error = written.error();
    return false;
  }
  return true;
}

bool Canvas::writeCoveragePNG(const std::string& path, std::string& error) {
  cairo_surface_flush(surface_);
  std::vector<uint8_t> grey(static_cast<std::size_t>(width_) * height_);
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  for (int y = 0; y < height_; ++y) {
    const auto* row =
        reinterpret_cast<const uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < width_; ++x) {
      grey[static_cast<std::size_t>(y) * width_ + x] = static_cast<uint8_t>(row[x] >> 24);
    }
  }
  const auto written = platform::writeGreyPNG(path, width_, height_, grey);
  if (!written) {
    error = written.error();
    return false;
  }
  return true;
}

void roundedRectPath(cairo_t* cr, double x, double y, double width, double height, double radius) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + width - radius, y + radius, radius, -M_PI / 2, 0);
  cairo_arc(cr, x + width - radius, y + height - radius, radius, 0, M_PI / 2);
  cairo_arc(cr, x + radius, y + height - radius, radius, M_PI / 2, M_PI);
  cairo_arc(cr, x + radius, y + radius, radius, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}
