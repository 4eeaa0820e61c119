/*
 * Runs picture loads for image views. Each load records a generation per view in shared State and
 * sends a GET. On success, the body is decoded on the global queue, then the picture is set back
 * on the main queue. Every callback holds State by shared pointer so it can outlive the loader,
 * and the generation lets a newer load for the same view win. The pending map and the decoding
 * counter together tell whether the loader is idle.
 */
#include "platform/ui/toolkit/ImageLoader.h"

#include <cstdio>

#include "platform/image/ImageDecoder.h"
#include "platform/runloop/Dispatch.h"
#include "platform/ui/toolkit/Image.h"
#include "platform/ui/toolkit/ImageView.h"
#include "platform/ui/toolkit/MainThread.h"

namespace platform {

namespace {

bool startsWith(const std::string& text, const char* prefix) {
  return text.rfind(prefix, 0) == 0;
}

}  // namespace

ImageLoader& ImageLoader::shared() {
  static ImageLoader loader;
  return loader;
}

ImageLoader::ImageLoader()
    : client_(HttpClientOptions{kMaximumBytes, "YonderPicks"}), state_(std::make_shared<State>()) {}

ImageLoader::~ImageLoader() {
  // Only fetches still in flight are cancelled; decodes already started finish against the shared
  // State.
  for (auto& [view, pending] : state_->pending) {
    pending.transfer.cancel();
  }
}

void ImageLoader::load(const std::string& url, const std::shared_ptr<ImageView>& imageView,
                       std::function<void(bool)> completion) {
  requireMainThread("ImageLoader::load");
  if (!imageView) {
    return;
  }
  // The raw pointer is only an identity key; the view itself is held weakly by the callbacks.
  const ImageView* key = imageView.get();
  // Any earlier load for this view is cancelled and forgotten before the new one starts.
  cancel(key);
  auto report = [completion](bool loaded) {
    if (completion) {
      completion(loaded);
    }
  };
  if (!startsWith(url, "http://") && !startsWith(url, "https://")) {
    std::fprintf(stderr, "ImageLoader: %s is not an http or https address\n", url.c_str());
    // Even a rejected address reports asynchronously, so the completion never runs inside load.
    mainQueue().async([report] { report(false); });
    return;
  }
  auto state = state_;
  // Generations only grow, so a later load for a view always has the larger number.
  const std::uint64_t generation = state->nextGeneration++;
  std::weak_ptr<ImageView> weakView = imageView;
  HttpRequest request;
  request.url = url;
  state->pending[key] = {generation, {}};
  state->pending[key].transfer = client_.send(
      std::move(request),
      [state, key, generation, weakView, report, url](const HttpResponse& response, std::string body,
                                                      const std::optional<HttpError>& error) {
        // Transfer errors and non-2xx statuses both report false and leave the view as it was.
        if (error || !response.isSuccess()) {
          std::fprintf(stderr, "ImageLoader: %s failed (%s)\n", url.c_str(),
                       error ? "transfer error" : ("status " + std::to_string(response.status)).c_str());
          state->finish(key, generation);
          report(false);
          return;
        }
        // Counting the decode before finish removes the pending entry keeps isIdle from seeing a
        // moment with neither.
        ++state->decoding;
        state->finish(key, generation);
        // The picture is decoded on a worker; only the main thread touches the view.
        globalQueue().async([state, key, generation, weakView, report, url, body = std::move(body)] {
          auto decoded = decodeImage(body);
          std::shared_ptr<const Image> image;
          if (decoded.ok()) {
            image = Image::fromRGBA(decoded.value());
          } else {
            std::fprintf(stderr, "ImageLoader: %s: %s\n", url.c_str(), decoded.error().c_str());
          }
          mainQueue().async([state, key, generation, weakView, report, image] {
            --state->decoding;
            auto view = weakView.lock();
            // A newer load for the same view wins.
            const auto current = state->pending.find(key);
            // If load A (generation 1) is decoding when load B (generation 2) for the same view is
            // still fetching, B's entry has the larger generation, so A's picture is dropped.
            const bool superseded = current != state->pending.end() && current->second.generation > generation;
            const bool loaded = image && view && !superseded;
            if (loaded) {
              view->setImage(image);
            }
            report(loaded);
          });
        });
      });
}

void ImageLoader::State::finish(const ImageView* key, std::uint64_t generation) {
  const auto found = pending.find(key);
  // A finishing fetch only removes its own entry, never one that a newer load has put in its
  // place.
  if (found != pending.end() && found->second.generation == generation) {
    pending.erase(found);
  }
}

void ImageLoader::cancel(const ImageView* imageView) {
  const auto found = state_->pending.find(imageView);
  if (found != state_->pending.end()) {
    found->second.transfer.cancel();
    state_->pending.erase(found);
  }
}

bool ImageLoader::isIdle() const {
  return state_->pending.empty() && state_->decoding == 0;
}

std::size_t ImageLoader::pendingCount() const {
  return state_->pending.size() + static_cast<std::size_t>(state_->decoding);
}

}  // namespace platform
