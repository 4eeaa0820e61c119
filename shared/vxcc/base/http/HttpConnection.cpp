/*
 * Opens and feeds one TCP connection of the HTTP client. open() resolves the host through the test
 * resolver or getaddrinfo, keeps the address list, and walks it from the address where the
 * previous attempt stopped. sendAll writes a whole request text, and receiveMore appends received
 * bytes to a fixed buffer whose unread part callers read through unreadBegin and remove with
 * consume. Each descriptor is closed through the SOCKS calls or close(), according to the mode
 * fixed at construction.
 */
#include "shared/vxcc/base/http/HttpConnection.h"

#include <netdb.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "shared/vxcc/base/http/ServerSettings.h"
#include "shared/vxcc/base/http/SocksClient.h"
#include "shared/vxcc/base/log/EngineLog.h"

namespace {

// Kept as a plain atomic count, so a test on one thread can change the timeout that connections on
// other threads read.
std::atomic<SocketTimeout::rep> receiveTimeoutMicros{HttpConnection::kReceiveTimeout.count()};

// Guards testResolver only: resolve() copies the function under the lock and calls the copy
// outside it.
std::mutex resolverMutex;
HttpResolver testResolver;

bool resolveWithGetaddrinfo(const std::string& host, int port,
                            std::vector<ResolvedAddress>& addresses) {
  // AF_UNSPEC accepts both IPv4 and IPv6 results, and AI_ADDRCONFIG limits them to families the
  // machine has configured. The port is passed as its decimal text.
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_ADDRCONFIG;
  addrinfo* list = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &list) != 0) {
    return false;
  }
  for (const addrinfo* entry = list; entry != nullptr; entry = entry->ai_next) {
    // Skipping oversized entries keeps the memcpy below inside sockaddr_storage; if every entry is
    // skipped, the result is false.
    if (entry->ai_addrlen > sizeof(sockaddr_storage)) {
      continue;
    }
    ResolvedAddress address;
    address.family = entry->ai_family;
    address.socketType = entry->ai_socktype;
    address.protocol = entry->ai_protocol;
    std::memcpy(&address.address, entry->ai_addr, entry->ai_addrlen);
    address.length = entry->ai_addrlen;
    addresses.push_back(address);
  }
  freeaddrinfo(list);
  return !addresses.empty();
}

}  // namespace

SocketTimeout HttpConnection::receiveTimeout() {
  return SocketTimeout(receiveTimeoutMicros.load());
}

void HttpConnection::setReceiveTimeoutForTesting(SocketTimeout timeout) {
  receiveTimeoutMicros.store(timeout.count());
}

void HttpConnection::setResolverForTesting(HttpResolver resolver) {
  std::lock_guard lock(resolverMutex);
  testResolver = std::move(resolver);
}

HttpConnection::HttpConnection(std::string host, int port)
    : host_(std::move(host)),
      port_(port),
      buffer_(new char[kCapacity]),
      useSocks_(ServerSettings::isSocksProxyEnabled()) {
  // csocks_init is called only for connections that will use the SOCKS calls.
  if (useSocks_) {
    csocks_init();
  }
}

HttpConnection::~HttpConnection() {
  closeSocket();
}

std::unique_ptr<HttpConnection> HttpConnection::adoptForTesting(int socket) {
  // The connection is built with an empty host, so open() is not meant to be called on it.
  // useSocks_ is forced off so the socket is closed with close(), and atEnd_ is cleared so
  // receiveMore reads from it.
  auto connection = std::make_unique<HttpConnection>(std::string(), 0);
  connection->useSocks_ = false;
  connection->socket_ = socket;
  connection->atEnd_ = false;
  return connection;
}

bool HttpConnection::resolve() {
  addresses_.clear();
  currentAddress_ = 0;
  HttpResolver resolver;
  {
    std::lock_guard lock(resolverMutex);
    resolver = testResolver;
  }
  const bool resolved = resolver ? resolver(host_, port_, addresses_)
                                 : resolveWithGetaddrinfo(host_, port_, addresses_);
  // A failed lookup leaves the list empty, so the next open() resolves again.
  if (!resolved || addresses_.empty()) {
    addresses_.clear();
    engineLogError(EngineLogModule::HttpManager, "cannot perform getaddrinfo()");
    return false;
  }
  return true;
}

void HttpConnection::closeDescriptor(int descriptor) {
  if (useSocks_) {
    csocks_close(descriptor, receiveTimeout());
  } else {
    ::close(descriptor);
  }
}

void HttpConnection::closeSocket() {
  if (socket_ >= 0) {
    closeDescriptor(socket_);
    socket_ = -1;
  }
  // Dropping unread bytes and setting atEnd_ means data from an old connection is never read as
  // part of a new one. receiveMore then returns true with nothing until open() succeeds.
  readPos_ = 0;
  writePos_ = 0;
  atEnd_ = true;
}

bool HttpConnection::open() {
  closeSocket();
  bool resolvedNow = false;
  // The list survives reconnects, so a name is resolved only on the first open or after every
  // address has failed.
  if (addresses_.empty()) {
    if (!resolve()) {
      return false;
    }
    resolvedNow = true;
  }
  std::size_t first = currentAddress_;
  for (;;) {
    const ResolvedAddress& address = addresses_[currentAddress_];
    const int descriptor =
        ::socket(address.family, address.socketType | SOCK_CLOEXEC, address.protocol);
    if (descriptor < 0) {
      engineLogError(EngineLogModule::HttpManager, "socket() failed; errno=%d", errno);
    } else {
      const auto* target = reinterpret_cast<const sockaddr*>(&address.address);
      const int result =
          useSocks_ ? csocks_connect(descriptor, target, address.length, receiveTimeout())
                    : connectWithTimeout(descriptor, target, address.length, receiveTimeout());
      if (result == 0) {
        socket_ = descriptor;
        atEnd_ = false;
        return true;
      }
      engineLogError(EngineLogModule::HttpManager, "cannot connect errno=%d", errno);
      closeDescriptor(descriptor);
    }
    // The search wraps around the list. After a full round without success it re-resolves once,
    // unless this call has already resolved, and restarts at 0. With 3 addresses and
    // currentAddress_ at 1, the order is 1, 2, 0, then the new list from 0 until it wraps back to
    // 0.
    currentAddress_ = (currentAddress_ + 1) % addresses_.size();
    if (currentAddress_ == first) {
      if (resolvedNow || !resolve()) {
        return false;
      }
      resolvedNow = true;
      first = 0;
    }
  }
}

bool HttpConnection::sendAll(const void* bytes, std::size_t length) {
  if (socket_ < 0) {
    return false;
  }
  const std::size_t sent = sendWithTimeout(socket_, bytes, length, receiveTimeout());
  if (sent == length) {
    return true;
  }
  // A partial send closes the connection too, so later sends fail until open() is called again.
  if (sent > 0) {
    engineLogError(EngineLogModule::HttpManager,
                   "Cannot send full request; sent only %ld  out of %ld bytes",
                   static_cast<long>(sent), static_cast<long>(length));
  } else {
    engineLogError(EngineLogModule::HttpManager, "Cannot send; errno=%d", errno);
  }
  closeSocket();
  return false;
}

bool HttpConnection::receiveMore() {
  if (atEnd_) {
    return true;
  }
  // Moving the unread bytes to the front frees the space behind them. With readPos_ 100 and
  // writePos_ 150, the 50 bytes move to offset 0 and writePos_ becomes 50.
  if (readPos_ > 0) {
    std::memmove(buffer_.get(), buffer_.get() + readPos_, writePos_ - readPos_);
    writePos_ -= readPos_;
    readPos_ = 0;
  }
  // Only reached when all kCapacity bytes are unread, i.e. one unit the parser needs is longer
  // than the buffer.
  if (writePos_ == kCapacity) {
    engineLogError(EngineLogModule::HttpManager, "recv() has no more room");
    return false;
  }
  long count = 0;
  if (!recvswrapNonblock(socket_, buffer_.get() + writePos_, kCapacity - writePos_, 0, count,
                         receiveTimeout())) {
    engineLogError(EngineLogModule::HttpManager, "error at recvswrapNonblock(), timeout");
    return false;
  }
  if (count < 0) {
    engineLogError(EngineLogModule::HttpManager, "error at recv(); errno=%d", errno);
    return false;
  }
  // A read of zero bytes means the peer closed; it is reported as success so callers can use what
  // is already buffered.
  if (count == 0) {
    atEnd_ = true;
    return true;
  }
  writePos_ += static_cast<std::size_t>(count);
  return true;
}
