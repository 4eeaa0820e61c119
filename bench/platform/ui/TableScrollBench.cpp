// 2,000 rows scrolled a point at a time, each step laid out: the cost of a step and the
// number of cells ever made (the visible rows and one more).

#include <benchmark/benchmark.h>

#include "bench/platform/ui/BenchSupport.h"
#include "platform/ui/toolkit/TableView.h"

namespace platform {
namespace {

class Rows : public TableViewDataSource {
 public:
  int numberOfRows(TableView&, int) override { return 2000; }
  std::shared_ptr<TableViewCell> cellForRow(TableView& table, const IndexPath& path) override {
    auto cell = table.dequeueReusableCell("row");
    if (!cell) {
      cell = std::make_shared<TableViewCell>("row");
      ++created;
    }
    cell->textLabel().setText("Row " + std::to_string(path.row));
    return cell;
  }
  int created = 0;
};

void BM_ScrollTwoThousandRowsByOnePoint(benchmark::State& state) {
  bench::bindMainThread();
  auto rows = std::make_shared<Rows>();
  auto table = std::make_shared<TableView>(Rect{{0, 0}, {320, 455}});
  table->setRowHeight(51);
  table->setDataSource(rows);
  table->layoutIfNeeded();
  const double end = table->contentSize().height - table->bounds().size.height;
  double offset = 0;
  for (auto _ : state) {
    offset = offset + 1 > end ? 0 : offset + 1;
    table->setContentOffset({0, offset});
    table->layoutIfNeeded();
  }
  state.counters["cells_created"] = rows->created;
}
BENCHMARK(BM_ScrollTwoThousandRowsByOnePoint)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace platform
