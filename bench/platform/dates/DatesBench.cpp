/*
 * Times dateFromRFC1123 on three texts, each written in a different date format, and times
 * rfc1123String formatting one fixed date.
 */
#include <benchmark/benchmark.h>

#include "app/core/HttpDates.h"

namespace {

// Takes the text from each BENCHMARK_CAPTURE, so each capture name stands for one input format.
void BM_DateFromRFC1123(benchmark::State& state, const char* text) {
  for (auto _ : state) {
    benchmark::DoNotOptimize(dateFromRFC1123(text));
  }
}
BENCHMARK_CAPTURE(BM_DateFromRFC1123, rfc1123, "Sun, 06 Nov 1994 08:49:37 GMT")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DateFromRFC1123, rfc850, "Sunday, 06-Nov-94 08:49:37 GMT")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_DateFromRFC1123, asctime, "Sun Nov  6 08:49:37 1994")
    ->Unit(benchmark::kMicrosecond);

void BM_Rfc1123String(benchmark::State& state) {
  // Built once outside the loop, so every iteration formats the same value.
  const platform::Date date(std::chrono::seconds(784111777));
  for (auto _ : state) {
    benchmark::DoNotOptimize(rfc1123String(date));
  }
}
BENCHMARK(BM_Rfc1123String)->Unit(benchmark::kMicrosecond);

}  // namespace
