/*
 * Holds the world texture folders, the background image folder and the world colours, and a
 * wake-only loader thread that the callers start and stop. It also chooses the texture cache
 * budget and resolution mode from memory steps and screen size. The folder and colours are swapped
 * and read together under styleMutex_, so a reader never sees one without the other.
 */
#include "shared/vxcc/render/WorldTextures.h"

#include <utility>

#include "shared/vxcc/data/TxgPackageInfoWrapper.h"

namespace {

constexpr double kLargeScreenPixels = 153600.0;
constexpr std::size_t kMemoryStepBytes = 512 * 1024;
constexpr std::size_t kLargeScreenBudget = 16 * 1024 * 1024;
constexpr std::size_t kSmallScreenBudget = 12 * 1024 * 1024;
constexpr std::size_t kLowGlobeReduction = 3584 * 1024;
constexpr int kLowGlobeTextureZoom = 3;

}  // namespace

WorldTextures::WorldTextures(WorldTextureFolders folders, int32_t maxLevel,
                             std::size_t cacheBudgetBytes)
    : folders_(std::move(folders)),
      backgroundImageFolder_(folders_.backgroundImageFolder),
      maxLevel_(maxLevel),
      cacheBudgetBytes_(cacheBudgetBytes),
      // Tile reading and decoding arrive with the texture tiles; until then a wake-up
      // finds nothing to load.
      loader_("worldTextures", PeriodicThread::kWakeOnly, nullptr) {
  TxgPackageInfoWrapper::ensureCreated();
  packageRegistry_ = TxgPackageInfoWrapper::instance();
  // Without a data folder there is no package to load, and the registry keeps the
  // folder it has.
  if (!folders_.versionTexturesFolder.empty()) {
    // The package is loaded into the shared registry, which outlives this object.
    packageRegistry_->loadPackage(folders_.versionTexturesFolder, "");
  }
}

WorldTextures::~WorldTextures() {
  stopLoader();
}

// Refuses, without storing the callback, once the loader has been asked to stop.
bool WorldTextures::startLoader(LoadCallback callback) {
  if (loader_.stopRequested()) {
    return false;
  }
  loadCallback_.store(callback);
  return loader_.start();
}

void WorldTextures::stopLoader() {
  loader_.stop();
}

// The change flag is raised only when the mode actually differs.
void WorldTextures::setMode(WorldTextureMode mode) {
  if (mode != mode_) {
    mode_ = mode;
    modeChanged_ = true;
  }
}

// An explicit memory step count wins: (steps + 1) × 512 KiB, so 3 steps give 2 MiB. Otherwise a
// screen above 153600 pixels gets 16 MiB and a smaller one 12 MiB. A globe texture zoom of 0 to 2
// takes 3.5 MiB off, so a small screen ends at 8.5 MiB. A negative globe zoom takes nothing off.
std::size_t chooseWorldTextureBudget(uint32_t memorySteps, double devicePixels,
                                     int globeTextureZoom) {
  if (memorySteps > 0) {
    return (static_cast<std::size_t>(memorySteps) + 1) * kMemoryStepBytes;
  }
  const std::size_t budget =
      devicePixels > kLargeScreenPixels ? kLargeScreenBudget : kSmallScreenBudget;
  const bool lowGlobe = globeTextureZoom >= 0 && globeTextureZoom < kLowGlobeTextureZoom;
  return lowGlobe ? budget - kLowGlobeReduction : budget;
}

WorldTextureMode chooseWorldTextureMode(double devicePixels) {
  return devicePixels > kLargeScreenPixels ? WorldTextureMode::HighRes : WorldTextureMode::LowRes;
}

void WorldTextures::setTextureFolder(const std::string& folder,
                                     const std::array<uint32_t, 4>& colours) {
  std::lock_guard lock(styleMutex_);
  backgroundImageFolder_ = folder;
  for (std::size_t index = 0; index < colours.size(); ++index) {
    // Only the low 24 bits of each colour are kept. The top byte is always cleared.
    worldColours_[index] = colours[index] & 0xFFFFFFu;
  }
}

// Returns a copy made under the lock, so a concurrent setTextureFolder cannot change it
// afterwards.
std::string WorldTextures::backgroundImageFolder() const {
  std::lock_guard lock(styleMutex_);
  return backgroundImageFolder_;
}

std::array<uint32_t, 4> WorldTextures::worldColours() const {
  std::lock_guard lock(styleMutex_);
  return worldColours_;
}
