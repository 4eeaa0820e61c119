/*
 * Tracks, one relayed chunk at a time, enough of an HTTP answer to judge whether it is complete.
 * It buffers the head until the blank line and reads Transfer-Encoding and Content-Length from it.
 * After that it counts body bytes and keeps the last five bytes for the chunked end marker.
 */
#include "tools/fcd_service/FcdRelayedAnswer.h"

#include <charconv>

#include "tools/fcd_service/FcdHttpHead.h"

namespace standin {
namespace {

constexpr std::string_view kHeadEnd = "\r\n\r\n";
constexpr std::string_view kLastChunk = "0\r\n\r\n";

}  // namespace

void FcdRelayedAnswer::add(std::string_view bytes) {
  if (!headDone_) {
    const std::size_t before = head_.size();
    // At most kLargestHead bytes of each call are appended.
    head_.append(bytes.substr(0, kLargestHead));
    const std::size_t end = head_.find(kHeadEnd);
    if (end == std::string::npos) {
      return;
    }
    headDone_ = true;
    // end is measured in head_, which holds earlier bytes. For example, with before = 10 and end =
    // 12, the 6 bytes that finished the head are dropped from bytes.
    bytes.remove_prefix(end + kHeadEnd.size() - before);
    head_.resize(end);
    Headers fields;
    const std::size_t statusEnd = head_.find("\r\n");
    // If the status line has no line end or the fields cannot be read, the answer counts as
    // neither chunked nor sized.
    if (statusEnd != std::string::npos &&
        readHeaderFields(std::string_view(head_).substr(statusEnd + 2), fields)) {
      // Only the exact value "chunked" counts.
      chunked_ = findHeader(fields, "Transfer-Encoding").value_or("") == "chunked";
      if (const auto length = findHeader(fields, "Content-Length")) {
        std::uint64_t value = 0;
        const char* last = length->data() + length->size();
        if (const auto [stop, error] = std::from_chars(length->data(), last, value);
            error == std::errc() && stop == last) {
          length_ = value;
        }
      }
    }
  }
  bodyBytes_ += bytes.size();
  // Keeping the last five bytes across calls catches the end marker even when it arrives split
  // over two reads.
  tail_.append(bytes.substr(bytes.size() - std::min(bytes.size(), kLastChunk.size())));
  if (tail_.size() > kLastChunk.size()) {
    tail_.erase(0, tail_.size() - kLastChunk.size());
  }
}

bool FcdRelayedAnswer::whole(bool ended) const {
  if (!headDone_) {
    return false;
  }
  if (chunked_) {
    return tail_ == kLastChunk;
  }
  // A Content-Length that is not a plain number leaves length_ empty, and completeness then rests
  // on ended.
  return length_ ? bodyBytes_ >= *length_ : ended;
}

}  // namespace standin
