/*
 * Serves the scripted origin. handle() reads one request from each connection the listener hands
 * over. Under mutex_ it records the request, counts the hit and picks the path's script or the
 * default, then plays it according to its mode. Gates are per-target counters: waitAtGate raises
 * held_ and waits for a permit that releaseGate grants. Every wake-up goes through the listener's
 * condition variable, so every wait also ends at stop(). Scripts are held as shared pointers, so a
 * handler keeps the script it chose even if setScript replaces it meanwhile.
 */
#include "tools/standin/ScriptedHttpServer.h"

#include <sys/socket.h>

#include <strings.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <thread>

namespace standin {

namespace {

// The head limit is 1 << 20 = 1048576 bytes.
constexpr std::size_t kMaxHead = 1 << 20;

std::string statusText(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 404:
      return "Not Found";
    case 500:
      return "Internal Server Error";
    default:
      // Any other status gets the reason phrase "Status".
      return "Status";
  }
}

// Only lines after a CRLF are checked, so the request line never matches. The name is matched
// case-insensitively and the first match wins, e.g. "content-length: 12" gives 12 because strtoull
// skips the space. Without the header the result is 0 and no body is read.
std::size_t contentLengthOf(const std::string& head) {
  std::size_t position = 0;
  while ((position = head.find("\r\n", position)) != std::string::npos) {
    position += 2;
    if (strncasecmp(head.c_str() + position, "Content-Length:", 15) == 0) {
      return static_cast<std::size_t>(std::strtoull(head.c_str() + position + 15, nullptr, 10));
    }
  }
  return 0;
}

}  // namespace

HttpScript HttpScript::answer(int status, const std::string& body,
                              const std::string& extraHeaders) {
  // E.g. answer(200, "hi") gives the head "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\n" and "hi"
  // as a second piece. Each line in extraHeaders needs its own CRLF, since it goes right before
  // the blank line.
  return raw("HTTP/1.0 " + std::to_string(status) + " " + statusText(status) +
                 "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extraHeaders +
                 "\r\n",
             body);
}

HttpScript HttpScript::raw(const std::string& head, const std::string& body) {
  HttpScript script;
  script.pieces.push_back(head);
  // An empty body adds no piece, so play() never writes an empty piece.
  if (!body.empty()) {
    script.pieces.push_back(body);
  }
  return script;
}

HttpScript HttpScript::slow(const std::string& body, std::size_t pieceSize,
                            std::chrono::milliseconds interval) {
  HttpScript script;
  script.pieces.push_back("HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                          "\r\n\r\n");
  // E.g. a 10-byte body with pieceSize 4 gives body pieces of 4, 4 and 2 bytes after the head.
  for (std::size_t offset = 0; offset < body.size(); offset += pieceSize) {
    script.pieces.push_back(body.substr(offset, pieceSize));
  }
  script.pause = interval;
  return script;
}

HttpScript HttpScript::repeated(const std::string& head, const std::string& filler,
                                std::uint64_t count, const std::string& tail) {
  // The head is piece 0, so play() writes the filler right after it, and the tail comes last.
  HttpScript script = raw(head, tail);
  script.filler = filler;
  script.fillerCount = count;
  return script;
}

// Joins all pieces, then cuts at the sorted offsets, skipping 0, duplicates and offsets at or past
// the end. E.g. 10 bytes with offsets {7, 3, 3, 12} give [0,3), [3,7) and [7,10).
HttpScript& HttpScript::splitAt(const std::vector<std::size_t>& offsets) {
  std::string whole;
  for (const auto& piece : pieces) {
    whole += piece;
  }
  std::vector<std::size_t> cuts(offsets);
  std::sort(cuts.begin(), cuts.end());
  pieces.clear();
  std::size_t begin = 0;
  for (const std::size_t cut : cuts) {
    if (cut > begin && cut < whole.size()) {
      pieces.push_back(whole.substr(begin, cut - begin));
      begin = cut;
    }
  }
  pieces.push_back(whole.substr(begin));
  return *this;
}

// E.g. "GET /a?b HTTP/1.1" gives "/a?b"; without a second space the rest of the line is taken.
std::string RawRequest::target() const {
  const std::size_t first = requestLine.find(' ');
  if (first == std::string::npos) {
    return {};
  }
  const std::size_t second = requestLine.find(' ', first + 1);
  return requestLine.substr(first + 1,
                            second == std::string::npos ? std::string::npos : second - first - 1);
}

bool ScriptedHttpServer::start(const std::string& address) {
  address_ = address;
  // The handler uses `this`; the destructor's stop() joins every handler before the members they
  // touch are destroyed.
  return listener_.start(address, [this](int socket) { handle(socket); });
}

void ScriptedHttpServer::stop() {
  listener_.stop();
}

std::string ScriptedHttpServer::url(const std::string& path) const {
  return "http://" + address_ + ":" + std::to_string(port()) + path;
}

void ScriptedHttpServer::setScript(const std::string& target, HttpScript script) {
  std::lock_guard lock(mutex_);
  scripts_[target] = std::make_shared<const HttpScript>(std::move(script));
}

void ScriptedHttpServer::setDefaultScript(HttpScript script) {
  std::lock_guard lock(mutex_);
  defaultScript_ = std::make_shared<const HttpScript>(std::move(script));
}

void ScriptedHttpServer::setResetAtAccept(bool reset) {
  std::lock_guard lock(mutex_);
  resetAtAccept_ = reset;
}

void ScriptedHttpServer::releaseGate(const std::string& target, int count) {
  {
    std::lock_guard lock(mutex_);
    gatePermits_[target] += count;
  }
  // Notifies after releasing mutex_, keeping one lock order throughout: the listener's mutex
  // before this server's.
  listener_.notify();
}

void ScriptedHttpServer::waitUntilHeld(const std::string& target, int count) {
  // The predicate runs under the listener's mutex and then takes this server's mutex_, the same
  // order as everywhere else.
  listener_.waitFor([&] {
    std::lock_guard lock(mutex_);
    return held_[target] >= count;
  });
}

void ScriptedHttpServer::waitUntilRecorded(std::size_t count) {
  listener_.waitFor([&] {
    std::lock_guard lock(mutex_);
    return requests_.size() >= count;
  });
}

std::vector<RawRequest> ScriptedHttpServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

int ScriptedHttpServer::hits(const std::string& target) const {
  std::lock_guard lock(mutex_);
  const auto entry = hits_.find(target);
  return entry == hits_.end() ? 0 : entry->second;
}

int ScriptedHttpServer::connectionsAccepted() const {
  std::lock_guard lock(mutex_);
  return accepted_;
}

// Reads in 4096-byte blocks until the blank line; bytes past it start the body. It fails when the
// head grows past kMaxHead or the connection ends before the head is whole. A body cut short still
// counts as read, holding what arrived.
bool ScriptedHttpServer::readRequest(int socket, RawRequest& request) {
  std::string data;
  char buffer[4096];
  std::size_t headEnd;
  while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
    // The check comes before each recv, so a head may exceed kMaxHead by up to one buffer before
    // it is refused.
    if (data.size() > kMaxHead) {
      return false;
    }
    const ssize_t received = recv(socket, buffer, sizeof(buffer), 0);
    if (received < 0 && errno == EINTR) {
      continue;
    }
    if (received <= 0) {
      return false;
    }
    data.append(buffer, static_cast<std::size_t>(received));
  }
  request.head = data.substr(0, headEnd + 4);
  request.requestLine = data.substr(0, data.find("\r\n"));
  request.body = data.substr(headEnd + 4);
  const std::size_t length = contentLengthOf(request.head);
  while (request.body.size() < length) {
    const ssize_t received = recv(socket, buffer, sizeof(buffer), 0);
    if (received < 0 && errno == EINTR) {
      continue;
    }
    if (received <= 0) {
      break;
    }
    request.body.append(buffer, static_cast<std::size_t>(received));
  }
  return true;
}

void ScriptedHttpServer::waitAtGate(const std::string& target) {
  {
    std::lock_guard lock(mutex_);
    ++held_[target];
  }
  listener_.notify();
  listener_.waitFor([&] {
    std::lock_guard lock(mutex_);
    // The permit is taken and held_ lowered in one locked step, so each permit lets exactly one
    // waiter go and waitUntilHeld counts only those still waiting.
    if (gatePermits_[target] > 0) {
      --gatePermits_[target];
      --held_[target];
      return true;
    }
    return false;
  });
}

void ScriptedHttpServer::play(int socket, const HttpScript& script, const std::string& target) {
  for (std::size_t index = 0; index < script.pieces.size(); ++index) {
    // The pause comes only between pieces, never before the first.
    if (index > 0 && script.pause.count() > 0) {
      std::this_thread::sleep_for(script.pause);
    }
    if (listener_.stopping() || !writeAllTo(socket, script.pieces[index])) {
      return;
    }
    // The filler goes only after piece 0.
    if (index > 0 || script.filler.empty()) {
      continue;
    }
    for (std::uint64_t copy = 0; copy < script.fillerCount; ++copy) {
      // E.g. holdAfterFiller 2 writes two copies, waits at the gate, then writes the rest. With
      // kEndless the wait is never reached, since copy stays below fillerCount.
      if (copy == script.holdAfterFiller) {
        waitAtGate(target);
      }
      if (listener_.stopping() || !writeAllTo(socket, script.filler)) {
        return;
      }
    }
  }
}

void ScriptedHttpServer::handle(int socket) {
  bool resetNow;
  {
    std::lock_guard lock(mutex_);
    // Connections that are reset at once are counted too.
    ++accepted_;
    resetNow = resetAtAccept_;
  }
  if (resetNow) {
    // The reset comes before anything is read, so the client gets no answer at all.
    armReset(socket);
    return;
  }
  RawRequest request;
  if (!readRequest(socket, request)) {
    // A request that cannot be read is neither recorded nor counted as a hit.
    return;
  }
  const std::string target = request.target();
  std::shared_ptr<const HttpScript> chosen;
  bool failing = false;
  {
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    const int hit = ++hits_[target];
    const auto entry = scripts_.find(target);
    chosen = entry != scripts_.end() ? entry->second : defaultScript_;
    // The count includes this hit, e.g. failures 2 fails hits 1 and 2, and hit 3 plays the script.
    failing = hit <= chosen->failures;
  }
  // Wakes waitUntilRecorded callers.
  listener_.notify();
  const HttpScript& script = *chosen;
  if (failing) {
    play(socket, HttpScript::answer(script.failureStatus, "failure"), target);
    return;
  }
  switch (script.mode) {
    case HttpScript::Mode::kAnswer:
      play(socket, script, target);
      return;
    case HttpScript::Mode::kSilent:
      // The predicate never holds, so this waits until stop(); then serve() closes the connection.
      listener_.waitFor([] { return false; });
      return;
    case HttpScript::Mode::kGated:
      waitAtGate(target);
      play(socket, script, target);
      return;
    case HttpScript::Mode::kStallAfterHeaders:
      if (!script.pieces.empty()) {
        writeAllTo(socket, script.pieces.front());
      }
      listener_.waitFor([] { return false; });
      return;
    case HttpScript::Mode::kResetAfterRequest:
      // Armed after the request is read, so returning closes the socket with a reset.
      armReset(socket);
      return;
  }
}

}  // namespace standin
