#pragma once

#include <atomic>
#include <cstdint>
#include <string>

// Client of the online place search service; the search engine owns one and shares its
// result limit with it.
class OnlinePlaceSearch {
 public:
  explicit OnlinePlaceSearch(const int32_t& maxResults) : maxResults_(maxResults) {}

  // Requests are not sent yet, so cancelling only raises the flag a request would poll.
  void cancel() { cancelled.store(true); }
  int32_t maxResults() const { return maxResults_; }

  // Empty means no online search is possible.
  std::string baseUrl;
  std::string serviceName;
  std::string serviceVersion = "1.0";
  // Used when a request carries none.
  std::string language = "en";
  std::atomic<bool> cancelled{false};

 private:
  const int32_t& maxResults_;
};
