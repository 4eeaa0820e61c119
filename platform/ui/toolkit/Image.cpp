/*
 * Makes immutable pictures backed by premultiplied ARGB32 Cairo surfaces. Bytes and files go
 * through decodeImage into fromRGBA; toolkit bitmaps are copied by fromBitmap. Named bundle
 * pictures are looked up by name, choosing an @2x file when the preferred scale allows, and cached
 * per name. Resizable and rendering-mode variants are shallow copies that share the surface.
 */
#include "platform/ui/toolkit/Image.h"

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <unordered_map>

#include "platform/appfolders/Bundle.h"
#include "platform/image/ImageDecoder.h"
#include "platform/ui/toolkit/Bitmap.h"
#include "platform/ui/toolkit/MainThread.h"

namespace platform {

namespace {

// Picture files larger than this are not read: no picture within the decode limits needs
// more, and reading stops before the memory is spent.
constexpr std::uintmax_t kMaxImageFileBytes = 64ull * 1024 * 1024;

double& preferredScaleValue() {
  // The 2 here is the preferred scale until setPreferredScale changes it.
  static double scale = 2.0;
  return scale;
}

std::unordered_map<std::string, std::shared_ptr<const Image>>& namedCache() {
  static std::unordered_map<std::string, std::shared_ptr<const Image>> cache;
  return cache;
}

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

std::shared_ptr<const Image> loadNamed(const std::string& name) {
  std::string base = name;
  if (endsWith(base, ".png")) {
    base.resize(base.size() - 4);
  }
  // The name has no further dot, as with "tabmap" or "tabmap.png". A name like "icon.jpg" is
  // looked up exactly as given, with no @2x variant.
  const bool plainPNG = base.find('.') == std::string::npos;
  const Bundle& bundle = Bundle::main();
  if (plainPNG && preferredScaleValue() >= 2) {
    if (auto path = bundle.pathForResource(base + "@2x.png", "images")) {
      if (auto image = Image::fromFile(*path, 2)) {
        return image;
      }
    }
  }
  const std::string fileName = plainPNG ? base + ".png" : name;
  if (auto path = bundle.pathForResource(fileName, "images")) {
    if (auto image = Image::fromFile(*path, 1)) {
      return image;
    }
    // A file that exists but fails to decode does not fall back to anything else.
    std::fprintf(stderr, "Image: the picture \"%s\" cannot be decoded\n", name.c_str());
    return nullptr;
  }
  std::fprintf(stderr, "Image: the bundle has no picture \"%s\"\n", name.c_str());
  return nullptr;
}

}  // namespace

std::shared_ptr<const Image> Image::named(const std::string& name) {
  // The cache and the preferred scale are plain statics with no locking, so the lookups are bound
  // to the main thread.
  requireMainThread("Image::named");
  auto& cache = namedCache();
  // "tabmap" and "tabmap.png" are one picture.
  const std::string key = endsWith(name, ".png") ? name.substr(0, name.size() - 4) : name;
  if (auto found = cache.find(key); found != cache.end()) {
    return found->second;
  }
  auto image = loadNamed(name);
  // Failures are cached as nullptr too, so a missing picture is looked up and logged once per key
  // until the cache is cleared.
  cache.emplace(key, image);
  return image;
}

void Image::setPreferredScale(double scale) {
  requireMainThread("Image::setPreferredScale");
  // NaN, infinities, zero and negative scales are ignored; setting the current scale keeps the
  // cache.
  if (std::isfinite(scale) && scale > 0 && scale != preferredScaleValue()) {
    preferredScaleValue() = scale;
    // The cached pictures were chosen for the old scale.
    namedCache().clear();
  }
}

double Image::preferredScale() {
  return preferredScaleValue();
}

void Image::clearNamedCache() {
  requireMainThread("Image::clearNamedCache");
  namedCache().clear();
}

std::shared_ptr<const Image> Image::fromBytes(std::string_view bytes, double scale) {
  auto decoded = decodeImage(bytes);
  if (!decoded.ok()) {
    std::fprintf(stderr, "Image: %s\n", decoded.error().c_str());
    return nullptr;
  }
  return fromRGBA(decoded.value(), scale);
}

std::shared_ptr<const Image> Image::fromFile(const std::filesystem::path& path, double scale) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  // The size is checked before reading, so an oversized file is never loaded; a file_size error,
  // such as a missing file, is logged without "(too large)".
  if (error || size > kMaxImageFileBytes) {
    std::fprintf(stderr, "Image: %s cannot be read%s\n", path.c_str(),
                 error ? "" : " (too large)");
    return nullptr;
  }
  std::ifstream file(path, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // A stream that failed to open fails this check; reaching the end of the file does not.
  if (!file.good() && !file.eof()) {
    std::fprintf(stderr, "Image: %s cannot be read\n", path.c_str());
    return nullptr;
  }
  auto decoded = decodeImage(bytes);
  if (!decoded.ok()) {
    std::fprintf(stderr, "Image: %s: %s\n", path.c_str(), decoded.error().c_str());
    return nullptr;
  }
  return fromRGBA(decoded.value(), scale);
}

std::shared_ptr<const Image> Image::fromRGBA(const RGBAImage& pixels, double scale) {
  // Malformed pixels give an empty picture, while a surface that cannot be created gives nullptr.
  if (!pixels.isWellFormed()) {
    return empty();
  }
  std::shared_ptr<cairo_surface_t> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pixels.width, pixels.height),
      cairo_surface_destroy);
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    return nullptr;
  }
  // Direct writes to a Cairo surface's memory are bracketed by flush before and mark_dirty after.
  cairo_surface_flush(surface.get());
  unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  const std::uint8_t* in = pixels.pixels.data();
  for (int y = 0; y < pixels.height; ++y) {
    // Rows are addressed by Cairo's stride, which can exceed width × 4.
    auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    for (int x = 0; x < pixels.width; ++x, in += 4) {
      const std::uint32_t alpha = in[3];
      // Rounds to the nearest value: red 200 at alpha 128 gives (25600 + 127) / 255 = 100.
      auto premultiply = [&](std::uint32_t value) { return (value * alpha + 127) / 255; };
      // Input bytes are R, G, B, A; the ARGB32 word holds alpha in the top byte, then red, green
      // and blue.
      row[x] = alpha << 24 | premultiply(in[0]) << 16 | premultiply(in[1]) << 8 | premultiply(in[2]);
    }
  }
  cairo_surface_mark_dirty(surface.get());
  std::shared_ptr<Image> image(new Image());
  image->surface_ = std::move(surface);
  image->pixelWidth_ = pixels.width;
  image->pixelHeight_ = pixels.height;
  // A non-finite or non-positive scale falls back to 1.
  image->scale_ = std::isfinite(scale) && scale > 0 ? scale : 1;
  return image;
}

std::shared_ptr<const Image> Image::fromBitmap(const Bitmap& bitmap, double scale) {
  std::shared_ptr<cairo_surface_t> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, bitmap.width(), bitmap.height()),
      cairo_surface_destroy);
  cairo_surface_flush(surface.get());
  unsigned char* data = cairo_image_surface_get_data(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  for (int y = 0; y < bitmap.height(); ++y) {
    // Each row copies width × 4 bytes as they are, stepping each buffer by its own stride.
    std::memcpy(data + static_cast<std::size_t>(y) * stride,
                bitmap.data() + static_cast<std::size_t>(y) * bitmap.stride(),
                static_cast<std::size_t>(bitmap.width()) * 4);
  }
  cairo_surface_mark_dirty(surface.get());
  std::shared_ptr<Image> image(new Image());
  image->surface_ = std::move(surface);
  image->pixelWidth_ = bitmap.width();
  image->pixelHeight_ = bitmap.height();
  image->scale_ = std::isfinite(scale) && scale > 0 ? scale : 1;
  return image;
}

std::shared_ptr<const Image> Image::empty() {
  return std::shared_ptr<const Image>(new Image());
}

Size Image::size() const {
  // For example, 200 × 100 pixels at scale 2 measure 100 × 50 points.
  return {pixelWidth_ / scale_, pixelHeight_ / scale_};
}

std::shared_ptr<const Image> Image::stretchable(double leftCapWidth, double topCapHeight) const {
  const Size points = size();
  EdgeInsets caps;
  // One point after each cap stretches; everything after it is the opposite cap.
  if (leftCapWidth > 0) {
    caps.left = leftCapWidth;
    caps.right = std::max(0.0, points.width - leftCapWidth - 1);
  }
  if (topCapHeight > 0) {
    caps.top = topCapHeight;
    caps.bottom = std::max(0.0, points.height - topCapHeight - 1);
  }
  return resizable(caps);
}

std::shared_ptr<const Image> Image::resizable(EdgeInsets capInsets) const {
  // The copy shares the surface through the shared pointer; the pixels are not duplicated.
  std::shared_ptr<Image> copy(new Image(*this));
  copy->resizable_ = true;
  copy->capInsets_ = capInsets;
  return copy;
}

std::shared_ptr<const Image> Image::withRenderingMode(ImageRenderingMode mode) const {
  std::shared_ptr<Image> copy(new Image(*this));
  copy->renderingMode_ = mode;
  return copy;
}

std::array<std::uint8_t, 4> Image::pixel(int x, int y) const {
  if (!surface_ || x < 0 || y < 0 || x >= pixelWidth_ || y >= pixelHeight_) {
    return {0, 0, 0, 0};
  }
  // Flushing makes any pending drawing reach memory before it is read.
  cairo_surface_flush(surface_.get());
  const unsigned char* data = cairo_image_surface_get_data(surface_.get());
  const int stride = cairo_image_surface_get_stride(surface_.get());
  std::uint32_t argb;
  // Copying the 32-bit word with memcpy avoids a cast-based read of the byte buffer.
  std::memcpy(&argb, data + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 4,
              sizeof argb);
  return unpremultipliedRGBA(argb);
}

}  // namespace platform
