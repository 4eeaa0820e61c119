/*
 * Runs the demo's start-up steps in order: output folder, application home, folders, user defaults
 * and bundle. It then starts a GL thread that draws a cleared frame and the GL layer picture; the
 * thread is stopped, and both pictures are written as PNGs. When the settings name a map data
 * host, the main loop is bound to this thread, the map kit is started and awaited through a
 * notification, and the demo map package is downloaded. Each step reports on `out`, and most
 * failures return 1 at once, so later steps do not run.
 */
#include "app/demo/Demo.h"

#include "app/demo/GLLayerDemo.h"
#include "app/demo/MapPackageDemo.h"

#include <GLES2/gl2.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <system_error>

#include "TSMapsFramework/TSMaps/Common/setup/TSKitException.h"
#include "TSMapsFramework/TSMaps/Common/setup/TSServiceHosts.h"
#include "TSMapsFramework/TSMaps/Service/TSMapsService.h"
#include "app/service/ApplicationSettings.h"
#include "platform/appfolders/AppFolders.h"
#include "platform/appfolders/Bundle.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/gl/GLThread.h"
#include "platform/gl/OffscreenFramebuffer.h"
#include "platform/image/PNGWriter.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/runloop/MainLoop.h"
#include "shared/vxcc/interface/data/VXNetworkInterface.h"

namespace {

constexpr const char* kHomeVariable = "YPK_HOME";
constexpr const char* kFrameFileName = "frame.png";
constexpr const char* kGLLayerFileName = "gl-layer.png";

// Formats a colour as comma-separated bytes, e.g. kDemoClearColour gives "32,96,160,255".
std::string colourText(const std::array<std::uint8_t, 4>& colour) {
  return std::to_string(colour[0]) + "," + std::to_string(colour[1]) + "," +
         std::to_string(colour[2]) + "," + std::to_string(colour[3]);
}

// The framebuffer is created, cleared and read inside the GL thread's task, where the context is
// current. A failure of either the creation or the run itself comes back as a failure result.
platform::GLResult<platform::RGBAImage> drawClearedFrame(platform::GLThread& glThread) {
  auto frame = glThread.run([] {
    auto framebuffer = platform::OffscreenFramebuffer::create(
        {kDemoFrameSide, kDemoFrameSide, platform::ColourAttachment::Texture, false});
    if (!framebuffer) {
      return platform::GLResult<platform::RGBAImage>::failure(framebuffer.error());
    }
    framebuffer.value().bind();
    // Bytes are scaled to the 0..1 range GL takes, e.g. 96 / 255 ≈ 0.376.
    glClearColor(kDemoClearColour[0] / 255.0f, kDemoClearColour[1] / 255.0f,
                 kDemoClearColour[2] / 255.0f, kDemoClearColour[3] / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    return framebuffer.value().readPixels();
  });
  if (!frame) {
    return platform::GLResult<platform::RGBAImage>::failure(frame.error());
  }
  return std::move(frame).value();
}

// The longest the demo waits for the map kit's library to be initialised.
constexpr std::chrono::seconds kMapKitWait{30};

// Starts the map kit online against the installed hosts and reports the map data it took.
int startMapKit(std::ostream& out, std::ostream& err) {
  TSServiceHosts::install(ApplicationSettings::current().mapKitHosts);
  // Set by the observer when the library's notification arrives; runUntil below runs the main loop
  // until it turns true.
  bool initialised = false;
  auto token = platform::NotificationCenter::defaultCenter().addObserver(
      "LibraryInitializedNotification", [&](const platform::Notification&) { initialised = true; });
  TSMapsService& kit = TSMapsService::sharedInstance();
  // A kit exception ends the start with status 1, reporting the exception's name and reason.
  try {
    kit.initializeTSMapsWithAPIKey(std::nullopt, TSMapsInitSettings::mapsInitSettings());
  } catch (const TSKitException& exception) {
    err << "yonderpicks: the map kit did not start: " << exception.name() << ": "
        << exception.reason() << '\n';
    return 1;
  }
  // Waits at most kMapKitWait (30 s) for the notification before giving up with status 1.
  if (!platform::MainLoop::runUntil([&] { return initialised; }, kMapKitWait)) {
    err << "yonderpicks: the map kit's library was not initialised within " << kMapKitWait.count()
        << " s\n";
    return 1;
  }
  const auto versions = kit.mapsVersioningManager();
  std::string dataAddress = VX_GetMapBaseURL();
  // Drops a trailing "v1/" from the printed address, e.g. ".../maps/v1/" becomes ".../maps/".
  if (dataAddress.ends_with("v1/")) {
    dataAddress.resize(dataAddress.size() - 3);
  }
  out << "Map kit " << kit.frameworkVersion().value_or("?") << ": map data version "
      << versions->currentMapVersion() << " from " << dataAddress << ", metadata "
      << (versions->metaDataDownloadedStatus() == 1 ? "ready" : "missing") << '\n';
  return 0;
}

}  // namespace

int runDemo(const std::filesystem::path& outputFolder, std::ostream& out, std::ostream& err) {
  std::error_code error;
  // The create and absolute calls share `error`; absolute runs only if creating succeeded, so one
  // check covers both.
  std::filesystem::create_directories(outputFolder, error);
  const auto output = error ? outputFolder : std::filesystem::absolute(outputFolder, error);
  if (error) {
    err << "yonderpicks: cannot use the output folder " << outputFolder.string() << ": "
        << error.message() << '\n';
    return 1;
  }
  out << "Yonder Picks demo\n";

  // The demo keeps the application's folders beside its output unless a home was chosen. This
  // has to happen before the platform core first looks at the variable.
  const char* home = std::getenv(kHomeVariable);
  // An unset and an empty variable both count as no home; either way the home becomes
  // `output`/home.
  if (home == nullptr || *home == '\0') {
    ::setenv(kHomeVariable, (output / "home").c_str(), 1);
  }

  const auto& folders = platform::AppFolders::standard();
  if (!folders.ready()) {
    err << "yonderpicks: the application folders could not be made: " << folders.error() << '\n';
    return 1;
  }
  out << "Application folders: " << folders.root().string()
      << " (Documents, Library, Library/Caches, tmp)\n";

  auto& defaults = platform::UserDefaults::standard();
  if (!defaults.synchronize()) {
    err << "yonderpicks: the user defaults could not be written to " << defaults.filePath().string()
        << '\n';
    return 1;
  }
  out << "User defaults: " << defaults.filePath().string() << '\n';

  const auto& bundle = platform::Bundle::main();
  // An empty version is taken to mean the bundle's info was not found.
  if (bundle.version().empty()) {
    err << "yonderpicks: no bundle version in " << bundle.resourcePath().string()
        << " (is BundleInfo.plist there?)\n";
    return 1;
  }
  out << "Bundle: " << bundle.resourcePath().string() << ", version " << bundle.version()
      << ", identifier " << bundle.identifier() << '\n';

  auto started = platform::GLThread::start();
  if (!started) {
    err << "yonderpicks: " << started.error() << '\n';
    return 1;
  }
  auto& glThread = *started.value();
  const auto& info = glThread.info();
  out << "GL renderer: " << info.renderer << " (" << info.version << ", " << info.vendor
      << ") on the " << info.display << '\n';

  const auto shaders = bundle.pathForResource("Shaders", "TSMaps.bundle/MapResources");
  if (!shaders) {
    err << "yonderpicks: no TSMaps.bundle/MapResources/Shaders in "
        << bundle.resourcePath().string() << '\n';
    return 1;
  }
  // Both pictures are drawn before the thread is stopped, and checked only afterwards.
  auto frame = drawClearedFrame(glThread);
  // The shader folder is passed with a trailing slash.
  auto layer = glThread.run([&shaders] { return drawGLLayerDemo(shaders->string() + "/"); });
  glThread.stop();
  if (!frame) {
    err << "yonderpicks: the frame could not be drawn: " << frame.error() << '\n';
    return 1;
  }
  // Failure comes at two levels: the outer from running on the GL thread, the inner from the
  // drawing. The message is taken from whichever of them failed.
  if (!layer || !layer.value()) {
    err << "yonderpicks: the GL layer picture could not be drawn: "
        << (layer ? layer.value().error() : layer.error()) << '\n';
    return 1;
  }
  const auto framePath = output / kFrameFileName;
  if (auto written = platform::writePNG(framePath, frame.value()); !written) {
    err << "yonderpicks: " << written.error() << '\n';
    return 1;
  }
  out << "Frame: " << kDemoFrameSide << "x" << kDemoFrameSide << " cleared to RGBA "
      << colourText(kDemoClearColour) << ", written to " << framePath.string() << '\n';
  const auto layerPath = output / kGLLayerFileName;
  if (auto written = platform::writePNG(layerPath, layer.value().value()); !written) {
    err << "yonderpicks: " << written.error() << '\n';
    return 1;
  }
  out << "GL layer: " << kGLLayerDemoSide << "x" << kGLLayerDemoSide
      << " (line programs, dash rows, outline, texture, blend, tessellated star), written to "
      << layerPath.string() << '\n';
  // The map kit steps run only when a data host is set; otherwise the demo ends after the two
  // pictures.
  if (!ApplicationSettings::current().mapKitHosts.mapDataHost.empty()) {
    // Bound before startMapKit, whose runUntil runs this loop while waiting for the notification.
    platform::MainLoop::bindToCurrentThread();
    if (const int status = startMapKit(out, err); status != 0) {
      return status;
    }
    if (const int status = downloadDemoMapPackage(out, err); status != 0) {
      return status;
    }
  }
  out << "Output folder: " << output.string() << '\n';
  return 0;
}
