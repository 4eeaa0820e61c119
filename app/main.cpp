/*
 * Starts the program. It parses the command line, lays the given host and address overrides over
 * the current application settings and installs the result, then dispatches on the chosen action
 * to the usage text, a demo, the guide or a headless run. An exception from any runner is printed
 * to the error stream and gives exit status 1. An invalid command line prints its problem with the
 * usage text and exits with 2.
 */
#include <exception>
#include <filesystem>
#include <iostream>

#include "app/CommandLine.h"
#include "app/GuideLaunch.h"
#include "app/HeadlessDriver.h"
#include "app/demo/AdviceDemo.h"
#include "app/demo/Demo.h"
#include "app/demo/MapFramesDemo.h"
#include "app/demo/MapViewDemo.h"
#include "app/demo/NavigationDemo.h"
#include "app/demo/RouteDemo.h"
#include "app/demo/RoutingSummaryDemo.h"
#include "app/service/ApplicationSettings.h"

int main(int argc, char* argv[]) {
  const CommandLine commandLine = parseCommandLine(argc, argv);
  ApplicationSettings settings = ApplicationSettings::current();
  // An empty option leaves its setting as it is; a map host replaces both the map data host and
  // the package host.
  if (!commandLine.mapHost.empty()) {
    settings.mapKitHosts.mapDataHost = commandLine.mapHost;
    settings.mapKitHosts.packageHost = commandLine.mapHost;
  }
  if (!commandLine.guideRoot.empty()) {
    settings.guideServiceRoot = commandLine.guideRoot;
    // Roots get a trailing slash when they lack one, so "srv/guide" becomes "srv/guide/"; the
    // option is known to be nonempty here, so back() is valid.
    if (settings.guideServiceRoot.back() != '/') {
      settings.guideServiceRoot += '/';
    }
  }
  if (!commandLine.uploadBase.empty()) {
    settings.uploadServiceBase = commandLine.uploadBase;
  }
  if (!commandLine.mediaBase.empty()) {
    settings.mediaServiceBase = commandLine.mediaBase;
  }
  if (!commandLine.webSiteHost.empty()) {
    settings.guideWebSiteHost = commandLine.webSiteHost;
  }
  if (!commandLine.webMapBase.empty()) {
    settings.webMapServiceBase = commandLine.webMapBase;
    if (settings.webMapServiceBase.back() != '/') {
      settings.webMapServiceBase += '/';
    }
  }
  if (!commandLine.storePage.empty()) {
    settings.storePageAddress = commandLine.storePage;
  }
  // Installed before the switch, so every runner reads the overridden values.
  ApplicationSettings::install(std::move(settings));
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
    case CommandLine::Action::MapFrames:
      try {
        // The output folder and any missing parents are made first; a failure throws and ends as
        // status 1.
        std::filesystem::create_directories(commandLine.outputFolder);
        return runMapFramesDemo(commandLine.mapFramesVersion, commandLine.outputFolder,
                                commandLine.trafficHost, commandLine.fcdHost, std::cout, std::cerr);
      } catch (const std::exception& error) {
        std::cerr << "yonderpicks: " << error.what() << '\n';
        return 1;
      }
    case CommandLine::Action::RoutingSummary:
      try {
        return runRoutingSummaryDemo(commandLine.routingSummaryVersion, std::cout, std::cerr);
      } catch (const std::exception& error) {
        std::cerr << "yonderpicks: " << error.what() << '\n';
        return 1;
      }
    case CommandLine::Action::RouteDemo:
      try {
        return runRouteDemo(commandLine.routeDemoVersion, commandLine.outputFolder,
                            commandLine.routeHost, std::cout, std::cerr);
      } catch (const std::exception& error) {
        std::cerr << "yonderpicks: " << error.what() << '\n';
        return 1;
      }
    case CommandLine::Action::AdviceDemo:
      try {
        return runAdviceDemo(commandLine.adviceDemoVersion, commandLine.outputFolder, std::cout,
                             std::cerr);
      } catch (const std::exception& error) {
        std::cerr << "yonderpicks: " << error.what() << '\n';
        return 1;
      }
    case CommandLine::Action::MapViewDemo:
      try {
        return runMapViewDemo(commandLine.outputFolder, commandLine.window, std::cout, std::cerr);
      } catch (const std::exception& error) {
        std::cerr << "yonderpicks: " << error.what() << '\n';
        return 1;
      }
    case CommandLine::Action::NavigationDemo:
      try {
        return runNavigationDemo(commandLine.outputFolder, std::cout, std::cerr);
      } catch (const std::exception& error) {
        std::cerr << "yonderpicks: " << error.what() << '\n';
        return 1;
      }
    case CommandLine::Action::Launch:
      try {
        return runGuide(commandLine, std::cout, std::cerr);
      } catch (const std::exception& error) {
        std::cerr << "yonderpicks: " << error.what() << '\n';
        return 1;
      }
    // Both headless actions go to one runner, which is given the whole command line.
    case CommandLine::Action::HeadlessInstall:
    case CommandLine::Action::HeadlessStatus:
      try {
        return runHeadless(commandLine, std::cout, std::cerr);
      } catch (const std::exception& error) {
        std::cerr << "yonderpicks: " << error.what() << '\n';
        return 1;
      }
    // Invalid leaves the switch. The problem and usage text follow with status 2, which keeps a
    // bad command line apart from a failed run (status 1).
    case CommandLine::Action::Invalid:
      break;
  }
  std::cerr << "yonderpicks: " << commandLine.problem << "\n\n" << usageText();
  return 2;
}
