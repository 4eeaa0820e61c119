/*
 * Prepares a fresh home holding a copy of the compiled Monaco map version and exports it as
 * YPK_HOME. It binds the main loop and screen to the calling thread and starts the map kit on that
 * copy with no API key. It then runs the main loop until the kit reports that version as current,
 * or until 30 seconds pass.
 */
#include "app/demo/KitDemoStart.h"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

#include "TSMapsFramework/TSMaps/Common/setup/TSKitException.h"
#include "TSMapsFramework/TSMaps/Service/TSMapsService.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/Screen.h"

namespace {

// Folder name of the copied version, and the version the kit must report as current.
constexpr const char* kMonacoVersion = "20150413";
constexpr std::chrono::seconds kKitStartLimit{30};

// The compiled map data: YPK_DATA_DIR when set, else the build's "data" folder beside the
// application's.
std::filesystem::path monacoVersionFolder() {
  // An empty variable counts as unset.
  if (const char* dir = std::getenv("YPK_DATA_DIR"); dir != nullptr && *dir != '\0') {
    return std::filesystem::path(dir) / "maps" / "v1" / kMonacoVersion;
  }
  std::error_code error;
  // On failure `executable` is empty, so the result becomes the relative path
  // "data/maps/v1/<version>".
  const auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  return executable.parent_path().parent_path() / "data" / "maps" / "v1" / kMonacoVersion;
}

}  // namespace

bool startKitOnScratchMonaco(const std::filesystem::path& home, platform::Size screenSize,
                             double screenScale, std::ostream& err) {
  const std::filesystem::path source = monacoVersionFolder();
  if (!std::filesystem::is_directory(source)) {
    err << "yonderpicks: no compiled Monaco map version at " << source.string() << '\n';
    return false;
  }
  std::error_code error;
  // Errors are ignored here, since a home that does not yet exist is fine.
  std::filesystem::remove_all(home, error);
  ::setenv("YPK_HOME", home.c_str(), 1);
  const std::filesystem::path caches = home / "Library" / "Caches" / "maps";
  std::filesystem::create_directories(caches / "v1", error);
  // `error` is shared with create_directories, and copy overwrites it, so only the copy's outcome
  // is checked.
  std::filesystem::copy(source, caches / "v1" / kMonacoVersion,
                        std::filesystem::copy_options::recursive, error);
  if (error) {
    err << "yonderpicks: cannot copy the Monaco map version: " << error.message() << '\n';
    return false;
  }

  // The calling thread becomes the main loop's thread before the screen and the kit are set up.
  platform::MainLoop::bindToCurrentThread();
  platform::Screen::main().setBoundsSize(screenSize);
  platform::Screen::main().setScale(screenScale);

  auto settings = TSMapsInitSettings::mapsInitSettings();
  settings->setCachesPath(caches.string());
  settings->setConnectivityMode(1);
  TSMapsService& kit = TSMapsService::sharedInstance();
  try {
    // Start failures arrive as TSKitException and are reported with the exception's name and
    // reason.
    kit.initializeTSMapsWithAPIKey(std::nullopt, settings);
  } catch (const TSKitException& exception) {
    err << "yonderpicks: the map kit did not start: " << exception.name() << ": "
        << exception.reason() << '\n';
    return false;
  }
  // Runs the main loop while polling the condition; false means the 30 s limit passed first.
  if (!platform::MainLoop::runUntil(
          [&] {
            const auto versions = kit.mapsVersioningManager();
            return versions != nullptr && versions->currentMapVersion() == kMonacoVersion;
          },
          kKitStartLimit)) {
    err << "yonderpicks: the map kit did not take the Monaco map version\n";
    return false;
  }
  return true;
}
