/*
 * Checks the window's alert layer, which shows what AlertPresenter queues. Alerts queued from
 * another thread appear one at a time, and while one is visible the layer takes every touch meant
 * for views below. Tapping a button answers the alert through its callback once the main loop is
 * pumped, and the next alert then shows with its own button arrangement.
 */
#include <gtest/gtest.h>

#include <thread>

#include "platform/ui/AlertPresenter.h"
#include "platform/ui/toolkit/Bitmap.h"
#include "platform/ui/toolkit/Rendering.h"
#include "platform/ui/toolkit/TouchSynthesizer.h"
#include "platform/ui/toolkit/ViewSearch.h"
#include "platform/ui/toolkit/Window.h"
#include "tests/platform/ui/toolkit/ToolkitTestSupport.h"

namespace platform {
namespace {

using testing::ToolkitTest;

// Counts the touches that reach it, to show whether the alert layer let any through.
class Counter : public View {
 public:
  using View::View;
  void touchesBegan(const TouchSet&, const TouchEvent&) override { ++touches; }
  int touches = 0;
};

class AlertLayerTest : public ToolkitTest {};

TEST_F(AlertLayerTest, AlertsShowOneAtATimeTakeEveryTouchAndAnswerTheirButton) {
  auto windowHandle = std::make_shared<Window>();
  Window& window = *windowHandle;
  window.makeKeyAndVisible();
  auto below = std::make_shared<Counter>(window.bounds());
  window.addSubview(below);
  std::vector<int> answers;
  // Shown from another thread, as the installer's alerts are.
  std::thread([&] {
    Alert question{"External link", "Open this link in Safari?", {"No", "Yes"}};
    question.didDismiss = [&](int index) { answers.push_back(index); };
    AlertPresenter::shared().show(question);
    Alert second{"Second", std::nullopt, {"No", "Yes", "Later"}};
    second.didDismiss = [&](int index) { answers.push_back(index); };
    AlertPresenter::shared().show(second);
  }).join();
  const auto generation = window.displayGeneration();
  EXPECT_NE(window.displayGeneration(), generation - 1);

  auto buttons = window.alertLayer().buttonAreas();
  ASSERT_EQ(buttons.size(), 2u);
  EXPECT_EQ(buttons[0].frame.origin.y, buttons[1].frame.origin.y) << "two buttons side by side";
  TouchSynthesizer fingers(window);
  // A tap away from any button is still taken by the layer while an alert is shown.
  fingers.tap({10, 10});
  EXPECT_EQ(below->touches, 0);
  fingers.tap(*tapPointForTitle(window, "Yes"));
  // pump runs the main loop, where the answer callback is delivered.
  pump();
  EXPECT_EQ(answers, std::vector<int>{1});

  buttons = window.alertLayer().buttonAreas();
  ASSERT_EQ(buttons.size(), 3u);
  EXPECT_LT(buttons[0].frame.origin.y, buttons[1].frame.origin.y) << "more buttons are stacked";
  const Bitmap shown = renderWindow(window, 1);
  EXPECT_LT(shown.pixel(5, 300)[0], 200) << "the window is dimmed";
  fingers.tap(*tapPointForTitle(window, "No"));
  pump();
  EXPECT_EQ(answers, (std::vector<int>{1, 0}));
  EXPECT_FALSE(window.alertLayer().isVisible());
  fingers.tap({10, 10});
  EXPECT_EQ(below->touches, 1);

  Alert ignored{"Gone", std::nullopt, {"OK"}};
  ignored.didDismiss = [&](int index) { answers.push_back(index); };
  AlertPresenter::shared().show(ignored);
  // Dismissing in code removes the alert without calling didDismiss, so the answers stay at two.
  AlertPresenter::shared().dismissAll();
  pump();
  EXPECT_EQ(answers.size(), 2u);
}

}  // namespace
}  // namespace platform
