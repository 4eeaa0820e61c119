#include "platform/ui/web/LayoutTreeMeasure.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/ui/web/HtmlLimits.h"
#include "platform/ui/web/TableGridCount.h"

namespace platform {

namespace {

// A span as the layout engine reads it, from any element it lays out as a cell.
long spanOf(const litehtml::element::ptr& element, const char* name, long maximum) {
  const char* value = element->get_attr(name, "1");
  return std::clamp(std::atol(value), 1L, maximum);
}

// Counts a row or cell into its table while the page's grid stays within its budget;
// past it the count stays just over, and nothing more is allocated.
void addToGrid(TableGridCount& table, std::size_t& cells, const litehtml::element::ptr& cell) {
  const long colspan = cell ? spanOf(cell, "colspan", HtmlLimits::kMaximumColspan) : 1;
  const std::size_t slots = cell ? table.slotsWithCell(colspan) : table.slotsWithRow();
  if (cells > HtmlLimits::kMaximumTableCells || cells - table.slots() + slots > HtmlLimits::kMaximumTableCells) {
    cells = HtmlLimits::kMaximumTableCells + 1;
    return;
  }
  cells = cells - table.slots() + slots;
  if (cell) {
    table.addCell(colspan, spanOf(cell, "rowspan", HtmlLimits::kMaximumRowspan));
  } else {
    table.addRow();
  }
}

struct Visit {
  litehtml::element::ptr element;
  int depth;
  int cellDepth;
  // The innermost table around the element, or -1.
  int table;
  std::size_t next = 0;
};

}  // namespace

HtmlTreeMeasure measureLayoutTree(const litehtml::element::ptr& root) {
  HtmlTreeMeasure measure;
  if (!root) {
    return measure;
  }
  std::vector<TableGridCount> tables;
  std::vector<Visit> open;
  auto enter = [&](const litehtml::element::ptr& element, int depth, int cellDepth, int table) {
    ++measure.elements;
    measure.depth = std::max(measure.depth, depth);
    switch (element->get_display()) {
      case litehtml::display_table:
      case litehtml::display_inline_table:
        tables.emplace_back();
        table = static_cast<int>(tables.size()) - 1;
        break;
      case litehtml::display_table_row:
        if (table >= 0) {
          addToGrid(tables[static_cast<std::size_t>(table)], measure.tableCells, nullptr);
        }
        break;
      case litehtml::display_table_cell:
        ++cellDepth;
        measure.tableNesting = std::max(measure.tableNesting, cellDepth);
        if (table >= 0) {
          addToGrid(tables[static_cast<std::size_t>(table)], measure.tableCells, element);
        }
        break;
      default:
        break;
    }
    open.push_back({element, depth, cellDepth, table});
  };
  enter(root, 1, 0, -1);
  while (!open.empty()) {
    Visit& top = open.back();
    if (top.next >= top.element->get_children_count()) {
      open.pop_back();
      continue;
    }
    const auto child = top.element->get_child(static_cast<int>(top.next++));
    const Visit parent = top;
    enter(child, parent.depth + 1, parent.cellDepth, parent.table);
  }
  return measure;
}

}  // namespace platform
