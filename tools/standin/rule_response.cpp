/*
 * Turns a Rule into an httplib response. Headers are copied except the framing ones the rule
 * decides, then the body is either set whole or handed to a content provider when it is chunked,
 * endless, stalled or cut short. The provider lambda shares a BodyPump, which is called once per
 * piece with the offset written so far, pauses once through the Gate and stops at the drop point.
 */
#include <algorithm>
#include <memory>

#include "tools/standin/gzip.h"
#include "tools/standin/responses.h"

namespace standin {
namespace {

// Writes a scripted body piece by piece, cutting pieces at the stall and drop points.
class BodyPump {
 public:
  // A chunk size of 0 is raised to 1 so each call still moves the offset forward.
  BodyPump(std::string body, const Rule& rule, Gate& gate)
      : body_(std::move(body)),
        pieceSize_(std::max<std::size_t>(rule.chunkSize, 1)),
        stall_(rule.stall),
        dropAfter_(rule.dropAfter),
        gate_(gate) {}

  std::size_t size() const { return body_.size(); }

  // Sends the piece that starts at `offset`; false ends the response and closes the
  // connection, leaving the client with what it got so far.
  bool pumpFrom(std::size_t offset, httplib::DataSink& sink, bool chunked) {
    if (offset > body_.size() || (dropAfter_ && offset >= *dropAfter_)) {
      return false;
    }
    // The stall is taken once, on the first call at or past its offset; a false pause from the
    // gate ends the response there.
    if (stall_ && !stalled_ && offset >= stall_->afterBytes) {
      stalled_ = true;
      if (!gate_.pause(stall_->duration)) {
        return false;
      }
    }
    if (offset == body_.size()) {
      if (chunked) {
        sink.done();
      }
      return true;
    }
    // Pieces are cut so the stall and drop offsets fall on piece edges. With chunkSize 4096, a
    // stall after 1000 and a drop after 3000, the writes are bytes 0 to 1000, then 1000 to 3000
    // after the pause, and the call at 3000 returns false.
    std::size_t end = std::min(body_.size(), offset + pieceSize_);
    if (stall_ && !stalled_ && stall_->afterBytes > offset) {
      end = std::min(end, stall_->afterBytes);
    }
    if (dropAfter_) {
      end = std::min(end, *dropAfter_);
    }
    return sink.write(body_.data() + offset, end - offset);
  }

 private:
  std::string body_;
  std::size_t pieceSize_;
  std::optional<Stall> stall_;
  std::optional<std::size_t> dropAfter_;
  bool stalled_ = false;
  Gate& gate_;
};

// Sends filler bytes, a piece at a time, until the cap.
bool pumpEndless(std::size_t offset, std::uint64_t cap, httplib::DataSink& sink) {
  // The filler is built once and shared by every endless response; each write sends up to 64 KiB,
  // and the last one sends only what remains below the cap.
  static const std::string kFiller(64 * 1024, 'e');
  if (offset >= cap) {
    sink.done();
    return true;
  }
  const auto piece =
      static_cast<std::size_t>(std::min<std::uint64_t>(kFiller.size(), cap - offset));
  return sink.write(kFiller.data(), piece);
}

}  // namespace

void respondWithRule(const Rule& rule, httplib::Response& response, Gate& gate) {
  response.status = rule.status;
  // The type defaults to text/plain, and a rule's own Content-Type goes to httplib as the content
  // type rather than being copied as a header.
  std::string contentType = "text/plain";
  for (const auto& [name, value] : rule.headers) {
    if (headerNameEquals(name, "Content-Type")) {
      contentType = value;
    } else if (!headerNameEquals(name, "Content-Length") &&
               !(rule.chunked && headerNameEquals(name, "Transfer-Encoding")) &&
               !(rule.gzip && headerNameEquals(name, "Content-Encoding"))) {
      response.headers.emplace(name, value);
    }
  }

  // An endless body ignores the rule's body, gzip, stall and drop settings.
  if (rule.endlessBodyCap > 0) {
    response.set_chunked_content_provider(
        contentType, [cap = rule.endlessBodyCap](std::size_t offset, httplib::DataSink& sink) {
          return pumpEndless(offset, cap, sink);
        });
    return;
  }

  std::string body = rule.gzip ? gzipCompress(rule.body) : rule.body;
  if (rule.gzip) {
    response.headers.emplace("Content-Encoding", "gzip");
  }

  // A drop at or past the end of the body can never trigger, so such a body still goes out whole
  // through set_content, as does an empty body, which has no bytes to stall or drop within.
  const bool scriptedWrite = rule.stall || (rule.dropAfter && *rule.dropAfter < body.size());
  if (!rule.chunked && (!scriptedWrite || body.empty())) {
    response.set_content(body, contentType);
    return;
  }

  auto pump = std::make_shared<BodyPump>(std::move(body), rule, gate);
  if (rule.chunked) {
    response.set_chunked_content_provider(contentType,
                                          [pump](std::size_t offset, httplib::DataSink& sink) {
                                            return pump->pumpFrom(offset, sink, true);
                                          });
  } else {
    // The declared length is the whole body even when the script drops it short.
    response.set_content_provider(pump->size(), contentType,
                                  [pump](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                    return pump->pumpFrom(offset, sink, false);
                                  });
  }
}

}  // namespace standin
