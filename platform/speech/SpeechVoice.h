#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A voice of the speech synthesizer. Plain construction gives the synthesizer's default
// voice.
class SpeechVoice {
 public:
  SpeechVoice() = default;

  // The voice that speaks `locale` ("de-DE", "en-US"), or none when no installed voice
  // speaks its language. American English has a voice of its own; every other English
  // locale gets the general English voice.
  static std::optional<SpeechVoice> withLanguage(std::string_view locale);

  // The locale the voice was found for; empty for the default voice.
  const std::string& language() const { return language_; }
  // The synthesizer's language code of the voice ("de", "en-us"); empty for the default
  // voice.
  const std::string& identifier() const { return identifier_; }

  bool operator==(const SpeechVoice&) const = default;

 private:
  SpeechVoice(std::string language, std::string identifier)
      : language_(std::move(language)), identifier_(std::move(identifier)) {}

  std::string language_;
  std::string identifier_;
};

}  // namespace platform
