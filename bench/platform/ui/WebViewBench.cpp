// A 100 KB article of Monaco spot texts parsed, laid out at 320 points and drawn at scale
// 2; flat hostile documents of 1 and 4 MB (long attributes, many entities) loaded.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "bench/platform/ui/BenchSupport.h"
#include "platform/json/JsonValue.h"
#include "platform/ui/toolkit/Bitmap.h"
#include "platform/ui/toolkit/Rendering.h"
#include "platform/ui/web/PreparedPages.h"
#include "platform/ui/web/WebSandbox.h"
#include "platform/ui/web/WebView.h"

namespace platform {
namespace {

// The spot texts of the Monaco guide when it was built, else a paragraph of the same kind.
std::string spotTexts() {
  std::string texts;
  if (const char* data = std::getenv("YPK_DATA_DIR")) {
    std::ifstream file(std::filesystem::path(data) / "guide" / "guides" / "1" / "articles.json");
    const std::string json((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (auto parsed = parseJson(json)) {
      if (const auto* spots = parsed->get<PlistArray>()) {
        for (const auto& spot : *spots) {
          if (const auto* record = spot.get<PlistDictionary>()) {
            if (auto text = record->find("text"); text != record->end()) {
              if (const auto* value = text->second.get<std::string>()) {
                texts += *value;
              }
            }
          }
        }
      }
    }
  }
  if (texts.empty()) {
    texts = "<p><b>Jardin Exotique</b>, a garden of cacti and succulents on the cliff above the port, "
            "with a cave of stalactites below and a view over the Rock and the sea.</p>\n";
  }
  return texts;
}

std::string article() {
  const std::string texts = spotTexts();
  std::string html = "<html><head><style>.title{font-size:22px;font-weight:bold}.caption{color:#8F9192}"
                     "</style></head><body><div class=\"articlecontainer\">";
  while (html.size() < 100 * 1024) {
    html += "<div class=\"title\">Spot</div><div class=\"subtitle\">Sights</div>" + texts;
  }
  return html + "</div></body></html>";
}

std::shared_ptr<WebView> newWebView() {
  bench::bindMainThread();
  // Each load reads and lays out its page as new.
  PreparedPages::shared().clear();
  auto web = std::make_shared<WebView>(Rect{{0, 0}, {320, 480}});
  web->setSandbox(WebSandbox(std::vector<std::filesystem::path>{}));
  return web;
}

void BM_ArticleParse(benchmark::State& state) {
  const std::string html = article();
  for (auto _ : state) {
    auto web = newWebView();
    // Parsing and the first layout happen in the load; a second width shows layout alone below.
    web->loadHTMLString(html, "about:blank");
    bench::pump();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * html.size()));
}
BENCHMARK(BM_ArticleParse)->Unit(benchmark::kMillisecond);

void BM_ArticleLayoutAt320(benchmark::State& state) {
  auto web = newWebView();
  web->loadHTMLString(article(), "about:blank");
  bench::pump();
  bool wide = false;
  for (auto _ : state) {
    // Alternating widths make each pass a real layout.
    web->setFrame({{0, 0}, {wide ? 321.0 : 320.0, 480}});
    web->layoutIfNeeded();
    wide = !wide;
  }
  state.counters["height"] = web->contentSize().height;
}
BENCHMARK(BM_ArticleLayoutAt320)->Unit(benchmark::kMillisecond);

void BM_ArticleDrawAtScale2(benchmark::State& state) {
  auto web = newWebView();
  web->loadHTMLString(article(), "about:blank");
  bench::pump();
  for (auto _ : state) {
    benchmark::DoNotOptimize(renderView(*web, 2));
  }
}
BENCHMARK(BM_ArticleDrawAtScale2)->Unit(benchmark::kMillisecond);

void BM_HostileFlatDocument(benchmark::State& state) {
  const std::size_t bytes = static_cast<std::size_t>(state.range(0)) * 1024 * 1024;
  const bool attributes = state.range(1) == 0;
  std::string html;
  const std::string piece = attributes ? "<p title=\"" + std::string(4000, 'x') + "\">x</p>" : std::string("&amp;&lt;&#x41;&bogus;");
  while (html.size() < bytes) {
    html += piece;
  }
  for (auto _ : state) {
    auto web = newWebView();
    web->loadHTMLString(html, "about:blank");
    bench::pump();
  }
  state.SetLabel(attributes ? "long attributes" : "entities");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * html.size()));
}
BENCHMARK(BM_HostileFlatDocument)->Args({1, 0})->Args({4, 0})->Args({1, 1})->Args({4, 1})->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace platform
