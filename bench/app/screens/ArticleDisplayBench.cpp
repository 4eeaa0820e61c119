#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "app/screens/ArticlePage.h"
#include "platform/runloop/MainLoop.h"
#include "platform/ui/toolkit/Rendering.h"
#include "platform/ui/web/WebURL.h"
#include "platform/ui/web/WebView.h"

namespace {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The committed page of "Stars n Bars", its documents folder left as the marker: the
// image is missing, the rest is the page as shown.
std::string starsNBarsPage() {
  return readFile(YPK_GOLDEN_DIR "/article-starsnbars.html");
}

// A page of the bundled template with 2 KB of article text.
std::string twoKilobytePage() {
  ArticleFields fields;
  fields.title = "Spot & Co";
  fields.subtitle = "Bar \xC2\xB7 Tapas";
  fields.authorurl = "profile://annasmith.html";
  fields.authorname = "Anna Smith";
  fields.address = "6 Quai Antoine 1er";
  fields.phone = "+377 97 97 95 95";
  fields.website = "http://www.example.org/fr/";
  fields.websiteString = "www.example.org/fr";
  fields.opening = "Mo-Su 11:00-00:00";
  while (fields.text.size() < 2048) {
    fields.text += "<p>A sentence about the place, <a href=\"https://www.example.com/\">elsewhere</a>, "
                   "and what the locals order there.</p>";
  }
  return ArticlePage::fill(readFile(YPK_APP_RESOURCES "/article.html"), ArticlePage::body(fields, {}));
}

std::string pageFor(int which) {
  return which == 0 ? starsNBarsPage() : twoKilobytePage();
}

// Loads and lays the page out at 320 points, as a page turn does before the first draw.
void show(platform::WebView& web, const std::string& html) {
  web.loadHTMLString(html, platform::fileURLOfPath(YPK_APP_RESOURCES) + "/");
  while (web.isLoading()) {
    platform::MainLoop::runOnce();
  }
  web.layoutIfNeeded();
}

// Parse and layout: 0 is "Stars n Bars", 1 the 2 KB page.
void BM_ArticleParseAndLayout(benchmark::State& state) {
  platform::MainLoop::bindToCurrentThread();
  const std::string html = pageFor(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto web = std::make_shared<platform::WebView>(platform::Rect{{0, 0}, {320, 568}});
    show(*web, html);
    benchmark::DoNotOptimize(web->contentSize());
  }
}
BENCHMARK(BM_ArticleParseAndLayout)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// One draw of the screen's worth of the laid-out page at scale 2.
void BM_ArticleDraw(benchmark::State& state) {
  platform::MainLoop::bindToCurrentThread();
  auto web = std::make_shared<platform::WebView>(platform::Rect{{0, 0}, {320, 568}});
  show(*web, pageFor(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    benchmark::DoNotOptimize(platform::renderView(*web, 2));
  }
}
BENCHMARK(BM_ArticleDraw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
