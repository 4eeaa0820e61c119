#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "shared/vxcc/base/http/HttpConnection.h"
#include "shared/vxcc/base/streams/ConsumeInterface.h"
#include "shared/vxcc/base/streams/MemoryStream.h"

namespace tessara::HTTP {

class HttpRequest;

// Receives the outcome of a queued request, on the worker thread that carried it out,
// with no manager mutex held.
class IHttpRequestDelegate {
 public:
  virtual ~IHttpRequestDelegate() = default;
  virtual void requestCompleted(HttpRequest* request) = 0;
  virtual void requestFailed(HttpRequest* request) = 0;
};

// One HTTP/1.0 GET: run synchronously with execute(), or queued on the HttpManager.
class HttpRequest {
 public:
  // Error codes left in `error`.
  enum Error {
    kNoError = 0,
    kEmptyUrl = 1,
    kCannotConnect = 2,
    kBadUrl = 3,
    kSendFailed = 4,
    kNoStatusLine = 5,
    kHttpStatus = 6,  // also: the engine went offline (then status 404 and cancelled)
    kBadHeaders = 7,
    kBodyIncomplete = 8,
    kCannotOpenOutput = 9,
    kSinkRefused = 10,
  };

  // Body decoding chosen from the answer's headers.
  enum Coding { kPlain = 0, kGzip = 1, kChunked = 2, kDeflate = 3 };

  static constexpr int16_t kMaxPriority = 1000;

  // `retries` counts attempts: 1 (or 0) one attempt, 2 one retry, -1 without limit.
  explicit HttpRequest(int retries);
  // Reads an answer over a connection owned elsewhere (a multipart post) into `sink`.
  HttpRequest(std::unique_ptr<HttpConnection>* sharedConnection, ConsumeInterface* sink);
  virtual ~HttpRequest();

  HttpRequest(const HttpRequest&) = delete;
  HttpRequest& operator=(const HttpRequest&) = delete;

  // Synchronous GET on the calling thread; true only for a body stored with status 200.
  bool execute(const std::string& url, const std::string& outputPath);
  // Connects and sends the request text.
  bool send();
  // Reads the answer and drops the connection.
  bool receive(bool require200);

  bool viaProxy = false;
  std::string proxyHost;
  int proxyPort = 0;
  bool acceptCompressed = false;
  // The content coding (gzip or deflate), else kChunked when only the framing is to be
  // removed; `chunkedTransfer` tells whether chunk framing comes off first.
  int contentCoding = kPlain;
  bool chunkedTransfer = false;
  std::unique_ptr<MemoryStream> ownBody;
  ConsumeInterface* consumer = nullptr;
  std::string url;
  std::string host;
  uint16_t port = 0;
  std::string path;
  std::unique_ptr<HttpConnection> connection;
  std::unique_ptr<HttpConnection>* connectionSlot;
  std::string outputPath;
  int16_t status = 0;
  int error = kNoError;
  int retries;
  int16_t priority = 1;  // guarded by the manager's queue mutex while queued
  IHttpRequestDelegate* delegate = nullptr;
  // Set by the owner from any thread; the body pump stops at the next block.
  std::atomic<bool> cancelled{false};
  std::string tag;
  void* userValue = nullptr;
  bool done = false;

 private:
  bool connect();
  std::string requestText() const;
  bool failOffline();
  bool readAnswer(bool require200);
  bool readBody(uint64_t length);
  void dropConnection();
};

}  // namespace tessara::HTTP
