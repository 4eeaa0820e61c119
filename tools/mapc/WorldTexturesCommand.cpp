#include "tools/mapc/WorldTexturesCommand.h"

#include <osmium/io/pbf_input.hpp>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "platform/image/PNGWriter.h"
#include "tools/mapc/InputOutputArguments.h"
#include "tools/mapc/compile/MapCompiler.h"
#include "tools/mapc/compile/StagedOutput.h"
#include "tools/mapc/format/WorldTextureAtlas.h"

namespace mapc {

namespace {

constexpr int kGlowSide = 256;

bool writeOrReport(const std::filesystem::path& path, const std::string& bytes) {
  if (bytes.empty() || !writeFile(path, bytes)) {
    std::fprintf(stderr, "mapc worldtextures: cannot write %s\n", path.string().c_str());
    return false;
  }
  return true;
}

}  // namespace

int runWorldTexturesCommand(int argc, char** argv) {
  std::string input;
  std::string output;
  if (!parseInputOutput(argc, argv, input, output)) {
    std::fprintf(stderr, "usage: mapc worldtextures --input PBF --output DIR\n");
    return 2;
  }
  LonLatBox land;
  try {
    osmium::io::Reader reader(input, osmium::osm_entity_bits::nothing);
    const osmium::Box box = reader.header().box();
    reader.close();
    if (!box.valid()) {
      std::fprintf(stderr, "mapc worldtextures: %s has no bounding box\n", input.c_str());
      return 1;
    }
    land = {box.bottom_left().lon(), box.bottom_left().lat(), box.top_right().lon(),
            box.top_right().lat()};
  } catch (const std::exception& e) {
    std::fprintf(stderr, "mapc worldtextures: cannot read %s: %s\n", input.c_str(), e.what());
    return 1;
  }
  const std::filesystem::path folder(output);
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  const TileBox mercatorLand = mercatorBoxOf(land.west, land.south, land.east, land.north);
  for (int32_t layer = -1; layer <= 1; ++layer) {
    if (!writeOrReport(folder / ("worldL" + std::to_string(layer) + ".tex"),
                       worldTextureAtlas(layer, mercatorLand))) {
      return 1;
    }
  }
  for (int32_t layer = 0; layer <= 1; ++layer) {
    if (!writeOrReport(folder / ("globeL" + std::to_string(layer) + ".tex"),
                       globeLayerFile(layer, land))) {
      return 1;
    }
  }
  platform::RGBAImage glow;
  glow.width = kGlowSide;
  glow.height = kGlowSide;
  const std::string pixels = globeGlowPixels(kGlowSide);
  glow.pixels.assign(pixels.begin(), pixels.end());
  const std::filesystem::path glowPath = folder / "globeglow001.ppng";
  if (!platform::writePNG(glowPath, glow).ok()) {
    std::fprintf(stderr, "mapc worldtextures: cannot write %s\n", glowPath.string().c_str());
    return 1;
  }
  std::printf("mapc worldtextures: wrote the atlases, globe layers and glow into %s\n",
              output.c_str());
  return 0;
}

}  // namespace mapc
