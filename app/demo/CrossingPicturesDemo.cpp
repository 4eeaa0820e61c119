/*
 * Has the engine render three crossing pictures straight into PNG files, in colours taken from the
 * current style's navigation settings, and reports the time each took. Each picture is described
 * by a crossing type, the route's angle, and lists of allowed and forbidden street angles. The
 * file is read back only to print its size.
 */
#include "app/demo/CrossingPicturesDemo.h"

#include <chrono>
#include <ostream>

#include "platform/image/PNGReader.h"
#include "shared/vxcc/interface/navigation/VXAdviceInterface.h"
#include "shared/vxcc/state/VXEngineState.h"
#include "shared/vxcc/style/StyleCollection.h"
#include "shared/vxcc/style/StyleContent.h"

namespace {

struct Crossing {
  const char* file;
  VXCrossingDescriptor descriptor;
};

// The angle vectors are taken by value and moved into the descriptor, so each call builds its
// lists once.
VXCrossingDescriptor describe(int32_t type, float routeAngle, std::vector<float> allowed,
                              std::vector<float> forbidden) {
  VXCrossingDescriptor descriptor;
  descriptor.crossingType = type;
  descriptor.routeAngle = routeAngle;
  descriptor.allowedRoutesAngles = std::move(allowed);
  descriptor.forbiddenRoutesAngles = std::move(forbidden);
  return descriptor;
}

}  // namespace

bool writeCrossingPictures(const std::filesystem::path& output, std::ostream& out,
                           std::ostream& err) {
  // The current style is read atomically; with none loaded, no picture is written and the call
  // fails.
  const StyleCollection* style = VXEngineState::instance().currentStyle.load();
  if (style == nullptr) {
    err << "yonderpicks: no map style for the crossing pictures\n";
    return false;
  }
  const NavigationSettings& navigation = style->snapshot()->navigation;
  const VisualAdviceColors colours{
      navigation.adviceAllowedColor.value, navigation.adviceForbiddenColor.value,
      navigation.adviceRouteColor.value, navigation.adviceBackgroundColor.value};
  // Angles as the descriptors take them: the straight crossing has the route at 90, one allowed
  // street at 0 and one forbidden at 180, and the U-turn has no side streets.
  const Crossing crossings[] = {
      {"crossing-straight.png", describe(VXCrossingDescriptor::kCrossing, 90.0f, {0.0f}, {180.0f})},
      {"crossing-roundabout.png",
       describe(VXCrossingDescriptor::kRoundabout, 45.0f, {0.0f, 135.0f}, {})},
      {"crossing-uturn.png", describe(VXCrossingDescriptor::kUTurn, 90.0f, {}, {})},
  };
  for (const Crossing& crossing : crossings) {
    const std::filesystem::path path = output / crossing.file;
    const auto start = std::chrono::steady_clock::now();
    // The first picture the engine fails to write ends the loop, so the pictures after it are not
    // written.
    if (!VX_RenderCrossingAdviceInPngFile(crossing.descriptor, path.c_str(), colours)) {
      err << "yonderpicks: the engine did not write " << path.string() << '\n';
      return false;
    }
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::steady_clock::now() - start)
                                  .count();
    // A file that cannot be read back still counts as written; only its size is left out of the
    // report line.
    const auto picture = platform::readPNGFile(path);
    out << "Crossing picture " << crossing.file;
    if (picture) {
      out << " (" << picture.value().width << "x" << picture.value().height << ")";
    }
    out << ": " << milliseconds << " ms, written by the engine to " << path.string() << '\n';
  }
  return true;
}
