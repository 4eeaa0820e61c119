// The usage answer reader takes whatever the route server sends: arbitrary bytes
// must give an answer, never a crash or a read past the body.

#include <cstdint>
#include <vector>

#include "shared/vxcc/base/http/usage/UsageAnswer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact-size copy, so a read past the body shows under the sanitizers.
  const std::vector<char> body(data, data + size);
  usageAnswerConfirms(body.data(), body.size());
  return 0;
}
