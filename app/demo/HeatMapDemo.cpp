/*
 * Picks the place category with the most places in the cache folder's place tiles, then centres a
 * flat, north-up camera at zoom 15 on their mean Mercator position and switches the heat map on
 * for that category. It renders until five frames in a row have no missing tiles and a positive
 * legend value, or until 80 frames have passed. It then reads the picture and the legend maximum,
 * switches the heat map off and writes the picture. The engine's map access must exist before the
 * call.
 */
#include "app/demo/HeatMapDemo.h"

#include <chrono>
#include <cstdlib>
#include <map>
#include <ostream>
#include <thread>
#include <vector>

#include "app/demo/DemoFrames.h"
#include "platform/gl/GLThread.h"
#include "platform/gl/OffscreenFramebuffer.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "shared/vxcc/data/access/MapAccess.h"
#include "shared/vxcc/interface/overlays/VXObjectInterface.h"
#include "shared/vxcc/interface/view/VXCameraInterface.h"
#include "shared/vxcc/interface/view/VXRenderLoopInterface.h"
#include "shared/vxcc/render/MapRenderer.h"
#include "shared/vxcc/state/VXEngineState.h"

namespace {

constexpr float kZoom = 15.0f;
// 80 frames with a 40 ms pause each make up at least 3.2 s of pauses before the loop gives up.
constexpr int kFrameLimit = 80;
constexpr auto kFramePause = std::chrono::milliseconds(40);
// Component mask passed to getPOITile for every tile.
constexpr uint8_t kAllComponents = 255;

// `x` and `y` are the mean Mercator position of the category's places.
struct Category {
  uint16_t code = 0;
  std::size_t places = 0;
  double x = 0.0;
  double y = 0.0;
};

// The category with the most places of the folder's place tiles, and their mean position.
Category mostFrequentCategory(MapAccess& access, const std::filesystem::path& cacheFolder) {
  std::map<uint16_t, std::vector<vec2<double>>> places;
  for (const auto& entry : std::filesystem::directory_iterator(cacheFolder)) {
    if (entry.path().extension() != ".spt") {
      continue;
    }
    // The tile id is the file stem read as a decimal; a stem with no leading digits gives 0.
    const auto id = static_cast<uint32_t>(std::strtoul(entry.path().stem().c_str(), nullptr, 10));
    // Tiles the access cannot load are skipped.
    if (const auto tile = access.getPOITile(0, id, kAllComponents, 0)) {
      for (const POIRecord& place : tile->pois) {
        places[place.category].push_back(
            {static_cast<double>(place.x), static_cast<double>(place.y)});
      }
    }
  }
  Category most;
  for (const auto& [code, list] : places) {
    // Only a strictly larger count replaces the current choice. Because std::map iterates codes in
    // ascending order, a tie keeps the lower code. With no places at all, `most.places` stays 0,
    // which the caller rejects.
    if (list.size() <= most.places) {
      continue;
    }
    most = {code, list.size(), 0.0, 0.0};
    for (const vec2<double>& place : list) {
      // The mean is built by adding each term already divided. Example: x 10 and 20 give 5 + 10 =
      // 15.
      most.x += place.x / static_cast<double>(list.size());
      most.y += place.y / static_cast<double>(list.size());
    }
  }
  return most;
}

}  // namespace

bool writeHeatMap(platform::GLThread& gl, platform::OffscreenFramebuffer& target, int width,
                  int height, const std::filesystem::path& cacheFolder,
                  const std::filesystem::path& file, std::ostream& out, std::ostream& err) {
  MapAccess* access = VXEngineState::instance().mapAccess;
  if (access == nullptr) {
    err << "yonderpicks: the engine has no map data\n";
    return false;
  }
  const Category category = mostFrequentCategory(*access, cacheFolder);
  if (category.places == 0) {
    err << "yonderpicks: no places in " << cacheFolder.string() << '\n';
    return false;
  }
  // VX_SetViewPosition takes GPS, so the Mercator mean is converted back.
  const vec2<double> centre = mercatorToGPS(category.x, category.y);
  VX_SetView3D(0);
  VX_SetAngle(0.0f, 0, 0);
  VX_SetViewPosition(centre.x, centre.y, 0, 0);
  VX_SetZoom(kZoom, 0, 0);
  VX_HeatMapSwitch(true, 1, {category.code}, true);
  MapRenderer& renderer = *VXEngineState::instance().renderer;
  const auto start = std::chrono::steady_clock::now();
  int frames = 0;
  // The tiles, then the heat map's update on the tile worker, which follows the frames.
  int settled = 0;
  for (; frames < kFrameLimit && settled < 5; ++frames) {
    gl.run([&target, width, height] {
      target.bind();
      VX_SetViewport(0, 0, width, height);
      VX_Render(1);
    });
    // Any frame with missing tiles or a zero legend resets the count to 0, so five consecutive
    // good frames are needed.
    settled = renderer.lastFrame().missingTiles == 0 && renderer.driveHull().legendValue() > 0.0f
                  ? settled + 1
                  : 0;
    // The pause gives the tile worker time to finish the heat map's update between frames.
    std::this_thread::sleep_for(kFramePause);
  }
  const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - start)
                                .count();
  auto picture = gl.run([&target] { return target.readPixels(); }).value();
  // Read before the heat map is switched off.
  const float maximum = renderer.driveHull().legendValue();
  // Switched off before the picture is written, so the early return below also leaves it off.
  VX_HeatMapSwitch(false, 1, {category.code}, true);
  if (!writeDemoPicture(picture, file, err)) {
    return false;
  }
  // "(incomplete)" marks a run that hit the frame limit before five good frames in a row.
  out << "Map " << file.filename().string() << ": " << frames << " frames, " << milliseconds
      << " ms, category " << category.code << " (" << category.places << " places), legend maximum "
      << maximum << (settled < 5 ? " (incomplete)" : "") << ", written to " << file.string()
      << '\n';
  return true;
}
