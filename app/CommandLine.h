#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// The screen the guide is laid out for: "--screen 320x568@2".
struct ScreenChoice {
  double width = 320;
  double height = 568;
  double scale = 2;
};

// What the user asked the executable to do.
struct CommandLine {
  enum class Action {
    Usage,            // --help: print how to use the program
    Launch,           // the guide on screen: a window, or a script run headless
    Demo,             // --demo --out DIR
    MapFrames,        // --map-frames VERSION --out DIR [--traffic-host HOST:PORT]
                      //   [--fcd-host HOST:PORT]
    RoutingSummary,   // --routing-summary VERSION
    RouteDemo,        // --route-demo VERSION --out DIR [--route-host HOST:PORT]
    AdviceDemo,       // --advice-demo VERSION --out DIR
    MapViewDemo,      // --map-view-demo --out DIR [--window]
    NavigationDemo,   // --navigation-demo --out DIR
    HeadlessInstall,  // --headless install <city key>
    HeadlessStatus,   // --headless status
    Invalid,          // anything else; `problem` says what
  };

  Action action = Action::Launch;
  std::filesystem::path outputFolder;
  // --map-frames VERSION: the compiled map version folder the map pictures are drawn from.
  std::filesystem::path mapFramesVersion;
  // --routing-summary VERSION: the compiled map version folder the router's graph is read from.
  std::filesystem::path routingSummaryVersion;
  // --route-demo VERSION: the compiled map version folder the demo route is computed on.
  std::filesystem::path routeDemoVersion;
  // --route-host HOST:PORT: with --route-demo, the route server the demo route is also asked
  // of online and in hybrid mode.
  std::string routeHost;
  // --traffic-host HOST:PORT: with --map-frames, the traffic service whose live traffic the
  // map switches on.
  std::string trafficHost;
  // --fcd-host HOST:PORT: with --map-frames, the floating-car-data service a trip along the
  // demo route uploads to; it writes what it receives into DIR/fcd.
  std::string fcdHost;
  // --advice-demo VERSION: the compiled map version folder the demo route's advice is made on.
  std::filesystem::path adviceDemoVersion;
  // --script FILE --screenshots DIR: run the script, headless unless --window is given.
  std::filesystem::path script;
  std::filesystem::path screenshots;
  // --window: a desktop window is demanded; failing to open one is an error.
  bool window = false;
  // --stay: with --window, the window stays open after the script's last action until
  // the person closes it.
  bool stay = false;
  // --scale S: the window's pixels per point, instead of the one the display fits.
  std::optional<double> windowScale;
  std::optional<ScreenChoice> screen;
  // --map-host HOST:PORT: the map kit's map data and package host; accepted beside
  // every command.
  std::string mapHost;
  // --guide, --upload, --media URL: the guide service root, the upload and the media
  // service bases; accepted beside every command.
  std::string guideRoot;
  std::string uploadBase;
  std::string mediaBase;
  // --web-site HOST, --web-map URL, --store-page URL: the guide's web site, the web map
  // service and the store page; accepted beside every command.
  std::string webSiteHost;
  std::string webMapBase;
  std::string storePage;
  // --location LAT,LON: one position fix delivered after the launch.
  std::optional<std::pair<double, double>> location;
  // --summary FILE: where a headless install writes its summary as JSON.
  std::filesystem::path summaryFile;
  // The city key of a headless install.
  std::string cityKey;
  std::string problem;
};

CommandLine parseCommandLine(int argc, const char* const argv[]);

std::string_view usageText();
