#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "tools/standin/rule.h"
#include "tools/standin/server.h"

namespace standin {

// One part of a received multipart body.
struct FcdReceivedPart {
  std::string name;
  std::string contentType;
  std::string fileName;
  std::string data;
};

// One line of a received "positions" part.
struct FcdReceivedPosition {
  double latitude = 0.0;
  double longitude = 0.0;
  int course = 0;
  double time = 0.0;
  int horizontalAccuracy = 0;
  double altitude = 0.0;
  int verticalAccuracy = 0;
  double speed = 0.0;
};

// One received upload, as the service read it.
struct FcdReceivedPacket {
  // As sent, before the '?': the engine does not encode its path.
  std::string path;
  // In arrival order, values decoded.
  std::vector<std::pair<std::string, std::string>> query;
  std::string tripId;
  int chunkId = -1;
  std::vector<FcdReceivedPart> parts;
  std::vector<FcdReceivedPosition> positions;
  // The status the service answered; 0 when the post was refused (offline) or its answer
  // did not reach the client whole (a reset, or the client hung up during a stall). Set
  // when the packet is recorded, before the client has the answer, and corrected once the
  // answer is over: a delayed, stalled or cut-off answer reads 0 until it went out whole,
  // any other its status until the client failed to take it.
  int status = 200;

  // The part of that name, or null.
  const FcdReceivedPart* part(const std::string& name) const;
};

// A stand-in of the floating-car-data upload service on 127.0.0.1. It accepts POST
// "/tor/fcdCollector/collect/json/1.0/<language>/<suffix>" with its seven query keys,
// reads the body by the "multipart/mixed;boundary=" of its Content-Type as the engine
// frames it (each delimiter follows its part's data directly), and records every packet,
// accepted or not, as it arrives. Other requests get 404 and are not recorded
// as packets. A body that is not such a packet, or whose "positions" part is not lines
// of positions, is answered 400; a body above 4 MiB is read, dropped and answered 413. The
// request line is read as it comes, so a query value with a space in it arrives whole.
class FcdUploadService {
 public:
  static constexpr const char* kBasePath = "/tor";
  static constexpr const char* kCollectPath = "/tor/fcdCollector/collect/json/1.0/";

  FcdUploadService();
  ~FcdUploadService();
  FcdUploadService(const FcdUploadService&) = delete;
  FcdUploadService& operator=(const FcdUploadService&) = delete;

  // Starts listening (options' port, 0: an ephemeral one) and returns the port.
  std::uint16_t start(Options options = {});
  void stop();
  std::uint16_t port() const;
  // "http://127.0.0.1:PORT/tor": the server address the engine's parameters name.
  std::string serverUrl() const;

  // The next `count` posts are answered with `status` (and no body).
  void answerNext(int status, std::size_t count = 1);
  // The next `count` posts are answered by `rule` (stalls, resets, slow or large answers).
  void scriptNext(Rule rule, std::size_t count = 1);
  // While offline every post is refused: the connection is closed unanswered.
  void setOffline(bool offline);
  // Hands every packet about to be answered 200 to `sink` before its answer goes out, on
  // the thread serving its connection; the client sees success only after `sink` returned.
  void setAcceptedSink(std::function<void(const FcdReceivedPacket&)> sink);

  std::vector<FcdReceivedPacket> packets() const;
  // The packets answered 200, in arrival order.
  std::vector<FcdReceivedPacket> acceptedPackets() const;
  bool waitForPackets(std::size_t count, std::chrono::milliseconds timeout) const;
  // Drops the records and the scripts.
  void reset();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

// Reads a multipart body framed as the engine's HTTP client frames it; false when it is
// not such a body.
bool parseFcdMultipart(const std::string& body, const std::string& boundary,
                       std::vector<FcdReceivedPart>& parts);

}  // namespace standin
