/*
 * Checks parseCommandLine against argument lists, one test per command: which options each command
 * needs, which it may take beside it, and which it must refuse. Every case goes through the local
 * parse helper, so each list reads like what a user types after the program name. Most tests first
 * check one accepted list field by field. They then loop over refused lists and expect
 * Action::Invalid, often with a non-empty problem as well. usageText is searched for each
 * command's synopsis, so the help text and the parser must agree on the wording.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Takes the vector by value so the program name can be put at the front without touching the
// caller's list. The parser then sees an argv shaped like the real one, with the program name at
// index 0.
CommandLine parse(std::vector<const char*> arguments) {
  arguments.insert(arguments.begin(), "yonderpicks");
  return parseCommandLine(static_cast<int>(arguments.size()), arguments.data());
}

// Options may come in any order. The two lists hold the same three words, with the --out pair
// placed before and after --demo. Both must give the same action and folder.
TEST(YonderpicksCommandLine, ReadsTheDemoInEitherOrder) {
  for (const auto& arguments : {std::vector<const char*>{"--demo", "--out", "/tmp/x"},
                                std::vector<const char*>{"--out", "/tmp/x", "--demo"}}) {
    const auto commandLine = parse(arguments);
    EXPECT_EQ(commandLine.action, CommandLine::Action::Demo);
    EXPECT_EQ(commandLine.outputFolder, "/tmp/x");
  }
}

// --map-host is optional beside --demo and is an empty string when left out. Each looped value
// (empty, with a slash, a query mark, an at sign or a space) makes the whole line Invalid, not
// just the host.
TEST(YonderpicksCommandLine, TakesTheMapHostBesideTheDemo) {
  const auto commandLine = parse({"--map-host", "127.0.0.1:8080", "--demo", "--out", "/tmp/x"});
  EXPECT_EQ(commandLine.action, CommandLine::Action::Demo);
  EXPECT_EQ(commandLine.mapHost, "127.0.0.1:8080");
  EXPECT_EQ(parse({"--demo", "--out", "/tmp/x"}).mapHost, "");
  for (const char* host : {"", "a/b", "h:1?x", "user@h", "h 1"}) {
    EXPECT_EQ(parse({"--demo", "--out", "/tmp/x", "--map-host", host}).action,
              CommandLine::Action::Invalid)
        << host;
  }
  // A trailing --map-host with no value is refused, not read as empty.
  EXPECT_EQ(parse({"--demo", "--out", "/tmp/x", "--map-host"}).action,
            CommandLine::Action::Invalid);
}

// With no arguments the parser gives Launch with no window and no script. The executable then
// refuses to run without a display, which is tested through runYonderpicks with exit status 2.
TEST(YonderpicksCommandLine, LaunchesTheGuideWithoutACommand) {
  const auto plain = parse({});
  EXPECT_EQ(plain.action, CommandLine::Action::Launch);
  EXPECT_FALSE(plain.window);
  EXPECT_TRUE(plain.script.empty());
  EXPECT_EQ(parse({"--help"}).action, CommandLine::Action::Usage);
  // These finds fail if the synopsis in the help text drifts from these exact words.
  EXPECT_NE(usageText().find("--demo --out DIR"), std::string_view::npos);
  EXPECT_NE(usageText().find("--script FILE --screenshots DIR"), std::string_view::npos);
}

// One Launch line carrying every optional setting at once. --screen is WIDTHxHEIGHT@SCALE, so
// 375x667@3 gives width 375, height 667 and scale 3. --scale 1 becomes windowScale 1.0, and the
// service addresses are kept exactly as typed, trailing slash included.
TEST(YonderpicksCommandLine, ReadsTheScriptWindowScreenAndServices) {
  const auto commandLine =
      parse({"--script", "road.script", "--screenshots", "shots", "--window", "--stay",
             "--screen", "375x667@3", "--scale", "1", "--guide", "http://127.0.0.1:1/", "--upload",
             "http://127.0.0.1:2", "--media", "https://media.example"});
  EXPECT_EQ(commandLine.action, CommandLine::Action::Launch);
  EXPECT_EQ(commandLine.script, "road.script");
  EXPECT_EQ(commandLine.screenshots, "shots");
  EXPECT_TRUE(commandLine.window);
  EXPECT_TRUE(commandLine.stay);
  // --stay stays false when only --window is given.
  EXPECT_FALSE(parse({"--window"}).stay);
  ASSERT_TRUE(commandLine.screen.has_value());
  EXPECT_EQ(commandLine.screen->width, 375);
  EXPECT_EQ(commandLine.screen->height, 667);
  EXPECT_EQ(commandLine.screen->scale, 3);
  EXPECT_EQ(commandLine.windowScale, 1.0);
  EXPECT_EQ(commandLine.guideRoot, "http://127.0.0.1:1/");
  EXPECT_EQ(commandLine.uploadBase, "http://127.0.0.1:2");
  EXPECT_EQ(commandLine.mediaBase, "https://media.example");
}

// --location is LATITUDE,LONGITUDE split at the comma into two doubles, compared exactly here, so
// the parse must keep every digit. The web site takes a bare host, while the map base and store
// page take full http or https addresses.
TEST(YonderpicksCommandLine, ReadsTheWebAddressesAndALocation) {
  const auto commandLine = parse({"--web-site", "guide.example.org", "--web-map", "https://maps.example.org/",
                                  "--store-page", "https://store.example.com/app", "--location",
                                  "43.7329221,7.4257905"});
  EXPECT_EQ(commandLine.action, CommandLine::Action::Launch);
  EXPECT_EQ(commandLine.webSiteHost, "guide.example.org");
  EXPECT_EQ(commandLine.webMapBase, "https://maps.example.org/");
  EXPECT_EQ(commandLine.storePage, "https://store.example.com/app");
  ASSERT_TRUE(commandLine.location.has_value());
  EXPECT_EQ(commandLine.location->first, 43.7329221);
  EXPECT_EQ(commandLine.location->second, 7.4257905);
}

// Each refused list shows one rule. --demo and --out need each other, and --out needs a non-empty
// value. Unknown words are refused, with or without dashes. --script and --screenshots need each
// other. --screen needs its @SCALE part and a width above zero, and --scale cannot be negative.
// Addresses need an http or https scheme and no spaces. Latitude must lie within 90 and longitude
// within 180, both as numbers and not nan. --stay needs --window.
TEST(YonderpicksCommandLine, RefusesIncompleteOrUnknownArguments) {
  const std::vector<std::vector<const char*>> refused = {{"--demo"},
                                                         {"--out", "/tmp/x"},
                                                         {"--demo", "--out"},
                                                         {"--demo", "--out", ""},
                                                         {"--demo", "--out", "/tmp/x", "--frames"},
                                                         {"demo"},
                                                         {"--script", "a.script"},
                                                         {"--screenshots", "dir"},
                                                         {"--screen", "320x568"},
                                                         {"--screen", "0x568@2"},
                                                         {"--scale", "-1"},
                                                         {"--guide", "ftp://x"},
                                                         {"--media", "http://a b"},
                                                         {"--location", "91,7"},
                                                         {"--location", "43,180.1"},
                                                         {"--location", "43"},
                                                         {"--location", "x,y"},
                                                         {"--location", "nan,7"},
                                                         {"--web-site", "a/b"},
                                                         {"--stay"},
                                                         {"--script", "a", "--screenshots", "b", "--stay"},
                                                         {"--web-map", "ftp://maps"},
                                                         {"--store-page", "http://a b"}};
  for (const auto& arguments : refused) {
    const auto commandLine = parse(arguments);
    // The size is streamed only to tell the failing case apart.
    EXPECT_EQ(commandLine.action, CommandLine::Action::Invalid) << arguments.size();
    // A refusal must carry a message for the user, not only the Invalid action.
    EXPECT_FALSE(commandLine.problem.empty());
  }
}

// --headless takes a verb, and install also takes a city key. Both verbs accept the same service
// addresses plus --summary FILE. The status case shows --headless may come after other options.
TEST(YonderpicksCommandLine, ReadsTheHeadlessCommandsWithTheirServices) {
  const auto install = parse({"--headless", "install", "monaco", "--guide", "http://127.0.0.1:1/",
                              "--upload", "http://127.0.0.1:2", "--media", "http://127.0.0.1:3",
                              "--map-host", "127.0.0.1:4", "--summary", "/tmp/s.json"});
  EXPECT_EQ(install.action, CommandLine::Action::HeadlessInstall);
  EXPECT_EQ(install.cityKey, "monaco");
  EXPECT_EQ(install.guideRoot, "http://127.0.0.1:1/");
  EXPECT_EQ(install.uploadBase, "http://127.0.0.1:2");
  EXPECT_EQ(install.mediaBase, "http://127.0.0.1:3");
  EXPECT_EQ(install.summaryFile, "/tmp/s.json");
  EXPECT_EQ(parse({"--guide", "https://g/", "--headless", "status"}).action,
            CommandLine::Action::HeadlessStatus);
  // Refused cases: no verb, install without a city, an unknown verb, options missing their values,
  // a guide without http, an unknown option, and a second command beside the headless one.
  const std::vector<std::vector<const char*>> refused = {
      {"--headless"},
      {"--headless", "install"},
      {"--headless", "install", "--guide", "http://g/"},
      {"--headless", "uninstall", "monaco"},
      {"--headless", "status", "--guide"},
      {"--headless", "status", "--guide", "ftp://g/"},
      {"--headless", "status", "--summary"},
      {"--headless", "status", "--verbose"},
      {"--headless", "status", "--demo", "--out", "/tmp/x"}};
  for (const auto& arguments : refused) {
    const auto commandLine = parse(arguments);
    EXPECT_EQ(commandLine.action, CommandLine::Action::Invalid) << arguments.back();
    EXPECT_FALSE(commandLine.problem.empty());
  }
}

}  // namespace

// --map-frames VERSION needs --out DIR and no other command. The version is kept as the whole
// string, slashes included.
TEST(YonderpicksCommandLine, MapFramesNeedAVersionAndAnOutputFolder) {
  const auto commandLine = parse({"--map-frames", "maps/v1/20150413", "--out", "pictures"});
  EXPECT_EQ(commandLine.action, CommandLine::Action::MapFrames);
  EXPECT_EQ(commandLine.mapFramesVersion, "maps/v1/20150413");
  EXPECT_EQ(commandLine.outputFolder, "pictures");
  EXPECT_EQ(parse({"--map-frames", "v"}).action, CommandLine::Action::Invalid);
  EXPECT_EQ(parse({"--map-frames"}).action, CommandLine::Action::Invalid);
  EXPECT_EQ(parse({"--map-frames", "v", "--out", "o", "--demo"}).action,
            CommandLine::Action::Invalid);
}

// --traffic-host takes host:port with no scheme or path, and only beside --map-frames. The same
// value beside --route-demo is refused, and leaving the option out gives an empty string.
TEST(YonderpicksCommandLine, MapFramesTakeATrafficHostThatGoesWithThemAlone) {
  const auto commandLine =
      parse({"--map-frames", "v", "--out", "o", "--traffic-host", "127.0.0.1:8080"});
  EXPECT_EQ(commandLine.action, CommandLine::Action::MapFrames);
  EXPECT_EQ(commandLine.trafficHost, "127.0.0.1:8080");
  EXPECT_EQ(parse({"--map-frames", "v", "--out", "o"}).trafficHost, "");
  for (const auto& arguments : std::vector<std::vector<const char*>>{
           {"--map-frames", "v", "--out", "o", "--traffic-host", "http://127.0.0.1/"},
           {"--map-frames", "v", "--out", "o", "--traffic-host"},
           {"--route-demo", "v", "--out", "o", "--traffic-host", "127.0.0.1:1"}}) {
    EXPECT_EQ(parse(arguments).action, CommandLine::Action::Invalid) << arguments.back();
  }
}

// --fcd-host follows the same rules as --traffic-host: host:port only, a value required, and only
// beside --map-frames.
TEST(YonderpicksCommandLine, MapFramesTakeAnFcdHostThatGoesWithThemAlone) {
  EXPECT_EQ(parse({"--map-frames", "v", "--out", "o", "--fcd-host", "127.0.0.1:8081"}).fcdHost,
            "127.0.0.1:8081");
  for (const auto& arguments : std::vector<std::vector<const char*>>{
           {"--map-frames", "v", "--out", "o", "--fcd-host", "http://127.0.0.1/"},
           {"--map-frames", "v", "--out", "o", "--fcd-host"},
           {"--route-demo", "v", "--out", "o", "--fcd-host", "127.0.0.1:1"}}) {
    EXPECT_EQ(parse(arguments).action, CommandLine::Action::Invalid) << arguments.back();
  }
}

// --routing-summary VERSION needs no output folder and refuses one, as it refuses every other
// command beside it.
TEST(YonderpicksCommandLine, TheRoutingSummaryTakesAVersionAndGoesAlone) {
  const auto commandLine = parse({"--routing-summary", "maps/v1/20150413"});
  EXPECT_EQ(commandLine.action, CommandLine::Action::RoutingSummary);
  EXPECT_EQ(commandLine.routingSummaryVersion, "maps/v1/20150413");
  for (const auto& arguments : std::vector<std::vector<const char*>>{
           {"--routing-summary"},
           {"--routing-summary", "v", "--out", "o"},
           {"--routing-summary", "v", "--demo"},
           {"--routing-summary", "v", "--map-view-demo"},
           {"--routing-summary", "v", "--map-frames", "v"}}) {
    EXPECT_EQ(parse(arguments).action, CommandLine::Action::Invalid) << arguments.back();
  }
}

// --route-demo VERSION --out DIR takes an optional --route-host host:port, which is empty by
// default. The same --route-host beside --demo is refused, so the option belongs to this command
// alone.
TEST(YonderpicksCommandLine, TheRouteDemoTakesAVersionAndAnOutputFolderAndGoesAlone) {
  const auto commandLine = parse({"--route-demo", "maps/v1/20150413", "--out", "o"});
  EXPECT_EQ(commandLine.action, CommandLine::Action::RouteDemo);
  EXPECT_EQ(commandLine.routeDemoVersion, "maps/v1/20150413");
  EXPECT_EQ(commandLine.outputFolder, "o");
  EXPECT_TRUE(commandLine.routeHost.empty());
  EXPECT_EQ(parse({"--route-demo", "v", "--out", "o", "--route-host", "127.0.0.1:8080"}).routeHost,
            "127.0.0.1:8080");
  for (const auto& arguments : std::vector<std::vector<const char*>>{
           {"--route-demo", "--out", "o"},
           {"--route-demo", "v"},
           {"--route-demo", "v", "--out", "o", "--route-host", "127.0.0.1/route"},
           {"--route-demo", "v", "--out", "o", "--route-host"},
           {"--demo", "--out", "o", "--route-host", "127.0.0.1:8080"},
           {"--route-demo", "v", "--out", "o", "--demo"},
           {"--route-demo", "v", "--out", "o", "--map-view-demo"},
           {"--route-demo", "v", "--out", "o", "--routing-summary", "v"},
           {"--route-demo", "v", "--out", "o", "--map-frames", "v"}}) {
    EXPECT_EQ(parse(arguments).action, CommandLine::Action::Invalid) << arguments.back();
  }
}

// --advice-demo mirrors --route-demo without a host option, and its synopsis must appear in the
// help.
TEST(YonderpicksCommandLine, TheAdviceDemoTakesAVersionAndAnOutputFolderAndGoesAlone) {
  const auto commandLine = parse({"--advice-demo", "maps/v1/20150413", "--out", "o"});
  EXPECT_EQ(commandLine.action, CommandLine::Action::AdviceDemo);
  EXPECT_EQ(commandLine.adviceDemoVersion, "maps/v1/20150413");
  EXPECT_EQ(commandLine.outputFolder, "o");
  EXPECT_NE(usageText().find("--advice-demo VERSION --out DIR"), std::string_view::npos);
  for (const auto& arguments : std::vector<std::vector<const char*>>{
           {"--advice-demo", "--out", "o"},
           {"--advice-demo", "v"},
           {"--advice-demo", "v", "--out", "o", "--demo"},
           {"--advice-demo", "v", "--out", "o", "--map-view-demo"},
           {"--advice-demo", "v", "--out", "o", "--route-demo", "v"},
           {"--advice-demo", "v", "--out", "o", "--routing-summary", "v"},
           {"--advice-demo", "v", "--out", "o", "--map-frames", "v"}}) {
    EXPECT_EQ(parse(arguments).action, CommandLine::Action::Invalid) << arguments.back();
  }
}

// --navigation-demo takes no version, only --out. --window is refused here, although
// --map-view-demo accepts it.
TEST(YonderpicksCommandLine, TheNavigationDemoNeedsAnOutputFolderAndGoesAlone) {
  const auto commandLine = parse({"--navigation-demo", "--out", "heard"});
  EXPECT_EQ(commandLine.action, CommandLine::Action::NavigationDemo);
  EXPECT_EQ(commandLine.outputFolder, "heard");
  EXPECT_NE(usageText().find("--navigation-demo --out DIR"), std::string_view::npos);
  for (const auto& arguments : std::vector<std::vector<const char*>>{
           {"--navigation-demo"},
           {"--navigation-demo", "--out", "o", "--window"},
           {"--navigation-demo", "--out", "o", "--map-view-demo"},
           {"--navigation-demo", "--out", "o", "--demo"},
           {"--navigation-demo", "--out", "o", "--advice-demo", "v"},
           {"--navigation-demo", "--routing-summary", "v"}}) {
    const auto refused = parse(arguments);
    EXPECT_EQ(refused.action, CommandLine::Action::Invalid) << arguments.back();
    EXPECT_FALSE(refused.problem.empty());
  }
}

// --window is accepted beside --map-view-demo and is false when absent. The order of --window,
// --out and the command word does not matter.
TEST(YonderpicksCommandLine, TheMapViewDemoNeedsAnOutputFolderAndTakesAWindow) {
  const auto headless = parse({"--map-view-demo", "--out", "pictures"});
  EXPECT_EQ(headless.action, CommandLine::Action::MapViewDemo);
  EXPECT_EQ(headless.outputFolder, "pictures");
  EXPECT_FALSE(headless.window);
  const auto shown = parse({"--window", "--out", "pictures", "--map-view-demo"});
  EXPECT_EQ(shown.action, CommandLine::Action::MapViewDemo);
  EXPECT_EQ(shown.outputFolder, "pictures");
  EXPECT_TRUE(shown.window);
  EXPECT_NE(usageText().find("--map-view-demo --out DIR [--window]"), std::string_view::npos);
  for (const auto& arguments : std::vector<std::vector<const char*>>{
           {"--map-view-demo"},
           {"--map-view-demo", "--window"},
           {"--map-view-demo", "--out"},
           {"--map-view-demo", "--out", "o", "--demo"},
           {"--map-view-demo", "--out", "o", "--map-frames", "v"}}) {
    const auto refused = parse(arguments);
    EXPECT_EQ(refused.action, CommandLine::Action::Invalid) << arguments.back();
    EXPECT_FALSE(refused.problem.empty());
  }
}
