#include "app/CommandLine.h"

namespace {

// "name" or "name:port": letters, digits, ".", "-", ":" and the brackets of an IPv6
// address; nothing that would end a host in an address.
bool isHostAndPort(std::string_view text) {
  if (text.empty()) {
    return false;
  }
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

}  // namespace

CommandLine parseCommandLine(int argc, const char* const argv[]) {
  CommandLine commandLine;
  if (argc <= 1) {
    return commandLine;
  }
  bool demo = false;
  for (int index = 1; index < argc; ++index) {
    const std::string_view argument = argv[index];
    if (argument == "--demo") {
      demo = true;
    } else if (argument == "--out") {
      if (index + 1 >= argc || std::string_view(argv[index + 1]).empty()) {
        commandLine.action = CommandLine::Action::Invalid;
        commandLine.problem = "--out needs a folder";
        return commandLine;
      }
      commandLine.outputFolder = argv[++index];
    } else if (argument == "--map-host") {
      if (index + 1 >= argc || !isHostAndPort(argv[index + 1])) {
        commandLine.action = CommandLine::Action::Invalid;
        commandLine.problem = "--map-host needs HOST:PORT";
        return commandLine;
      }
      commandLine.mapHost = argv[++index];
    } else {
      commandLine.action = CommandLine::Action::Invalid;
      commandLine.problem = "unknown argument \"" + std::string(argument) + "\"";
      return commandLine;
    }
  }
  if (!demo) {
    commandLine.action = CommandLine::Action::Invalid;
    commandLine.problem = "nothing to do without --demo";
  } else if (commandLine.outputFolder.empty()) {
    commandLine.action = CommandLine::Action::Invalid;
    commandLine.problem = "--demo needs --out DIR";
  } else {
    commandLine.action = CommandLine::Action::Demo;
  }
  return commandLine;
}

std::string_view usageText() {
  return "Usage: yonderpicks --demo --out DIR [--map-host HOST:PORT]\n"
         "\n"
         "  --demo      start the platform core and the off-screen GL context, and write a\n"
         "              cleared frame to DIR/frame.png; with a map host, then start the map\n"
         "              kit online against it\n"
         "  --out DIR   the folder the demo writes into (created when missing); the\n"
         "              application's folders go to DIR/home unless YPK_HOME is set\n"
         "  --map-host HOST:PORT\n"
         "              the map kit's map data and package host\n";
}
