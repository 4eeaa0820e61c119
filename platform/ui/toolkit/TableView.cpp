/*
 * Builds cells only for rows on screen. `ensureGeometry` computes once per reload the per-section
 * row counts, the flat index where each section starts and the cumulative top of every row;
 * content size, row rects and hit tests come from those by binary search. `layoutSubviews` keeps a
 * map of visible cells for the rows overlapping the bounds and sends cells that leave to reuse
 * queues. Selection, delete confirmation and touch tracking are kept as index paths, so
 * `reloadData` drops every cell and rechecks them against the new counts.
 */
#include "platform/ui/toolkit/TableView.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/ui/toolkit/GeometryFunctions.h"
#include "platform/ui/toolkit/Layouts.h"
#include "platform/ui/toolkit/Touch.h"

namespace platform {

TableView::TableView() {
  setup();
}

TableView::TableView(const Rect& frame) : ScrollView(frame) {
  setup();
}

void TableView::setup() {
  // The table bounces vertically even when its content is shorter than the bounds.
  setAlwaysBounceVertical(true);
}

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource) {
  dataSource_ = std::move(dataSource);
  reloadData();
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate) {
  delegate_ = std::move(delegate);
  reloadData();
}

void TableView::setRowHeight(double height) {
  // NaN, infinite or negative heights are ignored and the old height stays.
  if (std::isfinite(height) && height >= 0) {
    rowHeight_ = height;
    reloadData();
  }
}

void TableView::setSeparatorStyle(TableViewSeparatorStyle style) {
  separatorStyle_ = style;
  // Only visible cells need updating; cells created later get the style in `layoutSubviews`.
  for (const auto& [path, cell] : visible_) {
    cell->setShowsSeparator(style == TableViewSeparatorStyle::SingleLine);
  }
}

void TableView::reloadData() {
  dropAllVisibleCells();
  geometryValid_ = false;
  hideDeleteConfirmation();
  // `rowExists` rebuilds the geometry from the data source, so the selection is checked against
  // the new counts.
  if (selected_ && !rowExists(*selected_)) {
    selected_.reset();
  }
  setNeedsLayout();
}

void TableView::ensureGeometry() {
  if (geometryValid_) {
    return;
  }
  // Marked valid before counting, so a data source that calls back into `numberOfRows` gets the
  // partial counts instead of recursing.
  geometryValid_ = true;
  rowCounts_.clear();
  sectionStarts_.clear();
  // `rowTops_[i]` is the top of flat row i and `back()` the total height, 0 when there are no
  // rows.
  rowTops_.assign(1, 0.0);
  auto source = dataSource_.lock();
  auto delegate = delegate_.lock();
  int sections = source ? source->numberOfSections(*this) : 0;
  if (sections < 0) {
    std::fprintf(stderr, "TableView: %d sections counted as 0\n", sections);
    sections = 0;
  }
  for (int section = 0; section < sections; ++section) {
    int rows = source->numberOfRows(*this, section);
    if (rows < 0) {
      std::fprintf(stderr, "TableView: %d rows in section %d counted as 0\n", rows, section);
      rows = 0;
    }
    rowCounts_.push_back(rows);
    // Example: sections of 2 and 3 rows at 44 points give starts 0 and 2 and tops 0, 44, 88, 132,
    // 176, 220.
    sectionStarts_.push_back(rowTops_.size() - 1);
    for (int row = 0; row < rows; ++row) {
      double height = rowHeight_;
      if (delegate) {
        // A missing, negative or non-finite answer falls back to `rowHeight_`.
        if (auto asked = delegate->heightForRow(*this, {section, row}); asked && std::isfinite(*asked) && *asked >= 0) {
          height = *asked;
        }
      }
      rowTops_.push_back(rowTops_.back() + height);
    }
  }
  setContentSize({bounds().size.width, rowTops_.back()});
}

int TableView::numberOfSections() {
  ensureGeometry();
  return static_cast<int>(rowCounts_.size());
}

int TableView::numberOfRows(int section) {
  ensureGeometry();
  // A section out of range counts as zero rows.
  return section >= 0 && static_cast<std::size_t>(section) < rowCounts_.size() ? rowCounts_[section] : 0;
}

bool TableView::rowExists(const IndexPath& indexPath) {
  return indexPath.row >= 0 && indexPath.row < numberOfRows(indexPath.section);
}

std::size_t TableView::flatIndex(const IndexPath& indexPath) const {
  // Precondition: the path exists and the geometry is current; nothing is checked here.
  return sectionStarts_[static_cast<std::size_t>(indexPath.section)] + static_cast<std::size_t>(indexPath.row);
}

std::optional<IndexPath> TableView::rowAtFlatIndex(std::size_t flat) const {
  // Example: starts 0 and 2 with counts 2 and 3 map flat 3 to section 1, row 1; empty sections
  // have an empty range and never match.
  for (std::size_t section = rowCounts_.size(); section-- > 0;) {
    if (flat >= sectionStarts_[section] && flat < sectionStarts_[section] + static_cast<std::size_t>(rowCounts_[section])) {
      return IndexPath{static_cast<int>(section), static_cast<int>(flat - sectionStarts_[section])};
    }
  }
  return std::nullopt;
}

Rect TableView::rectForRow(const IndexPath& indexPath) {
  if (!rowExists(indexPath)) {
    return {};
  }
  const std::size_t flat = flatIndex(indexPath);
  // The height is the gap to the next top, which exists because `rowTops_` holds one more entry
  // than there are rows.
  return {{0, rowTops_[flat]}, {bounds().size.width, rowTops_[flat + 1] - rowTops_[flat]}};
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(Point point) {
  ensureGeometry();
  if (!isFinitePoint(point) || point.y < 0 || point.y >= rowTops_.back()) {
    return std::nullopt;
  }
  // The last row top at or above the point.
  auto above = std::upper_bound(rowTops_.begin(), rowTops_.end(), point.y);
  // Example: tops 0, 44, 88 and y 50 find 88 at index 2, so flat 1. A zero-height row shares its
  // top with the next row and is never hit.
  const auto flat = static_cast<std::size_t>(above - rowTops_.begin()) - 1;
  return rowAtFlatIndex(flat);
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(const std::string& identifier) {
  // An unknown identifier gets an empty queue created here.
  auto& queue = reuseQueues_[identifier];
  if (!queue.empty()) {
    auto cell = queue.back();
    queue.pop_back();
    cell->prepareForReuse();
    return cell;
  }
  const auto layout = registeredLayouts_.find(identifier);
  if (layout == registeredLayouts_.end()) {
    return nullptr;
  }
  // Built cells carry the identifier so that `enqueue` later puts them back in this queue.
  auto cell = std::dynamic_pointer_cast<TableViewCell>(Layouts::shared().build(layout->second, nullptr));
  if (!cell) {
    std::fprintf(stderr, "TableView: the layout \"%s\" makes no cell\n", layout->second.c_str());
    return nullptr;
  }
  cell->setReuseIdentifier(identifier);
  return cell;
}

void TableView::registerLayout(const std::string& layoutName, const std::string& identifier) {
  registeredLayouts_[identifier] = layoutName;
}

std::shared_ptr<TableViewCell> TableView::cellForRow(const IndexPath& indexPath) {
  // Pending layout runs first, so a reload or scroll has placed its cells before the lookup.
  layoutIfNeeded();
  const auto found = visible_.find(indexPath);
  return found == visible_.end() ? nullptr : found->second;
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell* cell) const {
  for (const auto& [path, visible] : visible_) {
    if (visible.get() == cell) {
      return path;
    }
  }
  return std::nullopt;
}

std::vector<std::shared_ptr<TableViewCell>> TableView::visibleCells() const {
  std::vector<std::shared_ptr<TableViewCell>> cells;
  for (const auto& [path, cell] : visible_) {
    cells.push_back(cell);
  }
  return cells;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const {
  std::vector<IndexPath> paths;
  for (const auto& [path, cell] : visible_) {
    paths.push_back(path);
  }
  return paths;
}

void TableView::enqueue(const std::shared_ptr<TableViewCell>& cell) {
  cell->removeFromSuperview();
  cell->hideDeleteConfirmation();
  // A cell without an identifier is not queued; the table simply lets it go.
  if (!cell->reuseIdentifier().empty()) {
    reuseQueues_[cell->reuseIdentifier()].push_back(cell);
  }
}

void TableView::dropAllVisibleCells() {
  for (const auto& [path, cell] : visible_) {
    enqueue(cell);
  }
  visible_.clear();
  // The tracked row may not exist after a reload.
  tracking_.reset();
}

void TableView::boundsDidChange(const Rect& oldBounds) {
  ScrollView::boundsDidChange(oldBounds);
  // A scroll moves the origin and may bring new rows on screen.
  if (oldBounds.origin != bounds().origin) {
    setNeedsLayout();
  }
  if (oldBounds.size.width != bounds().size.width) {
    setContentSize({bounds().size.width, contentSize().height});
  }
}

void TableView::configureEditing(TableViewCell& cell, const IndexPath& indexPath) {
  std::weak_ptr<TableView> weak = std::static_pointer_cast<TableView>(shared_from_this());
  // The callback looks up the cell's path when it fires, not the path given here, since a reused
  // cell may stand for another row by then.
  cell.setEditing(editing_, editing_ && canDelete(indexPath), [weak, &cell] {
    if (auto table = weak.lock()) {
      if (auto path = table->indexPathForCell(&cell)) {
        table->showDeleteConfirmation(*path);
      }
    }
  });
}

void TableView::layoutSubviews() {
  ensureGeometry();
  const double top = bounds().origin.y;
  const double bottom = top + bounds().size.height;
  // The first row reaching below the top edge and the first starting at the bottom edge.
  const auto first = static_cast<std::size_t>(std::upper_bound(rowTops_.begin(), rowTops_.end(), top) - rowTops_.begin());
  const std::size_t begin = first == 0 ? 0 : first - 1;
  const auto end = static_cast<std::size_t>(std::lower_bound(rowTops_.begin(), rowTops_.end(), bottom) - rowTops_.begin());
  // `end` can exceed the row count when the bounds reach past the content, hence the `std::min`
  // below.
  const std::size_t rows = rowTops_.size() - 1;

  // Cells that left the screen go back to their queues before new ones are asked for.
  for (auto it = visible_.begin(); it != visible_.end();) {
    const std::size_t flat = flatIndex(it->first);
    // Evicting first lets the data source's `cellForRow` dequeue cells freed in this same pass.
    if (flat < begin || flat >= std::min(end, rows)) {
      // A confirmation on a row leaving the screen is forgotten; `enqueue` hides it on the cell.
      if (confirming_ == it->first) {
        confirming_.reset();
      }
      enqueue(it->second);
      it = visible_.erase(it);
    } else {
      ++it;
    }
  }
  auto source = dataSource_.lock();
  auto delegate = delegate_.lock();
  for (std::size_t flat = begin; flat < std::min(end, rows); ++flat) {
    // `flat` is below the row count and the sections cover every flat index, so a path is found.
    const IndexPath path = *rowAtFlatIndex(flat);
    auto found = visible_.find(path);
    std::shared_ptr<TableViewCell> cell;
    if (found != visible_.end()) {
      cell = found->second;
    } else {
      cell = source ? source->cellForRow(*this, path) : nullptr;
      if (!cell) {
        std::fprintf(stderr, "TableView: no cell for row %s; showing an empty one\n", path.description().c_str());
        cell = std::make_shared<TableViewCell>();
      }
      // A dequeued cell may carry another row's state, so selection, separator and editing are set
      // from the table.
      cell->setSelected(selected_ == path);
      cell->setShowsSeparator(separatorStyle_ == TableViewSeparatorStyle::SingleLine);
      configureEditing(*cell, path);
      visible_[path] = cell;
      cell->setFrame(rectForRow(path));
      // Index 0 keeps cells beneath any other subviews of the table.
      if (cell->superview() != this) {
        insertSubview(cell, 0);
      }
      if (delegate) {
        delegate->willDisplayCell(*this, *cell, path);
      }
      // New cells are framed and announced once; cells already on screen only get their frame
      // refreshed below.
      continue;
    }
    cell->setFrame(rectForRow(path));
  }
}

void TableView::selectRow(std::optional<IndexPath> indexPath, bool animated, TableViewScrollPosition position) {
  // An off-screen cell needs nothing: it gets its selected state when laid out again.
  if (selected_ && selected_ != indexPath) {
    if (auto cell = visible_.find(*selected_); cell != visible_.end()) {
      cell->second->setSelected(false, animated);
    }
  }
  // A path that does not exist clears the selection.
  selected_ = indexPath && rowExists(*indexPath) ? indexPath : std::nullopt;
  if (selected_) {
    if (auto cell = visible_.find(*selected_); cell != visible_.end()) {
      cell->second->setSelected(true, animated);
    }
    if (position != TableViewScrollPosition::None) {
      scrollToRow(*selected_, position, animated);
    }
  }
}

void TableView::deselectRow(const IndexPath& indexPath, bool animated) {
  if (selected_ != indexPath) {
    return;
  }
  selected_.reset();
  if (auto cell = visible_.find(indexPath); cell != visible_.end()) {
    View::animate(animated ? 0.25 : 0, [&] { cell->second->setSelected(false, animated); });
  }
}

void TableView::tapRow(const IndexPath& indexPath) {
  if (!rowExists(indexPath)) {
    return;
  }
  // Keeps the table alive through the delegate callback.
  auto keep = weak_from_this().lock();
  selectRow(indexPath, false, TableViewScrollPosition::None);
  if (auto delegate = delegate_.lock()) {
    delegate->didSelectRow(*this, indexPath);
  }
}

bool TableView::canDelete(const IndexPath& indexPath) {
  auto source = dataSource_.lock();
  if (!source || !rowExists(indexPath) || !source->canEditRow(*this, indexPath)) {
    return false;
  }
  auto delegate = delegate_.lock();
  const auto style = delegate ? delegate->editingStyleForRow(*this, indexPath) : std::nullopt;
  // An editable row without a delegate answer counts as Delete; any other explicit style rules
  // deletion out.
  return style.value_or(TableViewCellEditingStyle::Delete) == TableViewCellEditingStyle::Delete;
}

void TableView::setEditing(bool editing, bool) {
  editing_ = editing;
  if (!editing) {
    hideDeleteConfirmation();
  }
  for (const auto& [path, cell] : visible_) {
    // Only visible cells are reconfigured; others get the editing state when created.
    configureEditing(*cell, path);
  }
  setNeedsDisplay();
}

void TableView::showDeleteConfirmation(const IndexPath& indexPath) {
  // At most one confirmation shows at a time.
  hideDeleteConfirmation();
  // Laying out first gives an on-screen row its cell before the lookup.
  layoutIfNeeded();
  auto cell = visible_.find(indexPath);
  if (cell == visible_.end() || !canDelete(indexPath)) {
    return;
  }
  auto delegate = delegate_.lock();
  const std::string title =
      (delegate ? delegate->titleForDeleteConfirmation(*this, indexPath) : std::nullopt).value_or("Delete");
  confirming_ = indexPath;
  std::weak_ptr<TableView> weak = std::static_pointer_cast<TableView>(shared_from_this());
  TableViewCell* target = cell->second.get();
  // The path is resolved when tapped; if the cell has left the screen nothing is committed. The
  // confirmation hides before the commit, so the data source can delete and call `deleteRows`.
  cell->second->showDeleteConfirmation(title, [weak, target] {
    auto table = weak.lock();
    if (!table) {
      return;
    }
    const auto path = table->indexPathForCell(target);
    table->hideDeleteConfirmation();
    auto source = table->dataSource_.lock();
    if (path && source) {
      source->commitEditing(*table, TableViewCellEditingStyle::Delete, *path);
    }
  });
}

void TableView::hideDeleteConfirmation() {
  if (!confirming_) {
    return;
  }
  // If the row has scrolled away, only the stored path is cleared.
  if (auto cell = visible_.find(*confirming_); cell != visible_.end()) {
    cell->second->hideDeleteConfirmation();
  }
  confirming_.reset();
}

void TableView::deleteRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation) {
  std::optional<IndexPath> selected = selected_;
  if (selected) {
    int shift = 0;
    // Example: selected (0,5) with (0,1) and (0,3) deleted shifts to (0,3); deleting the selected
    // path itself clears it.
    for (const auto& path : indexPaths) {
      if (path == *selected) {
        selected.reset();
        break;
      }
      if (path.section == selected->section && path.row < selected->row) {
        ++shift;
      }
    }
    if (selected) {
      selected->row -= shift;
    }
  }
  reloadData();
  selected_ = selected && rowExists(*selected) ? selected : std::nullopt;
}

void TableView::insertRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation) {
  std::optional<IndexPath> selected = selected_;
  if (selected) {
    for (const auto& path : indexPaths) {
      // Example: selected (0,2) with (0,0) and (0,2) inserted moves to (0,3), then (0,4), since
      // each insert compares against the updated row.
      if (path.section == selected->section && path.row <= selected->row) {
        ++selected->row;
      }
    }
  }
  reloadData();
  // The adjusted path is checked against the reloaded counts.
  selected_ = selected && rowExists(*selected) ? selected : std::nullopt;
}

void TableView::scrollToRow(const IndexPath& indexPath, TableViewScrollPosition position, bool animated) {
  if (!rowExists(indexPath)) {
    return;
  }
  const Rect row = rectForRow(indexPath);
  const double height = bounds().size.height;
  Point offset = contentOffset();
  switch (position) {
    case TableViewScrollPosition::Top:
      offset.y = row.origin.y;
      break;
    case TableViewScrollPosition::Middle:
      // Example: a row at y 88, 44 tall, in a 200-point view gives offset 110 - 100 = 10.
      offset.y = midY(row) - height / 2;
      break;
    case TableViewScrollPosition::Bottom:
      offset.y = maxY(row) - height;
      break;
    case TableViewScrollPosition::None:
      // None scrolls only as far as needed to show the row.
      scrollRectToVisible(row, animated);
      return;
  }
  setContentOffset(clampedOffset(offset), animated);
}

void TableView::endTracking() {
  if (tracking_) {
    if (auto cell = visible_.find(*tracking_); cell != visible_.end()) {
      cell->second->setHighlighted(false);
    }
  }
  tracking_.reset();
}

void TableView::touchesBegan(const TouchSet& touches, const TouchEvent&) {
  // Only the first touch is used.
  const Point at = touches.front()->locationInView(this);
  if (confirming_) {
    // A touch anywhere but on the confirmation only puts it away.
    hideDeleteConfirmation();
    // Makes `touchesEnded` ignore the end of this touch, so it cannot also select a row.
    swallowingTouch_ = true;
    return;
  }
  swallowingTouch_ = false;
  endTracking();
  // While editing no row is tracked, so taps never select.
  if (editing_) {
    return;
  }
  tracking_ = indexPathForRowAtPoint(at);
  // Window coordinates do not shift when the table scrolls under the finger.
  trackingStart_ = touches.front()->locationInWindow();
  if (tracking_) {
    if (auto cell = visible_.find(*tracking_); cell != visible_.end()) {
      cell->second->setHighlighted(true);
    }
  }
}

void TableView::touchesMoved(const TouchSet& touches, const TouchEvent&) {
  if (!tracking_) {
    return;
  }
  const Point now = touches.front()->locationInWindow();
  // Example: a move of 6 by 8 points is 10 away and ends the tap.
  if (std::hypot(now.x - trackingStart_.x, now.y - trackingStart_.y) >= kTapMovement) {
    endTracking();
  }
}

void TableView::touchesEnded(const TouchSet& touches, const TouchEvent& event) {
  if (swallowingTouch_) {
    swallowingTouch_ = false;
    return;
  }
  // The final position counts as a move, so a lift far from the start is no tap.
  touchesMoved(touches, event);
  // Copied before `endTracking` clears it.
  const auto tapped = tracking_;
  endTracking();
  if (tapped) {
    tapRow(*tapped);
  }
}

void TableView::touchesCancelled(const TouchSet&, const TouchEvent&) {
  swallowingTouch_ = false;
  endTracking();
}

bool TableView::panShouldBegin(Point translation) {
  swipingToDelete_ = false;
  if (std::fabs(translation.x) > std::fabs(translation.y)) {
    if (translation.x < 0 && !editing_) {
      const Point at = panGestureRecognizer().locationInView(this);
      // Subtracting the translation gives where the pan started, so the row under the first touch
      // is tested.
      const auto row = indexPathForRowAtPoint({at.x - translation.x, at.y - translation.y});
      if (row && canDelete(*row)) {
        swipingToDelete_ = true;
        showDeleteConfirmation(*row);
        return true;
      }
    }
    // Other horizontal pans begin only when the content can scroll sideways.
    return canScrollHorizontally();
  }
  return ScrollView::panShouldBegin(translation);
}

void TableView::panChanged(PanGestureRecognizer& pan) {
  if (swipingToDelete_) {
    // While a swipe to delete owns the pan its moves never scroll; the flag clears once the pan
    // leaves Began and Changed.
    if (pan.state() != GestureState::Began && pan.state() != GestureState::Changed) {
      swipingToDelete_ = false;
    }
    return;
  }
  ScrollView::panChanged(pan);
}

}  // namespace platform
