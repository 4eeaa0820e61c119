/*
 * Exercises three small views without the screens fixture: SpinView showing and hiding its
 * message, NonClippingNavigationController letting a screen draw above its top edge, and the
 * view-tree printer together with scrollToTop. Each test binds the main loop to its own thread
 * before it creates any view.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/screens/NonClippingNavigationController.h"
#include "app/screens/SpinView.h"
#include "app/screens/ViewUtilities.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/toolkit/Bitmap.h"
#include "platform/ui/toolkit/Colors.h"
#include "platform/ui/toolkit/Label.h"
#include "platform/ui/toolkit/Rendering.h"
#include "platform/ui/toolkit/TableView.h"
#include "platform/ui/toolkit/TableViewCell.h"
#include "platform/ui/toolkit/Window.h"

namespace {

TEST(SpinViewTest, StartShowsTheMessageAndStopHidesIt) {
  platform::MainLoop::bindToCurrentThread();
  SpinView spin({{0, 0}, {320, 568}});
  EXPECT_TRUE(spin.isHidden());
  spin.startSpinningWithMessage("Loading");
  EXPECT_FALSE(spin.isHidden());
  EXPECT_EQ(spin.label()->text(), "Loading");
  // Starting both sets the label text and animates the spinner.
  EXPECT_TRUE(spin.spinner()->isAnimating());
  spin.stopSpinning();
  EXPECT_TRUE(spin.isHidden());
  // Stopping also clears the text, and a later start writes the new message.
  EXPECT_EQ(spin.label()->text(), "");
  EXPECT_FALSE(spin.spinner()->isAnimating());
  spin.startSpinningWithMessage("Again");
  EXPECT_EQ(spin.label()->text(), "Again");
}

TEST(NonClippingNavigationControllerTest, AScreenMayDrawAboveItsTopEdge) {
  platform::MainLoop::bindToCurrentThread();
  auto window = std::make_shared<platform::Window>(platform::Rect{{0, 0}, {320, 568}});
  auto screen = std::make_shared<platform::ViewController>();
  auto navigation = std::make_shared<NonClippingNavigationController>(screen);
  // The bar is hidden without animation, so the screen's view begins at the navigation view's top
  // edge.
  navigation->setNavigationBarHidden(true, false);
  // The navigation area starts 100 points down, so there is room above it.
  auto host = std::make_shared<platform::ViewController>();
  window->setRootViewController(host);
  window->makeKeyAndVisible();
  host->addChild(navigation);
  navigation->view()->setFrame({{0, 100}, {320, 468}});
  host->view()->addSubview(navigation->view());
  // The red strip runs from 10 points above the screen's origin to 10 below it, so half of it lies
  // outside the screen's own bounds.
  auto above = std::make_shared<platform::View>(platform::Rect{{0, -10}, {320, 20}});
  above->setBackgroundColor(platform::redColor());
  screen->view()->addSubview(above);
  navigation->view()->layoutIfNeeded();
  navigation->viewDidLayoutSubviews();
  // Neither the container around the screen's view, its parent, nor the navigation view may clip,
  // or the part above the edge would be cut away.
  auto* container = screen->view()->superview();
  ASSERT_NE(container, nullptr);
  EXPECT_FALSE(container->clipsToBounds());
  ASSERT_NE(container->superview(), nullptr);
  EXPECT_FALSE(container->superview()->clipsToBounds());
  EXPECT_FALSE(navigation->view()->clipsToBounds());
  const auto origin = screen->view()->convertPointToView({0, 0}, nullptr);
  const auto image = platform::renderWindow(*window, 1).toRGBAImage();
  // Samples 5 points above the screen's origin at x 160; rendering at scale 1 makes points equal
  // pixels.
  const int y = static_cast<int>(origin.y) - 5;
  const auto* p = image.pixels.data() + (static_cast<std::size_t>(y) * image.width + 160) * 4;
  EXPECT_GE(origin.y, 100);
  EXPECT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), (std::array<int, 3>{255, 0, 0}));
}

// 100 rows at 51 points give 5100 points of content, far taller than the 455-point table, so there
// is room to scroll. All rows share the "row" reuse identifier.
class RowsSource : public platform::TableViewDataSource {
 public:
  int numberOfRows(platform::TableView&, int) override { return 100; }
  std::shared_ptr<platform::TableViewCell> cellForRow(platform::TableView& table,
                                                      const platform::IndexPath&) override {
    auto cell = table.dequeueReusableCell("row");
    return cell ? cell : std::make_shared<platform::TableViewCell>("row");
  }
};

TEST(ViewUtilitiesTest, WalkPrintsTheTreeAndScrollToTopGoesHome) {
  platform::MainLoop::bindToCurrentThread();
  platform::View root({{0, 0}, {10, 10}});
  auto child = std::make_shared<platform::Label>(platform::Rect{{0, 0}, {320, 51}});
  child->setTag(1);
  child->addSubview(std::make_shared<platform::View>(platform::Rect{{1, 2}, {3, 4}}));
  root.addSubview(child);
  std::ostringstream out;
  // walkAtDepth prints a heading for the root, then each view on its own line, indented two spaces
  // per level below the root.
  walkAtDepth(root, 0, out);
  EXPECT_EQ(out.str(), "Children of " + root.description() + ":\n" + root.description() + "\n  " +
                           child->description() + "\n    " +
                           child->subviews()[0]->description() + "\n");
  // A label's description includes its frame and tag.
  EXPECT_NE(out.str().find("<Label frame=(0 0; 320 51) tag=1>"), std::string::npos);

  auto source = std::make_shared<RowsSource>();
  platform::TableView table({{0, 0}, {320, 455}});
  table.setDataSource(source);
  table.setRowHeight(51);
  // Putting row 50 at the top moves the offset down; scrollToTop brings it back to (0, 0).
  table.scrollToRow({0, 50}, platform::TableViewScrollPosition::Top, false);
  EXPECT_GT(table.contentOffset().y, 0);
  scrollToTop(table);
  EXPECT_EQ(table.contentOffset(), (platform::Point{0, 0}));
}

}  // namespace
