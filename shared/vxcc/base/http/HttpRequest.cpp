/*
 * Runs one HTTP GET, or reads the answer to a post, over a connection held in a slot: the
 * request's own `connection` or one owned by the caller. send() connects, parsing the URL only
 * when the slot is empty, and writes the request text. receive() reads the status line and
 * headers, then picks decoders from the headers. It pumps the body into a file, a caller's sink or
 * the request's own memory, and drops the connection on every path. Each phase rechecks the
 * engine's online state between steps. `error`, `status` and `cancelled` carry the outcome.
 */
#include "shared/vxcc/base/http/HttpRequest.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <optional>

#include "shared/vxcc/base/codecs/ChunkedUnpack.h"
#include "shared/vxcc/base/codecs/DecodeLimits.h"
#include "shared/vxcc/base/codecs/DeflateUnpack.h"
#include "shared/vxcc/base/codecs/GzipUnpack.h"
#include "shared/vxcc/base/http/HttpAnswer.h"
#include "shared/vxcc/base/http/HttpConnect.h"
#include "shared/vxcc/base/http/HttpManager.h"
#include "shared/vxcc/base/http/HttpUrl.h"
#include "shared/vxcc/base/http/ServerSettings.h"
#include "shared/vxcc/base/http/UserAgent.h"
#include "shared/vxcc/base/log/EngineLog.h"
#include "shared/vxcc/base/streams/CappedSink.h"
#include "shared/vxcc/base/streams/FileStream.h"

namespace tessara::HTTP {

namespace {

// Initial capacity of the memory body created when neither a file nor a sink was given.
constexpr std::size_t kOwnBodyCapacity = 1024;
constexpr int16_t kNotFound = 404;
constexpr int16_t kOk = 200;

bool isOnline() {
  return HttpManager::getInstance().isOnline();
}

// The decoders a body passes through on its way to the sink, outermost first.
class BodyChain {
 public:
  // Decoders are built from the sink outwards: content decoding wraps the sink and chunk framing
  // wraps that. A chunked gzip body is therefore unframed before it is inflated. `head_` is where
  // received bytes enter.
  BodyChain(ConsumeInterface& sink, int contentCoding, bool chunkedTransfer) : sink_(sink) {
    ConsumeInterface* next = &sink;
    if (contentCoding == HttpRequest::kGzip) {
      content_ = std::make_unique<gzipUnpack>(*next);
      next = content_.get();
    } else if (contentCoding == HttpRequest::kDeflate) {
      content_ = std::make_unique<deflateUnpack>(*next);
      next = content_.get();
    }
    if (chunkedTransfer) {
      framing_ = std::make_unique<chunkedUnpack>(*next);
      next = framing_.get();
    }
    head_ = next;
  }

  bool consume(const char* bytes, std::size_t length) { return head_->consume(bytes, length); }

  // True when every decoder saw its whole input (always, without decoders). A decoder
  // never closes the sink behind it.
  bool closeDecoders() {
    // Framing closes before content decoding, the order bytes pass through them. The content
    // decoder's close is evaluated first in the expression, so it runs even when framing reports
    // incomplete input.
    bool complete = framing_ == nullptr || framing_->close();
    if (content_ != nullptr) {
      complete = content_->close() && complete;
    }
    return complete;
  }

  // True when at least one decoder sits in front of the sink.
  bool hasDecoders() const { return head_ != &sink_; }

 private:
  ConsumeInterface& sink_;
  std::unique_ptr<ConsumeInterface> content_;
  std::unique_ptr<ConsumeInterface> framing_;
  ConsumeInterface* head_ = nullptr;
};

}  // namespace

// The slot points at the request's own connection.
HttpRequest::HttpRequest(int attempts) : connectionSlot(&connection), retries(attempts) {}

// Reading a post's answer gets a single attempt.
HttpRequest::HttpRequest(std::unique_ptr<HttpConnection>* sharedConnection, ConsumeInterface* sink)
    : consumer(sink), connectionSlot(sharedConnection), retries(1) {}

HttpRequest::~HttpRequest() = default;

void HttpRequest::dropConnection() {
  connectionSlot->reset();
}

// Going offline is reported like a missing page: status 404 and error kHttpStatus. It also sets
// cancelled, which stops a body pump at its next block.
bool HttpRequest::failOffline() {
  cancelled = true;
  error = kHttpStatus;
  status = kNotFound;
  return false;
}

// An empty URL fails before any activity or connection is started.
bool HttpRequest::execute(const std::string& requestUrl, const std::string& outputFile) {
  if (requestUrl.empty()) {
    error = kEmptyUrl;
    return false;
  }
  url = requestUrl;
  outputPath = outputFile;
  // On a send failure the slot is cleared, so no half-used connection is left for the next
  // attempt.
  if (!send()) {
    dropConnection();
    return false;
  }
  // receive(true) insists on status 200 and drops the connection whatever the outcome.
  return receive(true);
}

bool HttpRequest::connect() {
  // An empty slot means a first connection: the URL is parsed and host, port, path and proxy route
  // are taken from it. A slot that already holds a connection is reused after open(), and the URL
  // is not parsed again.
  if (*connectionSlot == nullptr) {
    HttpUrl parsed;
    if (!parseHttpUrl(url, parsed)) {
      engineLogError(EngineLogModule::HttpManager,
                     "cannot parse URL: only http://host[:port][/path] is fetched");
      error = kBadUrl;
      return false;
    }
    host = parsed.host;
    port = parsed.port;
    path = parsed.path;
    HttpRoute route;
    *connectionSlot = openHttpConnection(parsed, route);
    viaProxy = route.viaProxy;
    proxyHost = route.proxyHost;
    proxyPort = route.proxyPort;
    if (*connectionSlot != nullptr) {
      return true;
    }
  } else if ((*connectionSlot)->open()) {
    return true;
  }
  // Reached when opening failed on either branch. Clearing the slot makes the next attempt start
  // with a fresh parse.
  dropConnection();
  error = kCannotConnect;
  return false;
}

std::string HttpRequest::requestText() const {
  std::string text = httpRequestHead("GET", url, path, host, port, viaProxy);
  text += userAgentLine();
  // Compression is only offered when asked for; readAnswer still decodes whatever coding the
  // answer's headers announce.
  if (acceptCompressed) {
    text += "Accept-Encoding: gzip, deflate\r\n";
  }
  // Asks the server to close after the answer. This is what lets a body without Content-Length end
  // at end of stream in readBody.
  text += "Connection: close\r\n";
  // The proxy's credentials go only to the proxy, never to an origin reached directly.
  if (viaProxy && ServerSettings::useHttpProxyAuthentication()) {
    text += "Proxy-Authorization: Basic ";
    text += ServerSettings::getProxyCredentials();
    text += "\r\n";
  }
  text += "\r\n";
  return text;
}

bool HttpRequest::send() {
  if (!isOnline()) {
    return failOffline();
  }
  HttpManager& manager = HttpManager::getInstance();
  manager.beginActivity();
  if (!connect()) {
    manager.endActivity(false);
    return false;
  }
  const std::string text = requestText();
  // The online state is checked again after connecting and after sending, since each may block.
  // Every failure ends the activity begun above with false.
  if (!isOnline()) {
    dropConnection();
    manager.endActivity(false);
    return failOffline();
  }
  if (!(*connectionSlot)->sendAll(text.data(), text.size())) {
    error = kSendFailed;
    dropConnection();
    manager.endActivity(false);
    return false;
  }
  if (!isOnline()) {
    dropConnection();
    manager.endActivity(false);
    return failOffline();
  }
  // Success here only means the request went out; receive() opens its own activity for the answer.
  manager.endActivity(true);
  return true;
}

bool HttpRequest::receive(bool require200) {
  HttpManager& manager = HttpManager::getInstance();
  manager.beginActivity();
  // An empty slot fails without reading; either way the slot is cleared afterwards.
  const bool result = *connectionSlot != nullptr && readAnswer(require200);
  dropConnection();
  // A cancelled request, including one that went offline or got a 404 on a GET, is passed to
  // endActivity as true although receive returns false.
  manager.endActivity(result || cancelled);
  return result;
}

bool HttpRequest::readAnswer(bool require200) {
  if (!isOnline()) {
    return failOffline();
  }
  HttpConnection& link = **connectionSlot;
  std::string line;
  std::size_t statusLineBytes = 0;
  // A missing or unparsable status line gives kNoStatusLine. statusLineBytes is handed on to
  // readHeaders.
  if (readAnswerLine(link, line, statusLineBytes) != LineResult::kLine ||
      !parseStatusLine(line, status)) {
    error = kNoStatusLine;
    return false;
  }
  // `cancelled` may have been set by the owner from another thread while the status line was read.
  if (cancelled) {
    return false;
  }
  // A 404 also sets cancelled, like going offline; other non-200 statuses only set the error.
  if (require200 && status != kOk) {
    if (status == kNotFound) {
      cancelled = true;
    }
    error = kHttpStatus;
    return false;
  }
  HttpHeaders headers;
  if (!readHeaders(link, headers, statusLineBytes)) {
    error = kBadHeaders;
    return false;
  }
  // Coding is reset for each answer, so a retry never inherits an earlier answer's decoders. gzip
  // with chunked gives kGzip with chunkedTransfer true; chunked alone gives kChunked. gzip is
  // tested first, so a header naming both codings picks gzip.
  contentCoding = kPlain;
  chunkedTransfer = false;
  const std::string& encoding = headers["content-encoding"];
  if (headerHasToken(encoding, "gzip")) {
    contentCoding = kGzip;
  } else if (headerHasToken(encoding, "deflate")) {
    contentCoding = kDeflate;
  }
  chunkedTransfer = headerHasToken(headers["transfer-encoding"], "chunked");
  if (chunkedTransfer && contentCoding == kPlain) {
    contentCoding = kChunked;
  }
  if (!isOnline()) {
    return failOffline();
  }
  // The maximum value stands for "no length given"; the body is then read until the connection
  // yields no more data.
  uint64_t length = std::numeric_limits<uint64_t>::max();
  const auto lengthHeader = headers.find("content-length");
  if (lengthHeader != headers.end() &&
      parseContentLength(lengthHeader->second, length) == LengthResult::kInvalid) {
    error = kBadHeaders;
    return false;
  }
  // Even with require200 false, only a 200 answer counts as success, though a non-200 body is
  // still read into the sink.
  return readBody(length) && status == kOk;
}

bool HttpRequest::readBody(uint64_t length) {
  FileStream file;
  ConsumeInterface* sink = consumer;
  // There are three destinations: a file when outputPath is set, else the caller's sink, else the
  // request's own memory body, created once and reused.
  const bool toFile = !outputPath.empty();
  if (toFile) {
    if (!file.open(outputPath.c_str(), "w+")) {
      error = kCannotOpenOutput;
      return false;
    }
    sink = &file;
  } else if (sink == nullptr || sink == ownBody.get()) {
    if (ownBody == nullptr) {
      ownBody = std::make_unique<MemoryStream>(kOwnBodyCapacity);
    }
    // A retry must not append its body to what an earlier attempt left behind.
    ownBody->clear();
    sink = ownBody.get();
    consumer = sink;
  }
  // A body kept in the request's own memory is bounded here; a caller's sink sets its own.
  std::optional<CappedSink> capped;
  // Only the request's own memory is capped here; a file or a caller's sink is written uncapped by
  // this code.
  if (sink == ownBody.get()) {
    sink = &capped.emplace(*ownBody, DecodeLimits::kMemoryBodyBytes);
  }
  BodyChain chain(*sink, contentCoding, chunkedTransfer);
  // Ends a failed body: nothing of it may stay behind as if it were complete.
  auto fail = [&](int code) {
    // Decoders are closed with their result ignored. A partly written file is closed and removed.
    chain.closeDecoders();
    if (toFile) {
      file.close();
      std::remove(outputPath.c_str());
    }
    // kNoError keeps the error already set, as failOffline sets its own right after.
    if (code != kNoError) {
      error = code;
    }
    return false;
  };
  HttpConnection& link = **connectionSlot;
  const bool lengthKnown = length != std::numeric_limits<uint64_t>::max();
  uint64_t remaining = length;
  // The loop ends when a known length is used up, when cancelled, or, for an unknown length, when
  // the connection has no more data.
  while (remaining > 0 && !cancelled) {
    if (!isOnline()) {
      fail(kNoError);
      return failOffline();
    }
    if (link.unreadSize() == 0) {
      if (!link.receiveMore()) {
        return fail(kBodyIncomplete);
      }
      // A receive that succeeds with nothing new means end of stream. With Content-Length 1000 and
      // only 600 bytes arrived, this gives kBodyIncomplete; without a length it is the normal end.
      if (link.unreadSize() == 0) {
        if (lengthKnown) {
          return fail(kBodyIncomplete);
        }
        break;
      }
    }
    // Never takes past the announced length: with 100 bytes remaining and 4096 unread, it takes
    // 100 and leaves the rest in the connection.
    const std::size_t take =
        static_cast<std::size_t>(std::min<uint64_t>(remaining, link.unreadSize()));
    if (!chain.consume(link.unreadBegin(), take)) {
      return fail(kSinkRefused);
    }
    link.consume(take);
    remaining -= take;
  }
  if (!chain.closeDecoders()) {
    return fail(kBodyIncomplete);
  }
  // A file reports late write errors only when it is closed.
  const bool sinkClosed = toFile ? file.close() : chain.hasDecoders() || sink->close();
  if (!sinkClosed) {
    return fail(kSinkRefused);
  }
  // A cancellation that stopped the loop still removes a partial file and returns false, keeping
  // the error already set.
  if (cancelled) {
    return fail(kNoError);
  }
  return true;
}

}  // namespace tessara::HTTP
