/*
 * Launches the application with its screens, then either hands control to a desktop window's loop
 * or feeds a parsed script's actions to the guide, headless or in a window. The steps run in a
 * fixed order. First it checks for a display and reads the whole script, then binds the main loop
 * and sizes the screen. It creates the script driver before the launch so its observers see the
 * launch's posts, and installs the shared city installer. Next it builds the frame and optional
 * window host, wires the delegate and application, and finally runs. Teardown detaches the
 * delegate, the screens and the shared installer in the reverse order of their setup.
 */
#include "app/GuideLaunch.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <variant>

#include "app/CommandLine.h"
#include "app/core/DataManager.h"
#include "app/core/YPK2AppDelegate.h"
#include "app/driver/DeviceFix.h"
#include "app/driver/HeadlessScriptInput.h"
#include "app/driver/ScriptDriver.h"
#include "platform/location/LocationDevice.h"
#include "platform/sharing/Sharing.h"
#include "app/driver/ScriptParser.h"
#include "app/driver/WindowScriptInput.h"
#include "app/screens/GuideFrame.h"
#include "app/screens/SharedCityInstaller.h"
#include "app/service/YPKAPI.h"
#include "platform/application/Application.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/Screen.h"
#include "platform/ui/toolkit/Image.h"
#include "platform/ui/toolkit/Window.h"
#include "platform/ui/window/WindowHost.h"

namespace {

// The largest script the parser would take: 10,000 lines of 4 KiB.
constexpr std::uintmax_t kLargestScriptBytes =
    ScriptParser::kMaximumLines * (ScriptParser::kMaximumLineBytes + 1);

// A variable that is set but empty counts as no display, the same as an unset one.
bool displayPresent() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  return (x11 != nullptr && *x11 != '\0') || (wayland != nullptr && *wayland != '\0');
}

std::variant<std::vector<ScriptAction>, ScriptError> readScript(const std::filesystem::path& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  if (error || !std::filesystem::is_regular_file(path, error)) {
    return ScriptError{0, "cannot read the script"};
  }
  if (size > kLargestScriptBytes) {
    return ScriptError{ScriptParser::kMaximumLines + 1, "a script has at most 10000 lines"};
  }
  std::ifstream in(path, std::ios::binary);
  const std::string text(std::istreambuf_iterator<char>(in), {});
  return ScriptParser::parse(text);
}

}  // namespace

int runGuide(const CommandLine& commandLine, std::ostream& out, std::ostream& err) {
  const bool scripted = !commandLine.script.empty();
  // Without a script the guide always opens a window. A script alone runs headless, and a script
  // with --window drives the window.
  const bool windowed = commandLine.window || !scripted;
  if (windowed && !displayPresent()) {
    // An explicit window request that cannot be met exits with 1. An implied one exits with 2 and
    // a hint toward the headless form; the same split recurs if the host fails to open.
    if (commandLine.window) {
      err << "yonderpicks: cannot open a window: no display\n";
      return 1;
    }
    err << "no display: use --script FILE --screenshots DIR\n";
    return 2;
  }

  // A script is read whole before anything starts: a bad one runs nothing.
  std::vector<ScriptAction> actions;
  if (scripted) {
    auto parsed = readScript(commandLine.script);
    if (const auto* problem = std::get_if<ScriptError>(&parsed)) {
      err << "yonderpicks: " << commandLine.script.string() << " line " << problem->line << ": "
          << problem->message << '\n';
      return 2;
    }
    actions = std::get<std::vector<ScriptAction>>(std::move(parsed));
  }

  // The loop is bound to this thread ahead of every screen, window and application call below.
  platform::MainLoop::bindToCurrentThread();
  auto& screen = platform::Screen::main();
  if (commandLine.screen) {
    screen.setBoundsSize({commandLine.screen->width, commandLine.screen->height});
    screen.setScale(commandLine.screen->scale);
  }
  // Images follow the screen's scale, whether or not --screen overrode it.
  platform::Image::setPreferredScale(screen.scale());

  // Observers of the script's waits come before the launch, which already posts.
  std::unique_ptr<ScriptDriver> driver;
  if (scripted) {
    driver = std::make_unique<ScriptDriver>(std::move(actions), commandLine.screenshots);
  }

  // The screens reach the installer the launch makes through this one seam.
  CitiesInstaller::setShared(std::make_shared<SharedCityInstaller>());
  auto frame = GuideFrame::create(DataManager::sharedInstance());
  std::unique_ptr<platform::WindowHost> host;
  if (windowed) {
    platform::WindowHostOptions options;
    options.scale = commandLine.windowScale;
    std::string problem;
    // On failure the host is null and `problem` holds the reason printed below.
    host = platform::WindowHost::open(frame->window(), options, problem);
    if (host == nullptr) {
      if (commandLine.window) {
        err << "yonderpicks: cannot open a window: " << problem << '\n';
        return 1;
      }
      err << "no display: use --script FILE --screenshots DIR\n";
      return 2;
    }
  }

  // The delegate lives on this stack frame while the application keeps a pointer to it, which is
  // why the pointer is cleared before returning.
  YPK2AppDelegate delegate;
  delegate.setScreens(frame.get());
  delegate.awakeFromNib();
  auto& application = platform::Application::shared();
  application.setDelegate(&delegate);
  // Openings are echoed only when a window host exists.
  application.setEchoesOpenings(host != nullptr);
  if (scripted) {
    // What the sharers deliver goes beside the pictures, one JSON line each.
    platform::Sharing::shared().outbox().setRecordFile(commandLine.screenshots / "outbox.jsonl");
  }
  application.finishLaunching();
  application.becomeActive();
  if (commandLine.location) {
    platform::LocationDevice::deliverFix(
        deviceFix(commandLine.location->first, commandLine.location->second));
  }
  if (driver != nullptr) {
    // The driver counts logins still awaiting an answer as pending work. The lambda holds
    // `delegate` by reference, which stays valid because the driver runs only inside this
    // function.
    driver->setPendingWork([&delegate] { return delegate.serviceClient().loginsAwaitingAnswer() > 0; });
  }

  int status = 0;
  if (driver != nullptr) {
    if (host != nullptr) {
      WindowScriptInput input(*host, *frame->window());
      status = driver->run(input, err);
    } else {
      HeadlessScriptInput input(*frame->window(), screen.scale());
      status = driver->run(input, err);
    }
    if (status == 0) {
      out << "script done: " << (commandLine.screenshots / "transcript.txt").string() << '\n';
      // With --stay, a successful script hands over to the window's loop, whose status replaces 0;
      // the flush makes "script done" appear before that loop blocks.
      if (commandLine.stay && host != nullptr) {
        out << std::flush;
        status = host->run();
      }
    }
  } else {
    // No driver means no script, so `windowed` was true and a null host already returned above;
    // `host` is non-null here.
    status = host->run();
  }
  application.setDelegate(nullptr);
  delegate.setScreens(nullptr);
  CitiesInstaller::setShared(nullptr);
  return status;
}
