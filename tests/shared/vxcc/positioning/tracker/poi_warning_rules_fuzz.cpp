// Arbitrary bytes as a warning rules file: the reader ends, and every rule it reads came from
// one whole line of at most 4 KiB, split at its commas.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "shared/vxcc/positioning/tracker/PoiWarningRulesFile.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "warning rules property broken: %s\n", what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An empty file reads no line; a stream in memory needs at least one byte.
  if (size == 0) {
    return 0;
  }
  std::string bytes(reinterpret_cast<const char*>(data), size);
  std::FILE* file = fmemopen(bytes.data(), bytes.size(), "r");
  if (file == nullptr) {
    fail("no stream in memory");
  }
  const std::vector<PoiWarningRuleLine> lines = readPoiWarningRules(file);
  std::fclose(file);
  size_t lineEnds = 0;
  for (const char byte : bytes) {
    lineEnds += byte == '\n' ? 1 : 0;
  }
  if (lines.size() > lineEnds + 1) {
    fail("more rules than lines");
  }
  for (const PoiWarningRuleLine& line : lines) {
    const std::string& key = line.countryKey;
    const std::string& name = line.rule.adviceName;
    if (key.find_first_of(",\n") != std::string::npos ||
        name.find_first_of(",\n") != std::string::npos) {
      fail("a key or advice name across a comma or a line end");
    }
    if (key.starts_with('#')) {
      fail("a comment line read as a rule");
    }
    if (key.size() + name.size() + line.rule.distances.size() > kMaxWarningRuleLineBytes) {
      fail("a rule from a line longer than the limit");
    }
  }
  return 0;
}
