// The words of advice: loading a language folder of the bundle (American English sound files
// and speech, German speech), and the small steps every advice takes: a distance rounded
// and written, a number of four digits spelled into sound files, a time said, and the word
// rules applied to one street name.

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "shared/vxcc/advice/config/AdvicePlaceholders.h"
#include "shared/vxcc/advice/config/AdviceVoice.h"
#include "shared/vxcc/advice/config/DistanceFormat.h"
#include "shared/vxcc/advice/config/SpellForAudio.h"
#include "shared/vxcc/advice/config/TimeForAudio.h"
#include "shared/vxcc/advice/config/TsAdvisorConfiguration.h"

namespace {

const std::string kBundle = YPK_ADVISOR_CONFIGS;
const std::string kEnglish = kBundle + "/Languages/en_us/advisor_configfiles";
const std::string kGerman = kBundle + "/Languages/de/advisor_configfiles";

enum Folder : int64_t { kEnglishSoundFiles, kEnglishSpeech, kGermanSpeech };

// Loads a bundle folder as the advisor does; false when it does not load whole.
bool load(TsAdvisorConfiguration& configuration, int64_t folder) {
  configuration.setResourcesFolder(kBundle);
  if (folder == kEnglishSoundFiles) {
    return configuration.load(kEnglish);
  }
  return configuration.setTextToSpeechFolder(folder == kEnglishSpeech ? kEnglish : kGerman) &&
         configuration.loadTextToSpeech();
}

std::shared_ptr<TsAdvisorConfiguration> loaded(int64_t folder) {
  auto configuration = std::make_shared<TsAdvisorConfiguration>();
  load(*configuration, folder);
  return configuration;
}

void BM_LoadLanguageFolder(benchmark::State& state) {
  for (auto _ : state) {
    TsAdvisorConfiguration configuration;
    if (!load(configuration, state.range(0))) {
      state.SkipWithError("the folder does not load");
      break;
    }
    benchmark::DoNotOptimize(configuration.dictionary().size());
  }
  state.SetLabel(state.range(0) == kEnglishSoundFiles ? "en_us sound files"
                 : state.range(0) == kEnglishSpeech   ? "en_us speech"
                                                      : "de speech");
}
BENCHMARK(BM_LoadLanguageFolder)
    ->Arg(kEnglishSoundFiles)
    ->Arg(kEnglishSpeech)
    ->Arg(kGermanSpeech)
    ->Unit(benchmark::kMillisecond);

// Distances from a few metres to far beyond any rounding step, in each measurement unit,
// said (arg 0) or shown with their text (arg 1).
void BM_FormatDistance(benchmark::State& state) {
  static constexpr std::array<int32_t, 8> kMetres{9, 199, 249, 900, 1234, 3200, 9950, 123456};
  const bool display = state.range(0) != 0;
  std::size_t next = 0;
  std::string text;
  for (auto _ : state) {
    const int32_t metres = kMetres[next % kMetres.size()];
    int32_t unit = 2 + static_cast<int32_t>(next / kMetres.size() % 3);
    ++next;
    benchmark::DoNotOptimize(formatDistance(metres, unit, display ? &text : nullptr, display));
  }
}
BENCHMARK(BM_FormatDistance)->Arg(0)->Arg(1)->ArgName("display");

void BM_SpellForAudioFourDigits(benchmark::State& state) {
  const std::shared_ptr<TsAdvisorConfiguration> configuration = loaded(kEnglishSoundFiles);
  const AdviceVoice voice{configuration};
  const SpellingVoice spelling = voice.spelling();
  std::string tokens;
  for (auto _ : state) {
    spellForAudio("2534", kSpellQuantity, spelling, tokens);
    benchmark::DoNotOptimize(tokens.data());
  }
  state.SetLabel(tokens);
}
BENCHMARK(BM_SpellForAudioFourDigits);

// An hour, two minutes and three seconds as a duration (arg 0), 13:05 on the 12-hour
// clock (arg 1), in the sound files.
void BM_TimeForAudio(benchmark::State& state) {
  const std::shared_ptr<TsAdvisorConfiguration> configuration = loaded(kEnglishSoundFiles);
  const AdviceVoice voice{configuration};
  const bool clock = state.range(0) != 0;
  const int32_t seconds = clock ? 13 * 3600 + 5 * 60 : 3723;
  std::string tokens;
  for (auto _ : state) {
    tokens = timeForAudio(voice, seconds, clock, false);
    benchmark::DoNotOptimize(tokens.data());
  }
  state.SetLabel(tokens);
}
BENCHMARK(BM_TimeForAudio)->Arg(0)->Arg(1)->ArgName("clock");

// The German rules of a street name: the name is copied afresh for each application, as an
// expansion does; arg 0 a name the first rule takes, arg 1 one that only the last takes.
void BM_SyntaxRulesOneName(benchmark::State& state) {
  const std::shared_ptr<TsAdvisorConfiguration> configuration = loaded(kGermanSpeech);
  const AdviceSyntaxRules& rules = configuration->syntaxRules();
  const int32_t code = placeholderCode("$name");
  const std::string name = state.range(0) == 0 ? "Hauptstraße" : "Escalier de la Costa";
  std::string word;
  for (auto _ : state) {
    word = name;
    benchmark::DoNotOptimize(rules.apply(code, word));
  }
  state.SetLabel(word);
}
BENCHMARK(BM_SyntaxRulesOneName)->Arg(0)->Arg(1)->ArgName("lastRule");

}  // namespace
