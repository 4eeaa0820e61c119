/*
 * Builds the renderer's world textures from the extract's header bounding box, the crude, low and
 * intermediate binned shorelines, and fixed texel sizes for each layer. All three shorelines are
 * loaded before any output, so a missing one fails before anything is written. Each atlas and
 * globe layer gets a callback that samples land along a parallel, using the shoreline whose detail
 * suits that layer's texel size. Atlases also get the extract's box in Mercator tiles, while globe
 * layers get an empty box. The glow is produced last, as RGBA pixels written to a PNG.
 */
#include "tools/mapc/WorldTexturesCommand.h"

#include <osmium/io/pbf_input.hpp>

#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <string>

#include "platform/image/PNGWriter.h"
#include "tools/mapc/compile/MapCompiler.h"
#include "tools/mapc/compile/StagedOutput.h"
#include "tools/mapc/format/WorldTextureAtlas.h"
#include "tools/mapc/shoreline/WorldLand.h"

namespace mapc {

namespace {

constexpr int kGlowSide = 256;
constexpr int32_t kLastAtlasLayer = 3;
// West of its own east: a box holding nothing.
constexpr LonLatBox kNoBox{1.0, 1.0, -1.0, -1.0};
constexpr const char* kUsage =
    "usage: mapc worldtextures --input PBF --shoreline DIR --output DIR\n";

// The shoreline's resolution for a texel of the given size: crude (25 km), low (5 km) and
// intermediate (1 km).
char resolutionForDegrees(double degreesPerTexel) {
  // With these thresholds, atlas layers -1 and 0 (about 0.176 and 0.088 degrees per texel) use
  // 'l', layers 1 to 3 use 'i', globe layer 0 (0.703) uses 'c' and globe layer 1 (0.176) uses 'l'.
  if (degreesPerTexel >= 0.5) {
    return 'c';
  }
  return degreesPerTexel >= 0.08 ? 'l' : 'i';
}

bool writeOrReport(const std::filesystem::path& path, const std::string& bytes) {
  // An empty byte string also counts as a failure, so a layer builder that returns nothing stops
  // the command with status 1.
  if (bytes.empty() || !writeFile(path, bytes)) {
    std::fprintf(stderr, "mapc worldtextures: cannot write %s\n", path.string().c_str());
    return false;
  }
  return true;
}

bool parseArguments(int argc, char** argv, std::string& input, std::string& shoreline,
                    std::string& output) {
  const std::map<std::string, std::string*> flags{
      {"--input", &input}, {"--shoreline", &shoreline}, {"--output", &output}};
  // Flags are accepted in any order and the last value wins on repeats; an unknown flag or a flag
  // without a value fails.
  for (int index = 0; index < argc; index += 2) {
    const auto flag = flags.find(argv[index]);
    if (flag == flags.end() || index + 1 >= argc) {
      return false;
    }
    *flag->second = argv[index + 1];
  }
  return !input.empty() && !shoreline.empty() && !output.empty();
}

}  // namespace

int runWorldTexturesCommand(int argc, char** argv) {
  std::string input;
  std::string shorelineFolder;
  std::string output;
  if (!parseArguments(argc, argv, input, shorelineFolder, output)) {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
  }
  LonLatBox land;
  try {
    // Because no entity types are requested, only the file header is read, and the header holds
    // the box.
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
  std::map<char, WorldLand> shorelines;
  for (const char resolution : {'c', 'l', 'i'}) {
    const std::filesystem::path path = std::filesystem::path(shorelineFolder) /
                                       (std::string("binned_GSHHS_") + resolution + ".nc");
    std::string error;
    if (!shorelines[resolution].read(path.string(), error)) {
      std::fprintf(stderr, "mapc worldtextures: %s\n", error.c_str());
      return 1;
    }
  }
  // The returned callback keeps a reference to an entry of shorelines; std::map entries do not
  // move, and the map outlives every call made in this function.
  const auto worldAt = [&shorelines](double degreesPerTexel) -> LandAlongParallel {
    const WorldLand& world = shorelines.at(resolutionForDegrees(degreesPerTexel));
    return [&world](double latitude, const std::vector<double>& longitudes,
                    std::vector<uint8_t>& landBytes) {
      world.landAlongParallel(latitude, longitudes, landBytes);
    };
  };
  const std::filesystem::path folder(output);
  std::error_code error;
  // Errors are ignored here; an unusable folder shows up as the first write failing.
  std::filesystem::create_directories(folder, error);
  const TileBox mercatorLand = mercatorBoxOf(land.west, land.south, land.east, land.north);
  for (int32_t layer = -1; layer <= kLastAtlasLayer; ++layer) {
    // Layer L has 8 x 2^L tiles of 512 texels around the world.
    const double degreesPerTexel = 360.0 / (8.0 * std::exp2(layer) * 512.0);
    if (!writeOrReport(folder / ("worldL" + std::to_string(layer) + ".tex"),
                       worldTextureAtlas(layer, textureLandBox(mercatorLand, layer),
                                         worldAt(degreesPerTexel)))) {
      return 1;
    }
  }
  // The globe shows the world's land alone: the extract is far below a texel there.
  for (int32_t layer = 0; layer <= 1; ++layer) {
    const double degreesPerTexel = layer == 0 ? 360.0 / 512.0 : 90.0 / 512.0;
    if (!writeOrReport(folder / ("globeL" + std::to_string(layer) + ".tex"),
                       globeLayerFile(layer, kNoBox, worldAt(degreesPerTexel)))) {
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
