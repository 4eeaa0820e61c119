/*
 * A process-wide speech player, created on first use under a static mutex, speaks advice texts
 * through a synthesizer set up from TSAdvisorTTSSettings. Its per-instance mutex guards the
 * delegate, the settings and the synthesizer. playString checks the settings, picks the voice,
 * builds the utterance through updateUtteranceFromConfig, tells the delegate and then speaks;
 * stop, pause and resume reach the synthesizer through its locked getter.
 */
#include "TSMapsFramework/TSMaps/Routing/speech/TSTTSPlayer.h"

#include "TSMapsFramework/TSMaps/Common/bridge/TSUtils.h"
#include "platform/speech/AudioSession.h"

namespace {

std::mutex& sharedMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<TSTTSPlayer>& sharedPlayer() {
  static std::shared_ptr<TSTTSPlayer> player;
  return player;
}

// From system version 9 on the synthesizer's rate scale is six times finer.
constexpr float kRateScaleFromVersion9 = 6.0f;
// The rate of an utterance spoken without speech settings.
constexpr float kRateWithoutSettings = 0.001f;

}  // namespace

// Creates the player on the first call and returns the same one until
// releaseSharedInstanceForTesting drops it.
std::shared_ptr<TSTTSPlayer> TSTTSPlayer::sharedInstance() {
  std::lock_guard lock(sharedMutex());
  if (!sharedPlayer()) {
    sharedPlayer() = std::shared_ptr<TSTTSPlayer>(new TSTTSPlayer());
  }
  return sharedPlayer();
}

void TSTTSPlayer::releaseSharedInstanceForTesting() {
  // Declared before the lock so it is destroyed after the lock is released: if this held the last
  // reference, the old player is destroyed outside sharedMutex. The next sharedInstance call
  // creates a new player.
  std::shared_ptr<TSTTSPlayer> released;
  std::lock_guard lock(sharedMutex());
  released = std::move(sharedPlayer());
}

TSTTSPlayer::TSTTSPlayer()
    : textToSpeechConfig_(TSAdvisorTTSSettings::advisorTTSSettings()),
      synthesizer_(std::make_shared<platform::SpeechSynthesizer>()) {}

std::weak_ptr<TSTTSPlayerDelegate> TSTTSPlayer::delegate() const {
  std::lock_guard lock(mutex_);
  return delegate_;
}

// The one delegate is kept twice and handed to the synthesizer; ttsDelegate_ is the copy a
// replacement synthesizer is given in updateUtteranceFromConfig.
void TSTTSPlayer::setDelegate(std::weak_ptr<TSTTSPlayerDelegate> delegate) {
  std::lock_guard lock(mutex_);
  delegate_ = delegate;
  synthesizer_->setDelegate(delegate);
  ttsDelegate_ = std::move(delegate);
}

std::weak_ptr<TSTTSPlayerDelegate> TSTTSPlayer::ttsDelegate() const {
  std::lock_guard lock(mutex_);
  return ttsDelegate_;
}

std::shared_ptr<TSAdvisorTTSSettings> TSTTSPlayer::textToSpeechConfig() const {
  std::lock_guard lock(mutex_);
  return textToSpeechConfig_;
}

void TSTTSPlayer::setTextToSpeechConfig(std::shared_ptr<TSAdvisorTTSSettings> config) {
  std::lock_guard lock(mutex_);
  textToSpeechConfig_ = std::move(config);
}

std::shared_ptr<platform::SpeechSynthesizer> TSTTSPlayer::synthesizer() const {
  std::lock_guard lock(mutex_);
  return synthesizer_;
}

void TSTTSPlayer::playString(const std::string& text, TSTTSLanguage language) {
  std::lock_guard lock(mutex_);
  // Without settings the volume reads as 0 too.
  if (!textToSpeechConfig_ || textToSpeechConfig_->volume() == 0) {
    return;
  }
  const platform::SpeechVoice voice = TSTTSHelper::voiceForLanguage(language);
  auto utterance = updateUtteranceFromConfig(std::make_shared<platform::SpeechUtterance>(text));
  utterance->setVoice(voice);
  const auto delegate = delegate_.lock();
  if (delegate && delegate->respondsTo(TSTTSPlayerDelegate::Method::WillPlayUtterance)) {
    delegate->TTSPlayerWillPlayUtterance(*this, utterance);
  }
  synthesizer_->speak(std::move(utterance));
}

// true stops at once, false at the end of the current word; pausing always waits for the word
// boundary.
void TSTTSPlayer::cancelPlayingInstructionsImmediately(bool immediately) {
  synthesizer()->stopSpeakingAtBoundary(immediately ? platform::SpeechBoundary::Immediate
                                                    : platform::SpeechBoundary::Word);
}

void TSTTSPlayer::pausePlayingInstructions() {
  synthesizer()->pauseSpeakingAtBoundary(platform::SpeechBoundary::Word);
}

void TSTTSPlayer::resumePlayingInstructions() {
  synthesizer()->continueSpeaking();
}

std::shared_ptr<platform::SpeechUtterance> TSTTSPlayer::updateUtteranceFromConfig(
    std::shared_ptr<platform::SpeechUtterance> utterance) {
  std::lock_guard lock(mutex_);
  if (!textToSpeechConfig_) {
    utterance->setRate(kRateWithoutSettings);
    return utterance;
  }
  const int systemVersion = TSUtils::majorSystemVersion();
  utterance->setPitchMultiplier(textToSpeechConfig_->pitchMultiplier());
  // Below system version 9 the rate is used as set; from 9 on it is multiplied by 6. Example: the
  // default 0.07 speaks at 0.07 on version 8 and at 0.42 on version 10.
  utterance->setRate(systemVersion < 9 ? textToSpeechConfig_->rate()
                                       : kRateScaleFromVersion9 * textToSpeechConfig_->rate());
  utterance->setVolume(textToSpeechConfig_->volume());
  utterance->setPreUtteranceDelay(textToSpeechConfig_->preUtteranceDelay());
  utterance->setPostUtteranceDelay(textToSpeechConfig_->postUtteranceDelay());
  // Only on system version 8, and only while other audio plays, the synthesizer is replaced by a
  // new one with ttsDelegate_ reattached; playString then speaks on the new one, since it reads
  // synthesizer_ after this call.
  if (platform::AudioSession::shared().isOtherAudioPlaying() && systemVersion == 8) {
    synthesizer_ = std::make_shared<platform::SpeechSynthesizer>();
    synthesizer_->setDelegate(ttsDelegate_);
  }
  return utterance;
}
