#pragma once

#include <string>
#include <vector>

// One line of a driver script, parsed. `arguments` are the words after the action's
// name, quotes removed; the numbers are read when the script is parsed.
struct ScriptAction {
  enum class Kind {
    TapRow,      // tap-row SECTION ROW
    Tap,         // tap "TEXT"
    TapAt,       // tap-at X Y
    SelectTab,   // select-tab N
    Back,        // back
    Swipe,       // swipe left|right
    OpenUrl,     // open-url "URL"
    Wait,        // wait NAME [SECONDS]
    Settle,      // settle [SECONDS]
    Screenshot,  // screenshot NAME.png
  };

  Kind kind = Kind::Back;
  // The script's own line number, from 1.
  std::size_t line = 0;
  // The line as written, without comment or surrounding blanks, for the transcript.
  std::string text;
  std::vector<std::string> arguments;
  // tap-row: section and row; tap-at: x and y; select-tab: the index.
  double first = 0;
  double second = 0;
  // wait and settle: how long, in seconds.
  double seconds = 0;
  // swipe: towards the left.
  bool leftward = false;
};
