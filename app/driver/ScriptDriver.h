#pragma once

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/driver/ScriptAction.h"
#include "platform/notifications/ObserverToken.h"

class ScriptInput;

// Runs a parsed script against the application's window: taps, swipes, addresses,
// waits for notifications and screenshots, one action after the other. Made before the
// launch, so that a `wait` also sees what the launch posts.
class ScriptDriver {
 public:
  // How many turns an action's aftermath may take before the script moves on.
  static constexpr std::size_t kMostTurnsPerAction = 1000;

  // Observes every notification a `wait` of the script names. The pictures and the
  // transcript go into `folder`.
  ScriptDriver(std::vector<ScriptAction> actions, std::filesystem::path folder);
  ~ScriptDriver();

  // Runs the script: 0 when every action worked; 1 after the first that failed, with
  // "failure.png" and the reason written. Progress goes to "transcript.txt".
  int run(ScriptInput& input, std::ostream& errors);

  // Work in flight whose answer the screens wait for (a login sent to the service): a
  // `settle` ends only once it answers false.
  void setPendingWork(std::function<bool()> pending) { pendingWork_ = std::move(pending); }

  // How often `name` was posted since the driver was made.
  std::size_t posts(const std::string& name) const;

 private:
  std::optional<std::string> perform(ScriptInput& input, const ScriptAction& action);
  std::optional<std::string> tapRow(ScriptInput& input, const ScriptAction& action);
  std::optional<std::string> swipe(ScriptInput& input, bool leftward);
  // Taps the middle of what a person sees of the frontmost visible view so identified.
  std::optional<std::string> tapId(ScriptInput& input, const std::string& identifier);
  std::optional<std::string> wait(ScriptInput& input, const ScriptAction& action);
  std::optional<std::string> settle(ScriptInput& input, double seconds);
  std::optional<std::string> screenshot(ScriptInput& input, const std::string& name);
  std::optional<std::string> tapLink(ScriptInput& input, const std::string& url);
  std::optional<std::string> type(ScriptInput& input, const std::string& text);
  std::optional<std::string> returnKey(ScriptInput& input);
  // The action as the transcript shows it: text typed into a secure field as "***".
  std::string shown(ScriptInput& input, const ScriptAction& action) const;
  // Runs the main queue until it has nothing left (bounded).
  void drain(ScriptInput& input);

  std::vector<ScriptAction> actions_;
  std::filesystem::path folder_;
  std::map<std::string, std::size_t> posted_;
  std::map<std::string, std::size_t> consumed_;
  std::function<bool()> pendingWork_;
  // Last, so the observers go before the counts they write.
  std::vector<platform::ObserverToken> observers_;
};
