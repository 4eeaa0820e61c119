// The advice generator stores the street names it reads from the map into the route's items
// while other threads read those items under the route's read lock.

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <shared_mutex>
#include <string>
#include <thread>

#include "shared/vxcc/advice/TsAdvice.h"
#include "shared/vxcc/advice/TsAdviceGenerator.h"
#include "shared/vxcc/advice/TsAdvisor.h"
#include "shared/vxcc/advice/config/TsAdvisorConfiguration.h"
#include "tests/shared/vxcc/advice/RouteFixture.h"

namespace {

TEST(TsAdviceGeneratorTsanTest, MapTextsReachTheItemsWhileOthersReadThem) {
  auto configuration = std::make_shared<TsAdvisorConfiguration>();
  configuration->setResourcesFolder(YPK_ADVISOR_CONFIGS);
  ASSERT_TRUE(configuration->load(std::string(YPK_ADVISOR_CONFIGS) +
                                  "/Languages/en_us/advisor_configfiles"));
  AdviceVoice voice;
  voice.configuration = configuration;

  // North, then a right turn at a crossing into a street whose name the map gives.
  RouteFixture fixture;
  fixture.item({RouteFixture::at(0, 0), RouteFixture::at(0, -1000)});
  RouteItem& street = fixture.item({RouteFixture::at(0, -1000), RouteFixture::at(1000, -1000)});
  RouteFixture::allowed(street, {RouteFixture::at(0, -1000), RouteFixture::at(0, -1200)});
  RouteFixture::allowed(street, {RouteFixture::at(0, -1000), RouteFixture::at(-200, -1000)});
  fixture.finish();
  street.nameTextId = 7;
  CRoute& route = *fixture.route;

  TsAdvisor advisor;
  advisor.mapTexts = [](int32_t, std::string& text) {
    text = "Rue Grimaldi";
    return true;
  };
  advisor.x = RouteFixture::at(0, -800).x;
  advisor.y = RouteFixture::at(0, -800).y;

  std::atomic<bool> done{false};
  std::atomic<std::size_t> lettersRead{0};
  std::thread reader([&] {
    while (!done) {
      std::shared_lock reading(route.lock);
      if (route.items[1]->nameLoaded) {
        lettersRead += route.items[1]->name.size();
      }
    }
  });
  for (int round = 0; round < 200; ++round) {
    {
      // The map's text is asked for again each round, as for a route just computed.
      std::unique_lock writing(route.lock);
      street.name.clear();
      street.nameLoaded = false;
    }
    TsAdviceGenerator generator(advisor, false);
    ASSERT_EQ(generator.generate(voice, 0, true, false, &route), 1);
    EXPECT_EQ(generator.currentAdvice()->audioAdvice->tokens.back(), "Rue Grimaldi");
  }
  done = true;
  reader.join();
  std::shared_lock reading(route.lock);
  EXPECT_EQ(street.name, "Rue Grimaldi");
}

}  // namespace
