#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tools/standin/LoopbackListener.h"

namespace standin {

// What the origin stand-in does for one path.
struct HttpScript {
  enum class Mode {
    kAnswer,             // write the pieces, then close
    kSilent,             // read the request, never answer
    kGated,              // hold the answer until releaseGate() for the path
    kStallAfterHeaders,  // write the first piece (the head), then hold the connection
    kResetAfterRequest,  // read the request, then reset the connection
  };

  Mode mode = Mode::kAnswer;
  // Raw answer bytes, written one piece per write with `pause` between pieces.
  std::vector<std::string> pieces;
  std::chrono::milliseconds pause{0};
  // The first `failures` hits get a bare answer with `failureStatus` instead.
  int failures = 0;
  int failureStatus = 500;
  // Written after the first piece, `fillerCount` times (kEndless: until the client stops
  // taking it), so that a huge or endless answer costs the stand-in no memory.
  std::string filler;
  std::uint64_t fillerCount = 0;
  // After this many copies of the filler the answer waits for releaseGate() of its path.
  std::uint64_t holdAfterFiller = kEndless;

  static constexpr std::uint64_t kEndless = UINT64_MAX;

  // An answer with a Content-Length.
  static HttpScript answer(int status, const std::string& body,
                           const std::string& extraHeaders = "");
  // An answer whose head and body are written as given (the body may be framed, cut or
  // longer than a length the head states).
  static HttpScript raw(const std::string& head, const std::string& body);
  // Headers at once, then the body in pieces of `pieceSize` bytes every `interval`.
  static HttpScript slow(const std::string& body, std::size_t pieceSize,
                         std::chrono::milliseconds interval);
  // `head`, then `filler` `count` times, then `tail`.
  static HttpScript repeated(const std::string& head, const std::string& filler,
                             std::uint64_t count, const std::string& tail = "");
  // Splits every piece further at the given offsets of the whole answer.
  HttpScript& splitAt(const std::vector<std::size_t>& offsets);
};

// One request as it arrived: the request line, the header block and a body read by its
// Content-Length, byte for byte.
struct RawRequest {
  std::string requestLine;
  std::string head;  // request line and headers, up to and including the blank line
  std::string body;
  std::string target() const;  // the second word of the request line
};

// An origin server on plain sockets that answers each path by its script, records every
// raw request, counts hits per path and tracks the most connections open at one time.
class ScriptedHttpServer {
 public:
  ScriptedHttpServer() = default;
  ~ScriptedHttpServer() { stop(); }

  bool start(const std::string& address = "127.0.0.1");
  void stop();
  uint16_t port() const { return listener_.port(); }
  // "http://<address>:<port>" followed by `path`.
  std::string url(const std::string& path) const;

  void setScript(const std::string& target, HttpScript script);
  // The script for targets without one of their own; without it they get a 404.
  void setDefaultScript(HttpScript script);
  // Resets every connection right after accepting it.
  void setResetAtAccept(bool reset);
  // Lets `count` held answers of a gated target go.
  void releaseGate(const std::string& target, int count = 1);
  // Waits until `count` requests to the gated target are being held.
  void waitUntilHeld(const std::string& target, int count);
  // Waits until `count` requests have been read whole and recorded (or the server stops):
  // a client that does not read the answer may finish before the server has read its body.
  void waitUntilRecorded(std::size_t count);

  std::vector<RawRequest> requests() const;
  int hits(const std::string& target) const;
  int connectionsAccepted() const;
  int maxOpenConnections() const { return listener_.maxOpenConnections(); }

 private:
  void handle(int socket);
  bool readRequest(int socket, RawRequest& request);
  void play(int socket, const HttpScript& script, const std::string& target);
  // Counts the connection as held on the gate of `target` until releaseGate() lets it go.
  void waitAtGate(const std::string& target);

  LoopbackListener listener_;
  std::string address_;
  mutable std::mutex mutex_;
  // Shared, so that serving a large body copies nothing.
  std::map<std::string, std::shared_ptr<const HttpScript>> scripts_;
  std::shared_ptr<const HttpScript> defaultScript_ =
      std::make_shared<const HttpScript>(HttpScript::answer(404, "not found"));
  bool resetAtAccept_ = false;
  std::vector<RawRequest> requests_;
  std::map<std::string, int> hits_;
  std::map<std::string, int> gatePermits_;
  std::map<std::string, int> held_;
  int accepted_ = 0;
};

}  // namespace standin
