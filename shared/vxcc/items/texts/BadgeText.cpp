/*
 * Turns a road's reference string into what a BadgeText draws: the number printed on the shield,
 * which of 16 cells in a 2-column by 8-row atlas holds its image, and for some shields the text
 * colour. setRoadRef does its work once per badge: the prepared flag makes later calls keep the
 * first result, and a badge not enabled is refused.
 */
#include "shared/vxcc/items/texts/BadgeText.h"

#include <algorithm>
#include <string>

namespace {

constexpr uint16_t kNumberedRouteType = 231;
constexpr uint16_t kMarkedRoadType = 56;
constexpr std::size_t kLongestNumber = 7;
// Shields whose number takes the style's text colour.
constexpr uint32_t kColouredShields = 0xBF6;

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Example for the numbered-route type: "US 101 Bus" yields "101", only the first run of digits.
// Other roads keep everything before a '(' without spaces: "A 1 (M)" yields "A1".
std::string shieldNumber(std::string_view reference, uint16_t roadType) {
  std::string number;
  if (roadType == kNumberedRouteType) {
    const auto digit = std::find_if(reference.begin(), reference.end(), isDigit);
    for (auto c = digit; c != reference.end() && isDigit(*c); ++c) {
      number.push_back(*c);
    }
    return number;
  }
  for (char c : reference) {
    if (c == '(') {
      break;
    }
    if (c != ' ') {
      number.push_back(c);
    }
  }
  return number;
}

// Numbered routes pick 11 for a reference starting with 'I', 10 for one starting with "US", else
// 15; other roads choose by class, with the marked type taking a different cell for most classes.
int shieldFor(std::string_view reference, uint16_t roadType, int roadClass) {
  if (roadType == kNumberedRouteType) {
    if (!reference.empty() && reference[0] == 'I') {
      return 11;
    }
    return reference.substr(0, 2) == "US" ? 10 : 15;
  }
  const bool marked = roadType == kMarkedRoadType;
  switch (roadClass) {
    case 9:
    case 10:
      return marked ? 2 : 6;
    case 13:
    case 14:
      return marked ? 3 : 4;
    case 17:
    case 18:
      return 14;
    case 21:
    case 22:
      return marked ? 14 : 3;
    case 24:
    case 25:
      return marked ? 3 : 0;
    default:
      return 15;
  }
}

// Clamps a colour channel into 0..1; NaN fails the comparison and becomes 0.
float unit(float value) {
  return value >= 0.0f ? std::min(value, 1.0f) : 0.0f;
}

}  // namespace

BadgeText::BadgeText() : textColour(GLColor::predefined(2)), haloColour(GLColor::predefined(5)) {}

bool BadgeText::setRoadRef(std::string_view reference, int roadClass, int32_t value,
                           const GLColor& colour) {
  if (!enabled) {
    return false;
  }
  if (prepared) {
    return true;
  }
  // Set before the checks, so a reference that fails still marks the badge prepared; with enabled
  // cleared, later calls answer false.
  prepared = true;
  refFirst = reference.size() > 0 ? reference[0] : '\0';
  refSecond = reference.size() > 1 ? reference[1] : '\0';
  const std::string number = shieldNumber(reference, roadType);
  if (number.empty() || number.size() > kLongestNumber) {
    enabled = false;
    return false;
  }
  // Zero-filled first, so the bytes after a number of at most 7 leave the text terminated.
  text.fill('\0');
  std::copy(number.begin(), number.end(), text.begin());
  const int shield = shieldFor(reference, roadType, roadClass);
  // Example: shield 11 is column 1, row 5, so u runs 0.5 to 1 and v 0.625 to 0.75.
  shieldColumn = shield % 2;
  shieldRow = shield / 2;
  texLeft = static_cast<float>(shieldColumn) * 0.5f;
  texRight = texLeft + 0.5f;
  texTop = static_cast<float>(shieldRow) * 0.125f;
  texBottom = texTop + 0.125f;
  textureKey = value;
  // kColouredShields holds one bit per shield index; only set bits take the caller's colour,
  // clamped per channel.
  if ((kColouredShields >> shield) & 1u) {
    textColour = GLColor{unit(colour.r), unit(colour.g), unit(colour.b), unit(colour.a)};
  }
  return true;
}
