#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace standin {

// A plain TCP listener on a loopback address (anywhere in 127/8) and an ephemeral port.
// Each accepted connection runs its handler on a thread of its own and is closed when the
// handler returns; stop() wakes every
// handler by shutting its socket down and joins them all. The raw stand-ins build on it
// because they need control over every byte and every close.
class LoopbackListener {
 public:
  using Handler = std::function<void(int socket)>;

  LoopbackListener() = default;
  ~LoopbackListener();

  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  // Binds `address` (e.g. "127.0.0.2") on `port` (0: an ephemeral one) and starts
  // accepting. False when the address is not a loopback address or cannot be bound.
  bool start(const std::string& address, Handler handler, uint16_t port = 0);
  // Closes the listening socket, shuts every open connection down and joins all threads.
  // The port is closed afterwards.
  void stop();

  uint16_t port() const { return port_; }
  const std::string& address() const { return address_; }
  bool stopping() const { return stopping_.load(); }
  // Highest number of connections open at one time since start.
  int maxOpenConnections() const;
  // Waits until stop() or until `predicate` holds, checked whenever notify() is called.
  void waitFor(const std::function<bool()>& predicate);
  void notify();

 private:
  void acceptLoop();
  void serve(int socket);

  Handler handler_;
  std::string address_;
  uint16_t port_ = 0;
  int listenSocket_ = -1;
  std::atomic<bool> stopping_{false};
  std::thread acceptThread_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::set<int> openSockets_;
  std::map<std::thread::id, std::thread> connectionThreads_;
  std::vector<std::thread::id> finished_;
  int maxOpen_ = 0;
};

// Blocking socket helpers shared by the raw stand-ins.
bool writeAllTo(int socket, const void* bytes, std::size_t length);
bool writeAllTo(int socket, const std::string& bytes);
bool readExactlyFrom(int socket, void* buffer, std::size_t length);
// Sets SO_LINGER 0: when the handler returns and the socket is closed, the peer sees a
// reset instead of an orderly close.
void armReset(int socket);

}  // namespace standin
