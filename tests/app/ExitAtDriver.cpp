// The headless driver that ends the process the moment a named installer step begins,
// as a kill would: `yonderpicks_exit_at --exit-at STEP <yonderpicks arguments>`.

#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/HeadlessDriver.h"
#include "app/service/ApplicationSettings.h"

// Pulls --exit-at STEP out of the arguments and hands the rest, program name first, to
// parseCommandLine. Any action other than HeadlessInstall, Invalid included, prints the problem
// and exits 2.
int main(int argc, char* argv[]) {
  std::string exitAt;
  std::vector<const char*> rest{argv[0]};
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--exit-at" && i + 1 < argc) {
      exitAt = argv[++i];
    } else {
      rest.push_back(argv[i]);
    }
  }
  const CommandLine commandLine = parseCommandLine(static_cast<int>(rest.size()), rest.data());
  if (commandLine.action != CommandLine::Action::HeadlessInstall) {
    std::cerr << "yonderpicks_exit_at: " << commandLine.problem << '\n';
    return 2;
  }
  ApplicationSettings settings;
  settings.mapKitHosts.mapDataHost = commandLine.mapHost;
  // One map host serves both map data and packages, and the settings must be installed before
  // runHeadless.
  settings.mapKitHosts.packageHost = commandLine.mapHost;
  settings.guideServiceRoot = commandLine.guideRoot;
  settings.uploadServiceBase = commandLine.uploadBase;
  settings.mediaServiceBase = commandLine.mediaBase;
  ApplicationSettings::install(settings);
  // Flushing first lets the reader see progress so far. _exit then skips destructors and atexit
  // handlers; 137 is 128 + 9, the status shells show for SIGKILL.
  return runHeadless(commandLine, std::cout, std::cerr, [&exitAt](std::string_view step) {
    if (step == exitAt) {
      std::cout.flush();
      _exit(137);
    }
  });
}
