#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/driver/ScriptAction.h"

// Why a script was refused, naming its line (0 when the script as a whole is).
struct ScriptError {
  std::size_t line = 0;
  std::string message;
};

// Reads a whole driver script: UTF-8, one action per line, "#" comments, blank-separated
// arguments, texts in double quotes. Anything wrong refuses the whole script, so nothing
// of a bad script ever runs.
class ScriptParser {
 public:
  static constexpr std::size_t kMaximumLineBytes = 4096;
  static constexpr std::size_t kMaximumLines = 10000;
  static constexpr double kDefaultWaitSeconds = 60;
  static constexpr double kLongestWaitSeconds = 3600;
  static constexpr double kDefaultSettleSeconds = 10;

  static std::variant<std::vector<ScriptAction>, ScriptError> parse(std::string_view script);
};
