#include "tools/standin/gzip.h"

#include <zlib.h>

#include <stdexcept>

namespace standin {

std::string gzipCompress(std::string_view data) {
  // Keeps the input and zlib's worst-case output within one 32-bit deflate call.
  constexpr std::size_t kLargestBody = std::size_t{1} << 30;
  if (data.size() > kLargestBody) {
    throw std::length_error("gzip body too large");
  }
  z_stream stream{};
  // Window bits above 15 ask zlib for the gzip wrapper instead of the zlib one.
  constexpr int kGzipWindowBits = 15 + 16;
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kGzipWindowBits, 8,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  std::string out(deflateBound(&stream, static_cast<uLong>(data.size())) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  const std::size_t written = stream.total_out;
  deflateEnd(&stream);
  if (result != Z_STREAM_END) {
    throw std::runtime_error("deflate did not finish");
  }
  out.resize(written);
  return out;
}

}  // namespace standin
