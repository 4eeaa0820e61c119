/*
 * Times a search that ignores case and diacritics inside a short UTF-8 string. It also times
 * csvRows over about 1 MiB of repeated semicolon-separated rows, each with a quoted field that
 * contains a semicolon and a CRLF ending.
 */
#include <benchmark/benchmark.h>

#include <string>

#include "app/core/TextUtilities.h"
#include "platform/text/UnicodeText.h"

namespace {

void BM_ContainsIgnoringCaseAndDiacritics(benchmark::State& state) {
  const std::string text =
      "Cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
      "e au caf\xC3\xA9 de la plage 12";
  for (auto _ : state) {
    benchmark::DoNotOptimize(platform::containsIgnoringCaseAndDiacritics(text, "CAFE DE LA"));
  }
}
BENCHMARK(BM_ContainsIgnoringCaseAndDiacritics);

void BM_CsvRowsOneMebibyte(benchmark::State& state) {
  std::string text;
  const std::string row = "Monaco;\"Caf\xC3\xA9 de Paris; Place du Casino\";43.7392;7.4275\r\n";
  // Appends whole rows until the text is at least 1 MiB, so it overshoots 1,048,576 bytes by less
  // than one row.
  while (text.size() < (1u << 20)) {
    text += row;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(csvRows(text));
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_CsvRowsOneMebibyte)->Unit(benchmark::kMillisecond);

}  // namespace
