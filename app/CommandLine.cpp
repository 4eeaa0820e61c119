/*
 * Turns the program's arguments into a CommandLine in two steps. First, one pass reads each option
 * and its value, checking host, address, coordinate, screen and scale values as they arrive, and
 * returns an Invalid result with a message at the first bad or unknown argument. Second, a single
 * action is chosen from the flags gathered, in a fixed priority, and combinations that action does
 * not allow are rejected. Finally, host options given beside the wrong action are refused.
 * usageText holds the help text that describes these same forms.
 */
#include "app/CommandLine.h"

#include <cmath>
#include <cstdlib>

namespace {

// "name" or "name:port": letters, digits, ".", "-", ":" and the brackets of an IPv6
// address; nothing that would end a host in an address.
bool isHostAndPort(std::string_view text) {
  // An empty value is also what arrives when the option is the last argument, so that case fails
  // here too.
  if (text.empty()) {
    return false;
  }
  // Only the characters are checked, not how they are arranged: "a:b:c", a lone "[" and ":" all
  // pass, and a port is neither required nor range checked.
  for (const char c : text) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                         (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':' || c == '[' ||
                         c == ']';
    if (!allowed) {
      return false;
    }
  }
  return true;
}

// An "http" or "https" address without blanks or control characters.
bool isServiceAddress(std::string_view text) {
  if (text.substr(0, 7) != "http://" && text.substr(0, 8) != "https://") {
    return false;
  }
  for (const char c : text) {
    // Bytes are treated as unsigned, so bytes above 0x7f (for example UTF-8) pass, while space,
    // tab, other control characters and DEL fail.
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) {
      return false;
    }
  }
  return true;
}

// Accepts only text that strtod reads to its end as a finite value above zero: "2" gives 2, while
// "0", "-1", "2x", "inf" and "" give nullopt.
std::optional<double> positiveNumber(std::string_view text) {
  // strtod needs a null-terminated string, which a string_view does not guarantee, so the text is
  // copied first.
  const std::string copy(text);
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  // On empty input strtod stops at the start, which is also the end, so emptiness has its own
  // test; an end pointer short of the last character means trailing text.
  if (copy.empty() || end != copy.c_str() + copy.size() || !std::isfinite(value) || value <= 0) {
    return std::nullopt;
  }
  return value;
}

// "LAT,LON" in degrees: a latitude within -90..90 and a longitude within -180..180.
std::optional<std::pair<double, double>> coordinates(std::string_view text) {
  // The split is at the first comma, so "43.7,7.4,1" leaves "7.4,1" as the longitude, which then
  // fails the whole-text check.
  const auto comma = text.find(',');
  if (comma == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string latitudeText(text.substr(0, comma));
  const std::string longitudeText(text.substr(comma + 1));
  char* latitudeEnd = nullptr;
  char* longitudeEnd = nullptr;
  const double latitude = std::strtod(latitudeText.c_str(), &latitudeEnd);
  const double longitude = std::strtod(longitudeText.c_str(), &longitudeEnd);
  // Both halves must be non-empty and read completely: ",7", "43.7," and "43.7x,7" are rejected.
  const bool whole = !latitudeText.empty() && !longitudeText.empty() &&
                     latitudeEnd == latitudeText.c_str() + latitudeText.size() &&
                     longitudeEnd == longitudeText.c_str() + longitudeText.size();
  // The bounds are inclusive: 90 and -180 are accepted, while 90.5 or 180.1 are rejected.
  if (!whole || !std::isfinite(latitude) || !std::isfinite(longitude) || std::fabs(latitude) > 90 ||
      std::fabs(longitude) > 180) {
    return std::nullopt;
  }
  return std::pair{latitude, longitude};
}

// "WIDTHxHEIGHT@SCALE", e.g. "320x568@2".
std::optional<ScreenChoice> screenChoice(std::string_view text) {
  // The first 'x' and the first '@' are used; an '@' before the 'x', as in "2@320x568", is
  // rejected.
  const auto times = text.find('x');
  const auto at = text.find('@');
  if (times == std::string_view::npos || at == std::string_view::npos || at < times) {
    return std::nullopt;
  }
  const auto width = positiveNumber(text.substr(0, times));
  // The height is the text between the two marks: in "320x568@2", times is 3 and at is 7, so
  // substr(4, 3) gives "568".
  const auto height = positiveNumber(text.substr(times + 1, at - times - 1));
  const auto scale = positiveNumber(text.substr(at + 1));
  // Each side may be up to 4096 points and the scale above zero up to 4, so "5000x10@1" and
  // "320x568@5" are rejected.
  constexpr double kLargestSide = 4096;
  if (!width || !height || !scale || *width > kLargestSide || *height > kLargestSide ||
      *scale > 4) {
    return std::nullopt;
  }
  return ScreenChoice{*width, *height, *scale};
}

// Unlike the hasValue test in parseCommandLine, a following argument that begins with '-' does not
// count as a value, so "--headless install --window" reports a missing city key.
bool hasValueAt(int argc, const char* const argv[], int index) {
  return index < argc && !std::string_view(argv[index]).empty() && argv[index][0] != '-';
}

// commandLine is taken by value, so the fields read so far stay in the returned copy next to the
// problem text.
CommandLine invalid(CommandLine commandLine, std::string problem) {
  commandLine.action = CommandLine::Action::Invalid;
  commandLine.problem = std::move(problem);
  return commandLine;
}

}  // namespace

// argv[0] is skipped. Options may come in any order, and a repeated option keeps its last value. A
// value option consumes the following argument by advancing index past it.
CommandLine parseCommandLine(int argc, const char* const argv[]) {
  CommandLine commandLine;
  bool demo = false;
  bool mapViewDemo = false;
  bool navigationDemo = false;
  bool help = false;
  bool headless = false;
  std::string headlessCommand;
  for (int index = 1; index < argc; ++index) {
    const std::string_view argument = argv[index];
    // The next argument only has to exist and be non-empty; it may begin with '-', so "--out
    // --demo" stores "--demo" as the folder and does not set the demo flag.
    const bool hasValue = index + 1 < argc && std::string_view(argv[index + 1]).size() > 0;
    // A missing value becomes an empty view, which the host, address, coordinate and number checks
    // reject, so those options need no separate hasValue test.
    const std::string_view value = hasValue ? std::string_view(argv[index + 1]) : "";
    if (argument == "--demo") {
      demo = true;
    } else if (argument == "--headless") {
      if (!hasValue) {
        return invalid(commandLine, "--headless needs a command: install <city key> or status");
      }
      headless = true;
      // The next argument is taken as the command whatever it is; anything other than install or
      // status is rejected right away.
      headlessCommand = argv[++index];
      if (headlessCommand == "install") {
        if (!hasValueAt(argc, argv, index + 1)) {
          return invalid(commandLine, "--headless install needs a city key");
        }
        // The city key is consumed as well, so an install advances index twice past --headless.
        commandLine.cityKey = argv[++index];
      } else if (headlessCommand != "status") {
        return invalid(commandLine, "unknown headless command \"" + headlessCommand + "\"");
      }
    } else if (argument == "--map-frames") {
      if (!hasValue) {
        return invalid(commandLine, "--map-frames needs a map version folder");
      }
      commandLine.mapFramesVersion = value;
      ++index;
    } else if (argument == "--routing-summary") {
      if (!hasValue) {
        return invalid(commandLine, "--routing-summary needs a map version folder");
      }
      commandLine.routingSummaryVersion = value;
      ++index;
    } else if (argument == "--route-demo") {
      if (!hasValue) {
        return invalid(commandLine, "--route-demo needs a map version folder");
      }
      commandLine.routeDemoVersion = value;
      ++index;
    } else if (argument == "--advice-demo") {
      if (!hasValue) {
        return invalid(commandLine, "--advice-demo needs a map version folder");
      }
      commandLine.adviceDemoVersion = value;
      ++index;
    } else if (argument == "--map-view-demo") {
      mapViewDemo = true;
    } else if (argument == "--navigation-demo") {
      navigationDemo = true;
    } else if (argument == "--summary") {
      if (!hasValue) {
        return invalid(commandLine, "--summary needs a file");
      }
      commandLine.summaryFile = value;
      ++index;
    } else if (argument == "--help") {
      help = true;
    } else if (argument == "--window") {
      commandLine.window = true;
    } else if (argument == "--stay") {
      commandLine.stay = true;
    } else if (argument == "--out" || argument == "--script" || argument == "--screenshots") {
      // The message asks for a file only for --script; --out and --screenshots ask for a folder.
      if (!hasValue) {
        return invalid(
            commandLine,
            std::string(argument) + (argument == "--script" ? " needs a file" : " needs a folder"));
      }
      (argument == "--out"      ? commandLine.outputFolder
       : argument == "--script" ? commandLine.script
                                : commandLine.screenshots) = value;
      // The nested conditional above chooses the field that receives the value; this increment
      // skips the consumed value.
      ++index;
    } else if (argument == "--map-host") {
      if (!isHostAndPort(value)) {
        return invalid(commandLine, "--map-host needs HOST:PORT");
      }
      commandLine.mapHost = value;
      ++index;
    } else if (argument == "--route-host") {
      if (!isHostAndPort(value)) {
        return invalid(commandLine, "--route-host needs HOST:PORT");
      }
      commandLine.routeHost = value;
      ++index;
    } else if (argument == "--traffic-host") {
      if (!isHostAndPort(value)) {
        return invalid(commandLine, "--traffic-host needs HOST:PORT");
      }
      commandLine.trafficHost = value;
      ++index;
    } else if (argument == "--fcd-host") {
      if (!isHostAndPort(value)) {
        return invalid(commandLine, "--fcd-host needs HOST:PORT");
      }
      commandLine.fcdHost = value;
      ++index;
    } else if (argument == "--guide" || argument == "--upload" || argument == "--media") {
      if (!isServiceAddress(value)) {
        return invalid(commandLine, std::string(argument) + " needs an http or https address");
      }
      (argument == "--guide"    ? commandLine.guideRoot
       : argument == "--upload" ? commandLine.uploadBase
                                : commandLine.mediaBase) = value;
      ++index;
    } else if (argument == "--web-site") {
      // The same character check as for HOST:PORT is used, so a port after the host name is
      // accepted too.
      if (!isHostAndPort(value)) {
        return invalid(commandLine, "--web-site needs a host name");
      }
      commandLine.webSiteHost = value;
      ++index;
    } else if (argument == "--web-map" || argument == "--store-page") {
      if (!isServiceAddress(value)) {
        return invalid(commandLine, std::string(argument) + " needs an http or https address");
      }
      (argument == "--web-map" ? commandLine.webMapBase : commandLine.storePage) = value;
      ++index;
    } else if (argument == "--location") {
      // For example "43.73,7.42" gives the pair (43.73, 7.42).
      const auto location = coordinates(value);
      if (!location) {
        return invalid(commandLine, "--location needs LAT,LON with -90..90 and -180..180");
      }
      commandLine.location = location;
      ++index;
    } else if (argument == "--screen") {
      const auto screen = screenChoice(value);
      if (!screen) {
        return invalid(commandLine, "--screen needs WIDTHxHEIGHT@SCALE, e.g. 320x568@2");
      }
      commandLine.screen = screen;
      ++index;
    } else if (argument == "--scale") {
      const auto scale = positiveNumber(value);
      // positiveNumber already rejects zero and negatives; this adds the upper bound, so the
      // accepted range is 0 < S ≤ 4.
      if (!scale || *scale > 4) {
        return invalid(commandLine, "--scale needs a number from 0 to 4");
      }
      commandLine.windowScale = scale;
      ++index;
    } else {
      // Any argument no branch matches ends the parse, including a stray value after an option
      // that takes none.
      return invalid(commandLine, "unknown argument \"" + std::string(argument) + "\"");
    }
  }
  // Help wins over every other command, and their combinations are not checked then; the host
  // checks after this chain still apply.
  if (help) {
    commandLine.action = CommandLine::Action::Usage;
  } else if (commandLine.stay && !commandLine.window) {
    return invalid(commandLine, "--stay needs --window");
  } else if (demo && headless) {
    return invalid(commandLine, "--demo and --headless cannot be combined");
  } else if (headless) {
    // By this point headlessCommand can only be install or status, because the loop rejected
    // anything else.
    commandLine.action = headlessCommand == "install" ? CommandLine::Action::HeadlessInstall
                                                      : CommandLine::Action::HeadlessStatus;
  } else if (!commandLine.routingSummaryVersion.empty()) {
    // This is the only command that takes no --out, so giving one is rejected.
    if (demo || mapViewDemo || navigationDemo || !commandLine.outputFolder.empty() ||
        !commandLine.mapFramesVersion.empty() || !commandLine.routeDemoVersion.empty() ||
        !commandLine.adviceDemoVersion.empty()) {
      return invalid(commandLine, "--routing-summary goes alone");
    }
    commandLine.action = CommandLine::Action::RoutingSummary;
  } else if (!commandLine.routeDemoVersion.empty()) {
    if (demo || mapViewDemo || navigationDemo || commandLine.outputFolder.empty() ||
        !commandLine.mapFramesVersion.empty() || !commandLine.adviceDemoVersion.empty()) {
      return invalid(commandLine, "--route-demo needs --out DIR and goes alone");
    }
    commandLine.action = CommandLine::Action::RouteDemo;
  } else if (!commandLine.adviceDemoVersion.empty()) {
    if (demo || mapViewDemo || navigationDemo || commandLine.outputFolder.empty() ||
        !commandLine.mapFramesVersion.empty()) {
      return invalid(commandLine, "--advice-demo needs --out DIR and goes alone");
    }
    commandLine.action = CommandLine::Action::AdviceDemo;
  } else if (navigationDemo) {
    // Unlike the map view demo, the navigation demo also rejects --window.
    if (demo || mapViewDemo || commandLine.window || commandLine.outputFolder.empty() ||
        !commandLine.mapFramesVersion.empty()) {
      return invalid(commandLine, "--navigation-demo needs --out DIR and goes alone");
    }
    commandLine.action = CommandLine::Action::NavigationDemo;
  } else if (mapViewDemo) {
    if (demo || commandLine.outputFolder.empty() || !commandLine.mapFramesVersion.empty()) {
      return invalid(commandLine, "--map-view-demo needs --out DIR and goes alone");
    }
    commandLine.action = CommandLine::Action::MapViewDemo;
  } else if (!commandLine.mapFramesVersion.empty()) {
    if (demo || commandLine.outputFolder.empty()) {
      return invalid(commandLine, "--map-frames needs --out DIR and goes alone");
    }
    commandLine.action = CommandLine::Action::MapFrames;
  } else if (demo) {
    if (commandLine.outputFolder.empty()) {
      return invalid(commandLine, "--demo needs --out DIR");
    }
    commandLine.action = CommandLine::Action::Demo;
  } else if (!commandLine.outputFolder.empty()) {
    return invalid(commandLine, "--out goes with --demo");
  } else if (commandLine.script.empty() != commandLine.screenshots.empty()) {
    return invalid(commandLine, "--script FILE and --screenshots DIR go together");
  } else {
    commandLine.action = CommandLine::Action::Launch;
  }
  // These checks run after every branch, including Usage, so "--help --route-host h:1" is Invalid;
  // "--map-frames v --out d --traffic-host h:1" passes.
  if (!commandLine.routeHost.empty() && commandLine.action != CommandLine::Action::RouteDemo) {
    return invalid(commandLine, "--route-host goes with --route-demo");
  }
  if (!commandLine.trafficHost.empty() && commandLine.action != CommandLine::Action::MapFrames) {
    return invalid(commandLine, "--traffic-host goes with --map-frames");
  }
  if (!commandLine.fcdHost.empty() && commandLine.action != CommandLine::Action::MapFrames) {
    return invalid(commandLine, "--fcd-host goes with --map-frames");
  }
  // Every branch that does not return Invalid has set exactly one action.
  return commandLine;
}

// The text is a string literal, which has static storage, so the returned view stays valid for the
// whole run.
std::string_view usageText() {
  return "Usage: yonderpicks [--window] [--screen WxH@S] [--scale S] [service options]\n"
         "       yonderpicks --script FILE --screenshots DIR [--window [--stay]] [options]\n"
         "       yonderpicks --demo --out DIR [options]\n"
         "       yonderpicks --map-frames VERSION --out DIR [--traffic-host HOST:PORT]\n"
         "                   [--fcd-host HOST:PORT]\n"
         "       yonderpicks --routing-summary VERSION\n"
         "       yonderpicks --route-demo VERSION --out DIR [--route-host HOST:PORT]\n"
         "       yonderpicks --advice-demo VERSION --out DIR\n"
         "       yonderpicks --map-view-demo --out DIR [--window]\n"
         "       yonderpicks --navigation-demo --out DIR\n"
         "       yonderpicks --headless install CITYKEY [--summary FILE] [options]\n"
         "       yonderpicks --headless status [options]\n"
         "\n"
         "  (no command)  show the guide in a desktop window when a display is present\n"
         "  --window      demand the window; without one the program fails\n"
         "  --script FILE --screenshots DIR\n"
         "                run the script's taps, swipes, waits and screenshots, headless\n"
         "                unless --window is given; pictures and transcript.txt go to DIR\n"
         "  --stay        with --window, keep the window open after the script's last\n"
         "                action until it is closed\n"
         "  --screen WxH@S  the screen in points and its scale (320x568@2 by default)\n"
         "  --scale S     the window's pixels per point\n"
         "  --demo        start the platform core and the off-screen GL context, and write a\n"
         "                cleared frame to DIR/frame.png; with a map host, then start the map\n"
         "                kit online against it\n"
         "  --map-frames VERSION\n"
         "                draw Monaco from the compiled map version folder VERSION at\n"
         "                640x960@2 and write the map-*.png pictures into DIR\n"
         "  --traffic-host HOST:PORT\n"
         "                with --map-frames, the traffic service whose live traffic the map\n"
         "                switches on over Monaco, printed and dumped to\n"
         "                DIR/traffic-monaco.txt\n"
         "  --fcd-host HOST:PORT\n"
         "                with --map-frames, the floating-car-data service a trip along the\n"
         "                demo route uploads to, which writes what it receives into DIR/fcd;\n"
         "                the trip is printed and drawn into DIR/fcd-trip-monaco.png\n"
         "  --routing-summary VERSION\n"
         "                print the router's view of the compiled map version folder VERSION:\n"
         "                its road tiles, segments, nodes, turn restrictions and marks, and\n"
         "                the routing profiles and parameter files it reads\n"
         "  --route-demo VERSION\n"
         "                compute the demo route across Monaco on the compiled map version\n"
         "                folder VERSION by car (fastest, shortest) and on foot, and print\n"
         "                each route's status, length, duration, summary streets and turns,\n"
         "                also into DIR/route-monaco.txt; then through the route manager,\n"
         "                and asked on the device in the route server's own and Inrix forms\n"
         "  --route-host HOST:PORT\n"
         "                with --route-demo, the route server the demo route is also asked of\n"
         "                online and in hybrid mode\n"
         "  --advice-demo VERSION\n"
         "                compute the demo route across Monaco by car through the route\n"
         "                manager on the compiled map version folder VERSION and print its\n"
         "                advice: type, metres and sound-file tokens, then spoken in American\n"
         "                English and German; the crossing pictures go to DIR/advice-NN.png\n"
         "  --map-view-demo\n"
         "                the map view over the kit started offline on the built Monaco\n"
         "                version: settle, pan, pinch and turn it, writing mapview-*.png\n"
         "                into DIR; with --window then show it until the window is closed\n"
         "  --navigation-demo\n"
         "                the routing service on the kit started offline on the built Monaco\n"
         "                version: the demo route's advice spoken in American English and\n"
         "                German, then a simulated drive whose advice is spoken as it comes;\n"
         "                the WAV files go to DIR/speech\n"
         "  --out DIR     the folder the demo writes into (created when missing); the\n"
         "                application's folders go to DIR/home unless YPK_HOME is set\n"
         "  --headless install CITYKEY\n"
         "                install the catalog city's guide (or bring an installed one up to\n"
         "                date) with a progress bar, then print a summary; an interrupted\n"
         "                run is resumed by the next one. Exit status: 0 complete, 3\n"
         "                installed with a missing part, 1 failed, 2 usage\n"
         "  --headless status\n"
         "                print the installed cities, an interrupted run and the time the\n"
         "                map package catalog was last downloaded\n"
         "  --summary FILE  also write the install summary as JSON to FILE\n"
         "  --map-host HOST:PORT  the map kit's map data and package host\n"
         "  --guide URL, --upload URL, --media URL\n"
         "                the guide content, upload and media services\n"
         "  --web-site HOST  the guide's web site (article links, the shared app address)\n"
         "  --web-map URL    the web map service used when no maps application is offered\n"
         "  --store-page URL the application's page in the store\n"
         "  --location LAT,LON  one position fix delivered after the launch\n";
}
