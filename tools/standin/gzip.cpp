#include "tools/standin/gzip.h"

#include <stdexcept>

#include "tools/standin/GzipWriter.h"

namespace standin {

std::string gzipCompress(std::string_view data) {
  // Keeps the input and zlib's worst-case output within one 32-bit deflate call.
  constexpr std::size_t kLargestBody = std::size_t{1} << 30;
  if (data.size() > kLargestBody) {
    throw std::length_error("gzip body too large");
  }
  // Even an empty body has a gzip header and trailer, so no bytes means zlib failed.
  std::string out = GzipWriter{}.write(std::string(data));
  if (out.empty()) {
    throw std::runtime_error("gzip compression failed");
  }
  return out;
}

}  // namespace standin
