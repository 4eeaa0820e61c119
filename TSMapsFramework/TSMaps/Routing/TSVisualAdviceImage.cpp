/*
 * Turns the kit's visual advice configuration into the engine's colours and has the engine draw a
 * junction picture to a PNG file, which is then loaded as an image. Each render call converts the
 * colours afresh and does all its work inside one synchronous block on the named queue.
 */
#include "TSMapsFramework/TSMaps/Routing/TSVisualAdviceImage.h"

#include <cstdint>
#include <string>

#include "TSMapsFramework/TSMaps/Common/bridge/TSUtils.h"
#include "platform/runloop/SerialQueue.h"
#include "shared/vxcc/interface/navigation/VXAdviceInterface.h"

namespace {

// Unpacks red from the lowest byte up to alpha in the highest, each scaled to 0..1: 0x80FF0000
// gives red 0, green 0, blue 1 and alpha 128/255, about 0.502.
GLColor engineColor(const platform::Color& color) {
  const uint32_t rgba = TSUtils::RGBAFromColor(color);
  return GLColor{static_cast<float>(rgba & 0xff) / 255.0f,
                 static_cast<float>((rgba >> 8) & 0xff) / 255.0f,
                 static_cast<float>((rgba >> 16) & 0xff) / 255.0f,
                 static_cast<float>((rgba >> 24) & 0xff) / 255.0f};
}

}  // namespace

VisualAdviceColors tsVisualAdviceColors(const TSVisualAdviceConfiguration& configuration) {
  return VisualAdviceColors{engineColor(configuration.allowedStreetColor()),
                            engineColor(configuration.forbiddenStreetColor()),
                            engineColor(configuration.routeStreetColor()),
                            engineColor(configuration.backgroundColor())};
}

std::shared_ptr<const platform::Image> tsRenderVisualAdviceImage(
    const char* queueName, const std::shared_ptr<TSCrossingDescriptor>& descriptor,
    const std::filesystem::path& path, const TSVisualAdviceConfiguration& configuration) {
  std::shared_ptr<const platform::Image> image;
  // sync returns only after the block has run, so image, captured by reference, is final when
  // returned; each early return leaves it null.
  platform::SerialQueue::create(queueName)->sync([&] {
    if (descriptor == nullptr) {
      return;
    }
    const std::string file = path.string();
    if (!VX_RenderCrossingAdviceInPngFile(TSUtils::vxCrossingDescriptorFrom(*descriptor),
                                          file.c_str(), tsVisualAdviceColors(configuration))) {
      return;
    }
    image = platform::Image::fromFile(path);
  });
  return image;
}
