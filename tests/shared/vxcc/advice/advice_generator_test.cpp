/*
 * Builds routes by hand, puts a TsAdvisor's position on them and checks what a TsAdviceGenerator
 * says. It covers sentences and sound-file tokens in the bundle's languages, one announcement per
 * stage, combined sentences for close maneuvers, listed distances, exits, references and street
 * names, and routes and map texts that must pass without harm. ThreeManeuverRoute owns a
 * RouteFixture, exposes its CRoute and moves the advisor along it. Each test then calls generate
 * with a voice, the item to advise from, a force flag, a second flag and a route. The generator
 * keeps its current and next advice, stage and route between calls, so the order of placements and
 * calls in a test is part of what it checks.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shared/vxcc/advice/AdviceRouteSource.h"
#include "shared/vxcc/advice/RoundaboutExits.h"
#include "shared/vxcc/advice/StreetNames.h"
#include "shared/vxcc/advice/TsAdvice.h"
#include "shared/vxcc/advice/TsAdviceGenerator.h"
#include "shared/vxcc/advice/TsAdvisor.h"
#include "shared/vxcc/advice/config/AdviceDirection.h"
#include "shared/vxcc/advice/config/AdviceType.h"
#include "shared/vxcc/advice/config/TsAdvisorConfiguration.h"
#include "shared/vxcc/base/projection/Mercator.h"
#include "tests/shared/vxcc/advice/RouteFixture.h"

namespace {

using Tokens = std::vector<std::string>;

const std::string kBundle = YPK_ADVISOR_CONFIGS;
const std::string kEnglish = kBundle + "/Languages/en_us/advisor_configfiles";
// Each language is a folder under Languages. The same folder serves both kinds of voice: sound
// files load it directly, and speech loads it as its word-rule folder.
const std::string kGerman = kBundle + "/Languages/de/advisor_configfiles";

// The bundle's configuration of a language folder, said from sound files or by speech.
AdviceVoice bundleVoice(const std::string& folder, bool textToSpeech) {
  auto configuration = std::make_shared<TsAdvisorConfiguration>();
  configuration->setResourcesFolder(kBundle);
  // A speech voice is made in two steps, setting the folder and then loading it. A sound-file
  // voice needs only one load. Each step is an EXPECT, so a missing folder marks the test failed
  // but still returns a voice.
  if (textToSpeech) {
    EXPECT_TRUE(configuration->setTextToSpeechFolder(folder));
    EXPECT_TRUE(configuration->loadTextToSpeech());
  } else {
    EXPECT_TRUE(configuration->load(folder));
  }
  AdviceVoice voice;
  voice.configuration = configuration;
  voice.textToSpeech = textToSpeech;
  // Only the en_us folder counts as American English. The continue-sentence test depends on this:
  // the same option gives a sentence in en_us and none in de.
  voice.englishUS = folder == kEnglish;
  return voice;
}

double unitsPerMetre() {
  // This is the ratio of fixture units to metres near the origin, measured over 1000 units east.
  // For example, if 1000 units measured 500 m, the ratio would be 2 and units(1200) would be 2400.
  return 1000.0 / mercatorDistanceMeters(RouteFixture::at(0, 0), RouteFixture::at(1000, 0));
}

int32_t units(double metres) {
  // lround rounds half away from zero, so a negative distance such as -units(200) comes out as the
  // mirror of the positive one.
  return static_cast<int32_t>(std::lround(metres * unitsPerMetre()));
}

// A drive of three maneuvers with right-hand traffic on main roads outside towns: 1,200 m
// north, a right turn at a crossing into "Ulmenstraße", 1,500 m east to a roundabout of
// radius 120 m entered from the west, its second exit (straight across, the south arm being
// the first) into "Marktplatz", and 600 m east to the destination, which lies 40 m to the
// north of the street's end, on the left. A shorter street and roundabout bring the
// maneuvers close together.
class ThreeManeuverRoute {
 public:
  // These are indices into route().items, in the order the constructor adds them: the approach
  // north (0), the street (1), the roundabout's entering arc (2), its leaving arc (3) and the
  // square (4).
  static constexpr std::size_t kTurnItem = 0;
  static constexpr std::size_t kStreetItem = 1;
  static constexpr std::size_t kRoundaboutExitItem = 3;
  static constexpr std::size_t kDestinationItem = 4;

  explicit ThreeManeuverRoute(double streetMetres = 1500, double radiusMetres = 120) {
    // Smaller y lies further north here, since the south arm is north + r and the north arm is
    // north - r. So driving north means a negative y offset.
    const int32_t north = -units(1200);
    const int32_t east = units(streetMetres);
    const int32_t r = units(radiusMetres);
    // d is the x and y offset of a point at 45 degrees on a circle of radius r. The two-segment
    // arcs pass through these points. For r = 120 m, d is about 85 m in units.
    const int32_t d = static_cast<int32_t>(std::lround(r / std::sqrt(2.0)));
    const MercatorPosition turn = RouteFixture::at(0, north);
    const MercatorPosition west = RouteFixture::at(east, north);
    // The centre lies r east of the street's end, so the west entry point is on the circle itself.
    const int32_t cx = east + r;
    const MercatorPosition south = RouteFixture::at(cx, north + r);
    const MercatorPosition eastArm = RouteFixture::at(cx + r, north);
    const MercatorPosition northArm = RouteFixture::at(cx, north - r);
    const MercatorPosition end = RouteFixture::at(cx + r + units(600), north);

    fixture.item({RouteFixture::at(0, 0), turn});
    RouteItem& street = fixture.item({turn, west});
    street.setName("Ulmenstraße");
    // These are the crossing's other two arms: onward north 200 m past the turn, and west 200 m.
    // Coming from the south, the route's turn east is therefore a right turn.
    RouteFixture::allowed(street, {turn, RouteFixture::at(0, north - units(200))});
    RouteFixture::allowed(street, {turn, RouteFixture::at(-units(200), north)});
    // The route goes round from west through south-west to the south arm, then on to the east arm.
    // The south exit it passes is the first exit, so the east arm is the second.
    RouteItem& entering =
        fixture.roundaboutItem({west, RouteFixture::at(cx - d, north + d), south});
    // The way round the other side, through the north-west to the north arm, is forbidden to the
    // route.
    Crossroad& back =
        RouteFixture::forbidden(entering, {west, RouteFixture::at(cx - d, north - d), northArm});
    back.setAttributeFlag1(true);
    RouteItem& leaving =
        fixture.roundaboutItem({south, RouteFixture::at(cx + d, north + d), eastArm});
    // The road leaving south from the south arm is what makes that arm count as an exit.
    RouteFixture::allowed(leaving, {south, RouteFixture::at(cx, north + 3 * r)});
    RouteItem& square = fixture.item({eastArm, end});
    square.setName("Marktplatz");
    // The circle continues from the east arm to the north arm. This is an allowed crossroad on the
    // square item, not an exit road.
    Crossroad& onward =
        RouteFixture::allowed(square, {eastArm, RouteFixture::at(cx + d, north - d), northArm});
    onward.setAttributeFlag1(true);
    fixture.finish();
    route().destinationX = end.x;
    // Subtracting units(40) from y puts the destination 40 m north of the end. Seen while driving
    // east, that is on the left.
    route().destinationY = end.y - units(40);
  }

  CRoute& route() { return *fixture.route; }
  RouteFixture& routeFixture() { return fixture; }

  // The traveller `metresBefore` the end of a straight item, matched to it.
  void placeBefore(TsAdvisor& advisor, std::size_t item, double metresBefore) {
    // at() throws on a bad index rather than reading past the items. Setting currentItem matches
    // the traveller to this item, as a position alone would not.
    const std::shared_ptr<RouteItem> matched = route().items.at(item);
    route().currentItem = matched;
    const MercatorPosition start = matched->points.front();
    const MercatorPosition end = matched->points.back();
    // The position is found by linear interpolation back from the end. For example, 250 m before
    // the end of a 1500 m item gives share 1/6, so x = end.x - (end.x - start.x)/6. This holds
    // only because the item is one straight segment.
    const double share = metresBefore / mercatorDistanceMeters(start, end);
    advisor.x = end.x - static_cast<int32_t>(std::lround((end.x - start.x) * share));
    advisor.y = end.y - static_cast<int32_t>(std::lround((end.y - start.y) * share));
  }

  // The traveller on the street before the roundabout, `metres` before the item that
  // leaves it ends.
  void placeBeforeRoundabout(TsAdvisor& advisor, double metres) {
    const CRoute& r = route();
    // The difference is the length of items 2 and 3, the two roundabout arcs, since
    // distanceToDestination counts down along the route. Standing metres - beyondStreet before the
    // street's end therefore puts the traveller metres before the roundabout's leaving arc ends.
    const int32_t beyondStreet = r.items[kStreetItem + 1]->distanceToDestination -
                                 r.items[kDestinationItem]->distanceToDestination;
    placeBefore(advisor, kStreetItem, metres - beyondStreet);
  }

 private:
  RouteFixture fixture;
};

// The three advice of the drive as a generator gives them on the way: 250 m before the
// turn, 820 m before the roundabout's exit and 100 m before the destination.
std::vector<std::shared_ptr<TsAdvice>> adviseAlongTheDrive(const AdviceVoice& voice) {
  TsAdvisor advisor;
  ThreeManeuverRoute drive;
  TsAdviceGenerator generator(advisor, voice.textToSpeech);
  std::vector<std::shared_ptr<TsAdvice>> advice;
  // Each call must give exactly one new advice (result 1). Its TsAdvice is kept, so the three
  // sentences can be compared after the drive.
  const auto adviseAt = [&](int32_t fromIndex) {
    EXPECT_EQ(generator.generate(voice, fromIndex, false, false, &drive.route()), 1);
    advice.push_back(generator.currentAdvice());
  };
  // The distances here are chosen so that the sentences say rounded figures. The expected texts
  // show 250 m said as "200" and 820 m as "800".
  drive.placeBefore(advisor, ThreeManeuverRoute::kTurnItem, 250);
  adviseAt(ThreeManeuverRoute::kTurnItem);
  drive.placeBeforeRoundabout(advisor, 820);
  adviseAt(ThreeManeuverRoute::kStreetItem);
  drive.placeBefore(advisor, ThreeManeuverRoute::kDestinationItem, 100);
  adviseAt(ThreeManeuverRoute::kDestinationItem);
  // Each maneuver is described once: the destination, taken over from the roundabout's
  // following advice, keeps nothing of the roundabout.
  EXPECT_EQ(generator.current().type, kAdviceDestinationStreet);
  EXPECT_EQ(generator.current().roundaboutExit, 0);
  EXPECT_FALSE(generator.current().onRight);
  return advice;
}

// Speech cases give the expected texts and no tokens. The sound-file case gives tokens and no
// texts. Only the non-empty list is compared.
TEST(TsAdviceGeneratorTest, ThreeManeuversInTheBundlesVoices) {
  struct Case {
    const char* name;
    std::string folder;
    bool textToSpeech;
    std::vector<std::string> texts;
    std::vector<Tokens> tokens;
  };
  const std::vector<Case> cases{
      {"en_us speech",
       kEnglish,
       true,
       {"in 200 meters turn right onto Ulmenstraße",
        "in 800 meters at the roundabout take the second exit onto Marktplatz",
        "your destination is just ahead on the left"},
       {}},
      {"de speech",
       kGerman,
       true,
       {"In 200 Metern biegen Sie rechts in die Ulmenstraße ab",
        "In 800 Metern nehmen Sie im Kreisverkehr die zweite Ausfahrt auf den Marktplatz",
        "Ihr Ziel liegt direkt vor Ihnen auf der linken Seite"},
       {}},
      {"en speech",
       kBundle + "/Languages/en/advisor_configfiles",
       true,
       {"In 200 metres turn right onto Ulmenstraße",
        "In 800 metres at the roundabout take the second exit onto Marktplatz",
        "Your destination is ahead on the left"},
       {}},
      {"da speech",
       kBundle + "/Languages/da/advisor_configfiles",
       true,
       {"Om 200 meter skal du dreje til højre ind på Ulmenstraße",
        "Om 800 meter skal du tage anden afkørsel i rundkørslen ind på Marktplatz",
        "Dit mål ligger lige foran dig på venstre side"},
       {}},
      {"sv speech",
       kBundle + "/Languages/sv/advisor_configfiles",
       true,
       {"Om 200 meter ska du svänga höger in på Ulmenstraße",
        "Om 800 meter ska du ta andra avfarten i rondellen in på Marktplatz",
        "Ditt mål ligger strax framför dig på vänster sida"},
       {}},
      {"nl speech",
       kBundle + "/Languages/nl/advisor_configfiles",
       true,
       {"Over 200 meter slaat u rechtsaf naar de Ulmenstraße",
        "Over 800 meter neemt u op de rotonde de tweede afslag naar Marktplatz",
        "Uw bestemming ligt recht voor u aan de linkerkant"},
       {}},
      {"fr speech",
       kBundle + "/Languages/fr/advisor_configfiles",
       true,
       {"Dans 200 mètres tournez à droite sur Ulmenstraße",
        "Dans 800 mètres au rond-point prenez la deuxième sortie sur Marktplatz",
        "Votre destination est juste devant vous sur votre gauche"},
       {}},
      {"es speech",
       kBundle + "/Languages/es/advisor_configfiles",
       true,
       {"En 200 metros gire a la derecha hacia Ulmenstraße",
        "En 800 metros en la rotonda tome la segunda salida hacia Marktplatz",
        "Su destino está justo delante a la izquierda"},
       {}},
      {"it speech",
       kBundle + "/Languages/it/advisor_configfiles",
       true,
       {"Tra 200 metri svolta a destra in Ulmenstraße",
        "Tra 800 metri alla rotatoria prendi la seconda uscita in Marktplatz",
        "La destinazione è proprio davanti a te sulla sinistra"},
       {}},
      {"pt speech",
       kBundle + "/Languages/pt/advisor_configfiles",
       true,
       {"Daqui a 200 metros vire à direita para Ulmenstraße",
        "Daqui a 800 metros na rotunda saia na segunda saída para Marktplatz",
        "O seu destino está logo à frente à esquerda"},
       {}},
      {"ro speech",
       kBundle + "/Languages/ro/advisor_configfiles",
       true,
       {"Peste 200 de metri virați la dreapta pe Ulmenstraße",
        "Peste 800 de metri la sensul giratoriu luați a doua ieșire pe Marktplatz",
        "Destinația este chiar în față pe partea stângă"},
       {}},
      {"pl speech",
       kBundle + "/Languages/pl/advisor_configfiles",
       true,
       {"Za 200 metrów skręć w prawo w Ulmenstraße",
        "Za 800 metrów na rondzie zjedź drugim zjazdem na Marktplatz",
        "Cel jest tuż przed tobą po lewej stronie"},
       {}},
      {"ru speech",
       kBundle + "/Languages/ru/advisor_configfiles",
       true,
       {"Через 200 метров поверните направо на Ulmenstraße",
        "Через 800 метров на круговом движении сверните на второй съезд на Marktplatz",
        "Пункт назначения прямо перед вами слева"},
       {}},
      {"hu speech",
       kBundle + "/Languages/hu/advisor_configfiles",
       true,
       {"200 méter múlva forduljon jobbra az Ulmenstraße felé",
        "800 méter múlva a körforgalomból hajtson ki a második kijáraton a Marktplatz felé",
        "Úti célja közvetlenül Ön előtt van a bal oldalon"},
       {}},
      {"tr speech",
       kBundle + "/Languages/tr/advisor_configfiles",
       true,
       {"200 metre sonra Ulmenstraße yönünde sağa dönün",
        "800 metre sonra dönel kavşakta Marktplatz yönünde ikinci çıkıştan çıkın",
        "Varış noktanız hemen ileride sol tarafta"},
       {}},
      {"en_us sound files",
       kEnglish,
       false,
       {},
       {{"in", "2", "HUNDRED_END", "meters", "turn", "right", "onto", "Ulmenstraße"},
        {"in", "8", "HUNDRED_END", "meters", "at_the_roundabout", "take_the", "second_exit", "onto",
         "Marktplatz"},
        {"your_destination_is_just_ahead", "on_the_left"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<std::shared_ptr<TsAdvice>> advice =
        adviseAlongTheDrive(bundleVoice(c.folder, c.textToSpeech));
    ASSERT_EQ(advice.size(), 3u);
    for (std::size_t i = 0; i < advice.size(); ++i) {
      ASSERT_NE(advice[i], nullptr);
      if (!c.texts.empty()) {
        EXPECT_EQ(advice[i]->audioText, c.texts[i]);
      }
      if (!c.tokens.empty()) {
        EXPECT_EQ(advice[i]->audioAdvice->tokens, c.tokens[i]);
      }
    }
    // The maneuver types, the exit count and the last-advice mark must not depend on the language
    // or the kind of voice.
    EXPECT_EQ(advice[0]->info.type, kAdviceCrossing);
    EXPECT_EQ(advice[1]->info.type, kAdviceRoundabout);
    EXPECT_EQ(advice[1]->info.roundaboutExit, 2);
    EXPECT_FALSE(advice[1]->info.isLast);
    EXPECT_TRUE(advice[2]->info.isLast);
  }
}

TEST(TsAdviceGeneratorTest, ManeuversCloseTogetherAreSaidInOneSentence) {
  const AdviceVoice voice = bundleVoice(kEnglish, true);
  TsAdvisor advisor;
  // A 40 m street and a 30 m radius put the roundabout close behind the turn.
  ThreeManeuverRoute drive(40, 30);
  TsAdviceGenerator generator(advisor, true);
  // From 90 m before the turn the roundabout's exit is 176 m on, within M_M's 220 m but
  // beyond its 90 m.
  drive.placeBefore(advisor, ThreeManeuverRoute::kTurnItem, 90);
  ASSERT_EQ(generator.generate(voice, 0, false, false, &drive.route()), 1);
  // combineMode 1 means the next maneuver was appended to this sentence after "then".
  EXPECT_EQ(generator.current().combineMode, 1);
  EXPECT_EQ(generator.currentAdvice()->audioText,
            "turn right onto Ulmenstraße then at the roundabout take the second exit");
  // The pointers are compared, not the contents. The combined advice shows the very visual advice
  // that the next maneuver holds.
  EXPECT_EQ(generator.currentAdvice()->secondVisualAdvice, generator.nextAdvice()->visualAdvice);
  // Far from the turn the two are said apart.
  drive.placeBefore(advisor, ThreeManeuverRoute::kTurnItem, 400);
  // The result is not checked here, only that combining is off at 400 m.
  generator.generate(voice, 0, false, false, &drive.route());
  EXPECT_EQ(generator.current().combineMode, 0);
}

// Listing mode (both flags true) walks the whole route. Each call starts one item past the
// maneuver found last, and the walk ends when generate stops returning 1. Every distance must be
// measured from the start of its stretch, not from the advisor's last position, which the loop
// places in three unrelated spots.
TEST(TsAdviceGeneratorTest, AListedRouteIsMeasuredFromTheStartOfEachStretchWhereverTheLastFixWas) {
  const AdviceVoice voice = bundleVoice(kEnglish, false);
  ThreeManeuverRoute drive;
  const auto& items = drive.route().items;
  const auto totalFrom = [&](std::size_t item) {
    // Past the last item the total is 0. This lets the destination's stretch end at the route's
    // end.
    return item < items.size() ? items[item]->distanceToDestination : 0;
  };
  // The last fix at the world's corner, beyond the destination, and on the roundabout.
  for (const MercatorPosition fix :
       {MercatorPosition{0, 0}, items.back()->points.back(), items[2]->points[1]}) {
    SCOPED_TRACE(std::to_string(fix.x) + ", " + std::to_string(fix.y));
    TsAdvisor advisor;
    advisor.x = fix.x;
    advisor.y = fix.y;
    TsAdviceGenerator generator(advisor);
    std::vector<AdviceInfo> listed;
    int32_t from = 0;
    while (generator.generate(voice, from, true, true, &drive.route()) == 1) {
      listed.push_back(generator.current());
      from = generator.current().maneuverIndex + 1;
    }
    ASSERT_EQ(listed.size(), 3u);
    int32_t stretchStart = 0;
    for (const AdviceInfo& info : listed) {
      const auto maneuver = static_cast<std::size_t>(info.maneuverIndex);
      // Whole metres of the items' totals against the polylines' own length.
      EXPECT_NEAR(info.distanceToManeuver, totalFrom(stretchStart) - totalFrom(maneuver + 1), 1)
          << "maneuver at item " << maneuver;
      EXPECT_NEAR(info.distanceToDestination, totalFrom(stretchStart), 1);
      stretchStart = info.maneuverIndex + 1;
    }
  }
}

TEST(TsAdviceGeneratorTest, AMotorwayForkIntoANumberedExitIsAnExit) {
  const AdviceVoice voice = bundleVoice(kEnglish, true);
  struct Case {
    const char* exitNumber;
    int32_t type;
    int32_t direction;
    int32_t orientation;
  };
  const Case cases[] = {
      {"", kAdviceMotorwayCross, kDirectionSlightRight, 3},
      {"42", kAdviceMotorwayExit, kDirectionSlightRight, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exitNumber);
    // North on a motorway to a fork: the route bears 20 degrees right, the other motorway
    // 20 degrees left.
    RouteFixture fixture;
    const int32_t north = -units(2000);
    const MercatorPosition fork = RouteFixture::at(0, north);
    fixture.item({RouteFixture::at(0, 0), fork}, 9);
    // The offsets 171 east and 470 north give a bearing of about atan(171/470) = 20 degrees right.
    // The mirrored branch gives 20 degrees left.
    RouteItem& right = fixture.item({fork, RouteFixture::at(units(171), north - units(470))}, 9);
    // The only difference between the cases is this exit number. An empty one makes the same fork
    // a motorway cross with orientation 3 instead of an exit with orientation 0.
    right.exitNumber = c.exitNumber;
    right.setAttributeClass(3);
    RouteFixture::allowed(right, {fork, RouteFixture::at(-units(171), north - units(470))}, 9);
    fixture.item({RouteFixture::at(units(171), north - units(470)),
                  RouteFixture::at(units(171), north - units(1470))},
                 9);
    fixture.finish();
    fixture.route->destinationX = RouteFixture::at(units(171), north - units(1470)).x;
    fixture.route->destinationY = RouteFixture::at(units(171), north - units(1470)).y;
    TsAdvisor advisor;
    // The traveller stands 1500 m north of the origin, which is 500 m before the fork at 2000 m.
    advisor.x = RouteFixture::at(0, -units(1500)).x;
    advisor.y = RouteFixture::at(0, -units(1500)).y;
    TsAdviceGenerator generator(advisor, true);
    // The route is passed through get(), and the fixture keeps ownership for the whole iteration.
    ASSERT_EQ(generator.generate(voice, 0, false, false, fixture.route.get()), 1);
    const AdviceInfo& exit = generator.current();
    EXPECT_EQ(exit.type, c.type);
    EXPECT_EQ(exit.direction, c.direction);
    EXPECT_TRUE(exit.onRight);
    EXPECT_EQ(exit.orientation, c.orientation);
    // An empty exit number in the map must give no text at all, not a present but empty one.
    EXPECT_EQ(exit.exitNumber != nullptr, c.exitNumber[0] != 0);
    if (exit.exitNumber != nullptr) {
      EXPECT_EQ(*exit.exitNumber, c.exitNumber);
    }
  }
}

TEST(TsAdviceGeneratorTest, TheDestinationStreetIsSaid) {
  const AdviceVoice voice = bundleVoice(kEnglish, true);
  TsAdvisor advisor;
  ThreeManeuverRoute drive;
  TsAdviceGenerator generator(advisor, true);
  // At 420 m before the end of the square, the sentence names the destination street and says the
  // distance as 400.
  drive.placeBefore(advisor, ThreeManeuverRoute::kDestinationItem, 420);
  ASSERT_EQ(
      generator.generate(voice, ThreeManeuverRoute::kDestinationItem, false, true, &drive.route()),
      1);
  EXPECT_EQ(generator.currentAdvice()->audioText,
            "in 400 meters you will reach your destination on Marktplatz");
  // The advisor keeps the last spoken text, read through load(), and it must equal the text just
  // generated.
  EXPECT_EQ(advisor.lastAdviceText.load(), generator.currentAdvice()->audioText);
}

TEST(TsAdviceGeneratorTest, EachStageIsNewOnceUnlessForced) {
  const AdviceVoice voice = bundleVoice(kEnglish, true);
  TsAdvisor advisor;
  ThreeManeuverRoute drive;
  TsAdviceGenerator generator(advisor, true);
  // crossing_M outside: 900, 450 and 130 m.
  struct Step {
    double metres;
    bool force;
    int32_t result;
    int32_t stage;
  };
  // Beyond 900 m there is no stage (3) and nothing is said. Each later stage is said once, at 700,
  // 300 and 90 m. A repeat within the same stage (650, 80) gives 0 unless forced, and a forced
  // repeat gives 1.
  const Step steps[] = {{1000, false, 0, 3}, {700, false, 1, 0}, {650, false, 0, 0},
                        {650, true, 1, 0},   {300, false, 1, 1}, {90, false, 1, 2},
                        {80, false, 0, 2}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.metres);
    drive.placeBefore(advisor, ThreeManeuverRoute::kTurnItem, step.metres);
    EXPECT_EQ(
        generator.generate(voice, ThreeManeuverRoute::kTurnItem, step.force, false, &drive.route()),
        step.result);
    EXPECT_EQ(generator.stage(), step.stage);
  }
  // Passing the turn takes over the roundabout, described already, with no stage given.
  drive.placeBeforeRoundabout(advisor, 700);
  EXPECT_EQ(
      generator.generate(voice, ThreeManeuverRoute::kStreetItem, false, false, &drive.route()), 1);
  EXPECT_EQ(generator.current().type, kAdviceRoundabout);
  // The roundabout was already announced in the combined check of an earlier call. It arrives with
  // only its first stage marked and no stage said again.
  EXPECT_EQ(generator.current().announced, (std::array<bool, 3>{true, false, false}));

  // reset clears both slots: there is no current maneuver (index -1) and no next type.
  generator.reset();
  EXPECT_EQ(generator.current().maneuverIndex, -1);
  EXPECT_EQ(generator.next().type, kAdviceNone);
}

// A route source whose owner is busy after it gave its first route.
class BusyAfterFirstRoute : public AdviceRouteSource {
 public:
  explicit BusyAfterFirstRoute(std::shared_ptr<CRoute> route) : route_(std::move(route)) {}
  // The route is given once. Every later call answers as a busy owner, returning false and leaving
  // the argument untouched.
  bool tryCurrentRoute(std::shared_ptr<CRoute>& route) override {
    if (given_) {
      return false;
    }
    given_ = true;
    route = route_;
    return true;
  }

 private:
  std::shared_ptr<CRoute> route_;
  bool given_ = false;
};

TEST(TsAdviceGeneratorTest, ABusyRouteSourceKeepsTheRouteTakenLast) {
  const AdviceVoice voice = bundleVoice(kEnglish, true);
  TsAdvisor advisor;
  TsAdviceGenerator generator(advisor, true);
  // With no route passed and no route source set, there is nothing to advise.
  EXPECT_EQ(generator.generate(voice, 0, false, false, nullptr), 0) << "no route source";

  ThreeManeuverRoute drive;
  BusyAfterFirstRoute source(drive.routeFixture().route);
  advisor.routeManager = &source;
  drive.placeBefore(advisor, ThreeManeuverRoute::kTurnItem, 700);
  EXPECT_EQ(generator.generate(voice, 0, false, false, nullptr), 1);
  drive.placeBefore(advisor, ThreeManeuverRoute::kTurnItem, 300);
  // The second call gets no route from the busy source. It advises stage 1 from the route kept
  // from the first call.
  EXPECT_EQ(generator.generate(voice, 0, false, false, nullptr), 1);
  EXPECT_EQ(generator.adviceRoute(), drive.routeFixture().route);
  EXPECT_EQ(generator.stage(), 1);
}

TEST(TsAdviceGeneratorTest, TheContinueSentenceOncePerManeuverInAmericanEnglish) {
  struct Case {
    const char* name;
    std::string folder;
    bool optionFlag;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {"en_us with the option", kEnglish, true, {"continue for 1 kilometer"}},
      {"en_us without the option", kEnglish, false, {}},
      {"de with the option", kGerman, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AdviceVoice voice = bundleVoice(c.folder, true);
    TsAdvisor advisor;
    // optionFlags[1] is the option these cases switch on and off. Only en_us with it set gives a
    // continue sentence.
    advisor.optionFlags[1] = c.optionFlag;
    ThreeManeuverRoute drive;
    TsAdviceGenerator generator(advisor, true);
    // Both positions are beyond the 900 m far stage, so no advice is given (0). Two positions in a
    // row check that the sentence is reported once per maneuver, not once per call.
    for (const double metres : {1020.0, 1010.0}) {
      drive.placeBefore(advisor, ThreeManeuverRoute::kTurnItem, metres);
      EXPECT_EQ(generator.generate(voice, 0, false, false, &drive.route()), 0);
    }
    std::vector<std::string> texts;
    for (const AdviceReport& report : advisor.pendingReports) {
      EXPECT_FALSE(report.flag);
      EXPECT_FALSE(report.tokens.empty());
      texts.push_back(report.text);
    }
    EXPECT_EQ(texts, c.texts);
  }
}

TEST(TsAdviceGeneratorTest, MapTextsAreFetchedOnceAndStoredAfterTheRead) {
  const AdviceVoice voice = bundleVoice(kEnglish, true);
  TsAdvisor advisor;
  int asked = 0;
  // The callback counts every request. It answers only text 7, so the square's text 8 is never
  // available.
  advisor.mapTexts = [&asked](int32_t textId, std::string& text) {
    ++asked;
    if (textId != 7) {
      return false;
    }
    text = "Rue Grimaldi";
    return true;
  };
  ThreeManeuverRoute drive;
  RouteItem& street = *drive.route().items[ThreeManeuverRoute::kStreetItem];
  // Clearing the name and the loaded mark forces the generator to fetch the text through mapTexts.
  street.name.clear();
  street.nameLoaded = false;
  street.nameTextId = 7;
  RouteItem& square = *drive.route().items[ThreeManeuverRoute::kDestinationItem];
  square.name.clear();
  square.nameLoaded = false;
  square.nameTextId = 8;
  TsAdviceGenerator generator(advisor, true);
  drive.placeBefore(advisor, ThreeManeuverRoute::kTurnItem, 250);
  ASSERT_EQ(generator.generate(voice, 0, false, false, &drive.route()), 1);
  EXPECT_EQ(generator.currentAdvice()->audioText, "in 200 meters turn right onto Rue Grimaldi");
  // A fetched text is stored in the item and marked loaded after the read. Later advice then does
  // not ask for it again.
  EXPECT_TRUE(street.nameLoaded);
  EXPECT_EQ(street.name, "Rue Grimaldi");
  // A text the map cannot give yet is asked for again when a maneuver needs it next.
  EXPECT_FALSE(square.nameLoaded);
  const int askedBefore = asked;
  drive.placeBeforeRoundabout(advisor, 700);
  generator.generate(voice, ThreeManeuverRoute::kStreetItem, false, false, &drive.route());
  // A failed fetch leaves the item unloaded, so the next maneuver that needs it asks once more.
  EXPECT_GT(asked, askedBefore);
  EXPECT_FALSE(square.nameLoaded);
}

TEST(TsAdviceGeneratorTest, ReferencesAsTheCountrySaysThem) {
  const AdviceVoice voice = bundleVoice(kEnglish, false);
  struct Case {
    const char* country;
    int32_t roadType;
    std::string reference;
    ReferenceForm form;
    std::optional<std::string> expected;
  };
  const std::string longReference(10000, 'Q');
  // With kSpelled, blanks are removed and only the first part is kept, split at ';' or '/', with a
  // trailing "Nord" dropped but "Ost" kept. With kPlain, only the blanks are removed. An empty
  // expected value means no text at all.
  const Case cases[] = {
      {"MC", 13, "D 6007;N7", ReferenceForm::kSpelled, "D6007"},
      {"MC", 13, "D 6007;N7", ReferenceForm::kPlain, "D6007;N7"},
      {"MC", 13, "A 8 Nord", ReferenceForm::kSpelled, "A8"},
      {"MC", 13, "A 8 Ost", ReferenceForm::kSpelled, "A8Ost"},
      {"MC", 13, "E 80/A 8", ReferenceForm::kSpelled, "E80"},
      // A known country without the prefix says nothing.
      {"MC", 13, "X 12", ReferenceForm::kSpelled, std::nullopt},
      // A country without words says the references of motorways only.
      {"DE", 13, "B 7", ReferenceForm::kSpelled, std::nullopt},
      {"DE", 9, "B 7", ReferenceForm::kSpelled, "B7"},
      // Only white space: present, but empty.
      {"MC", 13, "   ", ReferenceForm::kPlain, ""},
      {"MC", 13, longReference, ReferenceForm::kSpelled, std::nullopt},
      {"MC", 13, longReference, ReferenceForm::kPlain, longReference},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reference.substr(0, 20));
    RouteFixture fixture;
    RouteItem& link = fixture.item({RouteFixture::at(0, 0), RouteFixture::at(100, 0)}, 10);
    link.setRefText("LINK 1");
    RouteItem& road =
        fixture.item({RouteFixture::at(100, 0), RouteFixture::at(200, 0)}, c.roadType);
    road.setRefText(c.reference);
    // Exactly two characters are copied into countryCode, with no terminator added.
    std::copy_n(c.country, 2, road.countryCode);
    RouteItemTexts texts(nullptr);
    // A link of type 10 says the reference of the road it leads to.
    const AdviceText reference =
        roadReference(*fixture.route, 0, c.form, *voice.configuration, texts);
    ASSERT_EQ(reference != nullptr, c.expected.has_value());
    if (reference != nullptr) {
      EXPECT_EQ(*reference, *c.expected);
    }
  }
}

TEST(TsAdviceGeneratorTest, StreetNamesJoinReferenceAndName) {
  const AdviceVoice voice = bundleVoice(kEnglish, true);
  RouteFixture fixture;
  fixture.item({RouteFixture::at(0, 0), RouteFixture::at(100, 0)});
  fixture.item({RouteFixture::at(100, 0), RouteFixture::at(200, 0)}).setName("Rue Grimaldi");
  fixture.item({RouteFixture::at(200, 0), RouteFixture::at(300, 0)}).setRefText("D 6007");
  RouteItem& both = fixture.item({RouteFixture::at(300, 0), RouteFixture::at(400, 0)});
  both.setRefText("D 6007");
  both.setName("Moyenne Corniche");
  RouteItemTexts texts(nullptr);
  const TsAdvisorConfiguration& configuration = *voice.configuration;
  // The first item has neither name nor reference. Index 4 is past the four items. Both give no
  // text.
  EXPECT_EQ(streetName(*fixture.route, 0, configuration, texts), nullptr);
  EXPECT_EQ(*streetName(*fixture.route, 1, configuration, texts), "Rue Grimaldi");
  EXPECT_EQ(*streetName(*fixture.route, 2, configuration, texts), "D6007");
  // When an item has both, the reference with its blank removed comes first, then a space, then
  // the name.
  EXPECT_EQ(*streetName(*fixture.route, 3, configuration, texts), "D6007 Moyenne Corniche");
  EXPECT_EQ(streetName(*fixture.route, 4, configuration, texts), nullptr);
}

TEST(TsAdviceGeneratorTest, RoundaboutExitsCountTheRoadsLeftBehind) {
  const std::vector<AngleInterval> intervals =
      bundleVoice(kEnglish, true).configuration->angleIntervals();
  for (const bool rightHand : {true, false}) {
    for (int exit = 1; exit <= 3; ++exit) {
      SCOPED_TRACE(testing::Message() << (rightHand ? "right" : "left") << "-hand exit " << exit);
      const std::shared_ptr<CRoute> route = fourArmRoundabout(rightHand, exit);
      const TurnContext context{route.get(), &intervals};
      // The exit counted from the roads the route passes must match the exit the fixture built, on
      // both traffic sides.
      EXPECT_EQ(countRoundaboutExit(static_cast<std::size_t>(exit), context), exit);
    }
  }
}

TEST(TsAdviceGeneratorTest, HostileTextsAndDegenerateRoutes) {
  const AdviceVoice voice = bundleVoice(kEnglish, false);
  TsAdvisor advisor;
  {
    // Names and references of map data holding template characters, and of any length.
    ThreeManeuverRoute drive;
    // The name carries every template character after 10000 letters, and the reference gets the
    // same text behind "A ".
    const std::string hostile = std::string(10000, 'x') + "|_)$name@#;$(ref)";
    drive.route().items[ThreeManeuverRoute::kStreetItem]->setName(hostile);
    drive.route().items[ThreeManeuverRoute::kStreetItem]->setRefText("A " + hostile);
    TsAdviceGenerator generator(advisor, false);
    drive.placeBefore(advisor, ThreeManeuverRoute::kTurnItem, 250);
    ASSERT_EQ(generator.generate(voice, 0, false, false, &drive.route()), 1);
    const TsAdvice& advice = *generator.currentAdvice();
    EXPECT_NE(advice.audioText.find(std::string(10000, 'x')), std::string::npos);
    // find and rfind agree only when "$name" occurs at most once, so the name's text was not
    // expanded again as a template.
    EXPECT_EQ(advice.audioText.find("$name"), advice.audioText.rfind("$name"));
  }
  // Routes the generator must pass over without advice or harm.
  std::vector<std::shared_ptr<CRoute>> routes;
  // A route with no items at all.
  routes.push_back(std::make_shared<CRoute>(0, std::string()));
  {
    RouteFixture empty;
    empty.item({});
    empty.item({});
    empty.finish();
    routes.push_back(empty.route);
  }
  {
    RouteFixture single;
    single.item({RouteFixture::at(0, 0)});
    single.item({RouteFixture::at(0, 0), RouteFixture::at(0, 0), RouteFixture::at(0, 0)});
    single.item({RouteFixture::at(0, 0)});
    single.finish();
    routes.push_back(single.route);
  }
  {
    RouteFixture edges;
    // These are corner coordinates and extreme distance totals. Sums and differences of them must
    // not break the generator.
    edges.item({{0, 0}, {(1 << 25) - 1, (1 << 25) - 1}});
    edges.item({{(1 << 25) - 1, (1 << 25) - 1}, {0, 0}});
    edges.finish();
    edges.route->items[0]->distanceToDestination = INT32_MAX;
    edges.route->items[1]->distanceToDestination = INT32_MIN;
    routes.push_back(edges.route);
  }
  {
    // A roundabout item where 1,000 roads leave, and a destination item of 10,000 points.
    RouteFixture crowded;
    crowded.item({RouteFixture::at(0, 0), RouteFixture::at(0, -100)});
    RouteItem& circle = crowded.roundaboutItem(
        {RouteFixture::at(0, -100), RouteFixture::at(30, -130), RouteFixture::at(0, -160)});
    for (int32_t i = 0; i < 1000; ++i) {
      // A thousand allowed roads all leave the circle's first point.
      RouteFixture::allowed(circle, {RouteFixture::at(0, -100), RouteFixture::at(i - 500, 100)});
    }
    std::vector<MercatorPosition> many;
    for (int32_t i = 0; i < 10000; ++i) {
      many.push_back(RouteFixture::at(i % 7, -160 - i));
    }
    crowded.item(std::move(many));
    crowded.finish();
    routes.push_back(crowded.route);
  }
  for (const std::shared_ptr<CRoute>& route : routes) {
    TsAdviceGenerator generator(advisor, false);
    // Start indices run from before the first item to far past the last. currentItem is reset
    // before each call, and the results are not checked, only that each call returns.
    for (const int32_t from : {-1, 0, 1, 2, 5, INT32_MAX}) {
      if (!route->items.empty()) {
        route->currentItem = route->items.front();
      }
      generator.generate(voice, from, true, true, route.get());
    }
    generator.finalAdvice(voice);
  }
}

TEST(TsAdviceGeneratorTest, FinalAdviceFromTheCurrentItem) {
  const AdviceVoice voice = bundleVoice(kEnglish, true);
  TsAdvisor advisor;
  ThreeManeuverRoute drive;
  TsAdviceGenerator generator(advisor, true);
  // finalAdvice gives nothing while the generator has no route.
  EXPECT_EQ(generator.finalAdvice(voice), nullptr) << "no route yet";
  drive.placeBefore(advisor, ThreeManeuverRoute::kDestinationItem, 100);
  generator.generate(voice, ThreeManeuverRoute::kDestinationItem, false, false, &drive.route());
  const std::shared_ptr<TsAdvice> final = generator.finalAdvice(voice);
  ASSERT_NE(final, nullptr);
  // The final advice describes the current item as a straight carry at that item's index.
  EXPECT_EQ(final->info.type, kAdviceCarryStraight);
  EXPECT_EQ(final->info.maneuverIndex, static_cast<int32_t>(ThreeManeuverRoute::kDestinationItem));
  drive.route().currentItem.reset();
  // Without a current item on the route, there is no final advice.
  EXPECT_EQ(generator.finalAdvice(voice), nullptr);
}

}  // namespace
