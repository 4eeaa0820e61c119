/*
 * Tests basic View behaviour: description strings, hierarchy and coordinate conversion,
 * autoresizing with layout counting, hit testing for touches, and edge constraints that can be
 * switched. TouchRecorder counts the touches that begin and end on it. Touches are sent through
 * TouchSynthesizer to a key window, so delivery goes through the window's own hit testing.
 */
#include <gtest/gtest.h>

#include "platform/ui/toolkit/EdgeConstraint.h"
#include "platform/ui/toolkit/Label.h"
#include "platform/ui/toolkit/TouchSynthesizer.h"
#include "platform/ui/toolkit/Window.h"
#include "tests/platform/ui/toolkit/ToolkitTestSupport.h"

namespace platform {
namespace {

using testing::ToolkitTest;

// Counts what reaches it.
class TouchRecorder : public View {
 public:
  using View::View;
  // Counts touches rather than events, so one two-finger event would add two.
  void touchesBegan(const TouchSet& touches, const TouchEvent&) override { began += static_cast<int>(touches.size()); }
  void touchesEnded(const TouchSet& touches, const TouchEvent&) override { ended += static_cast<int>(touches.size()); }
  int began = 0;
  int ended = 0;
};

class ViewTest : public ToolkitTest {};

TEST_F(ViewTest, DescriptionNamesClassFrameTagAndHiddenState) {
  auto label = std::make_shared<Label>(Rect{{0, 0}, {320, 51}});
  label->setTag(1);
  // Frame numbers print as given, including -2.5. The plain view has no tag set and no tag
  // appears, and "hidden" shows only once it is set.
  EXPECT_EQ(label->description(), "<Label frame=(0 0; 320 51) tag=1>");
  View plain(Rect{{-2.5, 10}, {3, 4}});
  plain.setHidden(true);
  EXPECT_EQ(plain.description(), "<View frame=(-2.5 10; 3 4) hidden>");
}

TEST_F(ViewTest, HierarchyTagsAndCoordinates) {
  auto root = std::make_shared<View>(Rect{{0, 0}, {320, 568}});
  auto child = std::make_shared<View>(Rect{{10, 20}, {100, 100}});
  auto grandchild = std::make_shared<View>(Rect{{5, 5}, {10, 10}});
  grandchild->setTag(7);
  root->addSubview(child);
  child->addSubview(grandchild);
  EXPECT_EQ(root->viewWithTag(7), grandchild);
  EXPECT_EQ(root->viewWithTag(99), nullptr);
  // Offsets add up: (10, 20) + (5, 5) = (15, 25).
  EXPECT_EQ(grandchild->convertPointToView({0, 0}, root.get()), (Point{15, 25}));
  // A scrolled superview moves its content.
  child->setBounds({{0, 10}, {100, 100}});
  // A bounds origin of y 10 shifts the child's content up by 10, so 25 - 10 = 15.
  EXPECT_EQ(grandchild->convertPointToView({0, 0}, root.get()), (Point{15, 15}));
  // Adding a view elsewhere moves it; a view never goes below itself.
  root->addSubview(grandchild);
  EXPECT_EQ(grandchild->superview(), root.get());
  EXPECT_TRUE(child->subviews().empty());
  // root is now grandchild's superview, so this would form a cycle and is refused.
  grandchild->addSubview(root);
  EXPECT_EQ(root->superview(), nullptr);
}

TEST_F(ViewTest, AutoresizingFollowsTheSuperviewAndLayoutRunsOnce) {
  struct Counting : View {
    using View::View;
    int layouts = 0;
    void layoutSubviews() override { ++layouts; }
  };
  auto parent = std::make_shared<Counting>(Rect{{0, 0}, {320, 480}});
  auto bottomBar = std::make_shared<View>(Rect{{0, 431}, {320, 49}});
  bottomBar->setAutoresizingMask(kAutoresizeFlexibleWidth | kAutoresizeFlexibleTopMargin);
  auto filler = std::make_shared<View>(Rect{{0, 0}, {320, 431}});
  filler->setAutoresizingMask(kAutoresizeFlexibleWidth | kAutoresizeFlexibleHeight);
  parent->addSubview(bottomBar);
  parent->addSubview(filler);
  parent->layoutIfNeeded();
  // The second call finds nothing pending, so layoutSubviews has run once.
  parent->layoutIfNeeded();
  EXPECT_EQ(parent->layouts, 1);
  parent->setFrame({{0, 0}, {375, 667}});
  // The parent grew by 55 in width and 187 in height. The bar keeps its height and moves down to
  // 431 + 187 = 618, and the filler takes the extra height, 431 + 187 = 618.
  EXPECT_EQ(bottomBar->frame(), (Rect{{0, 618}, {375, 49}}));
  EXPECT_EQ(filler->frame(), (Rect{{0, 0}, {375, 618}}));
  parent->layoutIfNeeded();
  // Changing the frame marked the parent for layout again.
  EXPECT_EQ(parent->layouts, 2);
}

TEST_F(ViewTest, OnlyVisibleInteractiveViewsInsideClippingAncestorsReceiveTouches) {
  auto windowHandle = std::make_shared<Window>();
  Window& window = *windowHandle;
  window.makeKeyAndVisible();
  auto make = [&](Rect frame) {
    auto view = std::make_shared<TouchRecorder>(frame);
    window.addSubview(view);
    return view;
  };
  auto hidden = make({{0, 0}, {50, 50}});
  hidden->setHidden(true);
  auto transparent = make({{50, 0}, {50, 50}});
  transparent->setAlpha(0);
  auto inert = make({{100, 0}, {50, 50}});
  inert->setUserInteractionEnabled(false);
  auto clipping = make({{150, 0}, {50, 50}});
  clipping->setClipsToBounds(true);
  // At (0, 60) inside clipping, this child lies outside its 50 x 50 parent, so the tap at (175,
  // 85) could reach it only if clipping were ignored.
  auto clipped = std::make_shared<TouchRecorder>(Rect{{0, 60}, {50, 50}});
  clipping->addSubview(clipped);
  auto open = make({{200, 0}, {50, 50}});
  auto outside = std::make_shared<TouchRecorder>(Rect{{0, 60}, {50, 50}});
  open->addSubview(outside);

  TouchSynthesizer fingers(window);
  // One tap per view, each aimed at the centre of a view or of an out-of-bounds child.
  for (Point at : {Point{25, 25}, Point{75, 25}, Point{125, 25}, Point{175, 85}, Point{225, 85}}) {
    fingers.tap(at);
  }
  // Hidden, zero-alpha, interaction-disabled and clipped-away views all receive no touches.
  for (const auto& view : {hidden, transparent, inert, clipped}) {
    EXPECT_EQ(view->began, 0) << view->description();
  }
  // The window behind got the touches that found nobody else.
  EXPECT_EQ(outside->began, 1) << "a non-clipping parent lets its child take touches outside it";
  // The began and ended counts show that the whole tap went to the child.
  EXPECT_EQ(outside->ended, 1);
}

TEST_F(ViewTest, EdgeConstraintsSwitchBetweenBottoms) {
  auto screen = std::make_shared<View>(Rect{{0, 0}, {320, 504}});
  auto content = std::make_shared<View>(Rect{{0, 0}, {320, 100}});
  auto tabs = std::make_shared<View>(Rect{{0, 455}, {320, 49}});
  screen->addSubview(content);
  screen->addSubview(tabs);
  auto toTabs = EdgeConstraint::make(content, Edge::Bottom, tabs, Edge::Top);
  auto toBottom = std::make_shared<EdgeConstraint>(content, Edge::Bottom, screen, Edge::Bottom, 0);
  screen->layoutIfNeeded();
  // The top stays at 0, so pinning the bottom to the tabs' top gives a height of 455.
  EXPECT_EQ(content->frame().size.height, 455);
  toTabs->deactivate();
  toBottom->activate();
  screen->layoutIfNeeded();
  // Now pinned to the screen's bottom, which gives 504.
  EXPECT_EQ(content->frame().size.height, 504);
  toBottom->remove();
  toBottom->activate();
  // A removed constraint stays inactive even when activated again.
  EXPECT_FALSE(toBottom->isActive());
  EXPECT_TRUE(screen->constraints().size() == 1);
}

}  // namespace
}  // namespace platform
