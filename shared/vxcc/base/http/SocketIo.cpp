/*
 * Gives blocking-style connect, send and receive on sockets switched to non-blocking mode, each
 * bounded by a timeout waited out with poll(). waitUntil is the shared wait, and failures come
 * back through errno as with the plain calls. A send's deadline restarts after each partial send,
 * while a receive's deadline covers one call.
 */
#include "shared/vxcc/base/http/SocketIo.h"

#include <fcntl.h>
#include <poll.h>

#include <cerrno>

namespace {

using Clock = std::chrono::steady_clock;

// Changes the flags only when the socket is still blocking; a failed F_GETFL leaves it as it is.
void setNonBlocking(int socket) {
  const int flags = fcntl(socket, F_GETFL, 0);
  if (flags >= 0 && (flags & O_NONBLOCK) == 0) {
    fcntl(socket, F_SETFL, flags | O_NONBLOCK);
  }
}

// Waits for `events` on the socket until `deadline`. Returns true when the socket is
// ready (or has an error pending, which the next call reports).
bool waitUntil(int socket, short events, Clock::time_point deadline) {
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // A deadline already passed returns false without polling.
    if (left.count() < 0) {
      return false;
    }
    pollfd entry{socket, events, 0};
    // Round up so that a sub-millisecond remainder still waits instead of spinning.
    const int result = poll(&entry, 1, static_cast<int>(left.count()) + 1);
    if (result > 0) {
      return true;
    }
    // A poll error other than an interrupt also counts as ready, so the next socket call reports
    // it.
    if (result < 0 && errno != EINTR) {
      return true;
    }
    // A timed-out poll loops again unless the deadline has really passed.
    if (result == 0 && Clock::now() >= deadline) {
      return false;
    }
  }
}

}  // namespace

int connectWithTimeout(int socket, const sockaddr* address, socklen_t length,
                       SocketTimeout timeout) {
  setNonBlocking(socket);
  if (connect(socket, address, length) == 0) {
    return 0;
  }
  // EINPROGRESS is the normal start of a non-blocking connect, and an interrupted connect also
  // goes on in the background, so both wait for writability.
  if (errno != EINPROGRESS && errno != EINTR) {
    return -1;
  }
  if (!waitUntil(socket, POLLOUT, Clock::now() + timeout)) {
    errno = ETIMEDOUT;
    return -1;
  }
  int error = 0;
  socklen_t errorLength = sizeof(error);
  // The outcome of the background connect is read from SO_ERROR and handed back through errno,
  // such as ECONNREFUSED.
  if (getsockopt(socket, SOL_SOCKET, SO_ERROR, &error, &errorLength) != 0) {
    return -1;
  }
  if (error != 0) {
    errno = error;
    return -1;
  }
  return 0;
}

std::size_t sendWithTimeout(int socket, const void* bytes, std::size_t length,
                            SocketTimeout timeout) {
  setNonBlocking(socket);
  const auto* next = static_cast<const char*>(bytes);
  std::size_t sent = 0;
  auto deadline = Clock::now() + timeout;
  while (sent < length) {
    // MSG_NOSIGNAL makes a closed peer give an EPIPE error instead of a SIGPIPE signal.
    const ssize_t result = send(socket, next + sent, length - sent, MSG_NOSIGNAL);
    if (result > 0) {
      sent += static_cast<std::size_t>(result);
      // Progress restarts the timeout, so a slow but moving transfer is never cut off.
      deadline = Clock::now() + timeout;
      continue;
    }
    if (result < 0 && errno == EINTR) {
      continue;
    }
    if (result < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
      // Returns the bytes sent so far; a result below `length` means failure, with the cause in
      // errno.
      return sent;
    }
    if (!waitUntil(socket, POLLOUT, deadline)) {
      errno = ETIMEDOUT;
      return sent;
    }
  }
  return sent;
}

bool recvswrapNonblock(int socket, void* buffer, std::size_t size, int flags, long& count,
                       SocketTimeout timeout) {
  setNonBlocking(socket);
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const ssize_t result = recv(socket, buffer, size, flags);
    // A result of 0 means the peer closed, and is reported through count as 0.
    if (result >= 0) {
      count = static_cast<long>(result);
      return true;
    }
    // A hard error returns true with count -1, which keeps it apart from a timeout, reported as
    // false.
    if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
      count = -1;
      return true;
    }
    if (!waitUntil(socket, POLLIN, deadline)) {
      return false;
    }
  }
}

bool receiveExactly(int socket, void* buffer, std::size_t size, SocketTimeout timeout) {
  auto* next = static_cast<char*>(buffer);
  std::size_t received = 0;
  while (received < size) {
    long count = 0;
    // A timeout, the peer closing (0) or an error (-1) each end the read as a failure. The timeout
    // restarts for each recv call.
    if (!recvswrapNonblock(socket, next + received, size - received, 0, count, timeout) ||
        count <= 0) {
      return false;
    }
    received += static_cast<std::size_t>(count);
  }
  return true;
}
