/*
 * Tracks the grid of one table as rows and cells are added, so that a caller can ask how many
 * slots a row or cell would make before adding it. A cursor column and, for each column, the first
 * row it is free again decide where each cell starts.
 */
#include "platform/ui/web/TableGridCount.h"

#include <algorithm>

namespace platform {

std::size_t TableGridCount::nextColumn() {
  while (column_ < coveredUntil_.size() && coveredUntil_[column_] > rows_) {
    ++column_;
  }
  return column_;
}

// Before any row is added, a cell would start one, so at least one row counts. For example, with 2
// rows, 3 columns and the next free column at 2, a colspan of 3 ends at 5 and gives 2 × 5 = 10
// slots.
std::size_t TableGridCount::slotsWithCell(long colspan) {
  const std::size_t rows = std::max<std::size_t>(rows_, 1);
  const std::size_t end = nextColumn() + static_cast<std::size_t>(std::max(colspan, 1L));
  return rows * std::max(columns_, end);
}

void TableGridCount::addRow() {
  ++rows_;
  column_ = 0;
}

void TableGridCount::addCell(long colspan, long rowspan) {
  if (rows_ == 0) {
    addRow();
  }
  const std::size_t start = nextColumn();
  const std::size_t end = start + static_cast<std::size_t>(std::max(colspan, 1L));
  if (coveredUntil_.size() < end) {
    coveredUntil_.resize(end, 0);
  }
  // The current row is rows_ counted from 1, so the cell covers rows_ up to this one less.
  const std::size_t until = rows_ + static_cast<std::size_t>(std::max(rowspan, 1L));
  std::fill(coveredUntil_.begin() + static_cast<std::ptrdiff_t>(start),
            coveredUntil_.begin() + static_cast<std::ptrdiff_t>(end), until);
  column_ = end;
  columns_ = std::max(columns_, end);
}

}  // namespace platform
