/*
 * Builds two lookup tables once, behind a singleton that is never destroyed. One maps Latin
 * letters and letter pairs to Cyrillic; the other folds accented two-byte UTF-8 Latin letters to
 * plain ASCII. toLatin walks the text in UTF-8 pieces and replaces each piece the folding table
 * knows. transliterate runs toLatin first and then walks the result, taking two letters at once
 * where formsCyrillicPair allows, so "zh" becomes a single letter. In both passes a piece missing
 * from the table is copied unchanged.
 */
#include "shared/vxcc/base/text/Transliterator.h"

#include <cstddef>

namespace {

// Walks `letters` (a run of two-byte UTF-8 letters) and maps each to `plain`.
void addTwoByteLetters(TransliterationTable::Map& map, std::string_view letters,
                       const char* plain) {
  // Every letter in the folding groups takes two bytes in UTF-8, so the string is cut in pairs;
  // "çćč" gives three keys that all map to "c". An odd trailing byte is dropped.
  for (std::size_t i = 0; i + 1 < letters.size(); i += 2) {
    map.emplace(std::string(letters.substr(i, 2)), plain);
  }
}

// Length of the piece starting at `text[at]`: a whole UTF-8 character when it fits,
// else a single byte.
std::size_t utf8PieceLength(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 1;
  // Lead bytes from 0xF0 start four-byte characters, from 0xE0 three, and from 0xC2 two. ASCII,
  // continuation bytes, 0xC0 and 0xC1 are single pieces.
  if (lead >= 0xF0) {
    length = 4;
  } else if (lead >= 0xE0) {
    length = 3;
  } else if (lead >= 0xC2) {
    length = 2;
  }
  // A character cut short by the end of the text goes out byte by byte, so the walk never reads
  // past the end.
  return at + length <= text.size() ? length : 1;
}

// Whether `first` and `second` form one of the letter pairs that have a single
// Cyrillic spelling.
bool formsCyrillicPair(char first, char second) {
  // The pairs allowed here are the first letters of the table's two-letter keys, in either case.
  switch (first) {
    case 'C':
    case 'c':
      return second == 'H' || second == 'I' || second == 'h' || second == 'i';
    case 'K':
    case 'k':
    case 'S':
    case 's':
    case 'Z':
    case 'z':
      return second == 'H' || second == 'h';
    case 'T':
    case 't':
      return second == 'S' || second == 's';
    case 'Y':
    case 'y':
      return second == 'a' || second == 'o' || second == 'u' || second == 'A' || second == 'O' ||
             second == 'U';
    default:
      return false;
  }
}

void appendMapped(std::string& out, const TransliterationTable::Map& map, std::string_view piece) {
  // Unknown pieces, such as digits, spaces or unlisted characters, pass through as they are.
  const auto found = map.find(piece);
  if (found != map.end()) {
    out += found->second;
  } else {
    out += piece;
  }
}

}  // namespace

const TransliterationTable& TransliterationTable::instance() {
  // Never destroyed: label threads may still read it while the process exits.
  static const TransliterationTable* table = new TransliterationTable();
  return *table;
}

TransliterationTable::TransliterationTable() {
  buildCyrillic();
  buildLatinFolding();
}

void TransliterationTable::buildCyrillic() {
  // Most keys are single letters. The two-letter keys are the pairs that formsCyrillicPair lets
  // transliterate look up, and "x" maps to two Cyrillic letters.
  static constexpr const char* kRows[][2] = {
      {"a", "а"},    {"A", "А"},    {"b", "б"},  {"B", "Б"},  {"v", "в"},  {"V", "В"},  {"g", "г"},
      {"G", "Г"},    {"d", "д"},    {"D", "Д"},  {"e", "е"},  {"E", "Е"},  {"yo", "ё"}, {"Yo", "Ё"},
      {"zh", "ж"},   {"Zh", "Ж"},   {"z", "з"},  {"Z", "З"},  {"i", "и"},  {"I", "И"},  {"j", "й"},
      {"J", "Й"},    {"h", "х"},    {"H", "Х"},  {"k", "к"},  {"K", "К"},  {"l", "л"},  {"L", "Л"},
      {"m", "м"},    {"M", "М"},    {"n", "н"},  {"N", "Н"},  {"o", "о"},  {"O", "О"},  {"p", "п"},
      {"P", "П"},    {"q", "к"},    {"Q", "К"},  {"r", "р"},  {"R", "Р"},  {"s", "с"},  {"S", "С"},
      {"t", "т"},    {"T", "Т"},    {"c", "к"},  {"C", "К"},  {"x", "кс"}, {"X", "Кс"}, {"u", "у"},
      {"U", "У"},    {"w", "у"},    {"W", "У"},  {"f", "ф"},  {"F", "Ф"},  {"kh", "х"}, {"Kh", "Х"},
      {"ts", "ц"},   {"Ts", "Ц"},   {"ch", "ч"}, {"Ch", "Ч"}, {"ci", "ч"}, {"Ci", "Ч"}, {"sh", "ш"},
      {"Sh", "Ш"},   {"y", "ы"},    {"Y", "Ы"},  {"yu", "ю"}, {"Yu", "Ю"}, {"ya", "я"}, {"Ya", "Я"},
      {"shch", "щ"}, {"Shch", "Щ"},
  };
  for (const auto& row : kRows) {
    cyrillic_.emplace(row[0], row[1]);
  }
}

void TransliterationTable::buildLatinFolding() {
  static constexpr const char* kGroups[][2] = {
      {"ăâàáãäåąā", "a"}, {"ĂÂÀÁÃÄÅĄĀ", "A"}, {"çćč", "c"},      {"ÇĆČ", "C"}, {"ðď", "d"},
      {"ÐĎ", "D"},        {"èéêëęěēė", "e"},  {"ÈÉÊËĘĚĒĖ", "E"}, {"ģ", "g"},   {"Ģ", "G"},
      {"îìíïīį", "i"},    {"ÎÌÍÏĪĮ", "I"},    {"łĺľ", "l"},      {"ŁĹĽ", "L"}, {"ñńň", "n"},
      {"ÑŃŇ", "N"},       {"òóôõöőø", "o"},   {"ÒÓÔÕÖŐØ", "O"},  {"ř", "r"},   {"Ř", "R"},
      {"șşśš", "s"},      {"ȘŞŚŠ", "S"},      {"țţť", "t"},      {"ȚŢŤ", "T"}, {"ùúûüůūų", "u"},
      {"ÙÚÛÜŮŪŲ", "U"},   {"ýÿ", "y"},        {"ÝŸ", "Y"},       {"źżž", "z"}, {"ŹŻŽ", "Z"},
      {"æ", "ae"},        {"Æ", "AE"},        {"œ", "oe"},       {"Œ", "OE"},  {"þ", "th"},
      {"Þ", "Th"},        {"ß", "ss"},
  };
  for (const auto& group : kGroups) {
    // Each group's accented letters all map to its plain form; for example, "æ" becomes "ae".
    addTwoByteLetters(latinFolding_, group[0], group[1]);
  }
}

std::string Transliterator::toLatin(std::string_view text) {
  const TransliterationTable::Map& folding = TransliterationTable::instance().latinFolding();
  std::string out;
  // Each two-byte letter folds to one or two bytes, so the output never outgrows this reservation.
  out.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = utf8PieceLength(text, at);
    appendMapped(out, folding, text.substr(at, length));
    at += length;
  }
  return out;
}

std::string Transliterator::transliterate(std::string_view text) {
  const std::string latin = toLatin(text);
  const TransliterationTable::Map& cyrillic = TransliterationTable::instance().cyrillic();
  std::string out;
  // Most Latin letters become one two-byte Cyrillic letter, so twice the size is a first guess.
  // "x" grows to four bytes, and the string extends itself as needed.
  out.reserve(latin.size() * 2);
  for (std::size_t at = 0; at < latin.size();) {
    // For example, "Yakutsk" is read as "Ya", "k", "u", "ts", "k" and gives "Якуцк".
    const std::size_t length =
        at + 1 < latin.size() && formsCyrillicPair(latin[at], latin[at + 1]) ? 2 : 1;
    appendMapped(out, cyrillic, std::string_view(latin).substr(at, length));
    at += length;
  }
  return out;
}
