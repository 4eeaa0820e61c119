// The PNG and JPEG decoders over any bytes: an error or a picture, never a crash, and
// never more pixels than the decode limits allow.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/image/DecodeLimits.h"
#include "platform/image/ImageDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto decoded = platform::decodeImage(std::string_view(reinterpret_cast<const char*>(data), size));
  if (decoded.ok()) {
    const auto& image = decoded.value();
    if (!image.isWellFormed() || static_cast<std::uint64_t>(image.width) * static_cast<std::uint64_t>(image.height) >
                                     platform::kMaxDecodedPixels) {
      std::abort();
    }
  }
  return 0;
}
