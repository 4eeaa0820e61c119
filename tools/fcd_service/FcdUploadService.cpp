#include "tools/fcd_service/FcdUploadService.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "tools/fcd_service/FcdHttpHead.h"
#include "tools/fcd_service/FcdPositionsText.h"
#include "tools/fcd_service/FcdRelayedAnswer.h"
#include "tools/routeserver_service/QueryPairs.h"
#include "tools/standin/LoopbackListener.h"

namespace standin {
namespace {

constexpr const char* kLoopback = "127.0.0.1";
// A request head longer than this with no blank line yet is answered as malformed (400).
constexpr std::size_t kLargestHead = 64 * 1024;
// A packet is cached by the engine up to 1 MiB; anything far above is refused unread.
constexpr std::size_t kLargestBody = 4 * 1024 * 1024;
// The Content-Type must start with exactly this text, with no space after ';'; everything after it
// is taken as the boundary.
constexpr std::string_view kMultipartType = "multipart/mixed;boundary=";
// The inner server renders scripted answers only; it is asked for them under this path.
constexpr std::string_view kAnswerPath = "/answer/";

// One request as it came over the wire. The engine does not encode every query value,
// so the target may hold spaces: it is everything between the method and the version.
struct WireRequest {
  std::string method;
  std::string target;
  Headers headers;
  std::string body;
};

// kGone covers the peer closing the connection, a receive error and the receive time-out; nothing
// is answered in that case.
enum class ReadResult { kComplete, kBodyTooLarge, kMalformed, kGone };

// The target is everything between the first and the last space, so "POST /a b HTTP/1.1" gives "/a
// b". An empty target is rejected.
bool readHead(std::string_view head, WireRequest& request) {
  const std::size_t lineEnd = head.find("\r\n");
  const std::string_view line = head.substr(0, lineEnd);
  const std::size_t firstSpace = line.find(' ');
  const std::size_t lastSpace = line.rfind(' ');
  if (firstSpace == std::string_view::npos || lastSpace <= firstSpace + 1 ||
      !line.substr(lastSpace + 1).starts_with("HTTP/")) {
    return false;
  }
  request.method.assign(line.substr(0, firstSpace));
  request.target.assign(line.substr(firstSpace + 1, lastSpace - firstSpace - 1));
  // A head that is only a request line is accepted with no headers.
  return lineEnd == std::string_view::npos ||
         readHeaderFields(head.substr(lineEnd + 2), request.headers);
}

// Makes one recv, retrying on EINTR. It returns false on close, on error, and when SO_RCVTIMEO
// expires.
bool receiveSome(int socket, std::string& data) {
  char buffer[16384];
  for (;;) {
    const ssize_t received = recv(socket, buffer, sizeof buffer, 0);
    if (received < 0 && errno == EINTR) {
      continue;
    }
    if (received <= 0) {
      return false;
    }
    data.append(buffer, static_cast<std::size_t>(received));
    return true;
  }
}

ReadResult readRequest(int socket, WireRequest& request) {
  std::string data;
  std::size_t headEnd;
  while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
    // The size is checked before each receive, so data may exceed the limit by up to one buffer
    // before it is refused.
    if (data.size() > kLargestHead) {
      return ReadResult::kMalformed;
    }
    if (!receiveSome(socket, data)) {
      return ReadResult::kGone;
    }
  }
  if (!readHead(std::string_view(data).substr(0, headEnd), request)) {
    return ReadResult::kMalformed;
  }
  std::size_t length = 0;
  if (const auto field = findHeader(request.headers, "Content-Length")) {
    const char* end = field->data() + field->size();
    const auto [stop, error] = std::from_chars(field->data(), end, length);
    if (error != std::errc() || stop != end) {
      return ReadResult::kMalformed;
    }
  }
  // Bytes read together with the head already count toward the body.
  request.body = data.substr(headEnd + 4);
  if (length > kLargestBody) {
    // Read and dropped, so that the client, still sending, gets to read the refusal.
    for (std::size_t dropped = request.body.size(); dropped < length; dropped += data.size()) {
      data.clear();
      if (!receiveSome(socket, data)) {
        return ReadResult::kGone;
      }
    }
    request.body.clear();
    return ReadResult::kBodyTooLarge;
  }
  while (request.body.size() < length) {
    if (!receiveSome(socket, request.body)) {
      return ReadResult::kGone;
    }
  }
  // More bytes than Content-Length, such as a second request sent straight after, is treated as
  // malformed.
  if (request.body.size() > length) {
    return ReadResult::kMalformed;
  }
  return ReadResult::kComplete;
}

// Fills the packet's parts and positions from the body; false when the body is not a
// packet as the engine frames one.
bool readPacketBody(const WireRequest& request, FcdReceivedPacket& packet) {
  const std::string type = findHeader(request.headers, "Content-Type").value_or("");
  if (!type.starts_with(kMultipartType) ||
      !parseFcdMultipart(request.body, type.substr(kMultipartType.size()), packet.parts)) {
    return false;
  }
  // The lookup is by the part's Content-Disposition name, not by its file name.
  const FcdReceivedPart* positions = packet.part("positions");
  return positions != nullptr && parseFcdPositions(positions->data, packet.positions);
}

// Returns -1 for text that is not an int or is out of range; "-5" gives -5.
int chunkIdOf(const std::string& text) {
  int id = -1;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, id);
  return error == std::errc() && stop == end ? id : -1;
}

// A rule that holds its answer back or cuts it off, which clients usually give up on.
bool meantToFail(const Rule& rule) {
  // A dropAfter shorter than the body means the body is cut short.
  return rule.delay.count() > 0 || rule.stall || rule.hold || rule.endlessBodyCap > 0 ||
         (rule.dropAfter && *rule.dropAfter < rule.body.size());
}

// remaining counts the uses left; the entry is popped when it reaches zero.
struct Script {
  Rule rule;
  std::size_t remaining;
};

// Returns -1 on failure, which relay treats as an answer that did not arrive whole.
int connectTo(std::uint16_t port) {
  const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0) {
    return -1;
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  inet_pton(AF_INET, kLoopback, &address.sin_addr);
  if (connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(socket);
    return -1;
  }
  return socket;
}

}  // namespace

// Returns the first part with that name. The pointer is valid only while parts is not changed.
const FcdReceivedPart* FcdReceivedPacket::part(const std::string& name) const {
  const auto found = std::find_if(parts.begin(), parts.end(),
                                  [&](const FcdReceivedPart& one) { return one.name == name; });
  return found == parts.end() ? nullptr : &*found;
}

class FcdUploadService::Impl {
 public:
  ~Impl() { stop(); }

  std::uint16_t start(Options options) {
    std::lock_guard lock(lifeMutex_);
    if (started_) {
      throw std::runtime_error("fcd-service: already started");
    }
    const std::uint16_t port = options.port;
    ioTimeout_ = options.ioTimeout;
    // The given port goes to the front listener; the inner server is built with port 0 and no
    // root.
    options.port = 0;
    options.root.reset();
    renderer_ = std::make_unique<Server>(std::move(options));
    // The inner server serves each rendered rule by its id, which is read from the path.
    renderer_->on("GET", std::string(kAnswerPath) + "*")
        .handle([this](const RecordedRequest& request) { return takeRendered(request.path); });
    if (!front_.start(
            kLoopback, [this](int socket) { serve(socket); }, port)) {
      renderer_->stop();
      throw std::runtime_error("fcd-service: cannot listen on 127.0.0.1:" + std::to_string(port));
    }
    started_ = true;
    return front_.port();
  }

  void stop() {
    std::lock_guard lock(lifeMutex_);
    front_.stop();
    if (renderer_) {
      renderer_->stop();
    }
  }

  std::uint16_t port() const {
    std::lock_guard lock(lifeMutex_);
    if (!started_) {
      throw std::logic_error("fcd-service: not started");
    }
    return front_.port();
  }

  void script(Rule rule, std::size_t count) {
    // A count of zero adds nothing.
    if (count == 0) {
      return;
    }
    std::lock_guard lock(mutex_);
    scripts_.push_back({std::move(rule), count});
  }

  // offline_ is atomic and is read by serving threads without taking mutex_.
  void setOffline(bool offline) { offline_ = offline; }

  void setAcceptedSink(std::function<void(const FcdReceivedPacket&)> sink) {
    std::lock_guard lock(mutex_);
    acceptedSink_ = std::move(sink);
  }

  std::vector<FcdReceivedPacket> packets() const {
    std::lock_guard lock(mutex_);
    return packets_;
  }

  bool waitForPackets(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // Returns true once count packets are recorded, and false if the timeout passes first.
    return recorded_.wait_for(lock, timeout, [&] { return packets_.size() >= count; });
  }

  void reset() {
    std::lock_guard lock(mutex_);
    // firstSerial_ is advanced so that serials keep rising and statuses from before the reset find
    // no packet.
    firstSerial_ += packets_.size();
    packets_.clear();
    scripts_.clear();
  }

 private:
  void serve(int socket) {
    // The millisecond time-out is split into seconds and microseconds: 2500 ms becomes 2 s and
    // 500000 µs.
    const timeval limit{static_cast<time_t>(ioTimeout_.count() / 1000),
                        static_cast<suseconds_t>(ioTimeout_.count() % 1000 * 1000)};
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);

    WireRequest request;
    const ReadResult read = readRequest(socket, request);
    if (read == ReadResult::kGone) {
      return;
    }
    if (read == ReadResult::kMalformed) {
      // Malformed requests are answered but not recorded.
      relay(socket, Rule::text("", 400));
      return;
    }
    const std::size_t question = request.target.find('?');
    FcdReceivedPacket packet;
    packet.path = request.target.substr(0, question);
    if (request.method != "POST" || !packet.path.starts_with(kCollectPath)) {
      relay(socket, Rule::text("", 404));
      return;
    }
    if (question != std::string::npos) {
      packet.query = decodeQueryPairs(std::string_view(request.target).substr(question + 1));
    }
    // When a key is repeated, the last value wins.
    for (const auto& [key, value] : packet.query) {
      if (key == "tripId") {
        packet.tripId = value;
      } else if (key == "chunkId") {
        packet.chunkId = chunkIdOf(value);
      }
    }
    // Offline is checked before the body is parsed, so the recorded packet has no parts or
    // positions.
    if (offline_) {
      // Refused: the connection closes without an answer.
      packet.status = 0;
      record(std::move(packet));
      return;
    }
    Rule rule;
    // The order is 413 for an oversized body, then 400 for a body that is not a packet, and only
    // then a scripted rule.
    if (read == ReadResult::kBodyTooLarge) {
      rule = Rule::text("", 413);
    } else if (!readPacketBody(request, packet)) {
      rule = Rule::text("", 400);
    } else {
      rule = nextRule();
    }
    // Recorded before the client has its answer, so that a check right after an upload
    // finds it; a rule meant to fail is 0 until its answer went out whole after all.
    const int status = rule.status;
    packet.status = meantToFail(rule) ? 0 : status;
    // The check uses the rule's status, so a 200 rule meant to fail still reaches the sink.
    if (status == 200) {
      handToSink(packet);
    }
    const std::uint64_t serial = record(std::move(packet));
    // The rule's status is kept only if relay reports that the whole answer reached the client;
    // otherwise it becomes 0.
    setStatus(serial, relay(socket, std::move(rule)) ? status : 0);
  }

  void handToSink(const FcdReceivedPacket& packet) {
    std::function<void(const FcdReceivedPacket&)> sink;
    {
      std::lock_guard lock(mutex_);
      // The sink is copied under the lock and called without it, so the sink can itself call
      // methods that take mutex_.
      sink = acceptedSink_;
    }
    if (sink) {
      sink(packet);
    }
  }

  Rule nextRule() {
    std::lock_guard lock(mutex_);
    if (scripts_.empty()) {
      // With no scripts, a default-constructed Rule answers.
      return Rule{};
    }
    Rule rule = scripts_.front().rule;
    if (--scripts_.front().remaining == 0) {
      scripts_.pop_front();
    }
    return rule;
  }

  std::uint64_t record(FcdReceivedPacket packet) {
    std::lock_guard lock(mutex_);
    packets_.push_back(std::move(packet));
    recorded_.notify_all();
    // The serial is firstSerial_ plus the packet's index, which stays unique across resets.
    return firstSerial_ + packets_.size() - 1;
  }

  void setStatus(std::uint64_t serial, int status) {
    std::lock_guard lock(mutex_);
    // A serial from before a reset, or beyond the list, is ignored.
    if (serial >= firstSerial_ && serial - firstSerial_ < packets_.size()) {
      packets_[serial - firstSerial_].status = status;
    }
  }

  Rule takeRendered(const std::string& path) {
    const std::uint64_t id = std::stoull(path.substr(kAnswerPath.size()));
    std::lock_guard lock(mutex_);
    const auto found = rendered_.find(id);
    // A 500 answer is given when the id is unknown.
    if (found == rendered_.end()) {
      return Rule::text("", 500);
    }
    Rule rule = std::move(found->second);
    // Each rendered rule is handed out only once.
    rendered_.erase(found);
    return rule;
  }

  // Has the inner server answer with `rule` and passes its answer on to the client, byte
  // for byte; true when the whole answer reached the client.
  bool relay(int client, Rule rule) {
    std::uint64_t id;
    {
      std::lock_guard lock(mutex_);
      id = nextRenderId_++;
      rendered_.emplace(id, std::move(rule));
    }
    const int inner = connectTo(renderer_->port());
    bool whole = false;
    if (inner >= 0) {
      // Connection: close makes the inner server end the stream after its answer, which pass sees
      // as a zero-byte receive.
      const std::string ask = "GET " + std::string(kAnswerPath) + std::to_string(id) +
                              " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
      whole = writeAllTo(inner, ask) && pass(inner, client);
      close(inner);
    }
    std::lock_guard lock(mutex_);
    // The rule is erased here as well, in case the inner server never fetched it.
    rendered_.erase(id);
    return whole;
  }

  // Copies from `inner` to `client` until `inner` ends or the client hangs up; true when
  // the client was given the whole answer and closed without leaving any of it unread (a
  // client that does resets the connection).
  static bool pass(int inner, int client) {
    FcdRelayedAnswer answer;
    pollfd watched[2] = {{inner, POLLIN, 0}, {client, POLLIN, 0}};
    char buffer[16384];
    for (;;) {
      // With an infinite timeout, only the inner server's end or the client's hang-up ends the
      // loop.
      if (poll(watched, 2, -1) < 0) {
        if (errno == EINTR) {
          continue;
        }
        return false;
      }
      // The inner side is checked first, so pending answer bytes are forwarded before a client
      // hang-up is acted on.
      if (watched[0].revents != 0) {
        const ssize_t received = recv(inner, buffer, sizeof buffer, 0);
        if (received == 0) {
          // Shutting down the write side lets the client see the answer's end. closedCleanly then
          // waits for the client's own close.
          shutdown(client, SHUT_WR);
          return closedCleanly(client) && answer.whole(true);
        }
        if (received < 0 && errno != EINTR) {
          return false;
        }
        if (received > 0) {
          answer.add(std::string_view(buffer, static_cast<std::size_t>(received)));
          if (!writeAllTo(client, buffer, static_cast<std::size_t>(received))) {
            return false;
          }
        }
        continue;
      }
      if (watched[1].revents != 0) {
        // The client sends nothing after its request: this is its hang-up.
        return closedCleanly(client) && answer.whole(false);
      }
    }
  }

  // Reads the client's end of the connection: false for a reset. A client that still
  // holds it after the read time-out has had its chance to read.
  static bool closedCleanly(int client) {
    char ignored[256];
    for (;;) {
      const ssize_t received = recv(client, ignored, sizeof ignored, 0);
      // EAGAIN here comes from the receive time-out: a client still connected then counts as
      // having closed cleanly.
      if (received == 0 || (received < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))) {
        return true;
      }
      if (received < 0 && errno != EINTR) {
        return false;
      }
    }
  }

  // lifeMutex_ guards only start, stop and port, separately from mutex_.
  mutable std::mutex lifeMutex_;
  bool started_ = false;
  // start overwrites this value with the option's time-out.
  std::chrono::milliseconds ioTimeout_{5000};
  LoopbackListener front_;
  std::unique_ptr<Server> renderer_;

  std::atomic<bool> offline_{false};
  mutable std::mutex mutex_;
  mutable std::condition_variable recorded_;
  std::deque<Script> scripts_;
  std::function<void(const FcdReceivedPacket&)> acceptedSink_;
  std::vector<FcdReceivedPacket> packets_;
  // The serial number of packets_[0]: records survive a reset by their serials only.
  std::uint64_t firstSerial_ = 0;
  // Rules waiting for the inner server, keyed by the id given in relay.
  std::map<std::uint64_t, Rule> rendered_;
  std::uint64_t nextRenderId_ = 0;
};

FcdUploadService::FcdUploadService() : impl_(std::make_unique<Impl>()) {}

FcdUploadService::~FcdUploadService() = default;

std::uint16_t FcdUploadService::start(Options options) {
  return impl_->start(std::move(options));
}

void FcdUploadService::stop() {
  impl_->stop();
}

std::uint16_t FcdUploadService::port() const {
  return impl_->port();
}

std::string FcdUploadService::serverUrl() const {
  return std::string("http://") + kLoopback + ":" + std::to_string(port()) + kBasePath;
}

// The scripted answer has the given status and an empty body.
void FcdUploadService::answerNext(int status, std::size_t count) {
  impl_->script(Rule::text("", status), count);
}

void FcdUploadService::scriptNext(Rule rule, std::size_t count) {
  impl_->script(std::move(rule), count);
}

void FcdUploadService::setOffline(bool offline) {
  impl_->setOffline(offline);
}

void FcdUploadService::setAcceptedSink(std::function<void(const FcdReceivedPacket&)> sink) {
  impl_->setAcceptedSink(std::move(sink));
}

std::vector<FcdReceivedPacket> FcdUploadService::packets() const {
  return impl_->packets();
}

std::vector<FcdReceivedPacket> FcdUploadService::acceptedPackets() const {
  std::vector<FcdReceivedPacket> accepted = packets();
  // The list is filtered from a snapshot; a packet whose rule was meant to fail shows up only
  // after setStatus has set 200.
  std::erase_if(accepted, [](const FcdReceivedPacket& packet) { return packet.status != 200; });
  return accepted;
}

bool FcdUploadService::waitForPackets(std::size_t count, std::chrono::milliseconds timeout) const {
  return impl_->waitForPackets(count, timeout);
}

void FcdUploadService::reset() {
  impl_->reset();
}

}  // namespace standin
