#pragma once

#include <cairo.h>

#include <cstdint>
#include <string>

// A Cairo image surface with its context, written out as an 8-bit RGBA PNG through the
// platform writer (byte for byte the same on every run).
class Canvas {
 public:
  Canvas(int width, int height);
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  cairo_t* cr() const { return cr_; }
  int width() const { return width_; }
  int height() const { return height_; }
  void setColour(uint32_t rgb, double alpha = 1.0);
  // Text centred on (x, y) in the font file at `size` pixels.
  void centredText(const std::string& text, double x, double y, double size,
                   const std::string& fontFile);
  bool writePNG(const std::string& path, std::string& error);
  // Coverage (alpha) only, as an 8-bit grey PNG.
  bool writeCoveragePNG(const std::string& path, std::string& error);

 private:
  int width_;
  int height_;
  cairo_surface_t* surface_;
  cairo_t* cr_;
};

// A rectangle with corners rounded by `radius`, as a closed sub-path of `cr`.
void roundedRectPath(cairo_t* cr, double x, double y, double width, double height, double radius);
