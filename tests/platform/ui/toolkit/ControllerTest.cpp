/*
 * Drives the toolkit's container controllers inside a real window. It covers navigation push and
 * pop appearance order and back-button titles, tab selection and its delegate, layout of views
 * that keep clear of bars, modal presentation, the side menu, and controllers built from
 * registered layouts. Screen records each appearance callback into the shared journal and counts
 * viewDidLoad. The fixture clears the journal and makes a fresh window for each test.
 * Will-callbacks arrive at once and did-callbacks only after pump() runs the main loop.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/toolkit/Layouts.h"
#include "platform/ui/toolkit/NavigationController.h"
#include "platform/ui/toolkit/SideMenuController.h"
#include "platform/ui/toolkit/TabBarController.h"
#include "platform/ui/toolkit/TouchSynthesizer.h"
#include "platform/ui/toolkit/ViewSearch.h"
#include "platform/ui/toolkit/Window.h"
#include "tests/platform/ui/toolkit/ToolkitTestSupport.h"

namespace platform {
namespace {

using testing::ToolkitTest;

// Shared by every Screen so one vector shows how appearance callbacks of different controllers
// interleave; it is cleared in SetUp and before each checked step.
std::vector<std::string> journal;

// Writes its appearance callbacks to the journal under its name; the name also becomes its title,
// which the next controller's back button reads.
class Screen : public ViewController {
 public:
  explicit Screen(std::string name) : name_(std::move(name)) { setTitle(name_); }
  int loads = 0;

 protected:
  void viewDidLoad() override { ++loads; }
  void viewWillAppear(bool) override { journal.push_back(name_ + " will-appear"); }
  void viewDidAppear(bool) override { journal.push_back(name_ + " did-appear"); }
  void viewWillDisappear(bool) override { journal.push_back(name_ + " will-disappear"); }
  void viewDidDisappear(bool) override { journal.push_back(name_ + " did-disappear"); }

 private:
  std::string name_;
};

// Counts delegate calls; allow is returned to the should-select question, so setting it false
// vetoes a tapped tab.
class TabRecorder : public TabBarControllerDelegate {
 public:
  std::optional<bool> tabBarControllerShouldSelect(TabBarController&, ViewController&) override {
    ++asked;
    return allow;
  }
  void tabBarControllerDidSelect(TabBarController&, ViewController&) override { ++selected; }
  int asked = 0;
  int selected = 0;
  bool allow = true;
};

class ControllerTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    journal.clear();
    window_ = std::make_shared<Window>();
  }
  std::shared_ptr<Window> window_;
};

TEST_F(ControllerTest, PushAndPopCallAppearanceInOrderAndTheBackButtonReadsThePreviousTitle) {
  auto a = std::make_shared<Screen>("A");
  auto b = std::make_shared<Screen>("B");
  auto navigation = std::make_shared<NavigationController>(a);
  window_->setRootViewController(navigation);
  window_->makeKeyAndVisible();
  pump();
  // The initial appearance of A is not under test, so its entries are dropped.
  journal.clear();

  navigation->pushViewController(b, true);
  // Pushing loads B's view right away, before the animation finishes.
  EXPECT_EQ(b->loads, 1);
  EXPECT_EQ(journal, (std::vector<std::string>{"A will-disappear", "B will-appear"}));
  EXPECT_DOUBLE_EQ(View::lastAnimationDuration(), NavigationController::kPushDuration);
  pump();
  EXPECT_EQ(journal, (std::vector<std::string>{"A will-disappear", "B will-appear", "A did-disappear", "B did-appear"}));
  window_->layoutIfNeeded();
  ASSERT_TRUE(navigation->navigationBar().backButton());
  EXPECT_EQ(navigation->navigationBar().backButton()->currentTitle(), "A");

  journal.clear();
  TouchSynthesizer(*window_).tap(*tapPointForBackButton(*window_));
  pump();
  EXPECT_EQ(journal, (std::vector<std::string>{"B will-disappear", "A will-appear", "B did-disappear", "A did-appear"}));
  EXPECT_EQ(navigation->topViewController(), a);
  // Popping leaves B's view loaded, so the count stays at 1.
  EXPECT_EQ(b->loads, 1);
  EXPECT_EQ(navigation->popViewController(true), nullptr) << "the root stays";

  // Without a title the previous item reads "Back"; its back item wins over its title.
  auto untitled = std::make_shared<Screen>("");
  // Replacing the stack without animation makes the untitled controller the item before C.
  navigation->setViewControllers({untitled, std::make_shared<Screen>("C")}, false);
  window_->layoutIfNeeded();
  EXPECT_EQ(navigation->navigationBar().backButton()->currentTitle(), "Back");
  untitled->navigationItem()->setBackBarButtonItem(std::make_shared<BarButtonItem>("Cities", BarButtonItemStyle::Plain));
  window_->layoutIfNeeded();
  EXPECT_EQ(navigation->navigationBar().backButton()->currentTitle(), "Cities");
}

TEST_F(ControllerTest, TabsSelectInCodeSilentlyAndAskTheDelegateOnATap) {
  std::vector<std::shared_ptr<ViewController>> tabs;
  for (const char* name : {"Spots", "Map", "Nearby", "Favorites", "Cities"}) {
    tabs.push_back(std::make_shared<NavigationController>(std::make_shared<Screen>(name)));
    tabs.back()->tabBarItem()->setTitle(name);
  }
  auto controller = std::make_shared<TabBarController>();
  controller->setViewControllers(tabs);
  auto recorder = std::make_shared<TabRecorder>();
  controller->setDelegate(recorder);
  window_->setRootViewController(controller);
  window_->makeKeyAndVisible();

  // Index 9 is past the five tabs and is ignored; selecting in code neither asks nor tells the
  // delegate.
  controller->setSelectedIndex(3);
  controller->setSelectedIndex(9);
  EXPECT_EQ(controller->selectedIndex(), 3u);
  EXPECT_EQ(recorder->asked + recorder->selected, 0);

  TouchSynthesizer fingers(*window_);
  // A tap on a tab title asks the delegate first, then reports the selection.
  fingers.tap(*tapPointForTitle(*window_, "Favorites"));
  EXPECT_EQ(recorder->asked, 1);
  EXPECT_EQ(recorder->selected, 1);
  recorder->allow = false;
  // With the delegate refusing, a tap on tab 1 leaves the selection at 3 and reports no selection.
  fingers.tap(*tapPointForTabItem(*window_, 1));
  EXPECT_EQ(controller->selectedIndex(), 3u);
  EXPECT_EQ(recorder->selected, 1);

  // The bar sits 49 points high at the bottom and goes for a pushed controller that asks.
  EXPECT_EQ(controller->tabBar().frame(), (Rect{{0, 519}, {320, 49}}));
  // The pushed controller asks to hide the bottom bar, so the tab bar hides while it is on the
  // Favorites stack and returns once it is popped.
  auto pushed = std::make_shared<Screen>("Article");
  pushed->setHidesBottomBarWhenPushed(true);
  // The tabs were built as navigation controllers, so this cast holds.
  auto* favourites = static_cast<NavigationController*>(tabs[3].get());
  favourites->pushViewController(pushed, false);
  EXPECT_TRUE(controller->tabBar().isHidden());
  favourites->popViewController(false);
  EXPECT_FALSE(controller->tabBar().isHidden());
}

TEST_F(ControllerTest, AViewThatKeepsClearOfBarsLiesBetweenThemTranslucentOrNot) {
  auto map = std::make_shared<Screen>("Map");
  map->setExtendsUnderBars(false);
  auto mapTab = std::make_shared<NavigationController>(map);
  auto other = std::make_shared<Screen>("Spots");
  auto spotsTab = std::make_shared<NavigationController>(other);
  auto tabs = std::make_shared<TabBarController>();
  tabs->setViewControllers({spotsTab, mapTab});
  window_->setRootViewController(tabs);
  window_->makeKeyAndVisible();
  tabs->setSelectedIndex(1);
  mapTab->navigationBar().setTranslucent(true);
  // After layout, the map view runs from y 64 to 519 (64 + 455), the top edge of the 49-point tab
  // bar in the 568-point window.
  window_->layoutIfNeeded();
  // Under the bar and above the tab bar: nothing of the view is drawn over or taken by them.
  EXPECT_EQ(map->view()->frame(), (Rect{{0, 64}, {320, 455}}));
  auto article = std::make_shared<Screen>("Article");
  article->setHidesBottomBarWhenPushed(true);
  article->setExtendsUnderBars(false);
  mapTab->pushViewController(article, false);
  window_->layoutIfNeeded();
  // With the tab bar hidden, the view reaches the window bottom: 64 + 504 = 568.
  EXPECT_EQ(article->view()->frame(), (Rect{{0, 64}, {320, 504}})) << "no tab bar to keep clear of";
  mapTab->setNavigationBarHidden(true, false);
  window_->layoutIfNeeded();
  // With the navigation bar hidden too, there is nothing to keep clear of, so the view fills the
  // window.
  EXPECT_EQ(article->view()->frame(), (Rect{{0, 0}, {320, 568}}));
  // Others keep extending under a translucent bar and the tab bar.
  tabs->setSelectedIndex(0);
  spotsTab->navigationBar().setTranslucent(true);
  window_->layoutIfNeeded();
  EXPECT_EQ(other->view()->frame(), (Rect{{0, 0}, {320, 568}}));
}

TEST_F(ControllerTest, ModalPresentationCoversTheWindowAndASecondPresentOnlyLogs) {
  auto tabs = std::make_shared<TabBarController>();
  tabs->setViewControllers({std::make_shared<Screen>("Root")});
  window_->setRootViewController(tabs);
  window_->makeKeyAndVisible();
  pump();
  auto list = std::make_shared<NavigationController>(std::make_shared<Screen>("List"));
  bool completed = false;
  // The completion runs from the main loop, not inside present, even without animation.
  tabs->present(list, false, [&] { completed = true; });
  EXPECT_FALSE(completed);
  pump();
  EXPECT_TRUE(completed);
  EXPECT_EQ(tabs->presentedViewController(), list);
  EXPECT_EQ(window_->presentedViewControllers(), (std::vector<std::shared_ptr<ViewController>>{list}));
  EXPECT_EQ(list->view()->frame(), window_->bounds());
  // The presented view is added as the window's topmost subview, covering the tab controller.
  EXPECT_EQ(window_->subviews().back(), list->view());

  ::testing::internal::CaptureStderr();
  // Presenting again from the presenter, or from its child, leaves list presented; the refusal is
  // logged to stderr.
  tabs->present(std::make_shared<Screen>("Other"), false);
  tabs->viewControllers()[0]->present(list, false);
  const std::string logged = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(logged.find("already presents"), std::string::npos) << logged;
  EXPECT_EQ(tabs->presentedViewController(), list);

  journal.clear();
  // Dismiss is called on a controller inside the presented stack and still ends the presentation
  // made by tabs.
  list->topViewController()->dismiss(false);
  pump();
  EXPECT_EQ(tabs->presentedViewController(), nullptr);
  EXPECT_EQ(journal, (std::vector<std::string>{"List will-disappear", "Root will-appear", "List did-disappear",
                                               "Root did-appear"}));
}

// Counts sideMenuDidHideLeft calls, telling closes by touch apart from closes in code.
class MenuRecorder : public SideMenuDelegate {
 public:
  void sideMenuDidHideLeft(SideMenuController&) override { ++hidden; }
  int hidden = 0;
};

TEST_F(ControllerTest, TheSideMenuRevealsTheLeftSideAndClosesOnATapOrALeftwardPan) {
  auto main = std::make_shared<Screen>("Main");
  auto left = std::make_shared<Screen>("Left");
  auto menu = std::make_shared<SideMenuController>(main, left);
  auto recorder = std::make_shared<MenuRecorder>();
  menu->setDelegate(recorder);
  window_->setRootViewController(menu);
  window_->makeKeyAndVisible();
  window_->layoutIfNeeded();

  menu->revealLeft(true);
  // Revealing shifts the main view 260 points right, so taps at x 300 land on the exposed main
  // view and taps at x 100 land on the left side.
  EXPECT_EQ(main->view()->frame().origin.x, 260);
  TouchSynthesizer fingers(*window_);
  fingers.tap({100, 300});
  EXPECT_TRUE(menu->isLeftRevealed()) << "the left side itself takes its taps";
  fingers.tap({300, 300});
  EXPECT_FALSE(menu->isLeftRevealed());
  EXPECT_EQ(main->view()->frame().origin.x, 0);
  EXPECT_EQ(recorder->hidden, 1);

  menu->revealLeft(false);
  // A 30-point leftward pan starting over the main view also closes the menu and notifies the
  // delegate.
  fingers.pan({300, 300}, {270, 300});
  EXPECT_FALSE(menu->isLeftRevealed());
  EXPECT_EQ(recorder->hidden, 2);
  menu->showMain(false);
  EXPECT_EQ(recorder->hidden, 2) << "closing in code tells nobody";
}

TEST_F(ControllerTest, ControllersLoadTheirLayoutAndUnknownLayoutsOnlyLog) {
  // A controller with an outlet that the layout builder fills in through the owner pointer.
  struct Owner : ViewController {
    using ViewController::ViewController;
    std::shared_ptr<View> outlet;
  };
  // Builders are registered by name in the shared Layouts and are called with the loading
  // controller as owner.
  Layouts::shared().registerLayout("TestLayout", [](LayoutOwner* owner) {
    auto root = std::make_shared<View>(Rect{{0, 0}, {320, 100}});
    auto outlet = std::make_shared<View>();
    root->addSubview(outlet);
    if (auto* controller = dynamic_cast<Owner*>(owner)) {
      controller->outlet = outlet;
    }
    return root;
  });
  auto owner = std::make_shared<Owner>("TestLayout");
  // The controller's view is the builder's root, here 100 points high.
  EXPECT_EQ(owner->view()->frame().size.height, 100);
  ASSERT_TRUE(owner->outlet);
  EXPECT_EQ(owner->outlet->superview(), owner->view().get());

  ::testing::internal::CaptureStderr();
  auto missing = std::make_shared<Owner>("NoSuchLayout");
  // An unknown layout name still yields a view and logs the name, while build itself returns null.
  EXPECT_TRUE(missing->view());
  EXPECT_EQ(Layouts::shared().build("NoSuchLayout", nullptr), nullptr);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("NoSuchLayout"), std::string::npos);
}

}  // namespace
}  // namespace platform
