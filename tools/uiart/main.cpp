// Draws the application's pictures into a bundle's "images" folder, each at @1x and @2x:
//
//   uiart OUTPUT_FOLDER
//
// The pictures are drawn with Cairo alone (no fonts), so the same packages give the same
// bytes; nothing binary is kept in the sources.

#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/image/PNGWriter.h"
#include "platform/image/RGBAImage.h"
#include "platform/ui/toolkit/Bitmap.h"
#include "tools/uiart/Artwork.h"

namespace {

platform::RGBAImage drawAt(const uiart::Artwork& art, int scale) {
  platform::Bitmap bitmap(static_cast<int>(std::ceil(art.width * scale)), static_cast<int>(std::ceil(art.height * scale)));
  cairo_t* cr = cairo_create(bitmap.surface());
  cairo_scale(cr, scale, scale);
  art.draw(cr);
  cairo_destroy(cr);
  return bitmap.toRGBAImage();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: uiart OUTPUT_FOLDER\n");
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::fprintf(stderr, "uiart: cannot create %s: %s\n", folder.c_str(), error.message().c_str());
    return 1;
  }
  for (const auto& art : uiart::artworks()) {
    for (int scale : {1, 2}) {
      const std::string name = art.name + (scale == 2 ? "@2x" : "") + ".png";
      if (auto written = platform::writePNG(folder / name, drawAt(art, scale)); !written.ok()) {
        std::fprintf(stderr, "uiart: %s\n", written.error().c_str());
        return 1;
      }
    }
  }
  return 0;
}
