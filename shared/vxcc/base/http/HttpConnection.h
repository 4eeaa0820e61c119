#pragma once

#include <sys/socket.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shared/vxcc/base/http/SocketIo.h"

// One address a host name resolved to.
struct ResolvedAddress {
  int family = 0;
  int socketType = 0;
  int protocol = 0;
  sockaddr_storage address{};
  socklen_t length = 0;
};

// Fills `addresses` for host and port; false when the name cannot be resolved.
using HttpResolver =
    std::function<bool(const std::string& host, int port, std::vector<ResolvedAddress>& addresses)>;

// One TCP connection of the engine's HTTP client: resolves, connects to the first address
// that answers, sends a request text and receives into a fixed buffer that the request
// parser consumes from. Whether it goes through the SOCKS proxy is fixed when it is
// created, so changing the proxy never switches the calls of a connection already open.
class HttpConnection {
 public:
  static constexpr std::size_t kCapacity = 65545;
  static constexpr SocketTimeout kReceiveTimeout{10'000'000};

  HttpConnection(std::string host, int port);
  ~HttpConnection();

  HttpConnection(const HttpConnection&) = delete;
  HttpConnection& operator=(const HttpConnection&) = delete;

  // (Re)connects, trying each resolved address in turn.
  bool open();
  bool sendAll(const void* bytes, std::size_t length);
  // Receives more bytes behind the unread ones. True with no new bytes once the peer has
  // closed; false on a time-out, an error or a full buffer.
  bool receiveMore();

  const char* unreadBegin() const { return buffer_.get() + readPos_; }
  std::size_t unreadSize() const { return writePos_ - readPos_; }
  void consume(std::size_t count) { readPos_ += count; }
  bool atEnd() const { return atEnd_; }
  bool usesSocks() const { return useSocks_; }

  // How long one wait on a silent peer may last; shortened by tests only.
  static SocketTimeout receiveTimeout();
  static void setReceiveTimeoutForTesting(SocketTimeout timeout);
  // Replaces name resolution (getaddrinfo); an empty function restores it. Tests only.
  static void setResolverForTesting(HttpResolver resolver);
  // A connection over a socket connected elsewhere (one end of a socket pair), which it
  // then owns; never through the SOCKS proxy. Tests and fuzz targets only.
  static std::unique_ptr<HttpConnection> adoptForTesting(int socket);

 private:
  bool resolve();
  void closeSocket();
  void closeDescriptor(int descriptor);

  std::string host_;
  int port_;
  int socket_ = -1;
  std::vector<ResolvedAddress> addresses_;
  std::size_t currentAddress_ = 0;
  std::unique_ptr<char[]> buffer_;
  std::size_t readPos_ = 0;
  std::size_t writePos_ = 0;
  bool atEnd_ = true;
  bool useSocks_;
};
