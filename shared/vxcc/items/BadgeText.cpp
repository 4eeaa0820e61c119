/*
 * Turns a road reference into the text and shield image of a road badge. setRoadRef runs once per
 * badge: it records the reference's first two characters, derives the text, picks a shield index
 * by road type and class, and maps that index to a cell of a two-column, eight-row shield texture.
 */
#include "shared/vxcc/items/BadgeText.h"

#include <algorithm>
#include <string>

namespace {

// Road type whose references are numbers after a network prefix ("I 95", "US 101").
constexpr uint16_t kNumberedRoadType = 231;
constexpr uint16_t kAlternateShieldRoadType = 56;
// Shields whose number takes the style's colour; the others keep their own.
constexpr uint32_t kColouredShields = 0xBF6;

bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }

std::string shieldText(std::string_view reference, uint16_t roadType) {
  std::string text;
  // Numbered roads keep only the first run of digits: "I 95" gives "95", and "US 101A" gives
  // "101".
  if (roadType == kNumberedRoadType) {
    std::size_t i = 0;
    while (i < reference.size() && !isDigit(static_cast<unsigned char>(reference[i]))) {
      ++i;
    }
    while (i < reference.size() && isDigit(static_cast<unsigned char>(reference[i]))) {
      text.push_back(reference[i++]);
    }
    return text;
  }
  // Other references drop their spaces and stop at an opening bracket: "A 7 (E45)" gives "A7".
  for (char c : reference) {
    if (c == '(') {
      break;
    }
    if (c != ' ') {
      text.push_back(c);
    }
  }
  return text;
}

int shieldNumber(const BadgeText& badge, std::string_view reference, int roadClass) {
  if (badge.roadType == kNumberedRoadType) {
    // This reads refFirst, so setRoadRef must store it before calling here.
    if (badge.refFirst == 'I') {
      return 11;
    }
    return reference.starts_with("US") ? 10 : 15;
  }
  const bool alternate = badge.roadType == kAlternateShieldRoadType;
  switch (roadClass) {
    case 9:
    case 10:
      return alternate ? 2 : 6;
    case 13:
    case 14:
      return alternate ? 3 : 4;
    case 17:
    case 18:
      return 14;
    case 21:
    case 22:
      return alternate ? 14 : 3;
    case 24:
    case 25:
      return alternate ? 3 : 0;
    default:
      return 15;
  }
}

float unitClamp(float value) { return std::clamp(value, 0.0f, 1.0f); }

}  // namespace

BadgeText::BadgeText() : textColour(GLColor::predefined(2)), haloColour(GLColor::predefined(5)) {}

bool BadgeText::setRoadRef(BadgeText& badge, std::string_view reference, int roadClass, int value,
                           const GLColor& colour) {
  if (!badge.enabled) {
    return false;
  }
  // Once a badge is prepared, later calls return true without reading the reference again, even if
  // it differs. A badge switched off below stays prepared, and the enabled check above then
  // answers false.
  if (badge.prepared) {
    return true;
  }
  badge.prepared = true;
  badge.refFirst = reference.size() > 0 ? reference[0] : 0;
  badge.refSecond = reference.size() > 1 ? reference[1] : 0;

  const std::string text = shieldText(reference, badge.roadType);
  if (text.empty() || text.size() > kMaxTextBytes) {
    badge.enabled = false;
    return false;
  }
  // Zero-filling the ten-byte array before copying at most seven bytes keeps the text
  // NUL-terminated.
  badge.text.fill(0);
  std::copy(text.begin(), text.end(), badge.text.begin());

  const int shield = shieldNumber(badge, reference, roadClass);
  // For example, shield 11 falls in column 1, row 5, so the texture u runs from 0.5 to 1.0 and v
  // from 0.625 to 0.75.
  badge.shieldColumn = shield % kShieldColumns;
  badge.shieldRow = shield / kShieldColumns;
  badge.texLeft = static_cast<float>(badge.shieldColumn) * 0.5f;
  badge.texRight = badge.texLeft + 0.5f;
  badge.texTop = static_cast<float>(badge.shieldRow) * 0.125f;
  badge.texBottom = badge.texTop + 0.125f;
  badge.textureKey = value;
  // Bit `shield` of the mask decides whether the style colour, clamped to 0..1 in each channel,
  // replaces the default text colour.
  if ((kColouredShields >> shield) & 1u) {
    badge.textColour = GLColor{unitClamp(colour.r), unitClamp(colour.g), unitClamp(colour.b),
                               unitClamp(colour.a)};
  }
  return true;
}
