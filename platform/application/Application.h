#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/application/ApplicationDelegate.h"

namespace platform {

enum class ApplicationState { Active, Inactive, Background };

// The running application: it hands its lifecycle events to the delegate, holds
// background tasks and the idle-timer and network-activity indicator settings. The
// host (or a test) drives the events; the handlers run on the caller's thread, which
// is the main thread in the application.
class Application {
 public:
  using BackgroundTaskId = std::uint64_t;
  static constexpr BackgroundTaskId kInvalidBackgroundTask = 0;
  static constexpr const char* kWillTerminateNotification = "ApplicationWillTerminateNotification";
  static constexpr const char* kDidBecomeActiveNotification =
      "ApplicationDidBecomeActiveNotification";
  static constexpr const char* kWillResignActiveNotification =
      "ApplicationWillResignActiveNotification";
  static constexpr const char* kDidEnterBackgroundNotification =
      "ApplicationDidEnterBackgroundNotification";
  static constexpr const char* kWillEnterForegroundNotification =
      "ApplicationWillEnterForegroundNotification";
  static constexpr const char* kDidReceiveMemoryWarningNotification =
      "ApplicationDidReceiveMemoryWarningNotification";
  static constexpr const char* kDidChangeStatusBarOrientationNotification =
      "ApplicationDidChangeStatusBarOrientationNotification";

  Application() = default;
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  static Application& shared();

  // The delegate must outlive the application or be reset first.
  void setDelegate(ApplicationDelegate* delegate);
  ApplicationDelegate* delegate() const;

  ApplicationState state() const;

  // Events, each handed to the delegate. The launch leaves the application inactive
  // until it becomes active; without a delegate a launch answers true and an address
  // is not handled. Every event but the launch and an address then posts its
  // notification through the default notification centre on the calling thread.
  bool finishLaunching();
  void resignActive();
  void enterBackground();
  // Back from the background, still inactive until it becomes active.
  void enterForeground();
  void becomeActive();
  void receiveMemoryWarning();
  void terminate();
  bool openUrl(const std::string& url, const std::string& sourceApplication);

  // ---- Addresses going out: a browser, mail or telephone address, a store page, or a
  // place for the maps application. Nothing is started: each opening is recorded in order
  // and, when echoing, printed on standard output ("open <address>", "open in maps <name>
  // <lat>,<lon>"), so that service data never reaches a desktop program.
  struct MapItem {
    std::string name;
    double latitude = 0;
    double longitude = 0;
    bool operator==(const MapItem&) const = default;
  };
  void openExternal(const std::string& url);
  std::vector<std::string> openedExternalAddresses() const;
  // Whether a maps application takes map items (a host switch; yes by default).
  bool offersMapItems() const;
  void setOffersMapItems(bool offers);
  void openMapItem(const MapItem& item);
  std::vector<MapItem> openedMapItems() const;
  void setEchoesOpenings(bool echoes);

  // Asks for time to finish work in the background; the expiry handler runs when that
  // time is up, unless the task was ended first. Never answers kInvalidBackgroundTask.
  BackgroundTaskId beginBackgroundTask(std::function<void()> expiryHandler);
  // Ends a task; unknown or already ended identifiers are ignored.
  void endBackgroundTask(BackgroundTaskId task);
  bool isBackgroundTaskRunning(BackgroundTaskId task) const;
  std::size_t backgroundTaskCount() const;
  // The background time is up: runs the expiry handler of every running task, in the
  // order they began. The task stays running until its handler (or anyone) ends it.
  void expireBackgroundTasks();

  void setIdleTimerDisabled(bool disabled);
  bool isIdleTimerDisabled() const;
  void setNetworkActivityIndicatorVisible(bool visible);
  bool isNetworkActivityIndicatorVisible() const;
  // The interface orientation of the status bar: 1 portrait, 2 upside down, 3 and 4
  // the two landscapes. Portrait until the host sets another; a change posts
  // kDidChangeStatusBarOrientationNotification on the calling thread.
  int statusBarOrientation() const;
  void setStatusBarOrientation(int orientation);

 private:
  ApplicationDelegate* currentDelegate() const;
  void setState(ApplicationState state);

  mutable std::mutex mutex_;
  ApplicationDelegate* delegate_ = nullptr;
  ApplicationState state_ = ApplicationState::Inactive;
  BackgroundTaskId lastTask_ = kInvalidBackgroundTask;
  std::map<BackgroundTaskId, std::function<void()>> backgroundTasks_;
  bool idleTimerDisabled_ = false;
  bool networkActivityIndicatorVisible_ = false;
  int statusBarOrientation_ = 1;
  std::vector<std::string> openedAddresses_;
  std::vector<MapItem> openedMapItems_;
  bool offersMapItems_ = true;
  bool echoesOpenings_ = false;
};

}  // namespace platform
