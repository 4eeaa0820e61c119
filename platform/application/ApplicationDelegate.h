#pragma once

#include <string>

namespace platform {

class Application;

// What the application tells its delegate, on the main thread. Every handler does
// nothing by default.
class ApplicationDelegate {
 public:
  virtual ~ApplicationDelegate() = default;

  // Answers whether the launch went well.
  virtual bool applicationDidFinishLaunching(Application&) { return true; }
  virtual void applicationWillResignActive(Application&) {}
  virtual void applicationDidEnterBackground(Application&) {}
  virtual void applicationWillEnterForeground(Application&) {}
  virtual void applicationDidBecomeActive(Application&) {}
  virtual void applicationDidReceiveMemoryWarning(Application&) {}
  virtual void applicationWillTerminate(Application&) {}
  // Answers whether the address was handled.
  virtual bool applicationOpenUrl(Application&, const std::string& /*url*/,
                                  const std::string& /*sourceApplication*/) {
    return false;
  }
};

}  // namespace platform
