#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/toolkit/IndexPath.h"
#include "platform/ui/toolkit/ScrollView.h"
#include "platform/ui/toolkit/TableViewCell.h"

namespace platform {

class TableView;

enum class TableViewCellEditingStyle { None, Delete, Insert };
enum class TableViewScrollPosition { None, Top, Middle, Bottom };
enum class TableViewRowAnimation { None, Fade, Automatic };
enum class TableViewSeparatorStyle { None, SingleLine };

class TableViewDataSource {
 public:
  virtual ~TableViewDataSource() = default;
  virtual int numberOfSections(TableView&) { return 1; }
  virtual int numberOfRows(TableView&, int section) = 0;
  virtual std::shared_ptr<TableViewCell> cellForRow(TableView&, const IndexPath&) = 0;
  virtual bool canEditRow(TableView&, const IndexPath&) { return false; }
  virtual bool canMoveRow(TableView&, const IndexPath&) { return false; }
  virtual void commitEditing(TableView&, TableViewCellEditingStyle, const IndexPath&) {}
};

// Every answer is optional: a delegate that says nothing leaves the table's default.
class TableViewDelegate {
 public:
  virtual ~TableViewDelegate() = default;
  virtual std::optional<double> heightForRow(TableView&, const IndexPath&) { return std::nullopt; }
  virtual void willDisplayCell(TableView&, TableViewCell&, const IndexPath&) {}
  virtual void didSelectRow(TableView&, const IndexPath&) {}
  virtual void didDeselectRow(TableView&, const IndexPath&) {}
  virtual std::optional<std::string> titleForDeleteConfirmation(TableView&, const IndexPath&) { return std::nullopt; }
  virtual std::optional<TableViewCellEditingStyle> editingStyleForRow(TableView&, const IndexPath&) {
    return std::nullopt;
  }
};

// A plain list of rows in sections, made only for the rows on screen: cells that scroll
// away go to reuse queues by identifier and come back through `dequeueReusableCell`
// (which builds a registered layout when the queue is empty). A tap that moves less than
// 10 points highlights and selects its row; a vertical pan scrolls. A leftward swipe on an
// editable row, or the delete control while editing, shows the delete confirmation (the
// delegate's title, else "Delete") whose tap commits the deletion. Counts below zero count
// as zero and a missing cell becomes an empty one, each with a log line.
class TableView : public ScrollView {
 public:
  static constexpr double kDefaultRowHeight = 44;
  static constexpr double kTapMovement = 10;

  TableView();
  explicit TableView(const Rect& frame);
  const char* className() const override { return "TableView"; }

  void setDataSource(std::weak_ptr<TableViewDataSource> dataSource);
  void setDelegate(std::weak_ptr<TableViewDelegate> delegate);
  double rowHeight() const { return rowHeight_; }
  void setRowHeight(double height);
  TableViewSeparatorStyle separatorStyle() const { return separatorStyle_; }
  void setSeparatorStyle(TableViewSeparatorStyle style);

  void reloadData();
  int numberOfSections();
  int numberOfRows(int section);

  // A cell from the queue of the identifier, else one built from the layout registered
  // for it, else null.
  std::shared_ptr<TableViewCell> dequeueReusableCell(const std::string& identifier);
  void registerLayout(const std::string& layoutName, const std::string& identifier);

  // Visible rows only.
  std::shared_ptr<TableViewCell> cellForRow(const IndexPath& indexPath);
  std::optional<IndexPath> indexPathForCell(const TableViewCell* cell) const;
  std::vector<std::shared_ptr<TableViewCell>> visibleCells() const;
  std::vector<IndexPath> indexPathsForVisibleRows() const;
  std::optional<IndexPath> indexPathForRowAtPoint(Point point);
  Rect rectForRow(const IndexPath& indexPath);

  std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }
  void selectRow(std::optional<IndexPath> indexPath, bool animated, TableViewScrollPosition position);
  void deselectRow(const IndexPath& indexPath, bool animated);
  // Selects as a tap does: the row, then the delegate.
  void tapRow(const IndexPath& indexPath);

  bool isEditing() const { return editing_; }
  void setEditing(bool editing, bool animated);
  // The data source already dropped the rows; the table forgets their cells.
  void deleteRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation);
  void insertRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation);
  void scrollToRow(const IndexPath& indexPath, TableViewScrollPosition position, bool animated);

  // The row whose delete confirmation shows.
  std::optional<IndexPath> deleteConfirmationRow() const { return confirming_; }
  void showDeleteConfirmation(const IndexPath& indexPath);
  void hideDeleteConfirmation();

  void touchesBegan(const TouchSet& touches, const TouchEvent& event) override;
  void touchesMoved(const TouchSet& touches, const TouchEvent& event) override;
  void touchesEnded(const TouchSet& touches, const TouchEvent& event) override;
  void touchesCancelled(const TouchSet& touches, const TouchEvent& event) override;

 protected:
  void layoutSubviews() override;
  void boundsDidChange(const Rect& oldBounds) override;
  bool panShouldBegin(Point translation) override;
  void panChanged(PanGestureRecognizer& pan) override;

 private:
  void ensureGeometry();
  void setup();
  bool rowExists(const IndexPath& indexPath);
  bool canDelete(const IndexPath& indexPath);
  void enqueue(const std::shared_ptr<TableViewCell>& cell);
  void configureEditing(TableViewCell& cell, const IndexPath& indexPath);
  void dropAllVisibleCells();
  void endTracking();
  std::optional<IndexPath> rowAtFlatIndex(std::size_t flat) const;
  std::size_t flatIndex(const IndexPath& indexPath) const;

  std::weak_ptr<TableViewDataSource> dataSource_;
  std::weak_ptr<TableViewDelegate> delegate_;
  double rowHeight_ = kDefaultRowHeight;
  TableViewSeparatorStyle separatorStyle_ = TableViewSeparatorStyle::SingleLine;
  bool geometryValid_ = false;
  std::vector<int> rowCounts_;
  std::vector<std::size_t> sectionStarts_;
  // Top of each row across all sections, plus the bottom of the last.
  std::vector<double> rowTops_;
  std::map<IndexPath, std::shared_ptr<TableViewCell>> visible_;
  std::map<std::string, std::vector<std::shared_ptr<TableViewCell>>> reuseQueues_;
  std::map<std::string, std::string> registeredLayouts_;
  std::optional<IndexPath> selected_;
  bool editing_ = false;
  std::optional<IndexPath> confirming_;
  // The touch that may become a row tap.
  std::optional<IndexPath> tracking_;
  Point trackingStart_;
  bool swallowingTouch_ = false;
  bool swipingToDelete_ = false;
};

}  // namespace platform
