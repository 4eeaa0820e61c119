/*
 * Checks TableView against a scripted data source and delegate: cells are created only for visible
 * rows and reused, taps select rows, pans scroll, swiping or the edit control leads to a delete
 * confirmation, and bad data source answers are tolerated. Rows answers for every data source and
 * delegate call from plain fields that each test changes before reloadData. It records the cells
 * it created, the rows selected and the rows deleted, so the tests can inspect the table's
 * behaviour afterwards. SetUp places a 455-point-tall table at y = 64 in a visible window and lays
 * it out once before any test runs.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/ui/toolkit/TableView.h"
#include "platform/ui/toolkit/TouchSynthesizer.h"
#include "platform/ui/toolkit/ViewController.h"
#include "platform/ui/toolkit/Window.h"
#include "tests/platform/ui/toolkit/ToolkitTestSupport.h"

namespace platform {
namespace {

using testing::ToolkitTest;

class Rows : public TableViewDataSource, public TableViewDelegate {
 public:
  int numberOfSections(TableView&) override { return sections; }
  int numberOfRows(TableView&, int section) override { return section == 0 ? rows : other; }
  // A cell is built only when dequeue returns none, so the size of created counts the distinct
  // cells the table ever needed.
  std::shared_ptr<TableViewCell> cellForRow(TableView& table, const IndexPath& path) override {
    if (answersNothing) {
      return nullptr;
    }
    auto cell = table.dequeueReusableCell("row");
    if (!cell) {
      cell = std::make_shared<TableViewCell>("row");
      created.insert(cell.get());
    }
    cell->textLabel().setText(std::to_string(path.row));
    return cell;
  }
  // Only even rows, by their current index, can be edited.
  bool canEditRow(TableView&, const IndexPath& path) override { return editable && path.row % 2 == 0; }
  void commitEditing(TableView& table, TableViewCellEditingStyle style, const IndexPath& path) override {
    if (style == TableViewCellEditingStyle::Delete) {
      // rows is reduced before deleteRows, so the data source already reports the new count when
      // the table updates; the test then expects 99 rows.
      --rows;
      deleted.push_back(path);
      table.deleteRows({path}, TableViewRowAnimation::Fade);
    }
  }
  // With 100 rows at 51 points each, the content height is 5100.
  std::optional<double> heightForRow(TableView&, const IndexPath&) override { return 51; }
  void didSelectRow(TableView&, const IndexPath& path) override { selected.push_back(path); }
  std::optional<std::string> titleForDeleteConfirmation(TableView&, const IndexPath&) override { return confirm; }

  int sections = 1;
  int rows = 100;
  int other = 0;
  bool editable = false;
  bool answersNothing = false;
  std::optional<std::string> confirm;
  std::set<const TableViewCell*> created;
  std::vector<IndexPath> selected;
  std::vector<IndexPath> deleted;
};

class TableViewTest : public ToolkitTest {
 protected:
  void SetUp() override {
    ToolkitTest::SetUp();
    window_ = std::make_shared<Window>();
    window_->makeKeyAndVisible();
    table_ = std::make_shared<TableView>(Rect{{0, 64}, {320, 455}});
    rows_ = std::make_shared<Rows>();
    table_->setDataSource(rows_);
    table_->setDelegate(rows_);
    window_->addSubview(table_);
    window_->layoutIfNeeded();
  }

  Point rowCenter(const IndexPath& path) {
    const Rect row = table_->rectForRow(path);
    // The point is 100 points into the row, halfway down it, converted out of the table's
    // coordinates with a null target view, as the synthesized touches expect.
    return table_->convertPointToView({row.origin.x + 100, row.origin.y + row.size.height / 2}, nullptr);
  }

  std::shared_ptr<Window> window_;
  std::shared_ptr<TableView> table_;
  std::shared_ptr<Rows> rows_;
};

TEST_F(TableViewTest, CellsExistOnlyForVisibleRowsAndAreReused) {
  // 455 visible points over 51-point rows show about nine rows at once, so at most 10 cells should
  // exist.
  EXPECT_LE(rows_->created.size(), 10u);
  EXPECT_EQ(table_->contentSize().height, 5100);
  // Steps of 17 points through every offset up to 5100 - 455 = 4645; reuse must keep the count at
  // 10 or fewer.
  for (double y = 0; y <= 5100 - 455; y += 17) {
    table_->setContentOffset({0, y});
    table_->layoutIfNeeded();
  }
  table_->scrollToRow({0, 99}, TableViewScrollPosition::Bottom, false);
  table_->layoutIfNeeded();
  EXPECT_LE(rows_->created.size(), 10u);
  EXPECT_TRUE(table_->cellForRow({0, 99}));
  EXPECT_FALSE(table_->cellForRow({0, 0})) << "off screen";
  // Scrolling row 99 to the bottom puts the content's end at the table's bottom edge.
  EXPECT_EQ(table_->contentOffset().y, 5100 - 455);
}

TEST_F(TableViewTest, AShortTapSelectsAndAVerticalPanScrolls) {
  TouchSynthesizer fingers(*window_);
  fingers.tap(rowCenter({0, 2}));
  ASSERT_EQ(rows_->selected.size(), 1u);
  EXPECT_EQ(rows_->selected[0], (IndexPath{0, 2}));
  EXPECT_EQ(table_->indexPathForSelectedRow(), (IndexPath{0, 2}));
  EXPECT_TRUE(table_->cellForRow({0, 2})->isSelected());
  table_->deselectRow({0, 2}, true);
  EXPECT_FALSE(table_->cellForRow({0, 2})->isSelected());

  fingers.pan({160, 400}, {160, 200});
  EXPECT_EQ(rows_->selected.size(), 1u);
  // The offset follows the finger exactly: a 200-point drag gives an offset of 200, and the pan
  // does not select a row.
  EXPECT_EQ(table_->contentOffset().y, 200);
  fingers.pan({160, 100}, {160, 900});
  EXPECT_EQ(table_->contentOffset().y, 0) << "no scrolling past the top";
}

TEST_F(TableViewTest, SwipesAndTheDeleteControlConfirmWithTheDelegatesTitle) {
  rows_->editable = true;
  rows_->confirm = "Remove";
  table_->reloadData();
  window_->layoutIfNeeded();
  TouchSynthesizer fingers(*window_);

  // A 100-point leftward swipe across odd row 1; canEditRow refuses it, so no confirmation
  // appears.
  fingers.pan(rowCenter({0, 1}), {rowCenter({0, 1}).x - 100, rowCenter({0, 1}).y});
  EXPECT_FALSE(table_->deleteConfirmationRow()) << "row 1 is not editable";
  fingers.pan(rowCenter({0, 2}), {rowCenter({0, 2}).x - 100, rowCenter({0, 2}).y});
  ASSERT_EQ(table_->deleteConfirmationRow(), (IndexPath{0, 2}));
  auto confirmation = table_->cellForRow({0, 2})->deleteConfirmationButton();
  ASSERT_TRUE(confirmation);
  EXPECT_EQ(confirmation->currentTitle(), "Remove");
  window_->layoutIfNeeded();
  // The confirmation button is laid out before the tap, which lands 10 points inside it and
  // commits the deletion.
  fingers.tap(confirmation->convertPointToView({10, 10}, nullptr));
  EXPECT_EQ(rows_->deleted, (std::vector<IndexPath>{{0, 2}}));
  EXPECT_EQ(table_->numberOfRows(0), 99);
  EXPECT_TRUE(rows_->selected.empty());

  rows_->confirm.reset();
  table_->setEditing(true, true);
  window_->layoutIfNeeded();
  // After row 2 is deleted, the rows are renumbered; row 4 is still even and gets a control, while
  // row 3 does not.
  auto control = table_->cellForRow({0, 4})->deleteControl();
  ASSERT_TRUE(control);
  EXPECT_FALSE(table_->cellForRow({0, 3})->deleteControl() && !table_->cellForRow({0, 3})->deleteControl()->isHidden());
  fingers.tap(control->convertPointToView({11, 11}, nullptr));
  ASSERT_EQ(table_->deleteConfirmationRow(), (IndexPath{0, 4}));
  // With the delegate's title cleared, the button falls back to "Delete".
  EXPECT_EQ(table_->cellForRow({0, 4})->deleteConfirmationButton()->currentTitle(), "Delete");
  fingers.tap(rowCenter({0, 6}));
  EXPECT_FALSE(table_->deleteConfirmationRow()) << "a touch elsewhere puts the confirmation away";
  EXPECT_TRUE(rows_->selected.empty()) << "no selection while editing";
}

TEST_F(TableViewTest, BadDataSourceAnswersAreSurvivedWithALogLine) {
  ::testing::internal::CaptureStderr();
  // A negative row count, a second section with 3 rows, and no cells at all.
  rows_->rows = -5;
  rows_->sections = 2;
  rows_->other = 3;
  rows_->answersNothing = true;
  table_->reloadData();
  window_->layoutIfNeeded();
  const std::string logged = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(table_->numberOfRows(0), 0);
  EXPECT_EQ(table_->numberOfRows(1), 3);
  // A row is still there even though the data source returned no cell for it.
  EXPECT_TRUE(table_->cellForRow({1, 2}));
  EXPECT_NE(logged.find("counted as 0"), std::string::npos) << logged;
  EXPECT_NE(logged.find("no cell"), std::string::npos) << logged;
}

}  // namespace
}  // namespace platform
