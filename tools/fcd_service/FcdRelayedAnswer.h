#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace standin {

// What of an HTTP answer went through the service's relay, to tell whether the client
// was given all of it: scripts cut answers short, and clients give up on stalls.
class FcdRelayedAnswer {
 public:
  void add(std::string_view bytes);
  // The head was complete and the body as long as it said: its Content-Length, up to the
  // last chunk of a chunked one, or, with neither, until `ended` (the answer's own close).
  bool whole(bool ended) const;

 private:
  static constexpr std::size_t kLargestHead = 64 * 1024;

  std::string head_;
  bool headDone_ = false;
  bool chunked_ = false;
  std::optional<std::uint64_t> length_;
  std::uint64_t bodyBytes_ = 0;
  std::string tail_;
};

}  // namespace standin
