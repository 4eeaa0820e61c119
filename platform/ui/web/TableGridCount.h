#pragma once

#include <cstddef>
#include <vector>

namespace platform {

// The grid the layout engine allocates for one table: rows times columns, where a row is
// as wide as the spans of its cells, which start past the columns that cells of rows above
// still cover. The slot counts with a row or cell not yet added tell whether it fits.
class TableGridCount {
 public:
  std::size_t slots() const { return rows_ * columns_; }
  std::size_t slotsWithRow() const { return (rows_ + 1) * columns_; }
  std::size_t slotsWithCell(long colspan);

  void addRow();
  // Spans below 1 count as 1; callers clamp them from above. A cell before any row
  // starts one.
  void addCell(long colspan, long rowspan);

 private:
  // Where the next cell of the current row goes: at the cursor, past the columns that
  // cells of rows above still cover.
  std::size_t nextColumn();

  std::size_t rows_ = 0;
  std::size_t columns_ = 0;
  std::size_t column_ = 0;
  // Per column, the first row (counted from 1) that no cell added so far covers.
  std::vector<std::size_t> coveredUntil_;
};

}  // namespace platform
