/*
 * Produces the street names and road references that advice speaks or shows. RouteItemTexts
 * returns an item's loaded text, or else fetches it through its Source. Each fetched result is
 * kept in fetched_, keyed by item and kind, until storeInto writes it into the item. roadReference
 * skips referenced-link items, optionally cuts the reference to its spelled part checked against
 * the country's words, and strips blanks; streetName joins the plain reference with the name.
 */
#include "shared/vxcc/advice/StreetNames.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <string_view>

#include "shared/vxcc/advice/config/AdviceType.h"
#include "shared/vxcc/advice/config/TsAdvisorConfiguration.h"
#include "shared/vxcc/router/route/CRoute.h"
#include "shared/vxcc/router/route/RouteSegment.h"

namespace {

// Road type of the links whose reference is that of the road they lead to.
constexpr int32_t kReferencedLink = 10;
// Longest reference prefix looked up among the country's words.
constexpr std::size_t kMaxPrefix = 399;
// A word of this many letters after a reference's number names a direction or place
// rather than belonging to the number.
constexpr std::size_t kTrailingWord = 4;

bool isLetter(char c) {
  return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
bool isDigit(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}
bool isBlank(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// The first part of a reference text holding "first|second|third".
std::string firstReference(const std::string& text) {
  return text.substr(0, text.find('|'));
}

std::string countryOf(const RouteItem& item) {
  return std::string(item.countryCode, strnlen(item.countryCode, sizeof item.countryCode));
}

// The part of the reference that sound files say: the prefix and number alone when a word
// of its own follows the number, else the whole reference; empty when the country's words
// refuse its prefix.
std::string_view spelledPart(std::string_view reference, const RouteItem& item,
                             const TsAdvisorConfiguration& configuration) {
  std::size_t at = 0;
  // The prefix is the leading run of letters, which an optional single blank may separate from the
  // number.
  while (at < reference.size() && isLetter(reference[at])) {
    ++at;
  }
  const std::string_view prefix = reference.substr(0, std::min(at, kMaxPrefix));
  if (at < reference.size() && reference[at] == ' ') {
    ++at;
  }
  std::string_view text = reference;
  if (at < reference.size() && isDigit(reference[at])) {
    while (at < reference.size() && isDigit(reference[at])) {
      ++at;
    }
    const std::size_t numberEnd = at;
    if (at < reference.size() && reference[at] == ' ') {
      ++at;
    }
    // Counts the letters and blanks after the number. "A 12 North" gives a run of 5, so only "A
    // 12" is kept, while "B 7a" gives 1 and stays whole.
    std::size_t run = 0;
    while (at + run < reference.size() &&
           (isLetter(reference[at + run]) || reference[at + run] == ' ')) {
      ++run;
    }
    if (run >= kTrailingWord) {
      text = reference.substr(0, numberEnd);
    }
  }
  // No entry for the country and prefix refuses the reference, and an empty entry is accepted only
  // for road category 0.
  const std::optional<std::string_view> word =
      configuration.referenceStreetWord(countryOf(item), prefix);
  if (!word) {
    return {};
  }
  if (word->empty() && roadCategory(item.getOsmType()) != 0) {
    return {};
  }
  return text;
}

}  // namespace

const RouteItemTexts::Fetched* RouteItemTexts::findFetched(const RouteItem* item,
                                                           bool isReference) const {
  for (const Fetched& each : fetched_) {
    // Matched by pointer and kind, so an item's name and reference are cached separately.
    if (each.item.get() == item && each.isReference == isReference) {
      return &each;
    }
  }
  return nullptr;
}

std::string RouteItemTexts::fetch(const std::shared_ptr<RouteItem>& item, bool isReference) {
  if (const Fetched* known = findFetched(item.get(), isReference)) {
    return known->text;
  }
  const int32_t textId = isReference ? item->refTextId : item->nameTextId;
  std::string text;
  // A text id of 0 is cached as an empty text without asking the source.
  if (textId != 0 && (!source_ || !source_(textId, text))) {
    // Not downloaded yet: asked again on the next advance.
    return {};
  }
  // The entry holds a shared handle to the item, which keeps the item alive until storeInto.
  fetched_.push_back(Fetched{item, isReference, text});
  return text;
}

std::string RouteItemTexts::name(const std::shared_ptr<RouteItem>& item) {
  return item->nameLoaded ? item->name : fetch(item, false);
}

std::string RouteItemTexts::reference(const std::shared_ptr<RouteItem>& item) {
  // Only the part before the first '|' of a fetched reference is returned, while storeInto hands
  // the whole fetched text to the item.
  return item->refLoaded ? item->ref : firstReference(fetch(item, true));
}

void RouteItemTexts::storeInto() {
  for (const Fetched& each : fetched_) {
    RouteItem& item = *each.item;
    // An item whose text was loaded in the meantime keeps its own text.
    if (each.isReference && !item.refLoaded) {
      item.setRefText(each.text);
    } else if (!each.isReference && !item.nameLoaded) {
      item.setName(each.text);
    }
  }
  fetched_.clear();
}

AdviceText roadReference(const CRoute& route, std::size_t index, ReferenceForm form,
                         const TsAdvisorConfiguration& configuration, RouteItemTexts& texts) {
  // Walks forward past referenced-link items; if only such items remain, there is no reference.
  while (index < route.items.size() && route.items[index]->getOsmType() == kReferencedLink) {
    ++index;
  }
  if (index >= route.items.size()) {
    return nullptr;
  }
  const std::shared_ptr<RouteItem>& item = route.items[index];
  const std::string reference = texts.reference(item);
  if (reference.empty()) {
    return nullptr;
  }
  const std::string_view part =
      form == ReferenceForm::kSpelled ? spelledPart(reference, *item, configuration) : reference;
  if (part.empty()) {
    return nullptr;
  }
  std::string text;
  for (const char c : part) {
    if (!isBlank(c)) {
      text += c;
    }
  }
  if (form == ReferenceForm::kSpelled) {
    // find_first_of gives npos when neither character occurs, and the min then keeps the whole
    // text: "A1;A2" becomes "A1".
    text.resize(std::min(text.size(), text.find_first_of(";/")));
  }
  return std::make_shared<const std::string>(std::move(text));
}

AdviceText streetName(const CRoute& route, std::size_t index,
                      const TsAdvisorConfiguration& configuration, RouteItemTexts& texts) {
  if (index >= route.items.size()) {
    return nullptr;
  }
  const AdviceText reference =
      roadReference(route, index, ReferenceForm::kPlain, configuration, texts);
  const std::string name = texts.name(route.items[index]);
  std::string joined = reference != nullptr ? *reference : std::string();
  // The blank is added only when both parts exist: "B5" and "Main St" give "B5 Main St", and
  // either part alone is returned unchanged.
  if (!joined.empty() && !name.empty()) {
    joined += ' ';
  }
  joined += name;
  if (joined.empty()) {
    return nullptr;
  }
  return std::make_shared<const std::string>(std::move(joined));
}
