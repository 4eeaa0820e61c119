#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

// While it lives, opening a file fails with EMFILE: the soft limit of descriptors is
// lowered to the lowest free one, so every descriptor the process may use is taken. It
// stands for a passing open error that no file permission can give a test run as root.
class NoFreeDescriptors {
 public:
  NoFreeDescriptors() {
    getrlimit(RLIMIT_NOFILE, &saved_);
    const int lowestFree = open("/dev/null", O_RDONLY);
    if (lowestFree >= 0) {
      close(lowestFree);
      rlimit lowered = saved_;
      lowered.rlim_cur = static_cast<rlim_t>(lowestFree);
      active_ = setrlimit(RLIMIT_NOFILE, &lowered) == 0;
    }
  }
  ~NoFreeDescriptors() { setrlimit(RLIMIT_NOFILE, &saved_); }

  NoFreeDescriptors(const NoFreeDescriptors&) = delete;
  NoFreeDescriptors& operator=(const NoFreeDescriptors&) = delete;

  // False when the limit could not be lowered; the test then proves nothing.
  bool active() const { return active_; }

 private:
  rlimit saved_{};
  bool active_ = false;
};
