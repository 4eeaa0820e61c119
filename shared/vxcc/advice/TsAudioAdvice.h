#pragma once

#include <string>
#include <vector>

// The audio of one advice: its tokens in playing order, each a sound-file name or a
// piece of text for speech synthesis.
struct TsAudioAdvice {
  std::vector<std::string> tokens;
};
