/*
 * Runs the basic platform demo. It creates and resolves the output folder, and points the home
 * variable inside it unless one is already set. It then checks in turn that the application
 * folders, the user defaults file and the bundle version are available, printing each to out. Next
 * it starts the GL thread, clears an off-screen square framebuffer to a fixed colour on that
 * thread, reads the pixels back and writes them as a PNG. The first failure is reported on err and
 * returns 1; success returns 0.
 */
#include "app/Demo.h"

#include <GLES2/gl2.h>

#include <cstdlib>
#include <string>
#include <system_error>

#include "platform/appfolders/AppFolders.h"
#include "platform/appfolders/Bundle.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/gl/GLThread.h"
#include "platform/gl/OffscreenFramebuffer.h"
#include "platform/image/PNGWriter.h"

namespace {

constexpr const char* kHomeVariable = "YPK_HOME";
constexpr const char* kFrameFileName = "frame.png";

// Each byte is promoted to an integer before to_string, so the text is decimal: {0,128,255,255}
// gives "0,128,255,255".
std::string colourText(const std::array<std::uint8_t, 4>& colour) {
  return std::to_string(colour[0]) + "," + std::to_string(colour[1]) + "," +
         std::to_string(colour[2]) + "," + std::to_string(colour[3]);
}

platform::GLResult<platform::RGBAImage> drawClearedFrame(platform::GLThread& glThread) {
  // The lambda runs on the GL thread, where the framebuffer is created, bound, cleared and read
  // back; the framebuffer exists only inside this call.
  auto frame = glThread.run([] {
    auto framebuffer = platform::OffscreenFramebuffer::create(
        {kDemoFrameSide, kDemoFrameSide, platform::ColourAttachment::Texture, false});
    if (!framebuffer) {
      return platform::GLResult<platform::RGBAImage>::failure(framebuffer.error());
    }
    framebuffer.value().bind();
    // The colour's bytes are scaled to GL's 0..1 range: 255 becomes 1.0 and 128 about 0.502.
    glClearColor(kDemoClearColour[0] / 255.0f, kDemoClearColour[1] / 255.0f,
                 kDemoClearColour[2] / 255.0f, kDemoClearColour[3] / 255.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    return framebuffer.value().readPixels();
  });
  // A failed run becomes a failure of this function's own result type; otherwise the lambda's
  // result is moved out.
  if (!frame) {
    return platform::GLResult<platform::RGBAImage>::failure(frame.error());
  }
  return std::move(frame).value();
}

}  // namespace

int runDemo(const std::filesystem::path& outputFolder, std::ostream& out, std::ostream& err) {
  std::error_code error;
  std::filesystem::create_directories(outputFolder, error);
  // If create_directories failed, absolute is skipped so its error is kept; otherwise absolute may
  // set the error itself, and one check covers both. An existing folder is not an error.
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
  // An empty value is treated like an unset one.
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
  // An empty version is taken to mean that the bundle's info file could not be read.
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

  auto frame = drawClearedFrame(glThread);
  // The thread is stopped before the frame is checked, so the success and failure paths both stop
  // it.
  glThread.stop();
  if (!frame) {
    err << "yonderpicks: the frame could not be drawn: " << frame.error() << '\n';
    return 1;
  }
  const auto framePath = output / kFrameFileName;
  if (auto written = platform::writePNG(framePath, frame.value()); !written) {
    err << "yonderpicks: " << written.error() << '\n';
    return 1;
  }
  out << "Frame: " << kDemoFrameSide << "x" << kDemoFrameSide << " cleared to RGBA "
      << colourText(kDemoClearColour) << ", written to " << framePath.string() << '\n';
  out << "Output folder: " << output.string() << '\n';
  return 0;
}
