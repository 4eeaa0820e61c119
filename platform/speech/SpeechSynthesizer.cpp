/*
 * Turns a synthesizer's calls into work for the shared speaking thread, which keeps every
 * per-synthesizer state in the channel. speak builds a SpeechJob at once, reading the utterance's
 * text, voice, rate, pitch, volume and delays then, so later changes to the utterance do not reach
 * that speaking. Stopping, pausing, continuing and the queries pass the channel to the thread. The
 * destructor closes the channel.
 */
#include "platform/speech/SpeechSynthesizer.h"

#include <algorithm>
#include <cmath>

#include "platform/speech/SpeakingThread.h"
#include "platform/text/UnicodeText.h"

namespace platform {
namespace {

// The utterance rate of the synthesizer's normal speed, 175 words a minute; rates scale
// linearly within what espeak-ng speaks well.
constexpr double kNormalRate = 0.07;
constexpr double kNormalWordsPerMinute = 175;
constexpr double kMinWordsPerMinute = 80;
constexpr double kMaxWordsPerMinute = 450;
constexpr double kMaxDelaySeconds = 10;

// Within [low, high]; NaN is the low end.
double clamped(double value, double low, double high) {
  return std::isnan(value) ? low : std::clamp(value, low, high);
}

// Clamps the delay to 0 to 10 seconds (NaN gives 0) and converts it to a whole number of samples,
// dropping any fraction of a sample.
std::uint64_t silenceSamples(double seconds) {
  return static_cast<std::uint64_t>(clamped(seconds, 0, kMaxDelaySeconds) * espeak::kSampleRate);
}

// Plain UTF-8 as espeak-ng reads it: ill-formed sequences replaced, and no zero byte that
// would end the text early.
std::string spokenText(const std::string& text) {
  std::string spoken = withValidUtf8(text);
  std::replace(spoken.begin(), spoken.end(), '\0', ' ');
  return spoken;
}

SpeechJob jobFor(std::shared_ptr<SpeechChannel> channel,
                 std::shared_ptr<SpeechUtterance> utterance) {
  SpeechJob job;
  job.channel = std::move(channel);
  job.text = spokenText(utterance->speechString());
  const std::string& identifier = utterance->voice().identifier();
  // An empty identifier, the default voice, speaks as general English.
  job.voice.language = identifier.empty() ? "en" : identifier;
  // Linear, so rate 0.07 gives 175 words a minute: 0.14 gives 350, while 0.01 gives 25 and is
  // raised to 80.
  job.voice.wordsPerMinute = static_cast<int>(std::lround(
      clamped(utterance->rate() * (kNormalWordsPerMinute / kNormalRate), kMinWordsPerMinute,
              kMaxWordsPerMinute)));
  // A multiplier of 1 gives the middle pitch 50; 2 or more gives 100.
  job.voice.pitch =
      static_cast<int>(std::lround(clamped(50.0 * utterance->pitchMultiplier(), 0, 100)));
  // Volume 1.0 maps to 100 and 0.5 to 50; NaN maps to 0.
  job.voice.volume = static_cast<int>(std::lround(clamped(100.0 * utterance->volume(), 0, 100)));
  job.silenceBefore = silenceSamples(utterance->preUtteranceDelay());
  job.silenceAfter = silenceSamples(utterance->postUtteranceDelay());
  // Moved last, after every read through the pointer above.
  job.utterance = std::move(utterance);
  return job;
}

PlaybackRequest stopRequest(SpeechBoundary boundary) {
  return boundary == SpeechBoundary::Immediate ? PlaybackRequest::StopImmediately
                                               : PlaybackRequest::StopAtWordEnd;
}

}  // namespace

SpeechSynthesizer::SpeechSynthesizer() : channel_(std::make_shared<SpeechChannel>()) {}

SpeechSynthesizer::~SpeechSynthesizer() {
  SpeakingThread::shared().close(channel_);
}

std::weak_ptr<SpeechSynthesizerDelegate> SpeechSynthesizer::delegate() const {
  return SpeakingThread::shared().delegate(channel_);
}

void SpeechSynthesizer::setDelegate(std::weak_ptr<SpeechSynthesizerDelegate> delegate) {
  SpeakingThread::shared().setDelegate(channel_, std::move(delegate));
}

void SpeechSynthesizer::speak(std::shared_ptr<SpeechUtterance> utterance) {
  // A null utterance is ignored: nothing is queued or reported.
  if (!utterance) {
    return;
  }
  SpeakingThread::shared().enqueue(jobFor(channel_, std::move(utterance)));
}

bool SpeechSynthesizer::stopSpeakingAtBoundary(SpeechBoundary boundary) {
  return SpeakingThread::shared().stop(channel_, stopRequest(boundary));
}

bool SpeechSynthesizer::pauseSpeakingAtBoundary(SpeechBoundary boundary) {
  return SpeakingThread::shared().request(channel_, boundary == SpeechBoundary::Immediate
                                                        ? PlaybackRequest::PauseImmediately
                                                        : PlaybackRequest::PauseAtWordEnd);
}

bool SpeechSynthesizer::continueSpeaking() {
  return SpeakingThread::shared().request(channel_, PlaybackRequest::Continue);
}

bool SpeechSynthesizer::isSpeaking() const {
  return SpeakingThread::shared().isSpeaking(channel_);
}

bool SpeechSynthesizer::isPaused() const {
  return SpeakingThread::shared().isPaused(channel_);
}

}  // namespace platform
