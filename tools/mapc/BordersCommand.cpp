/*
 * Runs the borders command from its arguments to the output file. The binned file is read into
 * GshhgBins, its segments at the national border level become longitude/latitude polylines joined
 * across bin edges, and the encoded result goes through a staged output that is committed only
 * after the whole write succeeded. Exit status 2 means bad arguments, 1 a read, data or write
 * failure.
 */
#include "tools/mapc/BordersCommand.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/mapc/borders/BorderPolylines.h"
#include "tools/mapc/borders/BordersFile.h"
#include "tools/mapc/borders/GshhgBins.h"
#include "tools/mapc/compile/StagedOutput.h"

namespace mapc {

namespace {

// Flags come in pairs in either order; a repeated flag keeps its last value, and an unknown flag
// or a trailing flag without a value makes the call fail.
bool parseArguments(int argc, char** argv, std::string& input, std::string& output) {
  for (int index = 0; index + 1 < argc; index += 2) {
    if (std::strcmp(argv[index], "--gshhg") == 0) {
      input = argv[index + 1];
    } else if (std::strcmp(argv[index], "--output") == 0) {
      output = argv[index + 1];
    } else {
      return false;
    }
  }
  return argc % 2 == 0 && !input.empty() && !output.empty();
}

int fail(const std::string& message) {
  std::fprintf(stderr, "mapc borders: %s\n", message.c_str());
  return 1;
}

}  // namespace

int runBordersCommand(int argc, char** argv) {
  std::string input;
  std::string output;
  if (!parseArguments(argc, argv, input, output)) {
    std::fprintf(stderr, "usage: mapc borders --gshhg FILE --output FILE\n");
    return 2;
  }
  GshhgBins bins;
  std::string error;
  if (!readGshhgBins(input, bins, error)) {
    return fail(error);
  }
  std::vector<LonLatPolyline> polylines;
  if (!borderPolylines(bins, kNationalBorderLevel, polylines, error)) {
    return fail(input + ": " + error);
  }
  const std::filesystem::path target(output);
  std::error_code ignored;
  if (target.has_parent_path()) {
    std::filesystem::create_directories(target.parent_path(), ignored);
  }
  StagedOutput staged;
  // The || skips the commit when the write fails; error is still empty then, because both earlier
  // calls succeeded, so the message has no suffix.
  if (!writeFile(staged.stage(target), encodeBordersFile(polylines)) || !staged.commit(error)) {
    return fail("cannot write " + output + (error.empty() ? "" : ": " + error));
  }
  std::size_t points = 0;
  for (const LonLatPolyline& polyline : polylines) {
    points += polyline.size();
  }
  std::printf("mapc borders: wrote %zu polylines of %zu points to %s\n", polylines.size(), points,
              output.c_str());
  return 0;
}

}  // namespace mapc
