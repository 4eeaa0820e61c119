#include <exception>
#include <iostream>

#include "app/CommandLine.h"
#include "app/Demo.h"
#include "app/service/ApplicationSettings.h"

int main(int argc, char* argv[]) {
  const CommandLine commandLine = parseCommandLine(argc, argv);
  if (!commandLine.mapHost.empty()) {
    ApplicationSettings settings = ApplicationSettings::current();
    settings.mapKitHosts.mapDataHost = commandLine.mapHost;
    settings.mapKitHosts.packageHost = commandLine.mapHost;
    ApplicationSettings::install(std::move(settings));
  }
  switch (commandLine.action) {
    case CommandLine::Action::Usage:
      std::cout << usageText();
      return 0;
    case CommandLine::Action::Demo:
      try {
        return runDemo(commandLine.outputFolder, std::cout, std::cerr);
      } catch (const std::exception& error) {
        std::cerr << "yonderpicks: " << error.what() << '\n';
        return 1;
      }
    case CommandLine::Action::Invalid:
      break;
  }
  std::cerr << "yonderpicks: " << commandLine.problem << "\n\n" << usageText();
  return 2;
}
