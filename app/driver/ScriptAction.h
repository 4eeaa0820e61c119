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
    TapLink,     // tap-link "URL"
    Type,        // type "TEXT"
    Return,      // return
    Fix,         // fix LAT LON
    Units,       // units metric|imperial
    Reachable,   // reachable yes|no
    TapId,       // tap-id ID
    TapPin,      // tap-pin "TITLE"
  };

  Kind kind = Kind::Back;
  // The script's own line number, from 1.
  std::size_t line = 0;
  // The line as written, without comment or surrounding blanks, for the transcript.
  std::string text;
  std::vector<std::string> arguments;
  // tap-row: section and row; tap-at: x and y; select-tab: the index; fix: latitude and
  // longitude.
  double first = 0;
  double second = 0;
  // wait and settle: how long, in seconds.
  double seconds = 0;
  // swipe: towards the left; units: metric; reachable: yes.
  bool leftward = false;
  bool yes = false;
};
