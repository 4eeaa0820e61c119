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

bool hasValueAt(int argc, const char* const argv[], int index) {
  return index < argc && !std::string_view(argv[index]).empty() && argv[index][0] != '-';
}

bool isServiceAddress(std::string_view text) {
  return text.rfind("http://", 0) == 0 || text.rfind("https://", 0) == 0;
}

}  // namespace

CommandLine parseCommandLine(int argc, const char* const argv[]) {
  CommandLine commandLine;
  if (argc <= 1) {
    return commandLine;
  }
  bool demo = false;
  bool headless = false;
  std::string headlessCommand;
  const auto invalid = [&](std::string problem) {
    commandLine.action = CommandLine::Action::Invalid;
    commandLine.problem = std::move(problem);
    return commandLine;
  };
  for (int index = 1; index < argc; ++index) {
    const std::string_view argument = argv[index];
    const bool hasValue = index + 1 < argc && !std::string_view(argv[index + 1]).empty();
    if (argument == "--demo") {
      demo = true;
    } else if (argument == "--headless") {
      if (!hasValue) {
        return invalid("--headless needs a command: install <city key> or status");
      }
      headless = true;
      headlessCommand = argv[++index];
      if (headlessCommand == "install") {
        if (!hasValueAt(argc, argv, index + 1)) {
          return invalid("--headless install needs a city key");
        }
        commandLine.cityKey = argv[++index];
      } else if (headlessCommand != "status") {
        return invalid("unknown headless command \"" + headlessCommand + "\"");
      }
    } else if (argument == "--guide" || argument == "--upload" || argument == "--media") {
      if (!hasValue || !isServiceAddress(argv[index + 1])) {
        return invalid(std::string(argument) + " needs an http or https URL");
      }
      std::string& target = argument == "--guide"    ? commandLine.guideRoot
                            : argument == "--upload" ? commandLine.uploadBase
                                                     : commandLine.mediaBase;
      target = argv[++index];
    } else if (argument == "--summary") {
      if (!hasValue) {
        return invalid("--summary needs a file");
      }
      commandLine.summaryFile = argv[++index];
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
  if (demo && headless) {
    return invalid("--demo and --headless cannot be combined");
  }
  if (headless) {
    commandLine.action = headlessCommand == "install" ? CommandLine::Action::HeadlessInstall
                                                      : CommandLine::Action::HeadlessStatus;
  } else if (!demo) {
    commandLine.action = CommandLine::Action::Invalid;
    commandLine.problem = "nothing to do without --demo or --headless";
  } else if (commandLine.outputFolder.empty()) {
    commandLine.action = CommandLine::Action::Invalid;
    commandLine.problem = "--demo needs --out DIR";
  } else {
    commandLine.action = CommandLine::Action::Demo;
  }
  return commandLine;
}

std::string_view usageText() {
  return "Usage: yonderpicks --demo --out DIR [options]\n"
         "       yonderpicks --headless install CITYKEY [--summary FILE] [options]\n"
         "       yonderpicks --headless status [options]\n"
         "\n"
         "  --demo      start the platform core and the off-screen GL context, and write a\n"
         "              cleared frame to DIR/frame.png; with a map host, then start the map\n"
         "              kit online against it\n"
         "  --out DIR   the folder the demo writes into (created when missing); the\n"
         "              application's folders go to DIR/home unless YPK_HOME is set\n"
         "  --headless install CITYKEY\n"
         "              install the catalog city's guide (or bring an installed one up to\n"
         "              date) with a progress bar, then print a summary; an interrupted\n"
         "              run is resumed by the next one. Exit status: 0 complete, 3\n"
         "              installed with a missing part, 1 failed, 2 usage\n"
         "  --headless status\n"
         "              print the installed cities, an interrupted run and the time the\n"
         "              map package catalog was last downloaded\n"
         "  --summary FILE\n"
         "              also write the install summary as JSON to FILE\n"
         "\n"
         "Options:\n"
         "  --map-host HOST:PORT\n"
         "              the map kit's map data and package host\n"
         "  --guide URL, --upload URL, --media URL\n"
         "              the guide service root, the upload and the media service bases\n";
}
