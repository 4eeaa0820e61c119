/*
 * Turns script text into actions line by line. Each line is bounded in count and length, checked
 * for UTF-8 without NUL bytes, and split into words honouring quotes and "#" comments. Its first
 * word is matched against the table of shapes, then its argument count and argument values are
 * checked. readArguments stores the values in the action's number and flag fields. The first
 * problem stops the parse with its line number. Blank and comment-only lines are skipped but still
 * counted, so every action keeps the script's own line number. The transcript text is rebuilt from
 * the words, with quotes restored.
 */
#include "app/driver/ScriptParser.h"

#include <cmath>
#include <cstdlib>
#include <optional>

#include "platform/text/UnicodeText.h"

namespace {

// Holds the words found, or a non-empty problem when the line cannot be split.
struct Words {
  std::vector<std::string> words;
  std::string problem;
};

// Splits a line into blank-separated words and quoted texts; a "#" outside quotes starts
// a comment.
Words splitLine(std::string_view line) {
  Words result;
  std::size_t at = 0;
  while (at < line.size()) {
    const char c = line[at];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++at;
      continue;
    }
    if (c == '#') {
      break;
    }
    if (c == '"') {
      // A quote runs to the next quote with no escapes, so a pair of quotes gives an empty word. A
      // quote right after a bare word starts a new word, so ab"c d" gives ab and "c d".
      const std::size_t end = line.find('"', at + 1);
      if (end == std::string_view::npos) {
        result.problem = "unterminated quote";
        return result;
      }
      result.words.emplace_back(line.substr(at + 1, end - at - 1));
      at = end + 1;
      continue;
    }
    // A bare word ends at a blank, a quote or "#", so a#b gives the word a and then the comment.
    std::size_t end = at;
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r' &&
           line[end] != '"' && line[end] != '#') {
      ++end;
    }
    result.words.emplace_back(line.substr(at, end - at));
    at = end;
  }
  return result;
}

std::optional<double> number(const std::string& text) {
  // The 32-byte cap bounds what strtod reads. The whole text must be consumed and the value
  // finite: "1.5" passes, while "1.5x", "inf" and "nan" fail.
  if (text.empty() || text.size() > 32) {
    return std::nullopt;
  }
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (end != text.c_str() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<double> wholeNumber(const std::string& text) {
  const auto value = number(text);
  // Accepts only non-negative integral values up to 1e9: "3" and "3.0" pass, while "-1" and "2.5"
  // fail.
  if (!value || *value < 0 || *value != std::floor(*value) || *value > 1e9) {
    return std::nullopt;
  }
  return value;
}

// A picture name of the screenshots folder: one plain file name ending in ".png".
bool isPlainPngName(const std::string& name) {
  // For example, "map.png" passes, but ".png" (too short), "a/b.png", "x..png" and ".a.png" all
  // fail.
  if (name.size() <= 4 || name.compare(name.size() - 4, 4, ".png") != 0) {
    return false;
  }
  // The explicit length of 3 keeps the NUL byte in the set; a plain literal would end before it.
  if (name.find_first_of(std::string("/\\\0", 3)) != std::string::npos ||
      name.find("..") != std::string::npos || name[0] == '.') {
    return false;
  }
  for (const char c : name) {
    // Any control character below 0x20, such as a tab, makes the name unusable.
    if (static_cast<unsigned char>(c) < 0x20) {
      return false;
    }
  }
  return true;
}

// Pairs an action's name and kind with the fewest and most arguments it takes after the name.
struct Shape {
  const char* name;
  ScriptAction::Kind kind;
  std::size_t fewest;
  std::size_t most;
};

// Looked up by exact match on the first word, and each name appears once.
constexpr Shape kShapes[] = {
    {"tap-row", ScriptAction::Kind::TapRow, 2, 2},
    {"tap", ScriptAction::Kind::Tap, 1, 1},
    {"tap-at", ScriptAction::Kind::TapAt, 2, 2},
    {"select-tab", ScriptAction::Kind::SelectTab, 1, 1},
    {"back", ScriptAction::Kind::Back, 0, 0},
    {"swipe", ScriptAction::Kind::Swipe, 1, 1},
    {"open-url", ScriptAction::Kind::OpenUrl, 1, 1},
    {"wait", ScriptAction::Kind::Wait, 1, 2},
    {"settle", ScriptAction::Kind::Settle, 0, 1},
    {"screenshot", ScriptAction::Kind::Screenshot, 1, 1},
    {"tap-link", ScriptAction::Kind::TapLink, 1, 1},
    {"type", ScriptAction::Kind::Type, 1, 1},
    {"return", ScriptAction::Kind::Return, 0, 0},
    {"fix", ScriptAction::Kind::Fix, 2, 2},
    {"units", ScriptAction::Kind::Units, 1, 1},
    {"reachable", ScriptAction::Kind::Reachable, 1, 1},
    {"tap-id", ScriptAction::Kind::TapId, 1, 1},
    {"tap-pin", ScriptAction::Kind::TapPin, 1, 1},
};

// One of two words; the action's flag says which.
std::string readChoice(ScriptAction& action, const char* yes, const char* no) {
  // front() holds because both callers' shapes require exactly one argument. yes is set only when
  // the word is one of the two, and the answer is then empty.
  const std::string& word = action.arguments.front();
  if (word != yes && word != no) {
    return std::string("expected ") + yes + " or " + no;
  }
  action.yes = word == yes;
  return {};
}

// Fills the action's numbers from its arguments; an empty answer when they are right.
std::string readArguments(ScriptAction& action) {
  const auto& args = action.arguments;
  switch (action.kind) {
    case ScriptAction::Kind::TapRow:
    case ScriptAction::Kind::TapAt: {
      // tap-row takes whole numbers, while tap-at takes any finite number, even a negative one.
      // The window bounds are checked only when the action runs.
      const bool whole = action.kind == ScriptAction::Kind::TapRow;
      const auto first = whole ? wholeNumber(args[0]) : number(args[0]);
      const auto second = whole ? wholeNumber(args[1]) : number(args[1]);
      if (!first || !second) {
        return whole ? "section and row must be whole numbers" : "x and y must be numbers";
      }
      action.first = *first;
      action.second = *second;
      return {};
    }
    case ScriptAction::Kind::SelectTab: {
      const auto index = wholeNumber(args[0]);
      if (!index) {
        return "the tab must be a whole number";
      }
      // The index is kept as a double in first, and the driver casts it when the action runs.
      action.first = *index;
      return {};
    }
    case ScriptAction::Kind::Swipe:
      if (args[0] != "left" && args[0] != "right") {
        return "swipe goes left or right";
      }
      action.leftward = args[0] == "left";
      return {};
    case ScriptAction::Kind::Tap:
    case ScriptAction::Kind::OpenUrl:
    case ScriptAction::Kind::TapLink:
    case ScriptAction::Kind::TapId:
    case ScriptAction::Kind::TapPin:
      // Texts may hold anything but must not be empty. Only type accepts an empty text.
      return args[0].empty() ? "an empty text" : std::string();
    case ScriptAction::Kind::Type:
    case ScriptAction::Kind::Return:
      return {};
    case ScriptAction::Kind::Fix: {
      const auto latitude = number(args[0]);
      const auto longitude = number(args[1]);
      // The bounds are inclusive, so a latitude of exactly 90 and a longitude of exactly -180 are
      // accepted.
      if (!latitude || !longitude || std::fabs(*latitude) > 90 || std::fabs(*longitude) > 180) {
        return "a fix needs a latitude within -90..90 and a longitude within -180..180";
      }
      action.first = *latitude;
      action.second = *longitude;
      return {};
    }
    case ScriptAction::Kind::Units:
      return readChoice(action, "metric", "imperial");
    case ScriptAction::Kind::Reachable:
      return readChoice(action, "yes", "no");
    case ScriptAction::Kind::Wait:
    case ScriptAction::Kind::Settle: {
      const bool wait = action.kind == ScriptAction::Kind::Wait;
      // wait's time is its second word and settle's its first. For example, "wait Done 2.5" sets
      // 2.5 s, while a bare "settle" keeps the settle default.
      const std::size_t secondsAt = wait ? 1 : 0;
      action.seconds = wait ? ScriptParser::kDefaultWaitSeconds : ScriptParser::kDefaultSettleSeconds;
      if (wait && args[0].empty()) {
        return "wait needs a notification name";
      }
      if (args.size() > secondsAt) {
        const auto seconds = number(args[secondsAt]);
        // Zero is accepted, while negative values and non-numbers fail.
        if (!seconds || *seconds < 0) {
          return "the time must be a number of seconds";
        }
        if (*seconds > ScriptParser::kLongestWaitSeconds) {
          return "the time may be at most 3600 seconds";
        }
        action.seconds = *seconds;
      }
      return {};
    }
    case ScriptAction::Kind::Screenshot:
      return isPlainPngName(args[0]) ? std::string() : "a screenshot is a plain \".png\" file name";
    case ScriptAction::Kind::Back:
      return {};
  }
  // This is reached only for a kind value outside the enumerators.
  return {};
}

}  // namespace

std::variant<std::vector<ScriptAction>, ScriptError> ScriptParser::parse(std::string_view script) {
  std::vector<ScriptAction> actions;
  std::size_t lineNumber = 0;
  std::size_t start = 0;
  // A final newline ends the last line without starting an empty one. An empty script gives no
  // actions and no error.
  while (start < script.size()) {
    ++lineNumber;
    // The count is checked before the line is read, so the 10001st line fails even when it is
    // blank.
    if (lineNumber > kMaximumLines) {
      return ScriptError{lineNumber, "a script has at most 10000 lines"};
    }
    std::size_t end = script.find('\n', start);
    if (end == std::string_view::npos) {
      end = script.size();
    }
    const std::string_view line = script.substr(start, end - start);
    // On a last line without a newline, start moves one past the end, which ends the loop.
    start = end + 1;
    if (line.size() > kMaximumLineBytes) {
      return ScriptError{lineNumber, "the line is longer than 4096 bytes"};
    }
    // A NUL byte is refused by a separate check besides the UTF-8 test.
    if (!platform::isValidUtf8(line) || line.find('\0') != std::string_view::npos) {
      return ScriptError{lineNumber, "the line is not UTF-8 text"};
    }
    Words split = splitLine(line);
    if (!split.problem.empty()) {
      return ScriptError{lineNumber, split.problem};
    }
    if (split.words.empty()) {
      continue;
    }
    const Shape* shape = nullptr;
    // The loop keeps the last match, and since names are unique that is the only one.
    for (const Shape& candidate : kShapes) {
      if (split.words[0] == candidate.name) {
        shape = &candidate;
      }
    }
    if (shape == nullptr) {
      return ScriptError{lineNumber, "unknown action \"" + split.words[0] + "\""};
    }
    ScriptAction action;
    action.kind = shape->kind;
    action.line = lineNumber;
    action.arguments.assign(split.words.begin() + 1, split.words.end());
    // The name itself is not counted: "wait Done 5" has two arguments, within wait's one to two.
    if (action.arguments.size() < shape->fewest || action.arguments.size() > shape->most) {
      return ScriptError{lineNumber, std::string("wrong number of arguments for ") + shape->name};
    }
    const std::string problem = readArguments(action);
    if (!problem.empty()) {
      return ScriptError{lineNumber, problem};
    }
    // The transcript names the action as written, without comment or trailing blanks.
    std::string text = shape->name;
    for (std::size_t index = 1; index < split.words.size(); ++index) {
      const std::string& argument = split.words[index];
      // Text and address kinds always quote their arguments. Other kinds quote an argument only
      // when it holds a blank, tab or "#". So "tap-at 3 4" stays bare, while "tap-id" with a
      // spaced identifier gets quotes.
      const bool quoted = action.kind == ScriptAction::Kind::Tap ||
                          action.kind == ScriptAction::Kind::OpenUrl ||
                          action.kind == ScriptAction::Kind::TapLink ||
                          action.kind == ScriptAction::Kind::Type ||
                          action.kind == ScriptAction::Kind::TapPin ||
                          argument.find_first_of(" \t#") != std::string::npos;
      text += quoted ? " \"" + argument + "\"" : " " + argument;
    }
    action.text = std::move(text);
    actions.push_back(std::move(action));
  }
  return actions;
}
