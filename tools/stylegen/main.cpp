// Writes the kit's six map styles from the mapping table's codes, the drawing rules and
// the palettes, so that every code is drawn in every style and no slip of a hand-edited
// file turns silently into wrong records.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "tools/stylegen/StyleDocument.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: stylegen MAPPING.json MAPRESOURCES_FOLDER\n");
    return 2;
  }
  MappingCodes codes;
  std::string error;
  if (!readMappingCodes(argv[1], codes, error)) {
    std::fprintf(stderr, "stylegen: %s\n", error.c_str());
    return 1;
  }
  try {
    for (const KitStyle& style : kitStyles()) {
      const std::filesystem::path folder = std::filesystem::path(argv[2]) / style.folder;
      std::filesystem::create_directories(folder);
      std::ofstream out(folder / style.file, std::ios::binary | std::ios::trunc);
      out << styleText(buildStyleDocument(style, codes));
      if (!out) {
        std::fprintf(stderr, "stylegen: cannot write %s\n", (folder / style.file).c_str());
        return 1;
      }
    }
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "stylegen: %s\n", failure.what());
    return 1;
  }
  return 0;
}
