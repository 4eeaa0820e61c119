// Draws the pictures of the kit's map styles.
//   styleart images STYLE.json OUTPUT_FOLDER FONT_FOLDER
//   styleart legend STYLE.json OUTPUT.png FONT_FOLDER
#include <cstdio>
#include <filesystem>
#include <string>

#include "shared/vxcc/style/StyleCollection.h"
#include "tools/styleart/StyleImages.h"
#include "tools/styleart/StyleLegend.h"
#include "tools/stylegen/StylePalette.h"

int main(int argc, char** argv) {
  const std::string command = argc == 5 ? argv[1] : "";
  if (command != "images" && command != "legend") {
    std::fprintf(stderr,
                 "usage: styleart images STYLE.json OUTPUT_FOLDER FONT_FOLDER\n"
                 "       styleart legend STYLE.json OUTPUT.png FONT_FOLDER\n");
    return 2;
  }
  const std::filesystem::path stylePath = argv[2];
  const KitStyle* kit = kitStyleForFile(stylePath.filename().string());
  if (kit == nullptr) {
    std::fprintf(stderr, "styleart: %s is none of the kit's styles\n", argv[2]);
    return 1;
  }
  StyleCollection style;
  style.prepareLoad(0, stylePath.parent_path().string() + "/", stylePath.string(), 0, 0);
  if (!style.load()) {
    std::fprintf(stderr, "styleart: cannot read %s\n", argv[2]);
    return 1;
  }
  std::string error;
  if (command == "legend") {
    if (!drawStyleLegend(style, *kit, argv[3], argv[4], error)) {
      std::fprintf(stderr, "styleart: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  std::filesystem::create_directories(argv[3]);
  if (!drawStyleImages(style, *kit, argv[3], argv[4], error)) {
    std::fprintf(stderr, "styleart: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
