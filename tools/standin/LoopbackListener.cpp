/*
 * Runs the listener. start() binds the socket and spawns one accept thread, which spawns one
 * thread per connection; that thread calls the handler and then closes the socket. The open
 * sockets, connection threads, finished thread ids and peak count all live under mutex_. changed_
 * wakes waitFor callers when a connection ends, when notify() is called and when stop() runs.
 * stop() runs its body once, guarded by the atomic stopping_ flag.
 */
#include "tools/standin/LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace standin {

LoopbackListener::~LoopbackListener() {
  stop();
}

bool LoopbackListener::start(const std::string& address, Handler handler, uint16_t port) {
  sockaddr_in bound{};
  bound.sin_family = AF_INET;
  bound.sin_port = htons(port);
  if (inet_pton(AF_INET, address.c_str(), &bound.sin_addr) != 1 ||
      (ntohl(bound.sin_addr.s_addr) >> 24) != 127) {
    return false;
  }
  listenSocket_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (listenSocket_ < 0) {
    return false;
  }
  const int yes = 1;
  setsockopt(listenSocket_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
  socklen_t length = sizeof(bound);
  // getsockname reads back the port the kernel chose when `port` is 0.
  if (bind(listenSocket_, reinterpret_cast<sockaddr*>(&bound), sizeof(bound)) != 0 ||
      listen(listenSocket_, 64) != 0 ||
      getsockname(listenSocket_, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
    close(listenSocket_);
    listenSocket_ = -1;
    return false;
  }
  address_ = address;
  port_ = ntohs(bound.sin_port);
  handler_ = std::move(handler);
  // The accept thread starts last, after handler_ and port_ are set, so acceptLoop sees both.
  acceptThread_ = std::thread([this] { acceptLoop(); });
  return true;
}

void LoopbackListener::stop() {
  // Only the first call goes on; later ones, including the destructor's, return at once.
  if (stopping_.exchange(true)) {
    return;
  }
  if (listenSocket_ >= 0) {
    // Shutting the listening socket down makes the blocked accept4 fail, so the accept thread
    // returns; the descriptor is closed only after the join.
    shutdown(listenSocket_, SHUT_RDWR);
  }
  if (acceptThread_.joinable()) {
    acceptThread_.join();
  }
  if (listenSocket_ >= 0) {
    close(listenSocket_);
    listenSocket_ = -1;
  }
  std::map<std::thread::id, std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    for (const int socket : openSockets_) {
      shutdown(socket, SHUT_RDWR);
    }
    // The threads are taken out under the lock but joined outside it, because each serve() locks
    // mutex_ on its way out; a join under the lock would wait forever.
    threads.swap(connectionThreads_);
    finished_.clear();
    // Wakes handlers blocked in waitFor, whose wait now sees stopping_.
    changed_.notify_all();
  }
  for (auto& [id, thread] : threads) {
    thread.join();
  }
}

int LoopbackListener::maxOpenConnections() const {
  std::lock_guard lock(mutex_);
  return maxOpen_;
}

void LoopbackListener::waitFor(const std::function<bool()>& predicate) {
  std::unique_lock lock(mutex_);
  // stopping_ is checked first, so waiters return at stop even if the predicate never holds; the
  // predicate runs with the listener's mutex held.
  changed_.wait(lock, [&] { return stopping_.load() || predicate(); });
}

void LoopbackListener::notify() {
  std::lock_guard lock(mutex_);
  changed_.notify_all();
}

void LoopbackListener::acceptLoop() {
  for (;;) {
    const int socket = accept4(listenSocket_, nullptr, nullptr, SOCK_CLOEXEC);
    if (socket < 0) {
      // Interrupted and aborted accepts are retried; any other error, such as the one after stop's
      // shutdown, ends the loop.
      if (errno == EINTR || errno == ECONNABORTED) {
        continue;
      }
      return;
    }
    // A connection accepted while stopping is closed without running the handler.
    if (stopping_) {
      close(socket);
      return;
    }
    const int yes = 1;
    setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
    std::vector<std::thread> ended;
    {
      std::lock_guard lock(mutex_);
      // Reap the threads of finished connections, so that long runs do not pile them up.
      for (const auto id : finished_) {
        const auto entry = connectionThreads_.find(id);
        if (entry != connectionThreads_.end()) {
          ended.push_back(std::move(entry->second));
          connectionThreads_.erase(entry);
        }
      }
      finished_.clear();
      openSockets_.insert(socket);
      maxOpen_ = std::max(maxOpen_, static_cast<int>(openSockets_.size()));
      // The thread is made under the lock, so serve() cannot record its id in finished_ before its
      // entry is in connectionThreads_.
      std::thread thread([this, socket] { serve(socket); });
      const auto id = thread.get_id();
      connectionThreads_.emplace(id, std::move(thread));
    }
    // These threads already recorded their ids as their last locked step, so the joins only wait
    // for them to return.
    for (auto& thread : ended) {
      thread.join();
    }
  }
}

void LoopbackListener::serve(int socket) {
  handler_(socket);
  // Closed under the mutex, so that stop() never shuts down a descriptor reused meanwhile.
  std::lock_guard lock(mutex_);
  openSockets_.erase(socket);
  close(socket);
  // Recording the id lets the next accept join this thread and drop it.
  finished_.push_back(std::this_thread::get_id());
  changed_.notify_all();
}

bool writeAllTo(int socket, const void* bytes, std::size_t length) {
  const auto* next = static_cast<const char*>(bytes);
  while (length > 0) {
    // With MSG_NOSIGNAL a peer that has closed makes send fail with an error instead of raising
    // SIGPIPE.
    const ssize_t written = send(socket, next, length, MSG_NOSIGNAL);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return false;
    }
    next += written;
    length -= static_cast<std::size_t>(written);
  }
  return true;
}

bool writeAllTo(int socket, const std::string& bytes) {
  return writeAllTo(socket, bytes.data(), bytes.size());
}

bool readExactlyFrom(int socket, void* buffer, std::size_t length) {
  auto* next = static_cast<char*>(buffer);
  while (length > 0) {
    const ssize_t received = recv(socket, next, length, 0);
    if (received < 0 && errno == EINTR) {
      continue;
    }
    // Zero means the peer closed before `length` bytes arrived.
    if (received <= 0) {
      return false;
    }
    next += received;
    length -= static_cast<std::size_t>(received);
  }
  return true;
}

void armReset(int socket) {
  // Linger on with a timeout of zero seconds.
  const linger abortive{1, 0};
  setsockopt(socket, SOL_SOCKET, SO_LINGER, &abortive, sizeof(abortive));
}

}  // namespace standin
