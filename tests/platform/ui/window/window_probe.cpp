// Shows the window tests' probe scene in a desktop window: window_probe [--scale S]

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/runloop/MainLoop.h"
#include "platform/ui/toolkit/Window.h"
#include "platform/ui/window/WindowHost.h"
#include "tests/platform/ui/window/ProbeScene.h"

// The main loop is bound to this thread before the window host opens.
int main(int argc, char** argv) {
  platform::MainLoop::bindToCurrentThread();
  platform::WindowHostOptions options;
  // Only "--scale S" pairs are read; a trailing "--scale" with no value is ignored, and a
  // non-numeric value becomes 0 through atof.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--scale") == 0) {
      options.scale = std::atof(argv[i + 1]);
    }
  }
  std::string error;
  auto host = platform::WindowHost::open(platform::testing::makeProbeWindow(), options, error);
  if (!host) {
    std::fprintf(stderr, "window_probe: %s\n", error.c_str());
    return 1;
  }
  // The host's run result becomes the exit status.
  return host->run();
}
