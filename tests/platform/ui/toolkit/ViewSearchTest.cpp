/*
 * Checks that view searches find only what a user could tap right now: the frontmost visible view
 * of a type, and the tap point of a titled control. A root screen with a table and an "Edit"
 * button is searched first. It is then covered by a presented navigation screen that carries its
 * own "Edit" bar button.
 */
#include <gtest/gtest.h>

#include "platform/ui/toolkit/Button.h"
#include "platform/ui/toolkit/NavigationController.h"
#include "platform/ui/toolkit/TableView.h"
#include "platform/ui/toolkit/ViewSearch.h"
#include "platform/ui/toolkit/Window.h"
#include "tests/platform/ui/toolkit/ToolkitTestSupport.h"

namespace platform {
namespace {

using testing::ToolkitTest;

class ViewSearchTest : public ToolkitTest {};

TEST_F(ViewSearchTest, OnlyWhatIsFrontmostAndEnabledIsFound) {
  auto windowHandle = std::make_shared<Window>();
  Window& window = *windowHandle;
  auto rootController = std::make_shared<ViewController>();
  auto table = std::make_shared<TableView>(Rect{{0, 0}, {320, 455}});
  rootController->view()->addSubview(table);
  auto buried = std::make_shared<Button>(Button::Type::System, Rect{{10, 480}, {100, 30}});
  buried->setTitle("Edit");
  rootController->view()->addSubview(buried);
  window.setRootViewController(rootController);
  window.makeKeyAndVisible();
  EXPECT_EQ(frontmostVisibleViewOfType<TableView>(window), table);
  EXPECT_TRUE(tapPointForTitle(window, "Edit"));
  buried->setEnabled(false);
  // A disabled button is skipped even though it is visible.
  EXPECT_FALSE(tapPointForTitle(window, "Edit"));
  // Re-enabled so that the later search would find it if the presented screen did not hide it.
  buried->setEnabled(true);

  auto covering = std::make_shared<NavigationController>(std::make_shared<ViewController>());
  covering->topViewController()->navigationItem()->setRightBarButtonItem(
      std::make_shared<BarButtonItem>("Edit", BarButtonItemStyle::Bordered));
  rootController->present(covering, false);
  // Runs queued work so the presentation has taken effect before searching.
  pump();
  EXPECT_EQ(frontmostVisibleViewOfType<TableView>(window), nullptr) << "covered by the presented screen";
  const auto edit = tapPointForTitle(window, "Edit");
  ASSERT_TRUE(edit);
  // The bar sits at the top, while the buried button spans y 480 to 510.
  EXPECT_LT(edit->y, 64) << "the bar button in front, not the one underneath";
  // The presented controller is the root of its stack, so there is no back button.
  EXPECT_FALSE(tapPointForBackButton(window));
}

}  // namespace
}  // namespace platform
