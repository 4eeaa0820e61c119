/*
 * Pairs are read two at a time, and whatever follows an unknown flag is ignored, so "--input a
 * --output b --x y" still passes because argc is even.
 */
#include "tools/mapc/InputOutputArguments.h"

#include <cstring>

namespace mapc {

bool parseInputOutput(int argc, char** argv, std::string& input, std::string& output) {
  for (int i = 0; i + 1 < argc; i += 2) {
    if (std::strcmp(argv[i], "--input") == 0) {
      input = argv[i + 1];
    } else if (std::strcmp(argv[i], "--output") == 0) {
      output = argv[i + 1];
    } else {
      break;
    }
  }
  return !input.empty() && !output.empty() && argc % 2 == 0;
}

}  // namespace mapc
