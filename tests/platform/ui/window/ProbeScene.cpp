/*
 * Builds the window the probe tests drive: a navigation controller whose root, Rows, shows a table
 * of two sections with one row each. Selecting a row pushes a PageViewController that starts on
 * page 0, and the Pages data source creates a new ColouredPage for each neighbour it is asked for.
 * A page's index picks its colour from kPageColors and also serves as its position for the page
 * control.
 */
#include "tests/platform/ui/window/ProbeScene.h"

#include "platform/ui/toolkit/Colors.h"
#include "platform/ui/toolkit/NavigationController.h"
#include "platform/ui/toolkit/PageViewController.h"
#include "platform/ui/toolkit/TableView.h"
#include "platform/ui/toolkit/Window.h"

namespace platform::testing {

namespace {

// Indexed by ColouredPage::index, so the valid indices are 0 to 2.
constexpr Color kPageColors[] = {rgb(255, 0, 0), rgb(0, 255, 0), rgb(0, 0, 255)};

class ColouredPage : public ViewController {
 public:
  explicit ColouredPage(int index) : index(index) {}
  const int index;

 protected:
  void viewDidLoad() override { view()->setBackgroundColor(kPageColors[index]); }
};

// Every page is cast to ColouredPage, because these pagers only ever hold ColouredPage
// controllers. Returning null before index 0 and after index 2 ends paging at the first and third
// pages.
class Pages : public PageViewControllerDataSource {
 public:
  std::shared_ptr<ViewController> viewControllerBefore(PageViewController&, ViewController& page) override {
    const int index = static_cast<ColouredPage&>(page).index;
    return index > 0 ? std::make_shared<ColouredPage>(index - 1) : nullptr;
  }
  std::shared_ptr<ViewController> viewControllerAfter(PageViewController& pager, ViewController& page) override {
    const int index = static_cast<ColouredPage&>(page).index;
    (void)pager;
    return index < 2 ? std::make_shared<ColouredPage>(index + 1) : nullptr;
  }
  std::optional<int> presentationCount(PageViewController&) override { return 3; }
  // The page control's position comes from the index of the first visible controller.
  std::optional<int> presentationIndex(PageViewController& pager) override {
    return static_cast<ColouredPage&>(*pager.viewControllers().front()).index;
  }
};

// Serves as its table's data source and delegate. shared_from_this needs Rows to be owned by a
// shared_ptr, which makeProbeWindow provides.
class Rows : public ViewController, public TableViewDataSource, public TableViewDelegate {
 protected:
  void viewDidLoad() override {
    setTitle("Cities");
    table_ = std::make_shared<TableView>(view()->bounds());
    table_->setAutoresizingMask(kAutoresizeFlexibleWidth | kAutoresizeFlexibleHeight);
    // The probe row centre in the header is computed from this 51-point row height.
    table_->setRowHeight(51);
    table_->setSeparatorStyle(TableViewSeparatorStyle::None);
    auto self = std::static_pointer_cast<Rows>(shared_from_this());
    table_->setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
    table_->setDelegate(std::static_pointer_cast<TableViewDelegate>(self));
    view()->addSubview(table_);
  }

  int numberOfSections(TableView&) override { return 2; }
  int numberOfRows(TableView&, int) override { return 1; }
  std::shared_ptr<TableViewCell> cellForRow(TableView&, const IndexPath& path) override {
    auto cell = std::make_shared<TableViewCell>("row");
    cell->setBackgroundColor(path.section == 0 ? rgb(170, 200, 51) : rgb(203, 204, 205));
    cell->textLabel().setText(path.section == 0 ? "Monaco" : "La Turbie");
    return cell;
  }
  // The row is deselected without animation before the push. Every pager uses the same data
  // source.
  void didSelectRow(TableView& table, const IndexPath& path) override {
    table.deselectRow(path, false);
    auto pager = std::make_shared<PageViewController>();
    pager->setDataSource(pages_);
    pager->setViewControllers({std::make_shared<ColouredPage>(0)}, PageNavigationDirection::Forward, false);
    navigationController()->pushViewController(pager, true);
  }

 private:
  std::shared_ptr<TableView> table_;
  std::shared_ptr<Pages> pages_ = std::make_shared<Pages>();
};

}  // namespace

// The tint is white over the black, opaque bar. makeKeyAndVisible comes after the root controller
// is set, so the first display already shows the navigation stack.
std::shared_ptr<Window> makeProbeWindow() {
  auto window = std::make_shared<Window>();
  auto navigation = std::make_shared<NavigationController>(std::make_shared<Rows>());
  navigation->navigationBar().setBarTintColor(blackColor());
  navigation->navigationBar().setTranslucent(false);
  window->setTintColor(whiteColor());
  window->setRootViewController(navigation);
  window->makeKeyAndVisible();
  return window;
}

}  // namespace platform::testing
