#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace platform::espeak {

// The one espeak-ng instance of the process. It is set up once, by whichever thread first
// asks; synthesis runs only on the speaking thread.

// The rate of every sample synthesis produces.
constexpr int kSampleRate = 22050;

// The language codes of the installed voices, lower case ("de", "en-us", "pt-pt"); empty
// when espeak-ng cannot start.
const std::vector<std::string>& voiceLanguages();

struct VoiceParameters {
  std::string language;  // a code of voiceLanguages()
  int wordsPerMinute = 175;
  int pitch = 50;    // 0-100
  int volume = 100;  // 0-200
};

// Receives synthesised samples and the sample positions (from the text's start) of the ends
// of words heard so far; answering false stops synthesis.
using SpeechSink =
    std::function<bool(std::span<const std::int16_t> samples,
                       std::span<const std::uint64_t> wordEnds)>;

// Speaks plain UTF-8 text (no markup, no phoneme input) into the sink. False when
// espeak-ng cannot start or refuses the voice.
bool synthesize(const std::string& text, const VoiceParameters& voice, const SpeechSink& sink);

}  // namespace platform::espeak
