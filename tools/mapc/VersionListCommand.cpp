/*
 * Reads --output and repeated --entry flags in pairs. versionListLine turns each entry into a line
 * as soon as it is met, and writeVersionList receives the lines in argument order.
 */
#include "tools/mapc/VersionListCommand.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/mapc/format/VersionListWriter.h"

namespace mapc {

int runVersionListCommand(int argc, char** argv) {
  std::string output;
  std::vector<std::string> lines;
  // An odd count fails before the loop runs, and an unknown flag ends it; a malformed entry exits
  // at once with status 2, before anything is written.
  bool usable = argc % 2 == 0;
  for (int i = 0; usable && i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--output") == 0) {
      output = argv[i + 1];
    } else if (std::strcmp(argv[i], "--entry") == 0) {
      std::string line;
      if (!versionListLine(argv[i + 1], line)) {
        std::fprintf(stderr, "mapc versionlist: an entry needs nine fields, two numbers first\n");
        return 2;
      }
      lines.push_back(line);
    } else {
      usable = false;
    }
  }
  if (!usable || output.empty()) {
    std::fprintf(stderr, "usage: mapc versionlist --output FILE --entry \"<nine fields>\"...\n");
    return 2;
  }
  if (!writeVersionList(output, lines)) {
    std::fprintf(stderr, "mapc versionlist: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}

}  // namespace mapc
