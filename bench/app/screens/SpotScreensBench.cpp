/*
 * Times the spot screens' string work with no view involved: filling an article page from field
 * sets, stripping guide-host links from long text, and formatting distances. Every input is built
 * before its loop, so only the call under test is timed.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "app/screens/ArticlePage.h"
#include "app/screens/DistanceText.h"
#include "app/screens/GuideLinkStripper.h"
#include "platform/dates/DateFormatter.h"

namespace {

// The title holds '<', '>' and '&'. The text repeats a paragraph with one guide-host link and one
// other link until it reaches textBytes, so it can overshoot by up to one paragraph.
ArticleFields syntheticSpot(int index, std::size_t textBytes) {
  ArticleFields fields;
  fields.title = "Spot <" + std::to_string(index) + "> & Co";
  fields.subtitle = "Bar \xC2\xB7 Tapas";
  fields.authorurl = "profile://annasmith.html";
  fields.authorname = "Anna Smith";
  fields.imagelocation = std::to_string(index) + "-spot.jpg";
  fields.imagetitle = "Pierre Durand";
  fields.address = "6 Quai Antoine 1er";
  fields.phone = "+377 97 97 95 95";
  fields.website = "http://www.example.org/fr/";
  fields.websiteString = "www.example.org/fr";
  fields.opening = "Mo-Su 11:00-00:00";
  fields.price = "10-20";
  fields.priceString = "Main course \xE2\x82\xAC 10-20";
  fields.publisheddate = "2015-04-13T08:30:00Z";
  while (fields.text.size() < textBytes) {
    fields.text += "<p>A sentence about the place, <a href=\"http://guide.example.org/monaco/next-spot/\">the "
                   "next spot</a> and <a href=\"https://www.example.com/\">elsewhere</a>.</p>";
  }
  return fields;
}

// The 10,000 links come first and take well under 1 MiB, so padding always follows and the result
// is at least bytes long.
std::string linkText(std::size_t bytes) {
  std::string text;
  for (int link = 0; link < 10000; ++link) {
    text += "<a href=\"http://guide.example.org/monaco/s" + std::to_string(link) + "/\">L</a> ";
  }
  while (text.size() < bytes) {
    text += "plain text between the links. ";
  }
  return text;
}

void BM_ArticleAssembly2KB(benchmark::State& state) {
  const auto dates = platform::DateFormatter::longDate("en_US", "UTC");
  std::vector<ArticleFields> spots;
  for (int index = 0; index < 2000; ++index) {
    spots.push_back(syntheticSpot(index, 2048));
  }
  ArticleSetting setting;
  setting.imageFolder = "/documents/monaco/monacoimages";
  setting.guideWebSiteHost = "guide.example.org";
  setting.dateFormatter = dates.get();
  std::size_t next = 0;
  for (auto _ : state) {
    // Cycles over the 2,000 prepared spots, and each call counts as one item.
    benchmark::DoNotOptimize(ArticlePage::fill("<html>%@</html>", ArticlePage::body(spots[next], setting)));
    next = (next + 1) % spots.size();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ArticleAssembly2KB);

void BM_GuideLinkStripping(benchmark::State& state) {
  // The argument is in MiB: 1 << 20 gives 1,048,576 bytes and 2 gives 2,097,152.
  const std::string text = linkText(static_cast<std::size_t>(state.range(0)) << 20);
  const GuideLinkStripper stripper("guide.example.org");
  for (auto _ : state) {
    std::string error;
    benchmark::DoNotOptimize(stripper.strip(text, error));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_GuideLinkStripping)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_PrettyDistance(benchmark::State& state) {
  const bool metric = state.range(0) != 0;
  double metres = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(prettyDistance(metres, metric));
    // Steps of 37.5 m from 0. Once past 200,000 (at 200,025) it restarts at 0, so 5,335 values
    // cycle.
    metres = metres > 200000 ? 0 : metres + 37.5;
  }
}
BENCHMARK(BM_PrettyDistance)->Arg(1)->Arg(0);

}  // namespace
