/*
 * Drives a PageViewController with synthesized pans over eight pages numbered 0 to 7, and checks
 * page turning, the delegate's will/did calls and the page control. Pages acts as both the data
 * source and the delegate. It hands out neighbours only inside 0..7, so there is no wrapping, and
 * it records each delegate call as a string. Its current index moves only when a transition
 * completes, and presentationIndex reports that index to the page control. Each Page holds a tall
 * vertical ScrollView, so vertical pans go to the page and not to the pager.
 */
#include <gtest/gtest.h>

#include "platform/ui/toolkit/PageViewController.h"
#include "platform/ui/toolkit/ScrollView.h"
#include "platform/ui/toolkit/TouchSynthesizer.h"
#include "platform/ui/toolkit/Window.h"
#include "tests/platform/ui/toolkit/ToolkitTestSupport.h"

namespace platform {
namespace {

using testing::ToolkitTest;

// The index is fixed at construction; the data source and shownIndex read it by casting each shown
// controller to Page.
class Page : public ViewController {
 public:
  explicit Page(int index) : index(index) {}
  const int index;

 protected:
  void viewDidLoad() override {
    // A page that scrolls vertically, as a web page does.
    auto scroll = std::make_shared<ScrollView>(view()->bounds());
    // The content is 2000 points tall, far taller than the page, so a vertical pan has room to
    // scroll inside it.
    scroll->setContentSize({320, 2000});
    view()->addSubview(scroll);
  }
};

class Pages : public PageViewControllerDataSource, public PageViewControllerDelegate {
 public:
  std::shared_ptr<ViewController> viewControllerBefore(PageViewController&, ViewController& page) override {
    const int index = static_cast<Page&>(page).index;
    // Page 0 has nothing before it, so a rightward swipe on the first page produces no transition
    // and no delegate calls.
    return index > 0 ? std::make_shared<Page>(index - 1) : nullptr;
  }
  std::shared_ptr<ViewController> viewControllerAfter(PageViewController&, ViewController& page) override {
    const int index = static_cast<Page&>(page).index;
    return index < 7 ? std::make_shared<Page>(index + 1) : nullptr;
  }
  std::optional<int> presentationCount(PageViewController&) override {
    // Count and index are given or withheld together; with both withheld the pager shows no page
    // control.
    return withIndicator ? std::optional<int>(8) : std::nullopt;
  }
  std::optional<int> presentationIndex(PageViewController&) override {
    return withIndicator ? std::optional<int>(current) : std::nullopt;
  }
  void willTransitionTo(PageViewController&, const std::vector<std::shared_ptr<ViewController>>& pending) override {
    // This only remembers the pending page; current changes in didFinishAnimating, and only when
    // the transition completed, so a cancelled swipe leaves the indicator where it was.
    next = static_cast<Page&>(*pending.front()).index;
    calls.push_back("will " + std::to_string(next));
  }
  void didFinishAnimating(PageViewController&, bool finished, const std::vector<std::shared_ptr<ViewController>>&,
                          bool completed) override {
    calls.push_back(std::string("did ") + (finished ? "finished" : "unfinished") + (completed ? " completed" : " cancelled"));
    if (completed) {
      current = next;
    }
  }
  bool withIndicator = true;
  int current = 0;
  int next = 0;
  std::vector<std::string> calls;
};

class PageViewControllerTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    window_ = std::make_shared<Window>();
    pager_ = std::make_shared<PageViewController>();
    pages_ = std::make_shared<Pages>();
    pager_->setDataSource(pages_);
    pager_->setDelegate(pages_);
    // Starts on page 0 without animation, before the window shows the pager.
    pager_->setViewControllers({std::make_shared<Page>(0)}, PageNavigationDirection::Forward, false);
    window_->setRootViewController(pager_);
    window_->makeKeyAndVisible();
    pump();
  }
  // Assumes every shown controller is a Page; the cast is unchecked.
  int shownIndex() const { return static_cast<Page&>(*pager_->viewControllers().front()).index; }

  std::shared_ptr<Window> window_;
  std::shared_ptr<PageViewController> pager_;
  std::shared_ptr<Pages> pages_;
};

TEST_F(PageViewControllerTest, SwipesTurnPagesWithoutWrappingAndShortOnesGoBack) {
  TouchSynthesizer fingers(*window_);
  fingers.pan({20, 300}, {300, 300});
  pump();
  EXPECT_TRUE(pages_->calls.empty()) << "no page before the first";
  EXPECT_EQ(shownIndex(), 0);

  // A long leftward swipe across most of the width turns forward to page 1. The 10-point vertical
  // drift does not stop it counting as horizontal.
  fingers.pan({300, 300}, {20, 310});
  pump();
  EXPECT_EQ(pages_->calls, (std::vector<std::string>{"will 1", "did finished completed"}));
  EXPECT_EQ(shownIndex(), 1);
  ASSERT_TRUE(pager_->pageControl());
  EXPECT_EQ(pager_->pageControl()->currentPage(), 1);
  EXPECT_EQ(pager_->pageControl()->numberOfPages(), 8);

  pages_->calls.clear();
  // A 100-point swipe starts a transition to page 2 but is too short to complete it, so the page
  // springs back to x = 0.
  fingers.pan({300, 300}, {200, 300});
  pump();
  EXPECT_EQ(pages_->calls, (std::vector<std::string>{"will 2", "did finished cancelled"}));
  EXPECT_EQ(shownIndex(), 1);
  EXPECT_EQ(pager_->pageControl()->currentPage(), 1);
  EXPECT_EQ(pager_->viewControllers().front()->view()->frame().origin.x, 0);

  // A vertical pan is the page's own.
  pages_->calls.clear();
  fingers.pan({160, 400}, {160, 100});
  pump();
  EXPECT_TRUE(pages_->calls.empty());

  // current is set before the jump, so the page control reads 7 from presentationIndex as soon as
  // setViewControllers returns.
  pages_->current = 7;
  pager_->setViewControllers({std::make_shared<Page>(7)}, PageNavigationDirection::Forward, true);
  EXPECT_EQ(pager_->pageControl()->currentPage(), 7);
  fingers.pan({300, 300}, {10, 300});
  pump();
  EXPECT_TRUE(pages_->calls.empty()) << "no page after the last";
}

TEST_F(PageViewControllerTest, NoPageControlWithoutCountAndIndex) {
  pages_->withIndicator = false;
  pager_->setViewControllers({std::make_shared<Page>(3)}, PageNavigationDirection::Reverse, false);
  EXPECT_EQ(pager_->pageControl(), nullptr);
  window_->layoutIfNeeded();
  // With no page control, the page keeps the full 568-point height of the window.
  EXPECT_EQ(pager_->viewControllers().front()->view()->frame().size.height, 568);
}

}  // namespace
}  // namespace platform
