/*
 * Holds the process-wide application: its lifecycle state, delegate, background tasks and display
 * flags, plus records of the addresses and map items it was asked to open. Each lifecycle method
 * sets the state first, then calls the delegate, then posts its notification through the default
 * center. The mutex guards only member access. Delegate calls, notifications, expiry handlers and
 * printing run after it is released, so callbacks can call back into Application without blocking
 * on the non-recursive std::mutex.
 */
#include "platform/application/Application.h"

#include <cstdio>
#include <vector>

#include "platform/notifications/NotificationCenter.h"
#include "platform/text/TextNumbers.h"

namespace platform {

Application& Application::shared() {
  static Application application;
  return application;
}

void Application::setDelegate(ApplicationDelegate* delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = delegate;
}

ApplicationDelegate* Application::delegate() const {
  return currentDelegate();
}

// The delegate is read under the lock and called after unlocking. This lets the delegate query
// state() or replace the delegate from inside its own callback.
ApplicationDelegate* Application::currentDelegate() const {
  std::lock_guard lock(mutex_);
  return delegate_;
}

ApplicationState Application::state() const {
  std::lock_guard lock(mutex_);
  return state_;
}

void Application::setState(ApplicationState state) {
  std::lock_guard lock(mutex_);
  state_ = state;
}

// Without a delegate, launching counts as successful.
bool Application::finishLaunching() {
  setState(ApplicationState::Inactive);
  ApplicationDelegate* delegate = currentDelegate();
  return delegate == nullptr || delegate->applicationDidFinishLaunching(*this);
}

void Application::resignActive() {
  setState(ApplicationState::Inactive);
  if (ApplicationDelegate* delegate = currentDelegate()) {
    delegate->applicationWillResignActive(*this);
  }
  NotificationCenter::defaultCenter().post(kWillResignActiveNotification);
}

void Application::enterBackground() {
  setState(ApplicationState::Background);
  if (ApplicationDelegate* delegate = currentDelegate()) {
    delegate->applicationDidEnterBackground(*this);
  }
  NotificationCenter::defaultCenter().post(kDidEnterBackgroundNotification);
}

void Application::enterForeground() {
  setState(ApplicationState::Inactive);
  if (ApplicationDelegate* delegate = currentDelegate()) {
    delegate->applicationWillEnterForeground(*this);
  }
  NotificationCenter::defaultCenter().post(kWillEnterForegroundNotification);
}

void Application::becomeActive() {
  setState(ApplicationState::Active);
  if (ApplicationDelegate* delegate = currentDelegate()) {
    delegate->applicationDidBecomeActive(*this);
  }
  NotificationCenter::defaultCenter().post(kDidBecomeActiveNotification);
}

// Memory warnings and termination leave the state unchanged.
void Application::receiveMemoryWarning() {
  if (ApplicationDelegate* delegate = currentDelegate()) {
    delegate->applicationDidReceiveMemoryWarning(*this);
  }
  NotificationCenter::defaultCenter().post(kDidReceiveMemoryWarningNotification);
}

void Application::terminate() {
  if (ApplicationDelegate* delegate = currentDelegate()) {
    delegate->applicationWillTerminate(*this);
  }
  NotificationCenter::defaultCenter().post(kWillTerminateNotification);
}

bool Application::openUrl(const std::string& url, const std::string& sourceApplication) {
  ApplicationDelegate* delegate = currentDelegate();
  // Without a delegate, no address is handled and the result is false.
  return delegate != nullptr && delegate->applicationOpenUrl(*this, url, sourceApplication);
}

Application::BackgroundTaskId Application::beginBackgroundTask(
    std::function<void()> expiryHandler) {
  std::lock_guard lock(mutex_);
  // Each call takes the id after the last one handed out.
  const BackgroundTaskId task = ++lastTask_;
  backgroundTasks_.emplace(task, std::move(expiryHandler));
  return task;
}

// Ending an unknown task, or one already ended, does nothing.
void Application::endBackgroundTask(BackgroundTaskId task) {
  std::lock_guard lock(mutex_);
  backgroundTasks_.erase(task);
}

bool Application::isBackgroundTaskRunning(BackgroundTaskId task) const {
  std::lock_guard lock(mutex_);
  return backgroundTasks_.contains(task);
}

std::size_t Application::backgroundTaskCount() const {
  std::lock_guard lock(mutex_);
  return backgroundTasks_.size();
}

void Application::expireBackgroundTasks() {
  std::vector<std::function<void()>> handlers;
  {
    std::lock_guard lock(mutex_);
    // Handlers are copied so they can still be called after the lock is released, even when a
    // handler ends its own task and erases its entry. Tasks without a handler are skipped, and
    // expiring never ends a task by itself.
    for (const auto& [task, handler] : backgroundTasks_) {
      if (handler) {
        handlers.push_back(handler);
      }
    }
  }
  // Outside the lock: handlers end their tasks.
  for (const auto& handler : handlers) {
    handler();
  }
}

void Application::setIdleTimerDisabled(bool disabled) {
  std::lock_guard lock(mutex_);
  idleTimerDisabled_ = disabled;
}

bool Application::isIdleTimerDisabled() const {
  std::lock_guard lock(mutex_);
  return idleTimerDisabled_;
}

void Application::setNetworkActivityIndicatorVisible(bool visible) {
  std::lock_guard lock(mutex_);
  networkActivityIndicatorVisible_ = visible;
}

bool Application::isNetworkActivityIndicatorVisible() const {
  std::lock_guard lock(mutex_);
  return networkActivityIndicatorVisible_;
}

int Application::statusBarOrientation() const {
  std::lock_guard lock(mutex_);
  return statusBarOrientation_;
}

void Application::setStatusBarOrientation(int orientation) {
  {
    std::lock_guard lock(mutex_);
    // The notification is posted only when the orientation actually changes; setting the same
    // value is silent.
    if (statusBarOrientation_ == orientation) {
      return;
    }
    statusBarOrientation_ = orientation;
  }
  NotificationCenter::defaultCenter().post(kDidChangeStatusBarOrientationNotification);
}

void Application::openExternal(const std::string& url) {
  bool echo = false;
  {
    std::lock_guard lock(mutex_);
    openedAddresses_.push_back(url);
    // The echo flag is read under the same lock as the record is made, and printing waits until
    // the lock is released. Flushing makes each line visible at once to whatever reads standard
    // output.
    echo = echoesOpenings_;
  }
  if (echo) {
    std::printf("open %s\n", url.c_str());
    std::fflush(stdout);
  }
}

std::vector<std::string> Application::openedExternalAddresses() const {
  std::lock_guard lock(mutex_);
  return openedAddresses_;
}

bool Application::offersMapItems() const {
  std::lock_guard lock(mutex_);
  return offersMapItems_;
}

void Application::setOffersMapItems(bool offers) {
  std::lock_guard lock(mutex_);
  offersMapItems_ = offers;
}

void Application::openMapItem(const MapItem& item) {
  bool echo = false;
  {
    std::lock_guard lock(mutex_);
    openedMapItems_.push_back(item);
    echo = echoesOpenings_;
  }
  if (echo) {
    std::printf("open in maps %s %s,%s\n", item.name.c_str(),
                shortestNumberText(item.latitude).c_str(),
                shortestNumberText(item.longitude).c_str());
    std::fflush(stdout);
  }
}

// Returns a copy, so the caller can read it while other threads keep opening items.
std::vector<Application::MapItem> Application::openedMapItems() const {
  std::lock_guard lock(mutex_);
  return openedMapItems_;
}

void Application::setEchoesOpenings(bool echoes) {
  std::lock_guard lock(mutex_);
  echoesOpenings_ = echoes;
}

}  // namespace platform
