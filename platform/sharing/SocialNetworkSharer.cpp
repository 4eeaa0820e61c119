/*
 * Provides one process-wide sharer that records, under a mutex, each address it is opened with and
 * each activation and termination event. It decides whether an address belongs to it by comparing
 * the address's scheme with the installed configuration's application identifier.
 */
#include "platform/sharing/SocialNetworkSharer.h"

#include <algorithm>
#include <cctype>

#include "platform/sharing/Sharing.h"

namespace platform {
namespace {

std::string lowered(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

SocialNetworkSharer& SocialNetworkSharer::shared() {
  static SocialNetworkSharer sharer;
  return sharer;
}

bool SocialNetworkSharer::handleOpenUrl(const std::string& url,
                                        const std::string& sourceApplication) {
  {
    std::lock_guard lock(mutex_);
    // Recorded before any check, so addresses that are refused also appear in openedUrls.
    openedUrls_.emplace_back(url, sourceApplication);
  }
  const std::string applicationId = Sharing::shared().configuration()->socialNetworkApplicationId();
  const auto colon = url.find(':');
  // An address without a colon has no scheme and is refused.
  if (applicationId.empty() || colon == std::string::npos) {
    return false;
  }
  return lowered(url.substr(0, colon)).starts_with(lowered("fb" + applicationId));
}

void SocialNetworkSharer::handleDidBecomeActive() {
  std::lock_guard lock(mutex_);
  ++didBecomeActiveCount_;
}

void SocialNetworkSharer::handleWillTerminate() {
  std::lock_guard lock(mutex_);
  ++willTerminateCount_;
}

std::vector<std::pair<std::string, std::string>> SocialNetworkSharer::openedUrls() const {
  std::lock_guard lock(mutex_);
  return openedUrls_;
}

std::size_t SocialNetworkSharer::didBecomeActiveCount() const {
  std::lock_guard lock(mutex_);
  return didBecomeActiveCount_;
}

std::size_t SocialNetworkSharer::willTerminateCount() const {
  std::lock_guard lock(mutex_);
  return willTerminateCount_;
}

}  // namespace platform
