#pragma once

#include <mutex>

#include "TSMapsFramework/TSMaps/Service/TSMapVersioningDelegate.h"

// The kit's map versions. Holds the connectivity mode it was made with and the
// delegate that hears about versions.
class TSMapsVersioningManager {
 public:
  explicit TSMapsVersioningManager(long connectivityMode);
  TSMapsVersioningManager(const TSMapsVersioningManager&) = delete;
  TSMapsVersioningManager& operator=(const TSMapsVersioningManager&) = delete;

  long connectivityMode() const { return connectivityMode_; }

  // The delegate is not owned: it must outlive the manager or be reset first.
  void setDelegate(TSMapVersioningDelegate* delegate);
  TSMapVersioningDelegate* delegate() const;

 private:
  const long connectivityMode_;
  mutable std::mutex mutex_;
  TSMapVersioningDelegate* delegate_ = nullptr;
};
