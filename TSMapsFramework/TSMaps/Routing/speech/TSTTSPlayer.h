#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "TSMapsFramework/TSMaps/Routing/speech/TSAdvisorTTSSettings.h"
#include "TSMapsFramework/TSMaps/Routing/speech/TSTTSHelper.h"
#include "TSMapsFramework/TSMaps/Routing/speech/TSTTSPlayerDelegate.h"
#include "platform/speech/SpeechSynthesizer.h"
#include "platform/speech/SpeechUtterance.h"

// The process-wide speech player that speaks advice and warning texts. It is called from
// engine threads that hold a callback slot's lock, the navigation queue and the main queue:
// its object lock serialises the calls, and speaking never waits for synthesis.
class TSTTSPlayer {
 public:
  static std::shared_ptr<TSTTSPlayer> sharedInstance();
  // Lets the shared instance go; the next sharedInstance() makes a new one.
  static void releaseSharedInstanceForTesting();

  TSTTSPlayer(const TSTTSPlayer&) = delete;
  TSTTSPlayer& operator=(const TSTTSPlayer&) = delete;

  std::weak_ptr<TSTTSPlayerDelegate> delegate() const;
  // Also installs the delegate as the synthesizer's and keeps it as ttsDelegate.
  void setDelegate(std::weak_ptr<TSTTSPlayerDelegate> delegate);
  std::weak_ptr<TSTTSPlayerDelegate> ttsDelegate() const;

  std::shared_ptr<TSAdvisorTTSSettings> textToSpeechConfig() const;
  void setTextToSpeechConfig(std::shared_ptr<TSAdvisorTTSSettings> config);
  std::shared_ptr<platform::SpeechSynthesizer> synthesizer() const;

  // Speaks the text in the language's voice, unless the volume is 0.
  void playString(const std::string& text, TSTTSLanguage language);
  // Stops at once when `immediately`, else at the end of the current word.
  void cancelPlayingInstructionsImmediately(bool immediately);
  // Pauses at the end of the current word.
  void pausePlayingInstructions();
  void resumePlayingInstructions();
  // Applies textToSpeechConfig to the utterance and returns it.
  std::shared_ptr<platform::SpeechUtterance> updateUtteranceFromConfig(
      std::shared_ptr<platform::SpeechUtterance> utterance);

 private:
  TSTTSPlayer();

  mutable std::recursive_mutex mutex_;
  std::weak_ptr<TSTTSPlayerDelegate> delegate_;
  std::weak_ptr<TSTTSPlayerDelegate> ttsDelegate_;
  std::shared_ptr<TSAdvisorTTSSettings> textToSpeechConfig_;
  std::shared_ptr<platform::SpeechSynthesizer> synthesizer_;
};
