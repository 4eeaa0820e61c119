/*
 * Checks the seeded defaults of the shared screen, device and alert presenter objects, and how
 * alerts are queued and answered. Setters change the shared objects in place, so later reads in
 * the same test see the new values. The presenter keeps alerts in the order shown until a button
 * tap or dismissAll removes them.
 */
#include <gtest/gtest.h>

#include "platform/runloop/MainLoop.h"
#include "platform/ui/AlertPresenter.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"

using namespace platform;

TEST(UiSeed, DefaultsAndHostSettings) {
  EXPECT_EQ(Screen::main().bounds(), (Rect{{0, 0}, {320, 568}}));
  Screen::main().setBoundsSize({375, 667});
  EXPECT_EQ(Screen::main().bounds().size, (Size{375, 667}));
  EXPECT_EQ(Screen::main().scale(), 2.0);
  Screen::main().setScale(3.0);
  EXPECT_EQ(Screen::main().scale(), 3.0);
  EXPECT_EQ(Device::current().systemName(), "iOS");
  EXPECT_EQ(Device::current().systemVersion(), "8.0");
  EXPECT_EQ(Device::current().model(), "iPhone");
}

TEST(UiSeed, AlertsAreKeptInOrderUntilDismissed) {
  auto& presenter = AlertPresenter::shared();
  presenter.show({"A", std::nullopt, {"OK"}});
  presenter.show({"B", "m", {"OK"}});
  ASSERT_EQ(presenter.visibleAlerts().size(), 2u);
  // dismissAll hands back the removed alerts, oldest first.
  const auto dismissed = presenter.dismissAll();
  EXPECT_EQ(dismissed[0].title, "A");
  EXPECT_EQ(dismissed[1].message, "m");
  EXPECT_TRUE(presenter.visibleAlerts().empty());
}

TEST(UiSeed, TappingAButtonDismissesTheOldestAlertAndTellsItOnTheMainQueue) {
  MainLoop::bindToCurrentThread();
  auto& presenter = AlertPresenter::shared();
  std::vector<int> answers;
  Alert first{"First", std::nullopt, {"No", "Yes"}};
  first.tag = 88;
  first.didDismiss = [&](int index) { answers.push_back(index); };
  presenter.show(first);
  presenter.show({"Second", std::nullopt, {"OK"}});
  EXPECT_EQ(presenter.visibleAlerts().front().tag, 88);
  // Index 2 is past the oldest alert's two buttons, so the tap is refused and nothing is
  // dismissed.
  EXPECT_FALSE(presenter.tapButton(2));
  EXPECT_TRUE(presenter.tapButton(1));
  // The didDismiss callback is posted to the main loop, so it only runs on the next runOnce.
  EXPECT_TRUE(answers.empty());
  MainLoop::runOnce();
  EXPECT_EQ(answers, std::vector<int>{1});
  ASSERT_EQ(presenter.visibleAlerts().size(), 1u);
  EXPECT_EQ(presenter.visibleAlerts().front().title, "Second");
  EXPECT_TRUE(presenter.tapButton(0));
  EXPECT_FALSE(presenter.tapButton(0));
}
