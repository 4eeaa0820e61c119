// Draws the pictures of the kit's map styles.
//   styleart images STYLE.json OUTPUT_FOLDER FONT_FOLDER
//   styleart legend STYLE.json OUTPUT.png FONT_FOLDER
//   styleart preview STYLE.json MAP_FOLDER OUTPUT.png FONT_FOLDER LON,LAT ZOOM WIDTHxHEIGHT
//   styleart gradient --output FILE
//   styleart viewresources BUNDLE_FOLDER
// MAP_FOLDER is mapc's compiled folder or one version folder of it.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "shared/vxcc/style/StyleCollection.h"
#include "tools/maptiles/CompiledMapTiles.h"
#include "tools/styleart/StyleImages.h"
#include "tools/styleart/StyleLegend.h"
#include "tools/styleart/StylePreview.h"
#include "tools/styleart/TerrainGradient.h"
#include "tools/styleart/ViewResources.h"
#include "tools/stylegen/StylePalette.h"

namespace {

// The largest preview side: the canvas is held whole in memory.
constexpr int kMaxPreviewSide = 8192;

// Prints every command form and returns 2, the status main also uses for a bad view.
int usage() {
  std::fprintf(stderr,
               "usage: styleart images STYLE.json OUTPUT_FOLDER FONT_FOLDER\n"
               "       styleart legend STYLE.json OUTPUT.png FONT_FOLDER\n"
               "       styleart preview STYLE.json MAP_FOLDER OUTPUT.png FONT_FOLDER LON,LAT ZOOM "
               "WIDTHxHEIGHT\n"
               "       styleart gradient --output FILE\n"
               "       styleart viewresources BUNDLE_FOLDER\n");
  return 2;
}

int writeTerrainGradient(const char* path) {
  const std::string text = terrainGradientText();
  // Truncates and writes in binary. Closing before the check means a failed flush on close also
  // shows in the stream state.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  if (!out) {
    std::fprintf(stderr, "styleart: cannot write %s\n", path);
    return 1;
  }
  return 0;
}

// "LON,LAT", "ZOOM" and "WIDTHxHEIGHT", each wholly read and within range.
bool readView(const char* centre, const char* zoom, const char* size, PreviewView& view) {
  // The trailing %c catches anything after the numbers: "13.4,52.5" converts two fields, while
  // "13.4,52.5x" converts three and is rejected. The ranges are written as negated conjunctions,
  // so a NaN, which fails every comparison, is rejected too.
  char end = 0;
  if (std::sscanf(centre, "%lf,%lf%c", &view.longitude, &view.latitude, &end) != 2 ||
      !(view.longitude >= -180 && view.longitude <= 180) ||
      !(view.latitude >= -85 && view.latitude <= 85)) {
    return false;
  }
  // Zoom is a real number from 0 up to but not including 19, so 18.5 passes and 19 does not.
  if (std::sscanf(zoom, "%lf%c", &view.zoom, &end) != 1 || !(view.zoom >= 0 && view.zoom < 19)) {
    return false;
  }
  // Uses the same trailing-character check, and both sides must be 1 to 8192: "1024x768" passes,
  // while "1024x768px" and "0x768" fail.
  return std::sscanf(size, "%dx%d%c", &view.width, &view.height, &end) == 2 && view.width > 0 &&
         view.height > 0 && view.width <= kMaxPreviewSide && view.height <= kMaxPreviewSide;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc >= 2 ? argv[1] : "";
  if (command == "gradient") {
    return argc == 4 && std::string(argv[2]) == "--output" ? writeTerrainGradient(argv[3])
                                                           : usage();
  }
  if (command == "viewresources") {
    if (argc != 3) {
      return usage();
    }
    std::string error;
    if (!drawViewResources(argv[2], error)) {
      std::fprintf(stderr, "styleart: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  // preview needs argc 9, and images and legend need argc 5. Any other command or count gets the
  // usage text and status 2.
  const bool preview = command == "preview" && argc == 9;
  if (!preview && !(argc == 5 && (command == "images" || command == "legend"))) {
    return usage();
  }
  PreviewView view;
  if (preview && !readView(argv[6], argv[7], argv[8], view)) {
    std::fprintf(stderr,
                 "styleart: the view is LON,LAT ZOOM WIDTHxHEIGHT, zoom 0 to 18 and "
                 "sides up to 8192\n");
    return 2;
  }
  const std::filesystem::path stylePath = argv[2];
  // The kit style is chosen by the style file's name alone, before the file is read; an unknown
  // name exits with status 1.
  const KitStyle* kit = kitStyleForFile(stylePath.filename().string());
  if (kit == nullptr) {
    std::fprintf(stderr, "styleart: %s is none of the kit's styles\n", argv[2]);
    return 1;
  }
  StyleCollection style;
  // The style's folder, with a trailing slash, goes in alongside the file path. load() then reads
  // it, and a failed load exits with status 1.
  style.prepareLoad(0, stylePath.parent_path().string() + "/", stylePath.string(), 0, 0);
  if (!style.load()) {
    std::fprintf(stderr, "styleart: cannot read %s\n", argv[2]);
    return 1;
  }
  std::string error;
  bool drawn = false;
  if (command == "legend") {
    drawn = drawStyleLegend(style, *kit, argv[3], argv[4], error);
  } else if (command == "preview") {
    CompiledMapTiles tiles;
    // drawStylePreview runs only if the map folder opened, and either failure leaves its message
    // in error.
    drawn = tiles.open(argv[3], error) &&
            drawStylePreview(style, *kit, tiles, view, argv[4], argv[5], error);
  } else {
    // Without an error_code argument, create_directories throws on failure rather than reporting
    // through error.
    std::filesystem::create_directories(argv[3]);
    drawn = drawStyleImages(style, *kit, argv[3], argv[4], error);
  }
  if (!drawn) {
    std::fprintf(stderr, "styleart: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
