#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/http/HttpClient.h"

namespace platform {

class ImageView;

// Fills image views from addresses: a GET through the platform HTTP client (http and
// https only, with its redirect rule), a 2xx answer of at most 16 MiB, decoded off the
// main thread and set on the main queue if the view still exists. A failure leaves the
// view as it was. A new load for a view replaces the one still running for it. The
// loader is idle when nothing is being fetched or decoded.
class ImageLoader {
 public:
  static constexpr std::size_t kMaximumBytes = 16 * 1024 * 1024;

  static ImageLoader& shared();
  ImageLoader();
  ~ImageLoader();
  ImageLoader(const ImageLoader&) = delete;
  ImageLoader& operator=(const ImageLoader&) = delete;

  // The completion, on the main queue, tells whether the picture was set.
  void load(const std::string& url, const std::shared_ptr<ImageView>& imageView,
            std::function<void(bool loaded)> completion = {});
  void cancel(const ImageView* imageView);

  bool isIdle() const;
  std::size_t pendingCount() const;

 private:
  struct Pending {
    std::uint64_t generation;
    HttpTransfer transfer;
  };
  // Shared with the loads in flight, which may end after the loader (main thread only).
  struct State {
    std::map<const ImageView*, Pending> pending;
    std::uint64_t nextGeneration = 1;
    int decoding = 0;
    void finish(const ImageView* key, std::uint64_t generation);
  };

  HttpClient client_;
  std::shared_ptr<State> state_;
};

}  // namespace platform
