#include "TSMapsFramework/TSMaps/Service/TSMapsVersioningManager.h"

TSMapsVersioningManager::TSMapsVersioningManager(long connectivityMode)
    : connectivityMode_(connectivityMode) {}

void TSMapsVersioningManager::setDelegate(TSMapVersioningDelegate* delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = delegate;
}

TSMapVersioningDelegate* TSMapsVersioningManager::delegate() const {
  std::lock_guard lock(mutex_);
  return delegate_;
}
