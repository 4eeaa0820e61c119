// Bytes become a sentence template, a street name, a road reference and an exit number,
// said for one fixed maneuver in sound files and in speech, in every language the kit
// ships; the tokens are turned into plain text, and numbers taken from the bytes are
// spelled, rounded as distances and said as times. Nothing may crash, and a map text is
// said as it stands.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shared/vxcc/advice/AdviceExpansion.h"
#include "shared/vxcc/advice/AdviceInfo.h"
#include "shared/vxcc/advice/PlainTextOfTokens.h"
#include "shared/vxcc/advice/config/AdviceDirection.h"
#include "shared/vxcc/advice/config/AdviceType.h"
#include "shared/vxcc/advice/config/AdviceVoice.h"
#include "shared/vxcc/advice/config/DistanceFormat.h"
#include "shared/vxcc/advice/config/SpellForAudio.h"
#include "shared/vxcc/advice/config/TimeForAudio.h"
#include "shared/vxcc/advice/config/TsAdvisorConfiguration.h"

namespace {

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "advice expansion property broken: %s\n", what);
  std::abort();
}

AdviceVoice voiceOf(std::shared_ptr<TsAdvisorConfiguration> configuration, bool textToSpeech) {
  AdviceVoice voice;
  voice.configuration = std::move(configuration);
  voice.textToSpeech = textToSpeech;
  voice.englishUS = true;
  return voice;
}

std::vector<AdviceVoice> loadVoices() {
  const std::string bundle = YPK_ADVICE_BUNDLE;
  const std::string languages = bundle + "/Languages/";
  std::vector<AdviceVoice> voices;

  auto fixture = std::make_shared<TsAdvisorConfiguration>();
  fixture->load(YPK_ADVICE_CONFIG_FIXTURES "/record");
  voices.push_back(voiceOf(fixture, false));
  // Speech without word rules: a name is said exactly as the map writes it.
  voices.push_back(voiceOf(fixture, true));

  auto sounds = std::make_shared<TsAdvisorConfiguration>();
  sounds->setResourcesFolder(bundle);
  sounds->load(languages + "en_us/advisor_configfiles");
  voices.push_back(voiceOf(sounds, false));
  // Every language folder, in a fixed order so that a crash replays with the same voices.
  std::vector<std::string> folders;
  for (const auto& entry : std::filesystem::directory_iterator(languages)) {
    folders.push_back((entry.path() / "advisor_configfiles").string());
  }
  std::sort(folders.begin(), folders.end());
  for (const std::string& folder : folders) {
    auto speech = std::make_shared<TsAdvisorConfiguration>();
    speech->setResourcesFolder(bundle);
    if (speech->setTextToSpeechFolder(folder) && speech->loadTextToSpeech()) {
      voices.push_back(voiceOf(speech, true));
    }
  }
  return voices;
}

int32_t numberAt(std::string_view bytes, std::size_t at) {
  uint32_t value = 0;
  if (bytes.size() >= at + sizeof value) {
    std::memcpy(&value, bytes.data() + at, sizeof value);
  }
  return static_cast<int32_t>(value);
}

AdviceText textOf(std::string_view piece) {
  return piece.empty() ? nullptr : std::make_shared<const std::string>(piece);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<AdviceVoice> voices = loadVoices();
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  // Four pieces cut at line feeds: template, name, reference, exit number.
  std::string_view pieces[4];
  std::string_view rest = bytes;
  for (std::string_view& piece : pieces) {
    const std::size_t end = rest.find('\n');
    piece = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }

  AdviceInfo info;
  info.type = kAdviceMotorwayExit;
  info.direction = kDirectionSlightRight;
  info.distanceToManeuver = numberAt(bytes, 0);
  info.roundaboutExit = numberAt(bytes, 4);
  info.orientation = 3;
  info.onRight = true;
  info.nextStreetName = textOf(pieces[1]);
  info.nextReference = textOf(pieces[2]);
  info.exitNumber = textOf(pieces[3]);

  for (std::size_t v = 0; v < voices.size(); ++v) {
    const AdviceVoice& voice = voices[v];
    const std::string tokens = expandTemplate(voice, pieces[0], info);
    const std::string plain = plainTextOfTokens(*voice.configuration, tokens);
    if (plain.find_first_of("|_") != std::string::npos) {
      fail("a separator left in plain text");
    }
    if (v == 1 && info.nextStreetName != nullptr &&
        expandTemplate(voice, "$name", info) != *info.nextStreetName + '|') {
      fail("a street name not said as it stands");
    }
    std::string spelled;
    spellForAudio(pieces[1], kSpellQuantity, voice.spelling(), spelled);
    spellForAudio(pieces[2], kSpellReference, voice.spelling(), spelled);
    timeForAudio(voice, numberAt(bytes, 8), (size & 1) != 0, (size & 2) != 0);
  }
  for (const bool display : {false, true}) {
    int32_t unit = numberAt(bytes, 12);
    std::string text;
    formatDistance(numberAt(bytes, 0), unit, &text, display);
  }
  return 0;
}
