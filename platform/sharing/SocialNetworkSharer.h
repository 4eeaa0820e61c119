#pragma once

#include <cstddef>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// The social network's sharer. It takes back the addresses the social network's own
// application opens this one with, and hears when the application becomes active
// and terminates. Safe from any thread.
class SocialNetworkSharer {
 public:
  static SocialNetworkSharer& shared();

  // Answers whether the address is the sharer's: its scheme begins with "fb" followed
  // by the installed configuration's social-network application identifier (which
  // must not be empty), compared without regard to case.
  bool handleOpenUrl(const std::string& url, const std::string& sourceApplication);
  void handleDidBecomeActive();
  void handleWillTerminate();

  // What the sharer has been told, for tests.
  std::vector<std::pair<std::string, std::string>> openedUrls() const;
  std::size_t didBecomeActiveCount() const;
  std::size_t willTerminateCount() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<std::string, std::string>> openedUrls_;
  std::size_t didBecomeActiveCount_ = 0;
  std::size_t willTerminateCount_ = 0;
};

}  // namespace platform
