#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/image/RGBAImage.h"
#include "platform/ui/Geometry.h"
#include "platform/ui/toolkit/EdgeInsets.h"

typedef struct _cairo_surface cairo_surface_t;

namespace platform {

class Bitmap;

// How a picture is drawn: as it is, or as a mask filled with the tint colour.
// Automatic lets the view decide (tab bars and bar buttons tint, image views do not).
enum class ImageRenderingMode { Automatic, AlwaysOriginal, AlwaysTemplate };

// An immutable picture with its scale (pixels per point) and, when resizable, the cap
// insets that stay unscaled while the middle stretches. Pictures come from the bundle's
// "images/" folder, from PNG or JPEG bytes, or from pixels drawn by the toolkit.
class Image {
 public:
  // The bundle picture of that name ("tabmap.png" or "tabmap"), its "@2x" variant when the
  // preferred scale is 2 or more and one exists. Cached by name; nullptr (logged once)
  // when the bundle has none or it cannot be decoded.
  static std::shared_ptr<const Image> named(const std::string& name);
  // The scale Image::named picks variants for; 2 until the host sets it.
  static void setPreferredScale(double scale);
  static double preferredScale();
  // Forgets the pictures named so far, so that the next lookups read the bundle again.
  static void clearNamedCache();

  // PNG or JPEG pictures; nullptr for other bytes and for bad files.
  static std::shared_ptr<const Image> fromBytes(std::string_view bytes, double scale = 1);
  static std::shared_ptr<const Image> fromFile(const std::filesystem::path& path, double scale = 1);
  static std::shared_ptr<const Image> fromRGBA(const RGBAImage& pixels, double scale = 1);
  static std::shared_ptr<const Image> fromBitmap(const Bitmap& bitmap, double scale = 1);
  // A picture of no pixels: set as a slider's thumb, it hides the thumb.
  static std::shared_ptr<const Image> empty();

  Size size() const;
  double scale() const { return scale_; }
  int pixelWidth() const { return pixelWidth_; }
  int pixelHeight() const { return pixelHeight_; }
  bool isEmpty() const { return pixelWidth_ == 0 || pixelHeight_ == 0; }

  // Resizable copies. Left and top caps leave the column after the left cap and the row
  // after the top cap to stretch; a cap of 0 lets the whole width or height stretch.
  std::shared_ptr<const Image> stretchable(double leftCapWidth, double topCapHeight) const;
  std::shared_ptr<const Image> resizable(EdgeInsets capInsets) const;
  bool isResizable() const { return resizable_; }
  const EdgeInsets& capInsets() const { return capInsets_; }

  ImageRenderingMode renderingMode() const { return renderingMode_; }
  std::shared_ptr<const Image> withRenderingMode(ImageRenderingMode mode) const;

  // Premultiplied 32-bit pixels; null for an empty picture.
  cairo_surface_t* surface() const { return surface_.get(); }
  // The pixel at (x, y) in pixels, straight alpha; zeros outside.
  std::array<std::uint8_t, 4> pixel(int x, int y) const;

 private:
  Image() = default;

  std::shared_ptr<cairo_surface_t> surface_;
  int pixelWidth_ = 0;
  int pixelHeight_ = 0;
  double scale_ = 1;
  bool resizable_ = false;
  EdgeInsets capInsets_;
  ImageRenderingMode renderingMode_ = ImageRenderingMode::Automatic;
};

}  // namespace platform
