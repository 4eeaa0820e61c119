#include "platform/speech/EspeakEngine.h"

#include <espeak-ng/speak_lib.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <mutex>

namespace platform::espeak {
namespace {

// Samples espeak-ng hands over per callback: 50 ms.
constexpr int kBufferMilliseconds = 50;

struct Engine {
  bool started = false;
  std::vector<std::string> languages;
};

const Engine& engine() {
  static const Engine instance = [] {
    Engine made;
    const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, kBufferMilliseconds, nullptr, 0);
    if (rate != kSampleRate) {
      std::cerr << "Speech: espeak-ng could not start (" << rate << ")\n";
      return made;
    }
    made.started = true;
    const espeak_VOICE** voices = espeak_ListVoices(nullptr);
    for (int i = 0; voices != nullptr && voices[i] != nullptr; ++i) {
      // A voice's languages: each a priority byte, a zero-terminated code, until a zero
      // priority byte.
      for (const char* entry = voices[i]->languages; entry != nullptr && *entry != 0;
           entry += std::strlen(entry + 1) + 2) {
        made.languages.emplace_back(entry + 1);
      }
    }
    std::sort(made.languages.begin(), made.languages.end());
    made.languages.erase(std::unique(made.languages.begin(), made.languages.end()),
                         made.languages.end());
    return made;
  }();
  return instance;
}

// The synthesis in progress on the speaking thread, which the C callback reaches.
struct Synthesis {
  const SpeechSink* sink = nullptr;
  std::vector<std::uint64_t> wordEnds;
  bool aborted = false;
};
thread_local Synthesis* currentSynthesis = nullptr;

int receive(short* wav, int count, espeak_EVENT* events) {
  Synthesis& synthesis = *currentSynthesis;
  synthesis.wordEnds.clear();
  for (espeak_EVENT* event = events; event != nullptr && event->type != espeakEVENT_LIST_TERMINATED;
       ++event) {
    // A word ends where the next one starts, or where its sentence or the text ends.
    if ((event->type == espeakEVENT_WORD || event->type == espeakEVENT_END ||
         event->type == espeakEVENT_MSG_TERMINATED) &&
        event->sample > 0) {
      synthesis.wordEnds.push_back(static_cast<std::uint64_t>(event->sample));
    }
  }
  const std::span<const std::int16_t> samples(
      wav, wav != nullptr && count > 0 ? static_cast<std::size_t>(count) : 0);
  if (!(*synthesis.sink)(samples, synthesis.wordEnds)) {
    synthesis.aborted = true;
    return 1;
  }
  return 0;
}

}  // namespace

const std::vector<std::string>& voiceLanguages() {
  return engine().languages;
}

bool synthesize(const std::string& text, const VoiceParameters& voice, const SpeechSink& sink) {
  if (!engine().started) {
    return false;
  }
  espeak_VOICE wanted{};
  wanted.languages = voice.language.c_str();
  if (espeak_SetVoiceByProperties(&wanted) != EE_OK) {
    return false;
  }
  espeak_SetParameter(espeakRATE, voice.wordsPerMinute, 0);
  espeak_SetParameter(espeakPITCH, voice.pitch, 0);
  espeak_SetParameter(espeakVOLUME, voice.volume, 0);
  espeak_SetSynthCallback(receive);
  Synthesis synthesis;
  synthesis.sink = &sink;
  currentSynthesis = &synthesis;
  // Plain text only: neither espeakSSML nor espeakPHONEMES, so markup and phoneme brackets
  // are spoken as the characters they are.
  const espeak_ERROR result = espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0,
                                           espeakCHARS_UTF8, nullptr, nullptr);
  currentSynthesis = nullptr;
  return result == EE_OK || synthesis.aborted;
}

}  // namespace platform::espeak
