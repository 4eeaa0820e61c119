// HTTP answers from outside, read as the client reads them from its socket: the status
// line, the header block and the body through whatever decoders the headers choose.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "shared/vxcc/base/http/HttpConnection.h"
#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/base/http/HttpRequest.h"
#include "shared/vxcc/base/streams/ConsumeInterface.h"

namespace {

// The whole answer is written before it is read, so it must fit the socket's buffer.
constexpr std::size_t kLargestAnswer = 64 * 1024;

// Takes any body and keeps none of it: only the reader's own memory counts.
class DiscardingSink : public ConsumeInterface {
 public:
  bool close() override { return true; }
  bool reserve(uint32_t) override { return true; }
  bool consume(const void*, size_t) override { return true; }
};

bool writeAll(int socket, const uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = write(socket, data, size);
    if (written <= 0) {
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tessara::HTTP::HttpManager::getInstance().setOnline(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kLargestAnswer) {
    return 0;
  }
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    return 0;
  }
  const int bufferSize = 2 * static_cast<int>(kLargestAnswer);
  setsockopt(ends[1], SOL_SOCKET, SO_SNDBUF, &bufferSize, sizeof(bufferSize));
  const bool written = writeAll(ends[1], data, size);
  close(ends[1]);
  std::unique_ptr<HttpConnection> connection = HttpConnection::adoptForTesting(ends[0]);
  if (written) {
    DiscardingSink sink;
    tessara::HTTP::HttpRequest request(&connection, &sink);
    request.receive(false);
  }
  return 0;
}
