#include <gtest/gtest.h>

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
  const auto dismissed = presenter.dismissAll();
  EXPECT_EQ(dismissed[0].title, "A");
  EXPECT_EQ(dismissed[1].message, "m");
  EXPECT_TRUE(presenter.visibleAlerts().empty());
}
