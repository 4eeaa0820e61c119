/*
 * Delivers spoken advice and speed warnings either as text for the shared speech player or as
 * lists of sound file names for the delegate. Text reports look up the advisor's language on
 * arrival and repair the text's UTF-8. Where a delegate answers, it is asked on the main queue,
 * and its boolean reply decides whether the text is spoken. File lists are cut down to valid UTF-8
 * names; the last filtered and unfiltered lists are stored in the route state, and the unfiltered
 * one is used to spot repeats.
 */
#include "TSMapsFramework/TSMaps/Common/log/TSLogger.h"
#include "TSMapsFramework/TSMaps/Routing/TSNavigationStatusUpdater.h"
#include "TSMapsFramework/TSMaps/Routing/TSRouteState.h"
#include "TSMapsFramework/TSMaps/Routing/TSRoutingService.h"
#include "TSMapsFramework/TSMaps/Routing/speech/TSAdvisorSettings.h"
#include "TSMapsFramework/TSMaps/Routing/speech/TSTTSPlayer.h"
#include "platform/runloop/Dispatch.h"
#include "platform/text/UnicodeText.h"

// Spoken advice and speed warnings: as texts that the speech player speaks, or as lists of
// recorded sound files for the application to play.

using Method = TSNavigationDelegate::Method;

namespace {

// American English, the advisor's own default.
constexpr TSTTSLanguage kDefaultAdvisorLanguage = 3;

// The advisor's language as the report arrives.
TSTTSLanguage advisorLanguage() {
  const std::shared_ptr<TSAdvisorSettings> settings =
      TSRoutingService::sharedInstance()->advisorConfigurationSettings();
  return settings != nullptr ? settings->language() : kDefaultAdvisorLanguage;
}

void speak(const std::string& text, TSTTSLanguage language) {
  TSTTSPlayer::sharedInstance()->playString(text, language);
}

// The file names that are valid UTF-8; the others are left out and logged under the
// reporting operation's name.
std::vector<std::string> validFileNames(const std::vector<std::string>& names,
                                        const char* operation) {
  std::vector<std::string> valid;
  valid.reserve(names.size());
  // Order is kept, and invalid names are dropped rather than repaired. Each one logs only the
  // operation name, not the name itself.
  for (const std::string& name : names) {
    if (platform::isValidUtf8(name)) {
      valid.push_back(name);
    } else {
      tsLog(TSLogLevelDebug, "%s", operation);
    }
  }
  return valid;
}

}  // namespace

void TSNavigationStatusUpdater::updateFilteredAudioAdviceWithString(const std::string& engineText) {
  const TSTTSLanguage language = advisorLanguage();
  std::string text = platform::withValidUtf8(engineText);
  // With no answering delegate, the text is spoken at once on the calling thread, which is the
  // engine's. Otherwise speaking waits for the delegate's reply on the main queue, and nothing is
  // spoken if the delegate is gone by then.
  if (!delegateAnswering(Method::DidUpdateFilteredAudioInstruction)) {
    speak(text, language);
    return;
  }
  tellOnMainQueue([text = std::move(text), language](TSNavigationDelegate& receiver,
                                                     TSRoutingService& service) {
    if (receiver.routingServiceDidUpdateFilteredAudioInstruction(service, text, language)) {
      speak(text, language);
    }
  });
}

void TSNavigationStatusUpdater::updateUnfilteredAudioAdviceWithString(const std::string& engineText,
                                                                      int distance) {
  // Unlike filtered text, unfiltered text with no answering delegate is not spoken at all.
  if (!delegateAnswering(Method::DidUpdateUnfilteredAudioInstruction)) {
    return;
  }
  // The language is taken now, at report time, not when the main queue runs the call.
  tellOnMainQueue(
      [text = platform::withValidUtf8(engineText), distance, language = advisorLanguage()](
          TSNavigationDelegate& receiver, TSRoutingService& service) {
        if (receiver.routingServiceDidUpdateUnfilteredAudioInstruction(service, text, distance,
                                                                       language)) {
          speak(text, language);
        }
      });
}

void TSNavigationStatusUpdater::updateFilteredAudioPlaylist(
    const std::vector<std::string>& fileNames) {
  // An empty list or a missing delegate returns before the route state is touched, so the stored
  // filtered list keeps its previous value.
  if (fileNames.empty() || !delegateAnswering(Method::DidUpdateFilteredAudioAdvices)) {
    return;
  }
  std::vector<std::string> names = validFileNames(fileNames, "updateFilteredAudioPlaylist:");
  // The lambda copies the names before they are moved into the route state below.
  tellOnMainQueue([names](TSNavigationDelegate& receiver, TSRoutingService& service) {
    receiver.routingServiceDidUpdateFilteredAudioAdvices(service, names);
  });
  if (const std::shared_ptr<TSRouteState> last = lastRouteState()) {
    last->setAudioFilesFiltered(std::move(names));
  }
}

void TSNavigationStatusUpdater::updateUnfilteredAudioPlaylist(
    const std::vector<std::string>& fileNames, int distance, TSRouteState& last) {
  if (fileNames.empty() || !delegateAnswering(Method::DidUpdateUnfilteredAudioAdvices)) {
    return;
  }
  std::vector<std::string> names =
      validFileNames(fileNames, "updateUnfilteredAudioPlaylist:withDistance:");
  // A list that only repeats the beginning of the stored one has not changed.
  const std::vector<std::string> stored = last.audioFilesUnfiltered();
  bool changed = false;
  for (std::size_t i = 0; i < names.size() && !changed; ++i) {
    changed = i >= stored.size() || stored[i] != names[i];
  }
  if (changed) {
    tellOnMainQueue([names, distance](TSNavigationDelegate& receiver, TSRoutingService& service) {
      receiver.routingServiceDidUpdateUnfilteredAudioAdvices(service, names, distance);
    });
  }
  // The new list is stored even when unchanged, so a shorter list becomes the prefix that later
  // lists are compared against. After [a, b] is stored, [a, b, c] counts as a change.
  last.setAudioFilesUnfiltered(std::move(names));
}

void TSNavigationStatusUpdater::updateSpeedWarningStatus(bool status,
                                                         const std::string& engineText) {
  const TSTTSLanguage language = advisorLanguage();
  std::string text = platform::withValidUtf8(engineText);
  // The warning text is spoken whatever the status is and whether or not a delegate answers.
  speak(text, language);
  if (!delegateAnswering(Method::DidUpdateSpeedWarningWithInstruction)) {
    return;
  }
  platform::mainQueue().async([self = shared_from_this(), status, text = std::move(text)] {
    const std::shared_ptr<TSNavigationDelegate> receiver = self->delegate();
    const std::shared_ptr<TSRouteState> last = self->lastRouteState();
    // Both are read when the job runs. Before the first start there is no route state, so the
    // delegate gets no call; isInTown is the value stored at that moment.
    if (receiver != nullptr && last != nullptr) {
      receiver->routingServiceDidUpdateSpeedWarningWithInstruction(
          *TSRoutingService::sharedInstance(), status, text, last->isInTown());
    }
  });
}

void TSNavigationStatusUpdater::updateSpeedWarningStatus(
    bool status, const std::optional<std::vector<std::string>>& fileNames) {
  if (!delegateAnswering(Method::DidUpdateSpeedWarningWithAudioWarnings)) {
    return;
  }
  std::optional<std::vector<std::string>> names;
  // An absent list reaches the delegate as absent; a present one is filtered and may end up empty.
  if (fileNames.has_value()) {
    names = validFileNames(*fileNames, "updateSpeedWarningStatus:audioAdvices:");
  }
  platform::mainQueue().async([self = shared_from_this(), status, names = std::move(names)] {
    const std::shared_ptr<TSNavigationDelegate> receiver = self->delegate();
    const std::shared_ptr<TSRouteState> last = self->lastRouteState();
    if (receiver != nullptr && last != nullptr) {
      receiver->routingServiceDidUpdateSpeedWarningWithAudioWarnings(
          *TSRoutingService::sharedInstance(), status, names, last->isInTown());
    }
  });
}
