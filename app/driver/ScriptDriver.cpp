/*
 * Plays a parsed script through a ScriptInput one action at a time. Each line goes into a
 * transcript, and the run stops at the first failure, leaving a screenshot. For each action,
 * perform lays out the window and dispatches on the kind to a helper. The helper finds its target
 * in the window and acts through the input or a platform service, answering a reason on failure or
 * nothing on success. Between actions, drain runs the main loop until a pass does nothing.
 * Observers made in the constructor count notification posts in posted_, and wait compares those
 * counts with consumed_, so each wait takes exactly one post, even one made before it began.
 */
#include "app/driver/ScriptDriver.h"

#include <chrono>
#include <ostream>

#include "app/driver/DeviceFix.h"
#include "app/driver/MapPinLocator.h"
#include "app/driver/MapViewRest.h"
#include "app/driver/ScriptInput.h"
#include "platform/application/Application.h"
#include "platform/http/Reachability.h"
#include "platform/image/PNGWriter.h"
#include "platform/locale/MeasurementSystem.h"
#include "platform/location/LocationDevice.h"
#include "platform/notifications/NotificationCenter.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/toolkit/GeometryFunctions.h"
#include "platform/ui/toolkit/ImageLoader.h"
#include "platform/ui/toolkit/PageViewController.h"
#include "platform/ui/toolkit/TableView.h"
#include "platform/ui/toolkit/TextField.h"
#include "platform/ui/toolkit/ViewSearch.h"
#include "platform/ui/toolkit/Window.h"
#include "platform/ui/web/WebView.h"

namespace {

using Clock = std::chrono::steady_clock;

// This is how long wait and settle let the loop sleep per round between checks.
constexpr std::chrono::milliseconds kPollInterval{5};
// A swipe starts and ends this far inside the page, so it stays on it.
constexpr double kSwipeInset = 4;

// Converts fractional seconds to the steady clock, so 2.5 gives now plus 2500 ms. A zero gives
// now, which still allows one check before the deadline counts as passed.
Clock::time_point deadlineAfter(double seconds) {
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(
                            std::chrono::duration<double>(seconds));
}

// Searches the view tree depth first and answers true as soon as any web view in it is still
// loading.
bool anyWebViewLoading(const platform::View& view) {
  if (const auto* web = dynamic_cast<const platform::WebView*>(&view); web && web->isLoading()) {
    return true;
  }
  for (const auto& subview : view.subviews()) {
    if (anyWebViewLoading(*subview)) {
      return true;
    }
  }
  return false;
}

}  // namespace

// Registers one observer per distinct wait name. A repeated name is skipped because posted_
// already holds it, so a post is never counted twice. Each observer captures this, which is why
// observers_ is declared last and destroyed before posted_.
ScriptDriver::ScriptDriver(std::vector<ScriptAction> actions, std::filesystem::path folder)
    : actions_(std::move(actions)), folder_(std::move(folder)) {
  for (const auto& action : actions_) {
    if (action.kind != ScriptAction::Kind::Wait) {
      continue;
    }
    // front() holds because the parser gives every wait one or two arguments, the first being the
    // name.
    const std::string name = action.arguments.front();
    if (posted_.count(name) != 0) {
      continue;
    }
    posted_[name] = 0;
    observers_.push_back(platform::NotificationCenter::defaultCenter().addObserver(
        name, [this, name](const platform::Notification&) { ++posted_[name]; }));
  }
}

ScriptDriver::~ScriptDriver() = default;

// Answers 0 for a name no wait observes, and does not insert it.
std::size_t ScriptDriver::posts(const std::string& name) const {
  const auto found = posted_.find(name);
  return found == posted_.end() ? 0 : found->second;
}

int ScriptDriver::run(ScriptInput& input, std::ostream& errors) {
  // The error code keeps a failure to create the folder from throwing; its value is not checked.
  std::error_code error;
  std::filesystem::create_directories(folder_, error);
  std::ofstream transcript(folder_ / "transcript.txt", std::ios::trunc);
  // Draining first lets work queued by the launch finish before the first action inspects the
  // window.
  drain(input);
  for (const auto& action : actions_) {
    // This is computed before perform, while the focused field that decides masking is still the
    // one the action types into.
    const std::string text = shown(input, action);
    const auto failure = perform(input, action);
    if (failure) {
      transcript << "failed " << action.line << ' ' << text << ": " << *failure << '\n';
      errors << "yonderpicks: line " << action.line << ": " << text << ": " << *failure
             << '\n';
      // A picture of the screen at the moment of failure goes next to the transcript.
      const auto picture = input.screenshot();
      platform::writePNG(folder_ / "failure.png", picture);
      return 1;
    }
    // Flushing keeps the progress on disk even if a later action never returns.
    transcript << "ok " << action.line << ' ' << text << '\n' << std::flush;
    drain(input);
  }
  return 0;
}

void ScriptDriver::drain(ScriptInput& input) {
  // Each turn gives the input a non-sleeping turn and then one more loop pass. It stops when that
  // pass ran nothing, or after kMostTurnsPerAction turns, so a queue that keeps refilling cannot
  // hold the script forever.
  for (std::size_t turn = 0; turn < kMostTurnsPerAction; ++turn) {
    input.turn(std::chrono::milliseconds(0));
    if (platform::MainLoop::runOnce() == 0) {
      return;
    }
  }
}

std::optional<std::string> ScriptDriver::perform(ScriptInput& input, const ScriptAction& action) {
  platform::Window& window = input.window();
  // Points are taken from the views where they will be drawn.
  window.layoutIfNeeded();
  // Each case answers a failure reason or nullopt. arguments.front() is used only for kinds whose
  // shape requires at least one argument.
  switch (action.kind) {
    case ScriptAction::Kind::TapRow:
      return tapRow(input, action);
    case ScriptAction::Kind::Tap: {
      const auto point = platform::tapPointForTitle(window, action.arguments.front());
      if (!point) {
        return "nothing to tap titled \"" + action.arguments.front() + "\"";
      }
      input.tap(*point);
      return std::nullopt;
    }
    case ScriptAction::Kind::TapAt: {
      const auto& bounds = window.bounds();
      // Window points start at the top left and the far edges are excluded. In a 390 by 844
      // window, x 390 fails and x 389.5 passes.
      if (action.first < 0 || action.second < 0 || action.first >= bounds.size.width ||
          action.second >= bounds.size.height) {
        return "the point lies outside the window";
      }
      input.tap({action.first, action.second});
      return std::nullopt;
    }
    case ScriptAction::Kind::SelectTab: {
      // The parser accepted only whole numbers up to 1e9, so the cast is exact.
      const auto point = platform::tapPointForTabItem(window, static_cast<std::size_t>(action.first));
      if (!point) {
        return "no tab item " + action.arguments.front() + " on screen";
      }
      input.tap(*point);
      return std::nullopt;
    }
    case ScriptAction::Kind::Back: {
      const auto point = platform::tapPointForBackButton(window);
      if (!point) {
        return "no back button on screen";
      }
      input.tap(*point);
      return std::nullopt;
    }
    case ScriptAction::Kind::Swipe:
      return swipe(input, action.leftward);
    case ScriptAction::Kind::OpenUrl:
      platform::Application::shared().openUrl(action.arguments.front(), "");
      return std::nullopt;
    case ScriptAction::Kind::Wait:
      return wait(input, action);
    case ScriptAction::Kind::Settle:
      return settle(input, action.seconds);
    case ScriptAction::Kind::Screenshot:
      return screenshot(input, action.arguments.front());
    case ScriptAction::Kind::TapLink:
      return tapLink(input, action.arguments.front());
    case ScriptAction::Kind::Type:
      return type(input, action.arguments.front());
    case ScriptAction::Kind::Return:
      return returnKey(input);
    case ScriptAction::Kind::Fix:
      // A false answer from the location device is reported as location services being off.
      if (!platform::LocationDevice::deliverFix(deviceFix(action.first, action.second))) {
        return std::string("the location device gave no fix (location services off)");
      }
      return std::nullopt;
    case ScriptAction::Kind::Units:
      platform::setLocaleUsesMetricSystemForTesting(action.yes);
      platform::Application::shared().becomeActive();
      return std::nullopt;
    case ScriptAction::Kind::Reachable:
      platform::Reachability::shared().setStatusForTesting(
          action.yes ? platform::Reachability::kReachableViaWiFi : platform::Reachability::kNotReachable);
      return std::nullopt;
    case ScriptAction::Kind::TapId:
      return tapId(input, action.arguments.front());
    case ScriptAction::Kind::TapPin: {
      auto point = mapPinTapPoint(window, action.arguments.front());
      // The string alternative holds the reason no pin could be tapped.
      if (auto* reason = std::get_if<std::string>(&point)) {
        return std::move(*reason);
      }
      input.tap(std::get<platform::Point>(point));
      return std::nullopt;
    }
  }
  // This is reached only for a kind value outside the enumerators.
  return "unknown action";
}

std::optional<std::string> ScriptDriver::tapRow(ScriptInput& input, const ScriptAction& action) {
  // Only the frontmost visible table is used, even when others are on screen.
  const auto table = platform::frontmostVisibleViewOfType<platform::TableView>(input.window());
  if (table == nullptr) {
    return std::string("no table on screen");
  }
  const int section = static_cast<int>(action.first);
  const int row = static_cast<int>(action.second);
  // Section and row are non-negative from the parser, so only the upper bounds are checked. The
  // section is tested first so numberOfRows is asked only of one that exists.
  if (section >= table->numberOfSections() || row >= table->numberOfRows(section)) {
    return "the table has no row " + action.arguments[1] + " in section " + action.arguments[0];
  }
  const platform::IndexPath path{section, row};
  // Scrolling without animation and then laying out makes rectForRow match where the row is drawn
  // at the moment of the tap.
  table->scrollToRow(path, platform::TableViewScrollPosition::None, false);
  table->layoutIfNeeded();
  const platform::Rect rect = table->rectForRow(path);
  const platform::Point center{rect.origin.x + rect.size.width / 2,
                               rect.origin.y + rect.size.height / 2};
  // The row's centre in table coordinates becomes window points before the tap.
  input.tap(table->convertPointToView(center, nullptr));
  return std::nullopt;
}

std::optional<std::string> ScriptDriver::tapId(ScriptInput& input, const std::string& identifier) {
  // Matches the identifier exactly, and a view must also show some visible area to be tapped.
  const auto view = platform::frontmostVisibleView(input.window(), [&](platform::View& candidate) {
    return candidate.identifier() == identifier;
  });
  const auto area = view != nullptr ? platform::visibleRectInWindow(*view) : std::nullopt;
  if (!area) {
    return "no visible view with identifier \"" + identifier + "\"";
  }
  input.tap(platform::rectCenter(*area));
  return std::nullopt;
}

std::optional<std::string> ScriptDriver::swipe(ScriptInput& input, bool leftward) {
  // Pans across the frontmost visible page view controller's view, or across the whole window when
  // none is shown. The pan runs at half height, 4 points inside each edge. For example, an area
  // 390 wide at x 0 pans between 4 and 386.
  auto target = platform::frontmostVisibleView(input.window(), [](platform::View& view) {
    return dynamic_cast<platform::PageViewController*>(view.viewController()) != nullptr;
  });
  std::optional<platform::Rect> area;
  if (target != nullptr) {
    area = platform::visibleRectInWindow(*target);
  }
  if (!area) {
    area = input.window().bounds();
  }
  const double y = area->origin.y + area->size.height / 2;
  const double left = area->origin.x + kSwipeInset;
  const double right = area->origin.x + area->size.width - kSwipeInset;
  if (leftward) {
    input.pan({right, y}, {left, y});
  } else {
    input.pan({left, y}, {right, y});
  }
  return std::nullopt;
}

std::optional<std::string> ScriptDriver::wait(ScriptInput& input, const ScriptAction& action) {
  const std::string& name = action.arguments.front();
  const auto deadline = deadlineAfter(action.seconds);
  // A post not yet consumed satisfies the wait, even one that came before the wait began. With two
  // posts and two waits of the same name, both pass at once. The name is already in posted_ from
  // the constructor.
  while (posted_[name] <= consumed_[name]) {
    if (Clock::now() >= deadline) {
      // The message repeats the time as written, or the whole seconds of the default when none was
      // given.
      return "no \"" + name + "\" within " + (action.arguments.size() > 1
                                                  ? action.arguments[1]
                                                  : std::to_string(static_cast<long>(action.seconds))) +
             " s";
    }
    input.turn(kPollInterval);
  }
  // Consuming exactly one post leaves any others for later waits of the same name.
  ++consumed_[name];
  return std::nullopt;
}

std::optional<std::string> ScriptDriver::settle(ScriptInput& input, double seconds) {
  // A round is quiet only after a drain and only when all of these hold: the image loader is idle,
  // no web view is loading, the pending-work hook is absent or answers false, and the map view is
  // at rest. One further loop pass must then run nothing. Short-circuit evaluation runs that last
  // pass only when the others held.
  const auto deadline = deadlineAfter(seconds);
  for (;;) {
    drain(input);
    const bool quiet = platform::ImageLoader::shared().isIdle() &&
                       !anyWebViewLoading(input.window()) && !(pendingWork_ && pendingWork_()) &&
                       mapViewOnScreenRests(input.window()) && platform::MainLoop::runOnce() == 0;
    if (quiet) {
      return std::nullopt;
    }
    if (Clock::now() >= deadline) {
      return std::string("still busy when the time ran out");
    }
    // Sleeps up to 5 ms per round so loads and timers can progress.
    input.turn(kPollInterval);
  }
}

std::optional<std::string> ScriptDriver::screenshot(ScriptInput& input, const std::string& name) {
  // The picture is written into the script's folder under a name the parser limited to a plain
  // ".png" file name.
  const auto written = platform::writePNG(folder_ / name, input.screenshot());
  if (!written) {
    return "cannot write " + name + ": " + written.error();
  }
  return std::nullopt;
}

std::string ScriptDriver::shown(ScriptInput& input, const ScriptAction& action) const {
  // Only a type action into a secure field is masked. All other kinds, and non-secure fields, show
  // the line as written.
  if (action.kind != ScriptAction::Kind::Type) {
    return action.text;
  }
  const auto field = std::dynamic_pointer_cast<platform::TextField>(input.window().firstResponder());
  return field != nullptr && field->isSecureTextEntry() ? std::string("type \"***\"") : action.text;
}

std::optional<std::string> ScriptDriver::tapLink(ScriptInput& input, const std::string& url) {
  const auto web = platform::frontmostVisibleViewOfType<platform::WebView>(input.window());
  if (web == nullptr) {
    return std::string("no web view on screen");
  }
  for (const auto& link : web->links()) {
    // The URL must match exactly, and the first matching link is loaded.
    if (link.url == url) {
      // The page's delegate decides as for a tap, wherever the link lies in the content.
      web->loadRequest(link.url);
      return std::nullopt;
    }
  }
  return "no link to \"" + url + "\" on the page";
}

std::optional<std::string> ScriptDriver::type(ScriptInput& input, const std::string& text) {
  // Text goes to whatever view holds the focus, and only a text field is accepted.
  const auto field = std::dynamic_pointer_cast<platform::TextField>(input.window().firstResponder());
  if (field == nullptr) {
    return std::string("no text field has the focus");
  }
  // The field's whole text is replaced, not appended to.
  field->replaceText(text);
  return std::nullopt;
}

std::optional<std::string> ScriptDriver::returnKey(ScriptInput& input) {
  // Return is sent only to a focused text field, as with type.
  const auto field = std::dynamic_pointer_cast<platform::TextField>(input.window().firstResponder());
  if (field == nullptr) {
    return std::string("no text field has the focus");
  }
  field->returnKey();
  return std::nullopt;
}
